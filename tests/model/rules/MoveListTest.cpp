/*
 * Checks the path list in two layers: the array-backed container with its positions, and the
 * movement rules built on it. Positions are handles that GetNext and GetPrev move along until they
 * become kNoPos, and truncation cuts the list after such a position. The rule tests then ask how
 * far a number of points carries a unit, and how a list of cells becomes steps with cost, stop
 * flag and facing.
 */
#include "model/rules/MoveList.h"

#include "RulesTestFixture.h"
#include "model/lists/PosList.h"
#include "model/rules/RuleRandom.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace rules_test;

// Builds a step that is told apart by its x alone; the tests on plain lists compare only that
// value.
MoveMapPos Pos(int32_t x, uint32_t cost = 1, bool stop = true)
{
    MoveMapPos p;
    p.x = x;
    p.cost = cost;
    p.may_stop = stop ? 1 : 0;
    return p;
}

std::vector<int32_t> Xs(const CMoveList& list)
{
    std::vector<int32_t> out;
    for (CMoveList::POSITION pos = list.GetHeadPosition(); pos != CMoveList::kNoPos;)
        out.push_back(list.GetNext(pos).x);
    return out;
}

TEST(ListOnArray, GrowsAtBothEndsKeepingTheOrder)
{
    CMoveList list;
    std::deque<int32_t> expected;
    for (int32_t i = 0; i < 400; ++i) {
        // Every third step goes to the head, so the list ends up as 399, 396, ..., 3, 0, 1, 2, 4,
        // ..., 398 and must grow in both directions.
        if (i % 3 == 0) {
            list.AddHead(Pos(i));
            expected.push_front(i);
        } else {
            list.AddTail(Pos(i));
            expected.push_back(i);
        }
    }
    EXPECT_EQ(Xs(list), std::vector<int32_t>(expected.begin(), expected.end()));
    EXPECT_EQ(list.GetTail()->x, expected.back());
    // Walking back from the tail.
    std::vector<int32_t> back;
    for (CMoveList::POSITION pos = list.GetTailPosition(); pos != CMoveList::kNoPos;)
        back.push_back(list.GetPrev(pos).x);
    EXPECT_EQ(back, std::vector<int32_t>(expected.rbegin(), expected.rend()));

    CMoveList copy;
    // The old entry must vanish, as Copy replaces the contents instead of appending.
    copy.AddTail(Pos(-5));
    copy.Copy(list);
    EXPECT_EQ(Xs(copy), Xs(list));
    // Copying a list onto itself must not clear the source before it is read.
    copy.Copy(copy);
    EXPECT_EQ(copy.GetCount(), 400);
}

TEST(ListOnArray, TruncateAfterKeepsUpToThePosition)
{
    CMoveList list;
    for (int32_t i = 0; i < 5; ++i)
        list.AddTail(Pos(i));
    CMoveList::POSITION pos = list.GetHeadPosition();
    // Called only to move pos from the first element to the second.
    list.GetNext(pos);
    list.TruncateAfter(pos);  // the second element
    EXPECT_EQ(Xs(list), (std::vector<int32_t>{0, 1}));
    // No position means that nothing is kept.
    list.TruncateAfter(CMoveList::kNoPos);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetHeadPosition(), CMoveList::kNoPos);
}

// A (may stop) B (pass only) C (may stop), three points each.
class Affordable : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_list.AddTail(Pos(1, 3, true));
        m_list.AddTail(Pos(2, 3, false));
        m_list.AddTail(Pos(3, 3, true));
    }
    int32_t x_at(CMoveList::POSITION pos) const { return pos == CMoveList::kNoPos ? -1 : m_list.GetAt(pos).x; }
    CMoveList m_list;
};

