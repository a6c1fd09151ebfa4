/*
 * Checks CDaoRecordset and CDaoValue: reading typed fields, moving through records, and changing
 * them with Edit or AddNew, then SetFieldValue and Update. Each test starts from three unit rows
 * in a new Rules.mdb, which stays open in m_db. Changes made through one recordset are then often
 * read through a second one, so that stored rows are checked and not just an edit buffer. The last
 * test converts values without a database.
 */
#include "platform/db/Dao.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

template <class F>
int32_t DaoErrorNumber(F&& f)
{
    try {
        f();
    } catch (const CDaoException& e) {
        return e.DaoError();
    }
    // The 0 returned after this also fails the tests that merely ask for a number other than 0.
    ADD_FAILURE() << "no CDaoException";
    return 0;
}

class DaoRecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.Create(m_dir.file("Rules.mdb"));
        // The rows differ on purpose: Flying is stored as 0, 1 and -1 to cover false and two forms
        // of true, and row 2 has a NULL name and picture.
        m_db.Execute(
            "CREATE TABLE [Unit Types] (Id LONG NOT NULL, Name TEXT, Cost SHORT, Flying YESNO, Speed DOUBLE,"
            " Picture LONGBINARY);"
            "INSERT INTO [Unit Types] VALUES (1, 'Tank', 300, 0, 1.5, x'0102');"
            "INSERT INTO [Unit Types] VALUES (2, NULL, 150, 1, 2.0, NULL);"
            "INSERT INTO [Unit Types] VALUES (3, 'Jet', 900, -1, 7.25, NULL);");
    }

    // Reads through a snapshot of its own, so it shows what is stored. The source must have an Id
    // column, and without ORDER BY the order is whatever the engine delivers.
    std::vector<int32_t> Ids(const std::string& source)
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenSnapshot, source);
        std::vector<int32_t> ids;
        for (; !rs.IsEOF(); rs.MoveNext())
            ids.push_back(rs.GetFieldValue("Id").AsLong());
        return ids;
    }

    // Declared before m_db so that the database is destroyed, and its file let go, before the
    // folder object is.
    TempDir m_dir;
    CDaoDatabase m_db;
};

TEST_F(DaoRecordsetTest, ValueKindsFollowTheDeclaredColumnTypes)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot, "SELECT * From [Unit Types];");
    // The kind follows the declared column: Id and Cost both hold whole numbers but come back as
    // Long and Short.
    EXPECT_EQ(rs.GetFieldValue("Id").kind(), CDaoValue::Kind::Long);
    EXPECT_EQ(rs.GetFieldValue("Name").kind(), CDaoValue::Kind::Text);
    EXPECT_EQ(rs.GetFieldValue("Cost").kind(), CDaoValue::Kind::Short);
    EXPECT_EQ(rs.GetFieldValue("Flying").kind(), CDaoValue::Kind::Bool);
    EXPECT_EQ(rs.GetFieldValue("Speed").kind(), CDaoValue::Kind::Double);
    EXPECT_EQ(rs.GetFieldValue("Picture").AsBinary(), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(rs.GetFieldValue("Name").AsText(), "Tank");
    EXPECT_DOUBLE_EQ(rs.GetFieldValue("Speed").AsDouble(), 1.5);
}

TEST_F(DaoRecordsetTest, YesNoReadsAnyNonZeroAsTrueAndNullTextAsEmpty)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [Unit Types] ORDER BY Id;");
    EXPECT_FALSE(rs.GetFieldValue("Flying").AsBool());
    rs.MoveNext();
    EXPECT_TRUE(rs.GetFieldValue("Flying").AsBool());  // stored as 1 by another writer
    EXPECT_TRUE(rs.GetFieldValue("Name").IsNull());
    EXPECT_EQ(rs.GetFieldValue("Name").AsText(), "");
    rs.MoveNext();
    EXPECT_TRUE(rs.GetFieldValue("Flying").AsBool());
    // True as a number is -1, the DAO convention, not 1.
    EXPECT_EQ(rs.GetFieldValue("Flying").AsLong(), -1);
}

