/*
 * Hands planned and hand-built step lists to move_check_path, then looks at both the verdict and
 * what the call left in the list. The fixture puts a tank at (5, 5) near an enemy infantry unit
 * and a column of rock, and its check helper refills the shared m_path before asking. An accepted
 * path comes back with its costs and facings worked out afresh, so the tests read m_path after the
 * call.
 */
#include "model/rules/PathCheck.h"

#include "RulesTestFixture.h"
#include "model/rules/MoveMap.h"

#include <gtest/gtest.h>

namespace {

using namespace rules_test;

MoveMapPos Step(int32_t x, int32_t y, uint32_t cost = 1, bool stop = true, int16_t facing = 0)
{
    MoveMapPos p;
    p.x = x;
    p.y = y;
    p.cost = cost;
    p.may_stop = stop ? 1 : 0;
    p.facing = facing;
    return p;
}

class PathCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scene.terrain(CRect(8, 0, 9, 24), "ROCK");  // the tank may neither pass nor stop
        m_scene.unit(uInfantry, 2, CPoint(6, 7), 2);
        m_tank = m_scene.unit(uTank, 1, CPoint(5, 5));
    }
    bool check(std::initializer_list<MoveMapPos> steps)
    {
        // Resetting first lets one test call check repeatedly; the list stays in m_path
        // afterwards, so its rewritten steps can be read.
        m_path.Reset();
        for (const MoveMapPos& s : steps)
            m_path.AddTail(s);
        return move_check_path(*m_tank, m_path, m_scene.scenario());
    }
    Scene m_scene;
    CMilitaryUnit* m_tank = nullptr;
    CMoveList m_path;
};

TEST_F(PathCheck, APlannedPathPassesWithTheServersCosts)
{
    CMoveMap map(m_scene.scenario());
    ASSERT_TRUE(map.fill_and_get_path(m_path, *m_tank, CPoint(7, 4)));
    // The copy must be taken before the check, because move_check_path writes into the list it is
    // given.
    CMoveList planned(m_path);
    EXPECT_TRUE(move_check_path(*m_tank, m_path, m_scene.scenario()));
    EXPECT_EQ(m_path.total_cost(), planned.total_cost());

    // Forged cheap costs and facings are replaced.
    ASSERT_TRUE(check({Step(6, 5, 1, true, 3), Step(7, 4, 0, true, 0)}));
    // Costs 1 and 0 went in and a total of 20 came out; the last facing went in as 0 and came out
    // as 5.
    EXPECT_EQ(m_path.total_cost(), 20);
    EXPECT_EQ(m_path.GetTail()->facing, 5);
    EXPECT_TRUE(move_check_always_true(*m_tank, m_path, m_scene.scenario()));
}

TEST_F(PathCheck, ForgedPathsAreRefusedAndLeftAlone)
{
    struct Case {
        const char* what;
        std::vector<MoveMapPos> steps;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"not starting next to the unit", {Step(7, 5), Step(8, 5)}},
        {"a jump", {Step(6, 5), Step(8, 7)}},
        {"through rock", {Step(6, 5), Step(7, 5), Step(8, 5), Step(9, 5)}},
        {"ending on another unit", {Step(6, 6), Step(6, 7)}},
        {"ending on its own cell", {Step(6, 5), Step(5, 5)}},
        {"off the map", {Step(4, 4), Step(3, 3), Step(2, 2), Step(1, 1), Step(0, 0), Step(-1, -1)}},
    };
    for (const Case& c : cases) {
        m_path.Reset();
        for (const MoveMapPos& s : c.steps)
            m_path.AddTail(s);
        // A refusal must neither drop nor add steps, so the count is taken before the call.
        const int32_t before = m_path.GetCount();
        EXPECT_FALSE(move_check_path(*m_tank, m_path, m_scene.scenario())) << c.what;
        EXPECT_EQ(m_path.GetCount(), before) << c.what;
    }
}

TEST_F(PathCheck, TeleportsTakeOneStepOntoACellToStopOn)
{
    CMilitaryUnit* tel = m_scene.unit(uTeleporter, 3, CPoint(2, 2));
    m_path.Reset();
    m_path.AddTail(Step(15, 15, 1, true, 3));
    EXPECT_TRUE(move_check_path(*tel, m_path, m_scene.scenario()));
    EXPECT_EQ(m_path.GetHead()->cost, 10u);
    // The first step has just passed on its own, so the second one causes the refusal.
    m_path.AddTail(Step(16, 15));
    EXPECT_FALSE(move_check_path(*tel, m_path, m_scene.scenario()));
    m_path.Reset();
    m_path.AddTail(Step(8, 3));  // rock
    EXPECT_FALSE(move_check_path(*tel, m_path, m_scene.scenario()));
    m_path.Reset();
    // The cell is the one accepted above with facing 3, which leaves facing 9 as the reason for
    // the refusal.
    m_path.AddTail(Step(15, 15, 1, true, 9));
    EXPECT_FALSE(move_check_path(*tel, m_path, m_scene.scenario()));
}

} // namespace
