#include "model/rules/MoveMap.h"

#include "RulesTestFixture.h"
#include "model/rules/RuleRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace rules_test;

struct Step {
    int32_t x, y;
    uint32_t cost;
    int may_stop;
    int facing;
    friend bool operator==(const Step&, const Step&) = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << "{(" << s.x << "," << s.y << ") c" << s.cost << " s" << s.may_stop << " f" << s.facing << "}";
}

std::vector<Step> Steps(const CMoveList& list)
{
    std::vector<Step> out;
    for (CMoveList::POSITION pos = list.GetHeadPosition(); pos != CMoveList::kNoPos;) {
        const MoveMapPos& p = list.GetNext(pos);
        out.push_back({p.x, p.y, p.cost, p.may_stop, p.facing});
    }
    return out;
}

constexpr int32_t kMax = CMoveMap::kStartPoints;

TEST(MoveMap, NearerStepComparesEachAxisOnItsOwn)
{
    struct Case {
        CPoint candidate, best, reference;
        bool nearer;
    };
    const Case cases[] = {
        // An unset best is always replaced, however far the candidate.
        {{9, 9}, {-1, -1}, {0, 0}, true},
        // Nearer on one axis is enough, even when farther on the other.
        {{3, 9}, {5, 2}, {2, 2}, true},
        {{7, 3}, {4, 6}, {4, 4}, true},
        // Mirror images and cells farther on both axes are not nearer.
        {{6, 6}, {4, 6}, {5, 5}, false},
        {{8, 8}, {6, 6}, {5, 5}, false},
        // Only both coordinates at -1 mean unset.
        {{2, 5}, {-1, 3}, {0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_nearer_step(c.candidate, c.best, c.reference), c.nearer)
            << c.candidate.x << "," << c.candidate.y << " vs " << c.best.x << "," << c.best.y;
}

TEST(MoveMap, CorridorCountsTenPerCellAndLeavesTheRestUnreached)
{
    Scene scene(24, "DEEPSEA");
    scene.terrain(CRect(2, 2, 9, 3), "GRASS");
    CMilitaryUnit* inf = scene.unit(uInfantry, 1, CPoint(2, 2));
    CMoveMap map(scene.scenario());
    ASSERT_TRUE(map.compute(*inf));
    for (int32_t x = 3; x <= 8; ++x)
        EXPECT_EQ(map.path_cost(x, 2), 10 * (x - 2)) << x;
    EXPECT_EQ(map.cell(2, 2).remaining, kMax);
    EXPECT_EQ(map.cell(9, 2).remaining, 0);
    EXPECT_EQ(map.cell(5, 3).remaining, 0);

    CMoveList path;
    ASSERT_TRUE(map.get_path(path, inf, CPoint(8, 2)));
    std::vector<Step> expected;
    for (int32_t x = 3; x <= 8; ++x)
        expected.push_back({x, 2, 10, 1, 6});
    EXPECT_EQ(Steps(path), expected);
    EXPECT_EQ(path.total_cost(), 60);

    // Unreached, off the map, and the unit's own cell, which the unit itself blocks.
    EXPECT_FALSE(map.get_path(path, inf, CPoint(9, 2)));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_FALSE(map.get_path(path, inf, CPoint(24, 2)));
    EXPECT_FALSE(map.get_path(path, inf, CPoint(2, 2)));
    EXPECT_FALSE(map.get_path(path, nullptr, CPoint(8, 2)));
}

TEST(MoveMap, DiagonalStepsCostOneMoreOnlyInTheMap)
{
    Scene scene;
    CMilitaryUnit* inf = scene.unit(uInfantry, 1, CPoint(5, 5));
    CMoveMap map(scene.scenario());
    map.compute(*inf);
    // Each cell takes its greatest reached neighbour, less the cell's cost and 1 for a diagonal.
    EXPECT_EQ(map.path_cost(6, 5), 10);
    EXPECT_EQ(map.path_cost(6, 6), 11);
    EXPECT_EQ(map.path_cost(7, 5), 20);
    EXPECT_EQ(map.path_cost(7, 6), 21);
    EXPECT_EQ(map.path_cost(7, 7), 22);
    EXPECT_EQ(map.path_cost(8, 6), 31);
    EXPECT_EQ(map.path_cost(0, 0), 55);

    CMoveList path;
    ASSERT_TRUE(map.get_path(path, inf, CPoint(7, 6)));
    EXPECT_EQ(Steps(path), (std::vector<Step>{{6, 5, 10, 1, 6}, {7, 6, 10, 1, 7}}));
    EXPECT_EQ(path.total_cost(), 20);
}

TEST(MoveMap, EqualNeighboursKeepTheFirstUnlessTheLaterIsNearer)
{
    // A wall below the start: (4, 6) and (6, 6) both lie one diagonal step away and hold the same
    // points; neither is nearer to the start on x or on y, so the first found stays.
    Scene scene;
    CMilitaryUnit* inf = scene.unit(uInfantry, 1, CPoint(5, 5));
    scene.wall(1, CPoint(5, 6));
    CMoveMap map(scene.scenario());
    map.compute(*inf);
    EXPECT_EQ(map.cell(5, 6).remaining, 0);
    EXPECT_EQ(map.path_cost(4, 6), 11);
    EXPECT_EQ(map.path_cost(6, 6), 11);
    EXPECT_EQ(map.path_cost(5, 7), 22);
    CMoveList path;
    ASSERT_TRUE(map.get_path(path, inf, CPoint(5, 7)));
    EXPECT_EQ(Steps(path), (std::vector<Step>{{4, 6, 10, 1, 1}, {5, 7, 10, 1, 7}}));
}

TEST(MoveMap, ATieGoesToTheFirstDirectionEvenWhenItIsDiagonal)
{
    // Deep water, open only where a hi-tech road (cost 4) or grass (cost 10) lies:
    //   y=6  . 10  .   .
    //   y=7 10  4  .   4
    //   y=8  S 10  4   .
    //   y=9  .  .  4   .
    //      x=8  9 10  11    and (7, 8) 10.
    // (10, 9) sees (9, 8) (diagonal) and (10, 8) (straight) with 10 points spent each; the first in
    // direction order wins, so it holds 10 + 1 + 4 = 15 although 14 would do.
    Scene scene(24, "DEEPSEA");
    for (const CPoint& c : {CPoint(9, 7), CPoint(10, 8), CPoint(10, 9), CPoint(11, 7)})
        scene.road(1, c);
    for (const CPoint& c : {CPoint(9, 8), CPoint(8, 7), CPoint(7, 8), CPoint(9, 6)})
        scene.terrain(c.x, c.y, "GRASS");
    scene.terrain(8, 8, "GRASS");
    CMilitaryUnit* inf = scene.unit(uInfantry, 1, CPoint(8, 8));
    CMoveMap map(scene.scenario());
    map.compute(*inf);
    EXPECT_EQ(map.path_cost(9, 7), 5);
    EXPECT_EQ(map.path_cost(9, 8), 10);
    EXPECT_EQ(map.path_cost(10, 8), 10);
    EXPECT_EQ(map.path_cost(11, 7), 15);
    EXPECT_EQ(map.path_cost(9, 6), 15);
    EXPECT_EQ(map.path_cost(10, 9), 15);
    // Back from (10, 9) the two 10s tie again; (10, 8) is not nearer to the start on x or y.
    CMoveList path;
    ASSERT_TRUE(map.get_path(path, inf, CPoint(10, 9)));
    EXPECT_EQ(Steps(path), (std::vector<Step>{{9, 8, 10, 1, 6}, {10, 9, 4, 1, 7}}));
    EXPECT_EQ(path.total_cost(), 14);
}

TEST(MoveMap, ALaterEqualNeighbourNearerOnOneAxisReplacesTheFirst)
{
    // Open cells: S (8, 8); (8, 9) road 7; (9, 8) grass 10; (9, 10) road 7; (10, 9) and (10, 10)
    // roads 4. (9, 10) and (10, 9) both hold 15; (10, 10) takes the first, 15 + 4 = 19. Back from
    // it, (10, 9) is nearer to the start on y than (9, 10) and replaces it, although it is
    // farther on x.
    Scene scene(24, "DEEPSEA");
    scene.terrain(8, 8, "GRASS");
    scene.terrain(9, 8, "GRASS");
    scene.road(0, CPoint(8, 9));
    scene.road(0, CPoint(9, 10));
    scene.road(1, CPoint(10, 9));
    scene.road(1, CPoint(10, 10));
    CMilitaryUnit* inf = scene.unit(uInfantry, 1, CPoint(8, 8));
    CMoveMap map(scene.scenario());
    CMoveList path;
    ASSERT_TRUE(map.fill_and_get_path(path, *inf, CPoint(10, 10)));
    EXPECT_EQ(map.path_cost(9, 10), 15);
    EXPECT_EQ(map.path_cost(10, 9), 15);
    EXPECT_EQ(map.path_cost(10, 10), 19);
    EXPECT_EQ(Steps(path), (std::vector<Step>{{9, 8, 10, 1, 6}, {10, 9, 4, 1, 7}, {10, 10, 4, 1, 0}}));
}

TEST(MoveMap, ACellKeepsItsValueWhenAnEarlierDiagonalNeighbourCatchesUpLater)
{
    // Deep water with one ring of open cells around the start U (1, 4):
    //   grass U -> (2, 3) -> (3, 4) -> S (4, 5), every step diagonal: S costs 33;
    //   roads (cost 4) U -> (1, 5) -> (1, 6) -> (2, 7) -> (3, 8) -> (4, 7), then grass D (4, 6):
    //   4 + 4 + 5 + 5 + 5 + 10 = 33 as well;
    //   grass C (5, 5), whose only open neighbours are D (direction 1) and S (direction 2).
    // The first forward sweep gives S its 33 before C, while D holds only 43 (through S); C takes
    // S: 43. D reaches 33 in the backward sweep, after C. From then on C's first best neighbour
    // is the diagonal D, offering 44, which is no improvement, so C keeps 43.
    Scene scene(24, "DEEPSEA");
    for (const CPoint& c : {CPoint(1, 4), CPoint(2, 3), CPoint(3, 4), CPoint(4, 5), CPoint(5, 5), CPoint(4, 6)})
        scene.terrain(c.x, c.y, "GRASS");
    for (const CPoint& c : {CPoint(1, 5), CPoint(1, 6), CPoint(2, 7), CPoint(3, 8), CPoint(4, 7)})
        scene.road(1, c);
    CMilitaryUnit* inf = scene.unit(uInfantry, 1, CPoint(1, 4));
    CMoveMap map(scene.scenario());
    map.compute(*inf);
    EXPECT_EQ(map.path_cost(4, 5), 33);
    EXPECT_EQ(map.path_cost(4, 6), 33);
    EXPECT_EQ(map.path_cost(5, 5), 43);

    // Back from C, D comes first, but S is as good and nearer to the start on y.
    CMoveList path;
    ASSERT_TRUE(map.get_path(path, inf, CPoint(5, 5)));
    EXPECT_EQ(Steps(path),
              (std::vector<Step>{{2, 3, 10, 1, 5}, {3, 4, 10, 1, 7}, {4, 5, 10, 1, 7}, {5, 5, 10, 1, 6}}));
    ASSERT_TRUE(map.get_path(path, inf, CPoint(4, 6)));
    EXPECT_EQ(Steps(path), (std::vector<Step>{{1, 5, 4, 1, 0},
                                              {1, 6, 4, 1, 0},
                                              {2, 7, 4, 1, 7},
                                              {3, 8, 4, 1, 7},
                                              {4, 7, 4, 1, 5},
                                              {4, 6, 10, 1, 4}}));
}

TEST(MoveMap, PassOnlyCellsCarryThePathButNoStop)
{
    // Rock lets the grav fighter pass but not stop.
    Scene scene(24, "ROCK");
    scene.terrain(2, 2, "GRASS");
    scene.terrain(6, 2, "GRASS");
    CMilitaryUnit* grav = scene.unit(uGrav, 1, CPoint(2, 2));
    CMoveMap map(scene.scenario());
    CMoveList path;
    ASSERT_TRUE(map.fill_and_get_path(path, *grav, CPoint(6, 2)));
    EXPECT_EQ(Steps(path), (std::vector<Step>{{3, 2, 10, 0, 6}, {4, 2, 10, 0, 6}, {5, 2, 10, 0, 6}, {6, 2, 10, 1, 6}}));
    EXPECT_FALSE(map.get_path(path, grav, CPoint(4, 2)));
    EXPECT_EQ(map.path_cost(4, 2), 20);

    // With points for one step only the unit runs on to the next cell it may stop on.
    ASSERT_TRUE(map.get_path(path, grav, CPoint(6, 2)));
    EXPECT_EQ(path.last_affordable_pos(15), path.GetTailPosition());
    path.truncate(15);
    EXPECT_EQ(path.GetCount(), 4);
}

TEST(MoveMap, UnitsLargerThanOneCellReachNothing)
{
    Scene scene(24, "RIVER");
    CMilitaryUnit* boat = scene.unit(uBoat, 1, CPoint(5, 5));
    CMoveMap map(scene.scenario());
    map.compute(*boat);
    int32_t reached = 0;
    for (int32_t x = 0; x < 24; ++x)
        for (int32_t y = 0; y < 24; ++y)
            reached += map.cell(x, y).remaining > 0 ? 1 : 0;
    EXPECT_EQ(reached, 1);
    CMoveList path;
    EXPECT_FALSE(map.get_path(path, boat, CPoint(7, 5)));
}

TEST(MoveMap, ClosedAndOpenedCells)
{
    Scene scene;
    CMilitaryUnit* inf = scene.unit(uInfantry, 1, CPoint(5, 5));
    CMoveMap map(scene.scenario());
    map.compute(*inf);
    map.close_cell(8, 5, false);
    CMoveList path;
    EXPECT_FALSE(map.get_path(path, inf, CPoint(8, 5)));
    // Closing a cell on the way breaks the chain of points back to the start.
    map.close_cell(6, 5, true);
    ASSERT_TRUE(map.get_path(path, inf, CPoint(7, 5)));
    EXPECT_NE(Steps(path).front(), (Step{6, 5, 10, 1, 6}));
    map.open_cell(8, 5);
    EXPECT_EQ(map.cell(8, 5).may_stop, 1);
    EXPECT_EQ(map.cell(8, 5).remaining, 0);
    EXPECT_FALSE(map.get_path(path, inf, CPoint(8, 5)));
    // Out-of-map calls change nothing.
    map.close_cell(-1, 3, false);
    map.open_cell(3, 24);
    EXPECT_FALSE(map.is_inside(24, 0));
}

TEST(MoveMap, TeleportingUnitsJumpInOneStepWithARandomFacing)
{
    Scene scene;
    CMilitaryUnit* tel = scene.unit(uTeleporter, 1, CPoint(2, 2));
    SetRuleRand([] { return 13; });
    CMoveMap map(scene.scenario());
    CMoveList path;
    ASSERT_TRUE(map.fill_and_get_path(path, *tel, CPoint(10, 12)));
    SetRuleRand(nullptr);
    EXPECT_EQ(Steps(path), (std::vector<Step>{{10, 12, 10, 1, 5}}));
}

} // namespace