TEST_F(DaoRecordsetTest, YesNoIsWrittenAsMinusOne)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, "[Unit Types]");
    rs.AddNew();
    rs.SetFieldValue("Id", CDaoValue::Long(4));
    // A plain 1 is given on purpose: it must be turned into -1 because the column is YESNO.
    rs.SetFieldValue("Flying", CDaoValue::Long(1));
    rs.Update();
    rs.MoveFirst();
    rs.Edit();
    rs.SetFieldValue("Flying", CDaoValue::Bool(true));
    rs.Update();

    CDaoRecordset raw(&m_db);
    // The cast yields a plain number column, so the stored value is seen without the YESNO reading
    // that would make any non-zero value true.
    raw.Open(dbOpenSnapshot, "SELECT Id, CAST(Flying AS INTEGER) AS Raw FROM [Unit Types] WHERE Id IN (1, 4) ORDER BY Id;");
    EXPECT_EQ(raw.GetFieldValue("Raw").AsLong(), -1);
    raw.MoveNext();
    EXPECT_EQ(raw.GetFieldValue("Raw").AsLong(), -1);
}

TEST_F(DaoRecordsetTest, FieldNamesIgnoreCaseAndAMissingFieldThrows)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [Unit Types];");
    EXPECT_EQ(rs.GetFieldValue("NAME").AsText(), "Tank");
    EXPECT_EQ(rs.GetFieldValue("name").AsText(), "Tank");
    EXPECT_TRUE(rs.HasField("fLyInG"));
    EXPECT_FALSE(rs.HasField("Armour"));
    EXPECT_EQ(DaoErrorNumber([&] { rs.GetFieldValue("Armour"); }), 3265);
    EXPECT_EQ(rs.GetFieldCount(), 6);
    EXPECT_EQ(rs.GetFieldName(0), "Id");
    // The six fields have the indexes 0 to 5, so 6 is the first one outside. It gives the same
    // 3265 as an unknown name.
    EXPECT_EQ(DaoErrorNumber([&] { rs.GetFieldName(6); }), 3265);
}

TEST_F(DaoRecordsetTest, RecordCountAndNavigation)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [Unit Types] ORDER BY Id DESC;");
    EXPECT_EQ(rs.GetRecordCount(), 3);
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.GetFieldValue("Id").AsLong(), 3);
    rs.MoveLast();
    EXPECT_EQ(rs.GetFieldValue("Id").AsLong(), 1);
    // One step past the last record is allowed and sets EOF. There is no record to read there, and
    // a further MoveNext raises 3021.
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(DaoErrorNumber([&] { rs.GetFieldValue("Id"); }), 3021);
    EXPECT_EQ(DaoErrorNumber([&] { rs.MoveNext(); }), 3021);
    // From EOF a step back lands on the last record, Id 1, since the order is descending.
    rs.MovePrev();
    EXPECT_EQ(rs.GetFieldValue("Id").AsLong(), 1);
    rs.MoveFirst();
    rs.MovePrev();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(DaoErrorNumber([&] { rs.MovePrev(); }), 3021);

    CDaoRecordset empty(&m_db);
    empty.Open(dbOpenSnapshot, "SELECT * FROM [Unit Types] WHERE Id > 100;");
    // With no records both ends are true at once, which is how an empty result can be told from a
    // position at one end.
    EXPECT_TRUE(empty.IsEOF());
    EXPECT_TRUE(empty.IsBOF());
    EXPECT_EQ(empty.GetRecordCount(), 0);
    EXPECT_EQ(DaoErrorNumber([&] { empty.MoveFirst(); }), 3021);
}

TEST_F(DaoRecordsetTest, ForwardOnlyGoesForwardOnly)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [Unit Types];", dbForwardOnly);
    EXPECT_EQ(rs.GetRecordCount(), 3);
    rs.MoveFirst();  // still at the start: allowed
    rs.MoveNext();
    EXPECT_EQ(DaoErrorNumber([&] { rs.MovePrev(); }), 3251);
    EXPECT_EQ(DaoErrorNumber([&] { rs.MoveFirst(); }), 3251);
    // The two refused moves have not shifted the position: it is still on the second record.
    EXPECT_EQ(rs.GetFieldValue("Id").AsLong(), 2);
}