TEST_F(Affordable, ThePointsMayRunOverOnlyToTheNextStop)
{
    struct Case {
        int32_t points, last, firstUnaffordable;
    };
    // The running costs are 3, 6 and 9. With 5 points the unit stops on A; with 6 it reaches B,
    // where it may not stop, so it runs on to C although that costs 9. A last of -1 means no step
    // is affordable, a firstUnaffordable of -1 that all are.
    for (const Case& c : {Case{2, -1, 1}, Case{3, 1, 2}, Case{5, 1, 2}, Case{6, 3, -1}, Case{9, 3, -1},
                          Case{100, 3, -1}}) {
        EXPECT_EQ(x_at(m_list.last_affordable_pos(c.points)), c.last) << c.points;
        EXPECT_EQ(x_at(m_list.first_unaffordable_pos(c.points)), c.firstUnaffordable) << c.points;
    }
    EXPECT_EQ(m_list.total_cost(), 9);
}

TEST_F(Affordable, TruncateDropsWhatThePointsDoNotReach)
{
    CMoveList a(m_list);
    a.truncate(4);
    EXPECT_EQ(Xs(a), (std::vector<int32_t>{1}));
    CMoveList b(m_list);
    b.truncate(6);
    EXPECT_EQ(Xs(b), (std::vector<int32_t>{1, 2, 3}));
    CMoveList c(m_list);
    // Two points do not pay for the first step, so nothing is left.
    c.truncate(2);
    EXPECT_TRUE(c.IsEmpty());
    CMoveList empty;
    EXPECT_EQ(empty.last_affordable_pos(10), CMoveList::kNoPos);
}

TEST(MoveList, BuiltFromCellsWithTheUnitsOwnCosts)
{
    Scene scene;
    scene.road(1, CPoint(6, 5));
    scene.terrain(7, 6, "FOREST");
    CMilitaryUnit* tank = scene.unit(uTank, 1, CPoint(5, 5));
    CPosList cells{CPoint(6, 5), CPoint(7, 6), CPoint(9, 6)};
    CMoveList path;
    // A leftover step from an earlier path, which building must discard: the count below is 3, not
    // 4.
    path.AddTail(Pos(77));
    path.build_from_cells(cells, *tank, scene.scenario());
    EXPECT_TRUE(cells.empty());
    ASSERT_EQ(path.GetCount(), 3);
    CMoveList::POSITION pos = path.GetHeadPosition();
    const MoveMapPos a = path.GetNext(pos);
    const MoveMapPos b = path.GetNext(pos);
    const MoveMapPos c = path.GetNext(pos);
    // The road costs 4 and (5, 5) to (6, 5) is direction 6. The next step is diagonal, direction
    // 7, yet costs the plain 13 of forest without a surcharge.
    EXPECT_EQ((std::vector<int32_t>{a.x, a.y, int32_t(a.cost), a.may_stop, a.facing}),
              (std::vector<int32_t>{6, 5, 4, 1, 6}));
    EXPECT_EQ((std::vector<int32_t>{b.x, b.y, int32_t(b.cost), b.may_stop, b.facing}),
              (std::vector<int32_t>{7, 6, 13, 1, 7}));
    // A cell that is no neighbour gets no direction.
    EXPECT_EQ(c.facing, -1);

    // A teleporting unit takes the first cell only.
    CMilitaryUnit* tel = scene.unit(uTeleporter, 2, CPoint(2, 2));
    // A fixed random value makes the teleporter's facing predictable: 10 % 8 = 2.
    SetRuleRand([] { return 10; });
    CPosList jump{CPoint(12, 12), CPoint(13, 13)};
    path.build_from_cells(jump, *tel, scene.scenario());
    // Reset before the assertions, because a failed ASSERT leaves the test at once and the fixed
    // value would stay in force for later tests.
    SetRuleRand(nullptr);
    ASSERT_EQ(path.GetCount(), 1);
    EXPECT_EQ(path.GetHead()->x, 12);
    EXPECT_EQ(path.GetHead()->facing, 2);
}

TEST(MoveList, OneStepKeepsItsFacing)
{
    CMoveList list;
    MoveMapPos p = Pos(3);
    p.facing = 4;
    list.AddTail(p);
    // A lone step has no earlier cell to take a direction from, so its 4 must survive.
    list.set_facings();
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead()->facing, 4);
}

} // namespace
