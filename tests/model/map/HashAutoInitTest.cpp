/*
 * Checks keyed counters that create a missing entry on first access, and how they are stored in
 * database tables per player. The keys are unit or building types from the shared rules, and the
 * values are counts or tech levels. Saving deletes the rows its query selects and writes the
 * entries with a player number in one transaction, so the query decides which rows are replaced.
 * Loading translates each stored type value through the rules and fails on a value they do not
 * know.
 */
#include "model/map/HashAutoInit.h"

#include "RulesFixture.h"
#include "platform/sys/Error.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using map_test::Rules;

// Turns the value stored in the database into an ID by way of its index in the rules. An unknown
// value makes get_index throw.
CUnitTypeId UnitId(int32_t value) { return CUnitTypeId(Rules::get().get_unit_type_ids()->get_index(long(value))); }
CBuildingTypeId BuildingId(int32_t value)
{
    return CBuildingTypeId(Rules::get().get_building_type_ids()->get_index(long(value)));
}

// Provides an empty database with one table for each kind of counter.
class CountersDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.Create(m_dir.file("GameInfo.mdb"));
        m_db.Execute("CREATE TABLE [Units Lost] (Player LONG, [Unit Type] LONG, Number LONG);"
                     "CREATE TABLE [Buildings Lost] (Player LONG, [Building Type] LONG, Number LONG);"
                     "CREATE TABLE [Player Campaign Tech] (Player LONG, [Unit Type] LONG, [Tech Level] LONG);");
    }
    // Counts the rows by a direct query, independent of the load code under test.
    int32_t rows(const std::string& table)
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenSnapshot, "SELECT * FROM [" + table + "];");
        return rs.GetRecordCount();
    }
    TempDir m_dir;
    CDaoDatabase m_db;
};

TEST(CHashAutoInit, GetCreatesAnEntryWithTheDefaultOnce)
{
    CCountUnit counts(&Rules::get());
    // find does not create anything, unlike get on the next line.
    EXPECT_EQ(counts.find(UnitId(map_test::uTank)), nullptr);
    int& tanks = counts.get(UnitId(map_test::uTank));
    EXPECT_EQ(tanks, 0);
    tanks += 3;
    EXPECT_EQ(counts.get(UnitId(map_test::uTank)), 3);
    // Comparing addresses proves that a repeated get returns the stored entry itself and not a
    // copy, so changes made through the reference last.
    EXPECT_EQ(&counts.get(UnitId(map_test::uTank)), &tanks);
    counts.get(UnitId(map_test::uInfantry)) = 1;
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts.entries().front().key, UnitId(map_test::uTank));  // creation order

    // create does not look for an existing entry; get and find keep to the first.
    counts.create(UnitId(map_test::uTank)) = 9;
    EXPECT_EQ(counts.size(), 3u);
    // The entry created first still answers with 3; the 9 sits in a second entry with the same
    // key.
    EXPECT_EQ(counts.get(UnitId(map_test::uTank)), 3);
}

TEST_F(CountersDbTest, CountsAreSavedPerPlayerAndLoadedBack)
{
    m_db.Execute("INSERT INTO [Units Lost] VALUES (2, 0, 5), (3, 1, 7);");
    CCountUnit lost(&Rules::get());
    lost.get(UnitId(map_test::uGrav)) = 4;
    lost.get(UnitId(map_test::uTank)) = 2;
    // The query selects player 2's old row, which is deleted. Two new rows are written with Player
    // = 2, so with player 3's row the table holds three.
    lost.save(m_db, "SELECT * FROM [Units Lost] WHERE Player = 2;", 2);
    EXPECT_EQ(rows("Units Lost"), 3);  // player 3's row stays

    CCountUnit loaded(&Rules::get());
    // The deleted count for type 0 must not come back, which is why exactly two entries are
    // expected.
    loaded.load(m_db, "SELECT * FROM [Units Lost] WHERE Player = 2;");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.get(UnitId(map_test::uGrav)), 4);
    EXPECT_EQ(loaded.get(UnitId(map_test::uTank)), 2);

    CCountBuilding buildings(&Rules::get());
    buildings.get(BuildingId(map_test::bFactory)) = 1;
    buildings.save(m_db, "SELECT * FROM [Buildings Lost] WHERE Player = 1;", 1);
    CCountBuilding back(&Rules::get());
    back.load(m_db, "SELECT * FROM [Buildings Lost];");
    EXPECT_EQ(back.get(BuildingId(map_test::bFactory)), 1);
}

