/*
 * Checks which reinforcement and automated-unit rows are accepted, how their lists are ordered and
 * searched, and what text a rejected row produces. Most tests write a scenario database into a
 * temporary directory, load it through the real loaders and compare the outcome. Errors arrive as
 * CStringError, so a test that expects one calls ADD_FAILURE right after the statement that should
 * throw. The remaining tests build records in memory to examine assignment, copying and targets.
 */
#include "ScenarioFixture.h"

#include <gtest/gtest.h>

using namespace scen_test;

namespace {

// The load error of a scenario whose only reinforcement is the given one, or "".
std::string LoadError(const ScenarioDescription::Arrival& a)
{
    TempDir dir;
    ScenarioDescription d;
    d.reinforcements = {a};
    const std::string path = WriteScenario(dir, "r.mdb", d);
    TestScenario s;
    // Only CStringError is turned into text; another kind of exception would leave the function
    // and fail the test.
    try {
        s.load(path);
    } catch (const CStringError& e) {
        return e.text();
    }
    return "";
}

TEST(Reinforcement, RowLimits)
{
    // The fields are id, type, x, y and arrival turn. This row has x and y at 96 and turn 100, and
    // passes; the next ones go one past with x = 97 and turn 101.
    EXPECT_EQ(LoadError({5, uTank, 96, 96, 100}), "");
    EXPECT_EQ(LoadError({5, uTank, 97, 3, 1}), "CReinforcementUnit load ctor: invalid");
    EXPECT_EQ(LoadError({5, uTank, 3, 3, 101}), "CReinforcementUnit load ctor: invalid");
    EXPECT_EQ(LoadError({1000000, uTank, 3, 3, 1}), "CReinforcementUnit load ctor: invalid");
    EXPECT_EQ(LoadError({5, 65535, 3, 3, 1}), "CReinforcementUnit load ctor: invalid");  // "NONE"
    // Value 65535 is found in the type table and refused later by the record, whereas 1234 already
    // fails in the value lookup, hence the different text.
    EXPECT_EQ(LoadError({5, 1234, 3, 3, 1}), "CEnumValues::get_index(This value does not exist)");
}

TEST(Reinforcement, KeptInArrivalOrder)
{
    TempDir dir;
    ScenarioDescription d;
    // The arrival turn sorts first, so unit 2 of turn 2 leads. Within turn 3, cell (2, 5) comes
    // before (9, 5), which moves units 3 and 4 ahead of unit 1.
    d.reinforcements = {{1, uTank, 9, 5, 3}, {2, uTank, 1, 7, 2}, {3, uTank, 2, 5, 3}, {4, uTank, 2, 5, 3}};
    TestScenario s;
    s.load(WriteScenario(dir, "r.mdb", d));
    std::vector<int32_t> ids;
    for (const CReinforcementUnit& r : s.reinforcements)
        ids.push_back(r.get_unit_id());
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 1}));

    CReinforcementList& list = s.reinforcements;
    ASSERT_NE(list.find_at({2, 5}, 3), list.end());
    // Units 3 and 4 share the cell and the turn, and find_at returns the first of them. Both parts
    // must match: turn 2 on this cell finds nothing.
    EXPECT_EQ(list.find_at({2, 5}, 3)->get_unit_id(), 3);
    EXPECT_EQ(list.find_at({2, 5}, 2), list.end());
    EXPECT_EQ(list.find(1)->get_pos(), CPoint(9, 5));
    // Removing an id that is not in the list changes nothing.
    list.remove(77);
    EXPECT_EQ(list.size(), 4u);
    list.remove(3);
    EXPECT_EQ(list.find(3), list.end());
    list.remove_at(list.find(2));
    EXPECT_EQ(list.begin()->get_unit_id(), 4);
    CReinforcementList copy;
    copy = list;
    EXPECT_EQ(copy.size(), 2u);
    list.remove_all();
    EXPECT_TRUE(list.empty());
}

TEST(Reinforcement, AssignmentRefusesAnInvalidRecord)
{
    CReinforcementUnit empty;
    const CReinforcementUnit tank(8, Rules::unit_id(uTank), {4, 4}, 2);
    // An empty record may be the target of an assignment; only the source has to be valid, as the
    // throw below shows.
    empty = tank;
    EXPECT_EQ(empty.get_unit_id(), 8);
    CReinforcementUnit target(9, Rules::unit_id(uTank), {1, 1}, 1);
    try {
        target = CReinforcementUnit();
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CReinforcementUnit assignment operator: invalid");
    }
}