TEST_F(DaoRecordsetTest, DynasetAddEditDeleteRoundTrip)
{
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenDynaset, "SELECT * FROM [Unit Types] WHERE Id >= 2 ORDER BY Id;");
        ASSERT_TRUE(rs.CanUpdate());
        rs.Edit();
        // The field is set as "name" and read back as "Name", so the edit buffer ignores case as
        // well.
        rs.SetFieldValue("name", CDaoValue::Text("Chopper"));
        EXPECT_EQ(rs.GetFieldValue("Name").AsText(), "Chopper");  // the edit buffer
        rs.Update();
        rs.MoveNext();
        rs.Delete();
        // A deleted record stays current until the next move, and reading it gives 3167. The count
        // drops at once, from 2 to 1.
        EXPECT_EQ(DaoErrorNumber([&] { rs.GetFieldValue("Id"); }), 3167);
        EXPECT_EQ(rs.GetRecordCount(), 1);
        rs.AddNew();
        rs.SetFieldValue("Id", CDaoValue::Long(7));
        rs.SetFieldValue("Name", CDaoValue::Text("Walker"));
        rs.SetFieldValue("Picture", CDaoValue::Binary({9, 8, 7}));
        rs.Update();
        // The new row joins the open recordset at its end, where MoveLast finds it.
        EXPECT_EQ(rs.GetRecordCount(), 2);
        rs.MoveLast();
        EXPECT_EQ(rs.GetFieldValue("Name").AsText(), "Walker");
        EXPECT_TRUE(rs.GetFieldValue("Cost").IsNull());  // the column's default
        // Row 3 is deleted, so the first record is still row 2; the edit below gives it an empty
        // picture.
        rs.MoveFirst();
        rs.Edit();
        rs.SetFieldValue("Picture", CDaoValue::Binary({}));
        rs.Update();
        EXPECT_EQ(rs.GetFieldValue("Picture").kind(), CDaoValue::Kind::Binary);  // empty, not NULL
    }
    // Row 1 was outside the query and is untouched, row 3 was deleted and row 7 added.
    EXPECT_EQ(Ids("[Unit Types]"), (std::vector<int32_t>{1, 2, 7}));
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [Unit Types] WHERE Id IN (2, 7) ORDER BY Id;");
    EXPECT_EQ(rs.GetFieldValue("Name").AsText(), "Chopper");
    EXPECT_EQ(rs.GetFieldValue("Cost").AsLong(), 150);  // untouched by the edit
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue("Picture").AsBinary(), (std::vector<uint8_t>{9, 8, 7}));
}

TEST_F(DaoRecordsetTest, DeleteEveryRowThenAddKeepsOnlyTheNewRows)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, "SELECT * From [Unit Types];");
    while (!rs.IsEOF()) {
        // Delete does not move on by itself. Without the MoveNext the loop would stay on the
        // deleted record.
        rs.Delete();
        rs.MoveNext();
    }
    for (int32_t id : {10, 11}) {
        rs.AddNew();
        rs.SetFieldValue("Id", CDaoValue::Long(id));
        rs.Update();
    }
    // Adding rows does not move the position: it is still past the end, although two records now
    // exist.
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 2);
    rs.Close();
    EXPECT_EQ(Ids("SELECT * FROM [Unit Types] ORDER BY Id;"), (std::vector<int32_t>{10, 11}));
}

TEST_F(DaoRecordsetTest, FailedUpdateKeepsTheEditAndTheStoredRow)
{
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, "[Unit Types]");
    rs.AddNew();
    rs.SetFieldValue("Name", CDaoValue::Text("No id"));
    EXPECT_NE(DaoErrorNumber([&] { rs.Update(); }), 0);  // Id is NOT NULL
    // The failed Update leaves the new record open for correction, so it has to be dropped
    // explicitly. Nothing was stored and the count stays 3.
    rs.CancelUpdate();
    EXPECT_EQ(rs.GetRecordCount(), 3);
    EXPECT_EQ(Ids("[Unit Types]").size(), 3u);
}

