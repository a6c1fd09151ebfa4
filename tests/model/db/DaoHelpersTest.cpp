/*
 * Checks the helpers around DAO database access: the text made from an exception, the connect
 * string, and reading and writing single record fields. The field tests share a fixture that
 * creates a fresh database with one row for each test.
 */
#include "model/db/DaoHelpers.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(DaoExceptionText, WithErrorInformationGivesTheDescription)
{
    EXPECT_EQ(DaoExceptionText(CDaoException("Record is deleted.", 3167)), "DAO Exception\nRecord is deleted.");
}

TEST(DaoExceptionText, WithoutErrorInformationGivesCodesInSignedDecimal)
{
    // The code is shown as a signed 32-bit number: 0x80004005 is 2147500037, and minus 4294967296
    // that gives -2147467259.
    EXPECT_EQ(DaoExceptionText(CDaoException::NoInfo(int32_t(0x80004005), 3)),
              "DAO Exception\nSCODE: -2147467259\nDAO  : 3");
}

TEST(DaoHelpers, SmallTexts)
{
    EXPECT_EQ(NewlineString(), "\n");
    EXPECT_EQ(DaoConnectString("abc"), ";PWD=abc");
    EXPECT_EQ(DaoConnectString(""), ";PWD=");
}

class DaoFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.Create(m_dir.file("Fields.mdb"));
        m_db.Execute("CREATE TABLE [T] (Id LONG, Count LONG, Amount LONG, Name TEXT, Flag YESNO);"
                     "INSERT INTO [T] VALUES (1, 2, 3, NULL, -1);");
    }
    // Declared before m_db because members are destroyed in reverse order: the database object
    // goes before the directory that holds its file.
    TempDir m_dir;
    CDaoDatabase m_db;
};

TEST_F(DaoFieldTest, WrittenFieldsReadBack)
{
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenDynaset, "SELECT * FROM [T];");
        rs.AddNew();
        DAO_SetIdField(1000001, "Id", rs);
        DAO_SetIntField(-7, "Count", rs);
        // The field is created as "Amount", so this also checks that names match without regard to
        // case. INT32_MIN is the lowest value the field can take.
        DAO_SetLongField(INT32_MIN, "amount", rs);
        // The string setter takes the recordset first, the numeric ones take it last. The byte E9
        // lies outside ASCII and must come back unchanged.
        DAO_SetStringField(rs, "Name", "Fort \xE9");
        rs.Update();
    }
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [T] WHERE Id = 1000001;");
    EXPECT_EQ(DAO_GetLongField("ID", rs), 1000001);
    EXPECT_EQ(DAO_GetLongField("Count", rs), -7);
    EXPECT_EQ(DAO_GetLongField("Amount", rs), INT32_MIN);
    std::string name;
    DAO_GetStringField(&name, "name", rs);
    EXPECT_EQ(name, "Fort \xE9");
}

TEST_F(DaoFieldTest, StringFieldWithoutTextReadsEmpty)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [T];");
    // Preset so that an empty result proves the helper cleared the target instead of leaving it
    // alone.
    std::string text = "old";
    DAO_GetStringField(&text, "Name", rs);  // NULL
    EXPECT_EQ(text, "");
    text = "old";
    DAO_GetStringField(&text, "Count", rs);  // a number
    EXPECT_EQ(text, "");
    DAO_GetStringField(nullptr, "Name", rs);  // nothing asked, nothing read
    // A missing field throws, whereas a NULL or non-text value just reads as empty.
    EXPECT_THROW(DAO_GetStringField(&text, "Missing", rs), CDaoException);
    EXPECT_THROW(DAO_GetLongField("Missing", rs), CDaoException);
    EXPECT_EQ(DAO_GetLongField("Flag", rs), -1);
}

}  // namespace
