/*
 * Checks how a CDaoDatabase opens, locks, protects and changes its file, and which DAO error
 * number each refusal carries. The fixture makes a new Game.mdb with the rows 1 and 2 for each
 * test, so row counts are measured against 2. DaoErrorOf turns an expected throw into a value, and
 * many tests then count the rows again to show that the refused call changed nothing.
 */
#include "platform/db/Dao.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Runs f and gives the database error it raised; fails the test when it raised none.
template <class F>
CDaoException DaoErrorOf(F&& f)
{
    try {
        f();
    } catch (const CDaoException& e) {
        // Returned by value, because the caught object is gone once the handler ends. Exceptions
        // of other types pass through to the test framework.
        return e;
    }
    ADD_FAILURE() << "no CDaoException";
    // ADD_FAILURE does not leave the function, so something has to be returned. The number 0
    // matches none of the codes the tests expect.
    return CDaoException("", 0);
}

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DaoDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDaoDatabase db;
        db.Create(m_path);
        db.Execute("CREATE TABLE [Items] (Id LONG, Name TEXT);"
                   "INSERT INTO [Items] VALUES (1, 'one');"
                   "INSERT INTO [Items] VALUES (2, 'two');");
        db.Close();
    }

    // Opens a new snapshot on the given connection for each call, so it also counts rows which
    // that connection has changed but not yet committed.
    int32_t CountItems(CDaoDatabase& db)
    {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * FROM [Items];");
        return rs.GetRecordCount();
    }

    // Must stay above m_path, whose initialiser calls m_dir.file; members are initialised in order
    // of declaration.
    TempDir m_dir;
    std::string m_path = m_dir.file("Game.mdb");
};