TEST_F(CountersDbTest, SavingNoEntriesEmptiesTheTable)
{
    m_db.Execute("INSERT INTO [Units Lost] VALUES (1, 0, 5), (1, 1, 7);");
    CCountUnit none(&Rules::get());
    // With no WHERE clause the query selects the rows of both types. They are deleted although
    // there is nothing to write in their place.
    none.save(m_db, "SELECT * FROM [Units Lost];", 1);
    EXPECT_EQ(rows("Units Lost"), 0);

    // The two-argument save only deletes.
    m_db.Execute("INSERT INTO [Units Lost] VALUES (1, 0, 5);");
    CCountUnit some(&Rules::get());
    some.get(UnitId(map_test::uTank)) = 3;
    some.save(m_db, "SELECT * FROM [Units Lost];");
    EXPECT_EQ(rows("Units Lost"), 0);
}

TEST_F(CountersDbTest, LoadKeepsTheLastRowOfATypeAndStopsAtAnUnknownType)
{
    // Type 0 comes twice, and the later 8 replaces the 5. The unknown type 12345 then throws, so
    // the last row is never reached.
    m_db.Execute("INSERT INTO [Units Lost] VALUES (1, 0, 5), (1, 0, 8), (1, 12345, 1), (1, 1, 2);");
    CCountUnit lost(&Rules::get());
    EXPECT_EQ(ErrorOf([&] { lost.load(m_db, "SELECT * FROM [Units Lost];"); }),
              "CEnumValues::get_index(This value does not exist)");
    // The entries read before the error stay in the list; a failed load is not undone.
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost.get(UnitId(map_test::uInfantry)), 8);
}

TEST_F(CountersDbTest, DatabaseErrorsComeAsTextAndKeepTheOldRows)
{
    m_db.Execute("INSERT INTO [Units Lost] VALUES (1, 0, 5);");
    CCountUnit lost(&Rules::get());
    EXPECT_EQ(ErrorOf([&] { lost.load(m_db, "SELECT * FROM [No Such Table];"); }).rfind("DAO Exception\n", 0), 0u);
    // "Number" is missing from this query's table: the rows written before fail and roll back.
    m_db.Execute("CREATE TABLE [Bad] (Player LONG, [Unit Type] LONG); INSERT INTO [Bad] VALUES (1, 0);");
    lost.get(UnitId(map_test::uTank)) = 1;
    EXPECT_EQ(ErrorOf([&] { lost.save(m_db, "SELECT * FROM [Bad];", 1); }).rfind("DAO Exception\n", 0), 0u);
    // The old row is still there, so its deletion was rolled back along with the failed insert.
    EXPECT_EQ(rows("Bad"), 1);
    // A transaction left open would make later work on this connection part of the failed save.
    EXPECT_FALSE(m_db.InTransaction());
}

TEST_F(CountersDbTest, TechLevelsRoundTripForAPlayer)
{
    CUnitTypeTL levels(&Rules::get());
    // A tech level that was never set reads as 0.
    EXPECT_EQ(long(levels.get(UnitId(map_test::uTank))), 0);
    levels.get(UnitId(map_test::uTank)) = 3;
    levels.get(UnitId(map_test::uBoat)) = 11;
    levels.save(m_db, "SELECT * FROM [Player Campaign Tech] WHERE Player = 2;", 2);

    // read_rows does not look at "Player".
    m_db.Execute("UPDATE [Player Campaign Tech] SET Player = 4 WHERE [Unit Type] = 4;");
    CUnitTypeTL loaded(&Rules::get());
    loaded.load(m_db, "SELECT * FROM [Player Campaign Tech];");
    // The query selects no particular player, so both levels load even after the update above.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(long(loaded.get(UnitId(map_test::uTank))), 3);
    EXPECT_EQ(long(loaded.get(UnitId(map_test::uBoat))), 11);
    EXPECT_TRUE(loaded.get(UnitId(map_test::uBoat)).in_range());
}

}  // namespace