TEST_F(DaoRecordsetTest, UpdatesNeedAnUpdatableRecordsetAndAnOpenEdit)
{
    CDaoRecordset snapshot(&m_db);
    snapshot.Open(dbOpenSnapshot, "[Unit Types]");
    EXPECT_FALSE(snapshot.CanUpdate());
    EXPECT_EQ(DaoErrorNumber([&] { snapshot.Edit(); }), 3027);
    EXPECT_EQ(DaoErrorNumber([&] { snapshot.Delete(); }), 3027);

    CDaoRecordset join(&m_db);
    // A dynaset over two joined tables opens but cannot be updated. Each Id matches only itself,
    // which gives 3 rows.
    join.Open(dbOpenDynaset, "SELECT * FROM [Unit Types] AS a INNER JOIN [Unit Types] AS b ON a.Id = b.Id;");
    EXPECT_FALSE(join.CanUpdate());
    EXPECT_EQ(join.GetRecordCount(), 3);

    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, "[Unit Types]");
    // Setting a field needs an Edit or AddNew first; without one, both this and Update give 3020.
    EXPECT_EQ(DaoErrorNumber([&] { rs.SetFieldValue("Id", CDaoValue::Long(1)); }), 3020);
    EXPECT_EQ(DaoErrorNumber([&] { rs.Update(); }), 3020);
    rs.MoveLast();
    rs.MoveNext();
    EXPECT_EQ(DaoErrorNumber([&] { rs.Edit(); }), 3021);
    EXPECT_EQ(DaoErrorNumber([&] { rs.Delete(); }), 3021);
}

TEST_F(DaoRecordsetTest, TableNamesWithQuotesAreNotSql)
{
    m_db.Execute("CREATE TABLE [Odd \"Name] (Id LONG); INSERT INTO [Odd \"Name] VALUES (5);");
    CDaoRecordset rs(&m_db);
    // A source that is neither bracketed nor a SELECT is taken as a table name. The quote inside
    // it must survive in the SQL built for reading and for the update.
    rs.Open(dbOpenDynaset, "Odd \"Name");
    ASSERT_TRUE(rs.CanUpdate());
    rs.Edit();
    rs.SetFieldValue("Id", CDaoValue::Long(6));
    rs.Update();
    EXPECT_EQ(Ids("[Odd \"Name]"), (std::vector<int32_t>{6}));
    CDaoRecordset bad(&m_db);
    // The whole text is taken as one table name that does not exist, so Open fails and the DROP
    // inside it is not run.
    EXPECT_NE(DaoErrorNumber([&] { bad.Open(dbOpenDynaset, "Unit Types]; DROP TABLE [Unit Types"); }), 0);
    EXPECT_TRUE(m_db.TableExists("Unit Types"));
}

TEST_F(DaoRecordsetTest, ClosedRecordsetThrows)
{
    CDaoRecordset rs(&m_db);
    EXPECT_EQ(DaoErrorNumber([&] { rs.IsEOF(); }), 3420);
    rs.Open(dbOpenSnapshot, "[Unit Types]");
    rs.Close();
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(DaoErrorNumber([&] { rs.GetFieldValue("Id"); }), 3420);
    EXPECT_EQ(DaoErrorNumber([&] { rs.MoveNext(); }), 3420);
}

TEST(DaoValue, Conversions)
{
    EXPECT_EQ(CDaoValue().AsLong(), 0);
    EXPECT_EQ(CDaoValue().AsText(), "");
    EXPECT_EQ(CDaoValue::Bool(true).AsLong(), -1);
    // Blanks around a number are ignored, but the rest must be a number as a whole: "4x" gives 0,
    // not 4.
    EXPECT_EQ(CDaoValue::Text(" 42 ").AsLong(), 42);
    EXPECT_EQ(CDaoValue::Text("4x").AsLong(), 0);
    // Halves round to the even neighbour: 2.5 goes down to 2, 3.5 up to 4.
    EXPECT_EQ(CDaoValue::Double(2.5).AsLong(), 2);
    EXPECT_EQ(CDaoValue::Double(3.5).AsLong(), 4);
    // Too large for 32 bits, so the result stops at the limit; a direct cast of such a double is
    // undefined in C++.
    EXPECT_EQ(CDaoValue::Double(1e30).AsLong(), INT32_MAX);
    // AsText does not format other kinds: a Long or a Binary gives empty text.
    EXPECT_EQ(CDaoValue::Long(7).AsText(), "");
    EXPECT_TRUE(CDaoValue::Short(2).AsBool());
    EXPECT_TRUE(CDaoValue::Binary({1}).AsText().empty());
}

}  // namespace