TEST_F(DaoDatabaseTest, MissingFileIsRefusedAndNotCreated)
{
    CDaoDatabase db;
    std::string missing = m_dir.file("Nothing.mdb");
    CDaoException e = DaoErrorOf([&] { db.Open(missing); });
    EXPECT_EQ(e.DaoError(), 3024);
    EXPECT_FALSE(db.IsOpen());
    // A refused open must not leave an empty file behind, or the next open would find one.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(DaoDatabaseTest, FileThatIsNoDatabaseIsRefused)
{
    std::string junk = m_dir.file("Junk.mdb");
    // The temporary stream is closed at the end of this statement, so the bytes are written before
    // the open below.
    std::ofstream(junk) << std::string(4096, 'x');
    CDaoDatabase db;
    CDaoException e = DaoErrorOf([&] { db.Open(junk); });
    EXPECT_FALSE(e.Description().empty());
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(DaoDatabaseTest, GameStylePathFindsTheFileWithoutRegardToCase)
{
    std::filesystem::create_directories(m_dir.path() / "SaveGame.01");
    CDaoDatabase made;
    made.Create(m_dir.file("SaveGame.01/GameInfo.mdb"));
    made.Close();
    CDaoDatabase db;
    // Both the folder and the file name differ in case from those on disk, and a backslash
    // separates them. The path has to be matched part by part for this to work on a case-sensitive
    // file system.
    db.Open(m_dir.path().string() + "\\savegame.01\\GAMEINFO.MDB");
    EXPECT_TRUE(db.IsOpen());
}

TEST_F(DaoDatabaseTest, CreateRefusesAnExistingFile)
{
    CDaoDatabase db;
    EXPECT_EQ(DaoErrorOf([&] { db.Create(m_path); }).DaoError(), 3204);
    CDaoDatabase check;
    check.Open(m_path);
    // Still two rows: the refused Create has not emptied the existing file.
    EXPECT_EQ(CountItems(check), 2);
}

TEST_F(DaoDatabaseTest, ExclusiveOpenIsRefusedWhileAnyOtherOpenHoldsTheFile)
{
    CDaoDatabase first;
    first.Open(m_path, true);
    CDaoDatabase second;
    EXPECT_EQ(DaoErrorOf([&] { second.Open(m_path, true); }).DaoError(), 3045);
    // The second argument asks for exclusive use, the third for read-only. Even a reader is kept
    // out while first holds the file exclusively.
    EXPECT_EQ(DaoErrorOf([&] { second.Open(m_path, false, true); }).DaoError(), 3045);
    first.Close();
    // The same object that was refused twice can be used once the lock is released.
    second.Open(m_path, true);
    EXPECT_TRUE(second.IsOpen());
}

TEST_F(DaoDatabaseTest, SharedOpensLiveTogetherButKeepOutAnExclusiveOne)
{
    CDaoDatabase a, b, c;
    a.Open(m_path);
    b.Open(m_path, false, true);
    EXPECT_EQ(DaoErrorOf([&] { c.Open(m_path, true); }).DaoError(), 3045);
    // A refused open must not disturb the ones that hold the file.
    a.Execute("INSERT INTO [Items] VALUES (3, 'three');");
    // b was opened before the insert and sees the new row at once, which makes 2 + 1 = 3.
    EXPECT_EQ(CountItems(b), 3);
    a.Close();
    b.Close();
    c.Open(m_path, true);
    EXPECT_EQ(CountItems(c), 3);
}

TEST_F(DaoDatabaseTest, ReadOnlyOpenRefusesWrites)
{
    CDaoDatabase db;
    db.Open(m_path, true, true);
    EXPECT_TRUE(db.IsReadOnly());
    // No particular number is expected here; DaoErrorOf itself fails the test if nothing is
    // thrown.
    DaoErrorOf([&] { db.Execute("DELETE FROM [Items];"); });
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, "SELECT * FROM [Items];");
    EXPECT_FALSE(rs.CanUpdate());
    // Opening a dynaset on a read-only database works. The refusal, 3027, comes when a change is
    // begun.
    EXPECT_EQ(DaoErrorOf([&] { rs.AddNew(); }).DaoError(), 3027);
    EXPECT_EQ(rs.GetRecordCount(), 2);
}

TEST_F(DaoDatabaseTest, PasswordIsCheckedAndNeverStoredInClear)
{
    const std::string password = "Zq7SecretWord";
    std::string path = m_dir.file("Locked.mdb");
    {
        // The inner block destroys db, so the file is finished and released before its bytes are
        // read and it is opened again.
        CDaoDatabase db;
        db.Create(path, ";PWD=" + password);
        db.Execute("CREATE TABLE [User List] ([User Name] TEXT);");
    }
    EXPECT_EQ(FileBytes(path).find(password), std::string::npos);

    // No password, an empty one, the right one in the wrong case, and the right one with a
    // character added. All must fail alike, so neither case nor a matching beginning is enough.
    for (const std::string& connect : std::vector<std::string>{"", ";PWD=", ";PWD=zq7secretword", ";PWD=" + password + "x"}) {
        CDaoDatabase db;
        CDaoException e = DaoErrorOf([&] { db.Open(path, false, false, connect); });
        EXPECT_EQ(e.Description(), "Not a valid password.") << connect;
        EXPECT_EQ(e.DaoError(), 3031);
        // This matters for the last case, where the string tried contains the real password and a
        // message quoting it would give it away.
        EXPECT_EQ(std::string(e.what()).find(password), std::string::npos);
        EXPECT_FALSE(db.IsOpen());
    }
    CDaoDatabase db;
    // The key is accepted in lower case, although the password itself is compared exactly.
    db.Open(path, true, true, ";pwd=" + password);
    EXPECT_TRUE(db.TableExists("[User List]"));
}

TEST_F(DaoDatabaseTest, DatabaseWithoutPasswordTakesAnyConnectString)
{
    CDaoDatabase db;
    db.Open(m_path, false, false, ";PWD=whatever");
    EXPECT_EQ(CountItems(db), 2);
}

TEST_F(DaoDatabaseTest, RollbackLeavesTheOldRowsAndCommitKeepsTheNew)
{
    CDaoDatabase db;
    db.Open(m_path);
    db.BeginTrans();
    db.Execute("DELETE FROM [Items]; INSERT INTO [Items] VALUES (9, 'nine');");
    EXPECT_TRUE(db.InTransaction());
    // Inside the transaction the connection sees its own changes: two rows deleted and one added
    // leave 1.
    EXPECT_EQ(CountItems(db), 1);
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(CountItems(db), 2);

    db.BeginTrans();
    db.Execute("INSERT INTO [Items] VALUES (3, 'three');");
    db.CommitTrans();
    db.Close();
    // Opening again shows that the commit reached the file. The count is 2 + 1 = 3, without the
    // row 9 that was rolled back.
    db.Open(m_path);
    EXPECT_EQ(CountItems(db), 3);
}

TEST_F(DaoDatabaseTest, NestedRollbackUndoesOnlyTheInnerPart)
{
    CDaoDatabase db;
    db.Open(m_path);
    db.BeginTrans();
    db.Execute("INSERT INTO [Items] VALUES (3, 'three');");
    db.BeginTrans();
    db.Execute("INSERT INTO [Items] VALUES (4, 'four');");
    // Ends just the inner level. Row 4 is gone, row 3 still belongs to the outer transaction, and
    // the commit leaves 2 + 1 = 3 rows.
    db.Rollback();
    EXPECT_TRUE(db.InTransaction());
    db.CommitTrans();
    EXPECT_EQ(CountItems(db), 3);
}

TEST_F(DaoDatabaseTest, CloseWithAnOpenTransactionRollsBack)
{
    {
        CDaoDatabase db;
        db.Open(m_path);
        db.BeginTrans();
        // The block ends with neither a commit nor a Close, so it is the destructor that has to
        // undo the delete.
        db.Execute("DELETE FROM [Items];");
    }
    CDaoDatabase db;
    db.Open(m_path);
    EXPECT_EQ(CountItems(db), 2);
}

TEST_F(DaoDatabaseTest, CommitOrRollbackWithoutTransactionIsAnError)
{
    CDaoDatabase db;
    db.Open(m_path);
    EXPECT_EQ(DaoErrorOf([&] { db.CommitTrans(); }).DaoError(), 3034);
    EXPECT_EQ(DaoErrorOf([&] { db.Rollback(); }).DaoError(), 3034);
}

TEST_F(DaoDatabaseTest, ExecuteRunsSeveralStatementsAndCountsChangedRows)
{
    CDaoDatabase db;
    db.Open(m_path);
    db.Execute("UPDATE [Items] SET Name = 'x'; INSERT INTO [Items] VALUES (5, 'five');\n  ");
    // Two rows updated and one inserted, summed over both statements. The line break and blanks
    // after the last semicolon must not count as a statement.
    EXPECT_EQ(db.GetRecordsAffected(), 3);
    db.Execute("CREATE TABLE [Other] (A LONG);");
    // The count belongs to the latest Execute, so a statement that changes no rows sets it back to
    // 0 instead of leaving the 3.
    EXPECT_EQ(db.GetRecordsAffected(), 0);
}

TEST_F(DaoDatabaseTest, SyntaxErrorIsADaoExceptionWithTheEnginesDescription)
{
    CDaoDatabase db;
    db.Open(m_path);
    CDaoException e = DaoErrorOf([&] { db.Execute("DELETE FORM [Items];"); });
    EXPECT_NE(e.Description().find("syntax error"), std::string::npos) << e.Description();
    EXPECT_NE(e.DaoError(), 0);
    CDaoRecordset rs(&db);
    DaoErrorOf([&] { rs.Open(dbOpenSnapshot, "SELECT * FROM [Items] WHERE;"); });
    // A failed Open leaves the recordset closed, and so it can be tried again with another source.
    EXPECT_FALSE(rs.IsOpen());
    DaoErrorOf([&] { rs.Open(dbOpenSnapshot, "[No Such Table]"); });
    EXPECT_EQ(CountItems(db), 2);
}

TEST_F(DaoDatabaseTest, TableExistsIgnoresCaseAndBrackets)
{
    CDaoDatabase db;
    db.Open(m_path);
    EXPECT_TRUE(db.TableExists("Items"));
    EXPECT_TRUE(db.TableExists("[ITEMS]"));
    // The name has to match as a whole; the beginning of "Items" is not enough.
    EXPECT_FALSE(db.TableExists("Item"));
}

TEST_F(DaoDatabaseTest, ClosedDatabaseThrowsInsteadOfCrashing)
{
    CDaoDatabase db;
    EXPECT_EQ(DaoErrorOf([&] { db.Execute("DELETE FROM [Items];"); }).DaoError(), 3420);
    EXPECT_EQ(DaoErrorOf([&] { db.BeginTrans(); }).DaoError(), 3420);
    EXPECT_EQ(DaoErrorOf([&] { db.TableExists("Items"); }).DaoError(), 3420);
    // Constructing a recordset on a closed database is allowed; the error comes from Open.
    CDaoRecordset rs(&db);
    EXPECT_EQ(DaoErrorOf([&] { rs.Open(dbOpenSnapshot, "Items"); }).DaoError(), 3420);

    db.Open(m_path);
    rs.Open(dbOpenDynaset, "Items");
    // Closing the database also ends the recordsets opened on it, although rs itself was not
    // closed.
    db.Close();
    EXPECT_EQ(DaoErrorOf([&] { rs.IsEOF(); }).DaoError(), 3420);
    EXPECT_EQ(DaoErrorOf([&] { rs.Delete(); }).DaoError(), 3420);
    // Opening the file again does not revive a recordset of the earlier open.
    db.Open(m_path);
    // The database object is the same and open again, so checking IsOpen alone would not be
    // enough: a recordset is tied to the particular open it came from.
    EXPECT_EQ(DaoErrorOf([&] { rs.GetFieldValue("Id"); }).DaoError(), 3420);
    EXPECT_EQ(CountItems(db), 2);
}

}  // namespace
