/*
 * Tests the small parts beneath the rules on their own: shared ownership in CRefPtr, value and
 * name lookups in CEnumValues, and the priority table read by CAIpriority. The pointer tests need
 * no database. The others create a table by SQL in a new file, construct the reader from it and
 * then query the reader.
 */
#include "model/types/AIpriority.h"
#include "model/types/EnumValues.h"
#include "model/types/RefPtr.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Counts its own destruction in an int owned by the test, so the count can be read after the
// object is gone. That int must outlive every Counted pointing to it.
struct Counted {
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    virtual ~Counted() { ++*m_deaths; }
    int* m_deaths;
};

} // namespace

// The handles live on the heap so that the test decides when each one ends. The object has to
// survive the first two deletes and go with the third.
TEST(CRefPtr, LastReleaseDeletes)
{
    int deaths = 0;
    auto* a = new CRefPtr<Counted>;
    a->set_ptr(new Counted(&deaths));
    auto* b = new CRefPtr<Counted>(*a);
    auto* c = new CRefPtr<Counted>;
    *c = *b;
    EXPECT_EQ(a->use_count(), 3);
    delete a;
    delete b;
    EXPECT_EQ(deaths, 0);
    delete c;
    EXPECT_EQ(deaths, 1);
}

TEST(CRefPtr, RefusesMisuse)
{
    int deaths = 0;
    CRefPtr<Counted> p;
    Counted* first = new Counted(&deaths);
    p.set_ptr(first);
    // This object is on the stack. If the handle took it, the last release would delete memory
    // that never came from new.
    Counted second(&deaths);
    try {
        p.set_ptr(&second);
        ADD_FAILURE() << "no throw";
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CRefPtr::set_ptr");
    }
    EXPECT_EQ(p.get(), first);

    CRefPtr<Counted> empty;
    // A null pointer is refused, and so is assignment from an empty handle below.
    EXPECT_THROW(empty.set_ptr(nullptr), CStringError);
    CRefPtr<Counted> target;
    try {
        target = empty;
        ADD_FAILURE() << "no throw";
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CRefPtr assignment op");
    }
    CRefPtr<Counted> other(p);
    // Assignment needs an empty target, even when both sides already share the same object. The
    // refused call must leave the count at two, for p and other.
    EXPECT_THROW(other = p, CStringError);
    EXPECT_EQ(p.use_count(), 2);
}

class SmallDbTest : public ::testing::Test {
protected:
    void SetUp() override { db.Create(dir.file("t.mdb")); }
    // Members are destroyed in reverse order, so db goes before the directory that holds its file.
    TempDir dir;
    CDaoDatabase db;
};

TEST_F(SmallDbTest, EnumValuesLookups)
{
    db.Execute("CREATE TABLE [L] ([Enum] LONG, [Name] TEXT);"
               "INSERT INTO [L] VALUES (7, 'H_Center_HQ'); INSERT INTO [L] VALUES (7, 'second');"
               "INSERT INTO [L] VALUES (3, NULL);");
    const CEnumValues values(db, "SELECT * FROM [L];", "Name");
    // Two rows carry the number 7, and the earlier one wins.
    const CEnumIndex first = values.get_index(7L);
    EXPECT_FALSE(first.is_null());
    EXPECT_EQ(first.name(), "H_Center_HQ");
    const derived_CEnumIndex<1> a(first), b(values.get_index(std::string("second")));
    EXPECT_EQ(a.value(), b.value());
    // Equality goes by entry, not by number: both have the value 7 but come from different rows.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == derived_CEnumIndex<1>(values.get_index(std::string("H_Center_HQ"))));
    EXPECT_EQ(values.get_index(3L).name(), "");
    // Names are compared with their case, so the lower-case spelling is unknown and throws.
    try {
        values.get_index(std::string("h_center_hq"));
        ADD_FAILURE() << "no throw";
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CEnumValues::get_index(This value does not exist)");
    }
    EXPECT_THROW(values.get_index(8L), CStringError);

    int walked = 0;
    for (auto pos = values.get_first_position(); pos != values.end(); ++walked)
        EXPECT_FALSE(values.next(pos).is_null());
    // The walk visits every row, including the repeated number and the one with a NULL name.
    EXPECT_EQ(walked, 3);
    EXPECT_TRUE(derived_CEnumIndex<0>().is_null());
}

TEST_F(SmallDbTest, EmptyLookupTable)
{
    db.Execute("CREATE TABLE [L] ([Enum] LONG, [Name] TEXT);");
    const CEnumValues values(db, "SELECT * FROM [L];", "Name");
    EXPECT_EQ(values.size(), 0u);
    // An empty table is no error for the constructor; only the lookup throws.
    EXPECT_THROW(values.get_index(0L), CStringError);
}

TEST_F(SmallDbTest, AiPriorityRows)
{
    // The pair 2, 5 may appear twice because its first priority is 0, which counts as not set. The
    // rows with source 11 and source -1 lie outside the table and are skipped.
    db.Execute("CREATE TABLE [AI Priority] ([AiSource] LONG, [AiTarget] LONG, [Priority] LONG);"
               "INSERT INTO [AI Priority] VALUES (3, 4, 25);"
               "INSERT INTO [AI Priority] VALUES (2, 5, 0); INSERT INTO [AI Priority] VALUES (2, 5, 60);"
               "INSERT INTO [AI Priority] VALUES (11, 0, 9); INSERT INTO [AI Priority] VALUES (-1, 3, 9);");
    const CAIpriority ai(db);
    int32_t p = -1;
    ai.get(p, 3, 4);
    EXPECT_EQ(p, 25);
    // Source and target are not interchangeable: 3, 4 is set but 4, 3 is not.
    ai.get(p, 4, 3);
    EXPECT_EQ(p, 0);
    ai.get(p, 2, 5);
    EXPECT_EQ(p, 60);
    // p still holds 60 here, so the 0 shows that the getter writes its result for an index outside
    // the table too.
    ai.get(p, 11, 0);
    EXPECT_EQ(p, 0);
    ai.get(p, 0, -1);
    EXPECT_EQ(p, 0);

    // The pair 3, 4 already has the priority 25, so a second row for it makes the constructor
    // throw.
    db.Execute("INSERT INTO [AI Priority] VALUES (3, 4, 40);");
    try {
        CAIpriority again(db);
        ADD_FAILURE() << "no throw";
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CAIpriority Ctor Initialisation error");
    }
}
