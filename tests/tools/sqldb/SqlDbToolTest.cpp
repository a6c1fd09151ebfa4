// The database tool run as a user runs it: a script becomes a database, a bad script leaves
// nothing behind and an earlier database untouched.
#include "platform/db/Dao.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The arguments go into a shell command as they are, so paths in them must not contain spaces.
// Error text is dropped, since several tests provoke it. A tool that did not exit normally gives
// -1, which matches none of the expected codes.
int RunTool(const std::string& args)
{
    const std::string cmd = std::string(MARZOL_BIN_DIR) + "/marzol-sqldb " + args + " 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it.
    std::ofstream(path, std::ios::binary) << text;
}

int32_t CountRows(const std::string& path, const std::string& table, const std::string& connect = "")
{
    CDaoDatabase db;
    db.Open(path, false, true, connect);
    CDaoRecordset rs(&db);
    // The brackets let table names contain spaces, as "User List" does.
    rs.Open(dbOpenSnapshot, "SELECT * FROM [" + table + "];");
    return rs.GetRecordCount();
}

}  // namespace

TEST(SqlDbTool, ScriptBecomesDatabase)
{
    TempDir dir;
    WriteFile(dir.file("a.sql"),
              "CREATE TABLE [User List] ([User Name] TEXT, [User ID] LONG);\n"
              "INSERT INTO [User List] VALUES ('ann', 1);\n"
              "INSERT INTO [User List] VALUES ('bob', 2);\n");
    ASSERT_EQ(RunTool(dir.file("a.mdb") + " " + dir.file("a.sql")), 0);
    EXPECT_EQ(CountRows(dir.file("a.mdb"), "User List"), 2);
}

TEST(SqlDbTool, PasswordIsRequiredAfterwards)
{
    TempDir dir;
    WriteFile(dir.file("p.sql"), "CREATE TABLE T (A LONG); INSERT INTO T VALUES (7);");
    ASSERT_EQ(RunTool("--password s3cret " + dir.file("p.mdb") + " " + dir.file("p.sql")), 0);
    EXPECT_EQ(CountRows(dir.file("p.mdb"), "T", ";PWD=s3cret"), 1);
    EXPECT_THROW(CountRows(dir.file("p.mdb"), "T", ";PWD=wrong"), CDaoException);
}

TEST(SqlDbTool, FailedScriptKeepsTheOldDatabase)
{
    TempDir dir;
    WriteFile(dir.file("good.sql"), "CREATE TABLE T (A LONG); INSERT INTO T VALUES (1);");
    // The first statement succeeds and the second fails, so the tool stops with a half-built
    // database.
    WriteFile(dir.file("bad.sql"), "CREATE TABLE T (A LONG); INSERT INTO Missing VALUES (1);");
    ASSERT_EQ(RunTool(dir.file("x.mdb") + " " + dir.file("good.sql")), 0);
    EXPECT_EQ(RunTool(dir.file("x.mdb") + " " + dir.file("bad.sql")), 1);
    // One row proves that the old file is still there; the failed script's own T would be empty.
    EXPECT_EQ(CountRows(dir.file("x.mdb"), "T"), 1);
    EXPECT_EQ(RunTool(dir.file("y.mdb") + " " + dir.file("bad.sql")), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("y.mdb")));
    // A failed run must not leave its working file behind either.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

TEST(SqlDbTool, UsageErrors)
{
    // Wrong arguments give 2, while a script that can't be read gives 1, like a script that fails.
    EXPECT_EQ(RunTool(""), 2);
    EXPECT_EQ(RunTool("--password"), 2);
    TempDir dir;
    EXPECT_EQ(RunTool(dir.file("z.mdb") + " " + dir.file("missing.sql")), 1);
}
