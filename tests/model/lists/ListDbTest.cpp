/*
 * Checks how lists of IDs and of cells are read from and written to database tables. The fixture
 * creates a fresh database with two plain tables that hold rows and two empty ones with a [Unit
 * Id] column. The lists work through a query passed by the caller: save replaces the rows the
 * query selects, while save_for_unit adds rows marked with a unit.
 */
#include "model/lists/IdList.h"
#include "model/lists/PosList.h"
#include "platform/db/Dao.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

class ListDbTest : public ::testing::Test {
protected:
    // The stored IDs are not in ascending order, so a load that sorted them would be noticed.
    void SetUp() override
    {
        db.Create(dir.file("lists.mdb"));
        db.Execute("CREATE TABLE [Ids] ([Id] LONG);"
                   "CREATE TABLE [Unit Ids] ([Unit Id] LONG, [Id] LONG);"
                   "CREATE TABLE [Cells] ([PosX] LONG, [PosY] LONG);"
                   "CREATE TABLE [Unit Cells] ([Unit Id] LONG, [PosX] LONG, [PosY] LONG);"
                   "INSERT INTO [Ids] VALUES (7); INSERT INTO [Ids] VALUES (3);"
                   "INSERT INTO [Cells] VALUES (1, 2); INSERT INTO [Cells] VALUES (-4, 9);");
    }

    // Declared before db, so the directory is destroyed after the database object that uses a file
    // in it.
    TempDir dir;
    CDaoDatabase db;
};

TEST_F(ListDbTest, IdListLoadSaveReplacesRows)
{
    CIdList ids;
    ids.load(db, "SELECT * FROM [Ids];");
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{7, 3}));

    CIdList other{11, 12, 13};
    // The two rows from SetUp must be gone afterwards: three IDs come back, not five.
    other.save(db, "SELECT * FROM [Ids];");
    CIdList back;
    back.load(db, "SELECT * FROM [Ids];");
    EXPECT_EQ(std::vector<int32_t>(back.begin(), back.end()), (std::vector<int32_t>{11, 12, 13}));
}

TEST_F(ListDbTest, SaveForUnitKeepsExistingRows)
{
    // The same query serves both units. The second call must leave unit 40's two rows alone, which
    // gives 2 + 1 = 3 rows in all.
    CIdList{1, 2}.save_for_unit(db, "SELECT * FROM [Unit Ids];", 40);
    CIdList{3}.save_for_unit(db, "SELECT * FROM [Unit Ids];", 41);
    CIdList of41;
    of41.load(db, "SELECT * FROM [Unit Ids] WHERE [Unit Id] = 41;");
    EXPECT_EQ(std::vector<int32_t>(of41.begin(), of41.end()), (std::vector<int32_t>{3}));
    CIdList all;
    all.load(db, "SELECT * FROM [Unit Ids];");
    EXPECT_EQ(all.size(), 3u);

    CPosList{{5, 6}}.save_for_unit(db, "SELECT * FROM [Unit Cells];", 40);
    CPosList cells;
    cells.load(db, "SELECT * FROM [Unit Cells] WHERE [Unit Id] = 40;");
    EXPECT_EQ(std::vector<CPoint>(cells.begin(), cells.end()), (std::vector<CPoint>{{5, 6}}));
}

TEST_F(ListDbTest, PosListLoadSave)
{
    CPosList cells;
    cells.load(db, "SELECT * FROM [Cells];");
    EXPECT_EQ(std::vector<CPoint>(cells.begin(), cells.end()), (std::vector<CPoint>{{1, 2}, {-4, 9}}));

    CPosList{{0, 0}}.save(db, "SELECT * FROM [Cells];");
    CPosList back;
    back.load(db, "SELECT * FROM [Cells];");
    EXPECT_EQ(std::vector<CPoint>(back.begin(), back.end()), (std::vector<CPoint>{{0, 0}}));
}

TEST_F(ListDbTest, MissingTableIsADatabaseError)
{
    CIdList ids;
    // The error comes out as the database's own exception type, and the list stays empty.
    EXPECT_THROW(ids.load(db, "SELECT * FROM [Nothing];"), CDaoException);
    EXPECT_TRUE(ids.empty());
}
