/*
 * Checks how each kind of objective is judged as units, buildings and turns change. The fixture
 * builds a small scenario, make turns a filled-in CObjective into the kind its type id selects,
 * and judge runs evaluate once and returns the two flags as a pair. Objectives look at the shared
 * scenario when evaluated, so a test changes the scenario between calls and judges the same object
 * again. The last test takes the data through the database tables and back.
 */
#include "ScenarioFixture.h"

#include <gtest/gtest.h>

using namespace scen_test;

namespace {

// A 24-cell scenario of 10 turns with human unit 1, computer unit 2 and a human building.
class ObjectiveTest : public ::testing::Test {
protected:
    ObjectiveTest()
    {
        scenario.make_map(24);
        scenario.set_turn_qty(10);
        add_unit(1, {2, 2}, 1);
        add_unit(2, {10, 10}, 0);
        scenario.get_buildings().insert(CBuilding(Rules::building(bFactory), 1000000, {15, 15}, 1));
    }

    void add_unit(int32_t id, const CPoint& cell, int32_t owner)
    {
        scenario.get_units().insert(CMilitaryUnit(Rules::unit(uInfantry), id, cell, owner, Rules::get()));
    }
    // The unit must be in the scenario, because the result of find is dereferenced without a
    // check.
    void move_unit(int32_t id, const CPoint& cell) { scenario.get_units().find(id)->area(cell, scenario); }

    std::unique_ptr<CObjective> make(int32_t type, int32_t turnNumber, std::vector<int32_t> ids,
                                     std::vector<CPoint> cells)
    {
        // The settings go into a plain CObjective first, and MakeObjective picks the kind from its
        // type id. The result is null for ids such as 8 and -1, so callers that dereference it
        // must pass a known type.
        CObjective plain(&scenario);
        plain.set_type_id(type);
        plain.set_turn_number(turnNumber);
        plain.get_ids().assign(ids.begin(), ids.end());
        plain.get_positions().assign(cells.begin(), cells.end());
        return MakeObjective(plain);
    }
    // (done, success) at the turn.
    static std::pair<bool, bool> judge(CObjective& o, int32_t turn)
    {
        // Both flags start as false, so one that evaluate leaves alone reads as not done or not
        // successful.
        bool done = false, success = false;
        o.evaluate(done, success, turn);
        return {done, success};
    }