TEST(Automated, StartAndDestinationDifferOnlyForFlyingTypes)
{
    // Type 4 needs equal start and destination cells, while types 7 and 0 may have different ones.
    // The last argument passes at 99 and fails at 100.
    EXPECT_TRUE(CAIautomated(4, 1, 1, 2, 2, 3).invalid());
    EXPECT_FALSE(CAIautomated(4, 1, 1, 1, 1, 3).invalid());
    EXPECT_FALSE(CAIautomated(7, 1, 1, 2, 2, 3).invalid());
    EXPECT_FALSE(CAIautomated(0, 1, 1, 2, 2, 99).invalid());
    EXPECT_TRUE(CAIautomated(0, 1, 1, 2, 2, 100).invalid());
    EXPECT_TRUE(CAIautomated(16, 1, 1, 1, 1, 1).invalid());
    EXPECT_TRUE(CAIautomated().invalid());
    // Constructing an invalid record is allowed and invalid() reports it; copying it is what
    // throws.
    const CAIautomated bad(4, 1, 1, 2, 2, 3);
    try {
        CAIautomated copy(bad);
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CAIautomated copy ctor: invalid");
    }
}

TEST(Automated, DuplicateRowsGiveOneElementAndSaveRewritesTheTable)
{
    TempDir dir;
    ScenarioDescription d;
    d.automated = {{0, 1, 1, 9, 9, 4}, {0, 1, 1, 9, 9, 4}, {3, 5, 5, 5, 5, 2}};
    const std::string path = WriteScenario(dir, "a.mdb", d);
    CDaoDatabase db;
    db.Open(path, false, false, DaoConnectString(DbPasswords().m_scenario));
    CAIautomatedList list;
    list.load(db, "SELECT * From [Automated Units];");
    ASSERT_EQ(list.size(), 2u);
    // An element equal to one already held is refused and add returns false, so the list grows
    // only through the next call.
    EXPECT_FALSE(list.add(CAIautomated(3, 5, 5, 5, 5, 2)));
    EXPECT_TRUE(list.add(CAIautomated(7, 0, 0, 20, 20, 8)));
    list.save(db, "SELECT * From [Automated Units];");
    CAIautomatedList again;
    again.load(db, "SELECT * From [Automated Units];");
    EXPECT_EQ(again, list);
    // The row is written by SQL and has type 5 with different start and destination cells. This
    // single row makes the whole load throw, although the others are valid.
    db.Execute("INSERT INTO [Automated Units] VALUES (5, 1, 1, 2, 2, 1);");
    CAIautomatedList bad;
    try {
        bad.load(db, "SELECT * From [Automated Units];");
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CAIautomated load ctor: invalid");
    }
    db.Close();
}

TEST(Automated, MissingTableIsADatabaseText)
{
    TempDir dir;
    const std::string path = WriteScenario(dir, "a.mdb", ScenarioDescription());
    CDaoDatabase db;
    db.Open(path, false, false, DaoConnectString(DbPasswords().m_scenario));
    db.Execute("DROP TABLE [Automated Units];");
    CAIautomatedList list;
    try {
        list.load(db, "SELECT * From [Automated Units];");
        ADD_FAILURE();
    } catch (const CStringError& e) {
        // With a start position of 0, rfind can match only at the beginning, so this compares the
        // prefix and leaves the rest of the database message open.
        EXPECT_EQ(e.text().rfind("DAO Exception\n", 0), 0u);
    }
    db.Close();
}

TEST(AutoUnit, TargetIsSetOnceEitherCoordinateIsSet)
{
    // The iterator is dereferenced and its address taken to get a plain pointer, which requires at
    // least one automatic type in the catalogue.
    CAutoUnit unit(&*Rules::get().get_auto_types()->begin());
    EXPECT_FALSE(unit.has_target());
    EXPECT_EQ(unit.get_targets_left(), 1);
    // Here x is 0 and y stays at -1; that is enough to count as a target, so 0 must not be read as
    // unset.
    unit.set_target({0, -1});
    EXPECT_TRUE(unit.has_target());
}

} // namespace