    TestScenario scenario;
};

using Outcome = std::pair<bool, bool>;
const Outcome Open{false, false};
const Outcome Won{true, true};
const Outcome Lost{true, false};

TEST_F(ObjectiveTest, KindsByTypeId)
{
    EXPECT_NE(dynamic_cast<CObjDestroy*>(make(0, 1, {}, {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<CObjHoldPos*>(make(1, 1, {}, {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<CObjDestroyAll*>(make(6, 1, {}, {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<CObjCAtt*>(make(7, 1, {}, {}).get()), nullptr);
    EXPECT_EQ(make(8, 1, {}, {}), nullptr);
    EXPECT_EQ(make(-1, 1, {}, {}), nullptr);
    // A new objective takes its turn number from the scenario, which the fixture set to 10 turns.
    EXPECT_EQ(CObjective(&scenario).get_turn_number(), 10);
    EXPECT_THROW(CObjective(nullptr), CStringError);
}

TEST_F(ObjectiveTest, DestroyCountsUnitsBuildingsRoadsAndMines)
{
    // With no ids and no cells there is nothing left to destroy, so the objective is won on turn
    // 1.
    EXPECT_EQ(judge(*make(0, 10, {}, {}), 1), Won);
    auto o = make(0, 10, {2, 1000000}, {CPoint(5, 5)});
    EXPECT_EQ(judge(*o, 1), Open);
    scenario.get_units().remove(2);
    scenario.get_buildings().remove(1000000);
    EXPECT_EQ(judge(*o, 1), Won);
    // The objective was won a moment ago, but a road on the listed cell opens it again: the
    // verdict follows the present state of the scenario and is not remembered.
    scenario.get_roads().insert(CRoadChunk(Rules::road(0), {5, 5}, 0));
    EXPECT_EQ(judge(*o, 2), Open);
    EXPECT_EQ(judge(*o, 11), Lost);  // out of turns
}

TEST_F(ObjectiveTest, HoldPositionCountsTurnsHeld)
{
    // The second argument is the number of turns to hold, here 2. The unit is first seen on the
    // cell at turn 3, turn 4 is still open, and turn 5 wins.
    auto o = make(1, 2, {}, {CPoint(5, 5)});
    move_unit(1, {5, 5});
    EXPECT_EQ(judge(*o, 3), Open);
    EXPECT_EQ(judge(*o, 3), Open);  // the same turn counts once
    EXPECT_EQ(o->progress(3), 1);
    EXPECT_EQ(judge(*o, 4), Open);
    EXPECT_EQ(judge(*o, 5), Won);

    auto left = make(1, 2, {}, {CPoint(5, 5)});
    move_unit(1, {5, 5});
    judge(*left, 3);
    move_unit(1, {6, 6});
    judge(*left, 4);
    move_unit(1, {5, 5});
    // The unit is back on the cell, yet progress stays 0 until evaluate has run for turn 5. The
    // absence seen at turn 4 wiped out the turn counted at 3.
    EXPECT_EQ(left->progress(5), 0);
    EXPECT_EQ(judge(*left, 5), Open);
    EXPECT_EQ(left->progress(5), 1);  // counting started again
}

TEST_F(ObjectiveTest, HoldPositionIgnoresTheComputerSideAndFailsWhenTooLate)
{
    auto o = make(1, 2, {}, {CPoint(10, 10)});  // unit 2 of the computer side stands there
    // Turn 7 is not above 10 - 2 = 8, so there is still time to hold the cell.
    EXPECT_EQ(judge(*o, 7), Open);
    EXPECT_EQ(o->progress(7), 0);
    EXPECT_EQ(judge(*o, 9), Lost);  // 9 turns without holding > 10 - 2
}

TEST_F(ObjectiveTest, EscortAndIntercept)
{
    // Both objectives watch unit 1 and the same cell but want opposite things: arrival wins the
    // escort and loses the intercept, and the loss of the unit does the reverse.
    auto escort = make(2, 10, {1}, {CPoint(20, 20)});
    auto intercept = make(4, 10, {1}, {CPoint(20, 20)});
    EXPECT_EQ(judge(*escort, 1), Open);
    EXPECT_EQ(judge(*intercept, 1), Open);
    move_unit(1, {20, 20});
    EXPECT_EQ(judge(*escort, 2), Won);
    EXPECT_EQ(judge(*intercept, 2), Lost);
    scenario.get_units().remove(1);
    EXPECT_EQ(judge(*escort, 3), Lost);
    EXPECT_EQ(judge(*intercept, 3), Won);
}

TEST_F(ObjectiveTest, ProtectIsJudgedAtTheLastTurn)
{
    auto o = make(3, 10, {}, {CPoint(10, 10)});
    // Unit 2 stands on the protected cell from the start, but that costs nothing at turn 5. It
    // loses the objective at turn 10, and turn 11 counts as won.
    EXPECT_EQ(judge(*o, 5), Open);
    EXPECT_EQ(judge(*o, 10), Lost);
    EXPECT_EQ(judge(*o, 11), Won);
    move_unit(2, {11, 11});
    auto clear = make(3, 10, {}, {CPoint(10, 10)});
    // Success without done is a fourth outcome besides the three constants: things stand well on
    // the last turn, but the objective is not closed yet.
    EXPECT_EQ(judge(*clear, 10), Outcome(false, true));
}

TEST_F(ObjectiveTest, KeepAliveSucceedsOnlyAfterTheTurnLimit)
{
    auto o = make(5, 10, {1, 1000000}, {});
    EXPECT_EQ(judge(*o, 10), Outcome(false, true));
    EXPECT_EQ(judge(*o, 11), Won);
    scenario.get_buildings().remove(1000000);
    EXPECT_EQ(judge(*o, 2), Lost);
}

TEST_F(ObjectiveTest, DestroyAllSparesTheListed)
{
    add_unit(3, {12, 12}, 0);
    // Listed units are treated by side: computer unit 3 may survive, while losing human unit 1
    // fails the objective.
    auto o = make(6, 10, {1, 3}, {});
    EXPECT_EQ(judge(*o, 1), Open);  // unit 2 is left
    scenario.get_units().remove(2);
    EXPECT_EQ(judge(*o, 2), Won);   // unit 3 is listed
    scenario.get_units().remove(1);
    EXPECT_EQ(judge(*o, 3), Lost);
}

TEST_F(ObjectiveTest, CounterAttack)
{
    CObjCAtt o(&scenario);
    EXPECT_EQ(o.get_type_id(), 7);
    // Counting the current turn, 10 turns left at turn 90 makes 99 the last one, which is the turn
    // judged as won below.
    EXPECT_EQ(o.turns_left(90), 10);
    EXPECT_EQ(judge(o, 1), Open);
    EXPECT_EQ(judge(o, 99), Won);
    CObjCAtt forced(&scenario);
    forced.force_failure();
    EXPECT_EQ(judge(forced, 5), Lost);
    scenario.get_units().remove(2);
    EXPECT_EQ(judge(o, 5), Won);       // the last computer unit is gone
    EXPECT_EQ(judge(forced, 5), Won);  // even against a forced failure
    // Putting a computer unit back removes the reason for the win, so the loss that follows comes
    // from the missing human building, even though human unit 1 is alive.
    add_unit(2, {10, 10}, 0);
    scenario.get_buildings().remove(1000000);
    EXPECT_EQ(judge(o, 5), Lost);
}

TEST_F(ObjectiveTest, ForcedOutcomes)
{
    auto o = make(5, 10, {1}, {});
    o->force_failure();
    EXPECT_EQ(judge(*o, 1), Lost);
    o->force_success();
    EXPECT_EQ(judge(*o, 1), Won);
    // The current turn is included: 10 - 4 + 1 = 7.
    EXPECT_EQ(o->turns_left(4), 7);
}

TEST_F(ObjectiveTest, SaveAndLoadTheTables)
{
    TempDir dir;
    ScenarioDescription d;
    d.objective = {4, 7, {5, 6}, {CPoint(1, 2)}};
    const std::string path = WriteScenario(dir, "obj.mdb", d);
    CDaoDatabase db;
    db.Open(path, false, false, DaoConnectString(DbPasswords().m_scenario));
    CObjective loaded(&scenario);
    loaded.load(db, Rules::get());
    EXPECT_EQ(loaded.get_type_id(), 4);
    EXPECT_EQ(loaded.get_turn_number(), 7);
    EXPECT_EQ(loaded.get_ids(), (CIdList{5, 6}));
    EXPECT_EQ(loaded.get_positions(), (CPosList{CPoint(1, 2)}));

    auto o = make(2, 3, {9}, {CPoint(4, 4), CPoint(5, 5)});
    db.BeginTrans();
    // The save runs inside a transaction and returns a recordset, which the test closes after the
    // commit.
    auto rs = o->save(db);
    db.CommitTrans();
    rs->Close();
    CObjective again(&scenario);
    again.load(db, Rules::get());
    EXPECT_EQ(again.get_type_id(), 2);
    EXPECT_EQ(again.get_turn_number(), 3);
    // Only id 9 comes back, so the earlier ids 5 and 6 were replaced and not added to.
    EXPECT_EQ(again.get_ids(), (CIdList{9}));
    EXPECT_EQ(again.get_positions(), (CPosList{CPoint(4, 4), CPoint(5, 5)}));

    db.Execute("DELETE FROM [Objective];");
    CObjective none(&scenario);
    // Loading from an empty table does not throw; it leaves an objective for which MakeObjective
    // returns null.
    none.load(db, Rules::get());
    EXPECT_EQ(MakeObjective(none), nullptr);
    db.Close();
}

} // namespace
