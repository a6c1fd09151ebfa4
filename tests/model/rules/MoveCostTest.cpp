#include "model/rules/MoveCost.h"

#include "RulesTestFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace rules_test;

struct TableCase {
    int32_t movement;
    int32_t terrainClass;
    int32_t roadType;  // -1: no road
    uint32_t word;
    uint32_t reason;
};

class TerrainMoveCost : public ::testing::TestWithParam<TableCase> {};

TEST_P(TerrainMoveCost, GivesTheWordAndReason)
{
    const TableCase& c = GetParam();
    const MoveCost r = terrain_move_cost(c.movement, c.terrainClass, c.roadType);
    EXPECT_EQ(r.word, c.word) << std::hex << r.word;
    EXPECT_EQ(r.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    CostTable, TerrainMoveCost,
    ::testing::Values(
        // Open ground: stop and pass for kind 5, stop only for kind 1.
        TableCase{5, 3, -1, 0xC000000A, 0}, TableCase{1, 3, -1, 0x8000000A, 0},
        // Deep water closes to infantry; a hi-tech road makes it a cell to stop on at cost 4.
        TableCase{1, 0, -1, 0x0000000A, 0}, TableCase{1, 0, 1, 0x80000004, 8},
        TableCase{2, 2, 0, 0x80000007, 8},
        // On open ground the road changes only the cost, not the reason.
        TableCase{1, 3, 0, 0x80000007, 0}, TableCase{2, 3, 1, 0x80000004, 0},
        // Tracked units in forest pay 13.
        TableCase{2, 5, -1, 0x8000000D, 0}, TableCase{2, 5, 0, 0x80000007, 0},
        // Water units lose the cell to a road; kind 4 loses passing as well.
        TableCase{6, 1, -1, 0xC000000A, 0}, TableCase{6, 1, 0, 0x4000000A, 6},
        TableCase{4, 1, 1, 0x0000000A, 6}, TableCase{4, 1, -1, 0x8000000A, 0},
        // Other kinds ignore roads.
        TableCase{9, 4, 1, 0x4000000A, 0}, TableCase{7, 0, 0, 0x8000000A, 0},
        TableCase{3, 6, 1, 0x0000000A, 0}, TableCase{5, 6, -1, 0x4000000A, 0},
        // Outside the table nothing is allowed.
        TableCase{10, 3, -1, 0, 0}, TableCase{1, 7, -1, 0, 0}, TableCase{-1, 3, 0, 0, 0}));

class CellCost : public ::testing::Test {
protected:
    MoveCost at(int32_t type, CPoint cell, int32_t player = 1, int32_t ignore = kNoUnitId, bool flag = false)
    {
        return cell_cost_at(cell, m_scene.scenario(), *Rules::unit(type), player, ignore, flag);
    }
    Scene m_scene;
};

TEST_F(CellCost, ObstaclesClearOnlyStoppingAndTheLastReasonWins)
{
    m_scene.building(bResearch, 1000000, CPoint(4, 4), 2);
    // Kind 3 neither passes nor stops on a building; kind 5 passes over it.
    EXPECT_EQ(at(uHover, CPoint(4, 4)), (MoveCost{0x0000000A, reasonBuilding}));
    EXPECT_EQ(at(uArtillery, CPoint(5, 5)), (MoveCost{0x4000000A, reasonBuilding}));

    m_scene.unit(uTank, 7, CPoint(10, 10), 2);
    EXPECT_EQ(at(uHover, CPoint(10, 10)), (MoveCost{0x0000000A, reasonUnit}));
    // The unit itself is no obstacle only with the flag and its id.
    EXPECT_EQ(at(uTank, CPoint(10, 10), 2, 7, true), (MoveCost{0x8000000A, reasonNone}));
    EXPECT_EQ(at(uTank, CPoint(10, 10), 2, 7, false).reason, uint32_t(reasonUnit));

    // A wall and a blocking ruin on one cell: the ruin comes later in the evaluation.
    m_scene.wall(1, CPoint(12, 3));
    EXPECT_EQ(at(uArtillery, CPoint(12, 3)), (MoveCost{0x4000000A, reasonWall}));
    m_scene.ruin("BHRUI000", CPoint(13, 3));
    m_scene.ruin("UHRUI000", CPoint(14, 3));
    EXPECT_EQ(at(uInfantry, CPoint(13, 3)), (MoveCost{0x0000000A, reasonRuin}));
    EXPECT_EQ(at(uInfantry, CPoint(14, 3)), (MoveCost{0x8000000A, reasonNone}));
}

TEST_F(CellCost, KnownArmedMinesBlockByTypeAndMovement)
{
    // The computer side's mines are hidden from the human players.
    CMineUnit* land = m_scene.mine(0, CPoint(3, 3), 0);
    CMineUnit* sea = m_scene.mine(1, CPoint(3, 4), 0);
    EXPECT_EQ(at(uInfantry, CPoint(3, 3), 1).word, 0x8000000Au);
    EXPECT_EQ(at(uInfantry, CPoint(3, 3), 0), (MoveCost{0x0000000A, reasonMine}));
    // A land mine does not stop kinds 3, 5 and 7; a floating one stops every kind.
    EXPECT_EQ(at(uHover, CPoint(3, 3), 0).word, 0x8000000Au);
    EXPECT_EQ(at(uArtillery, CPoint(3, 3), 0).word, 0xC000000Au);
    EXPECT_EQ(at(uHover, CPoint(3, 4), 0), (MoveCost{0x0000000A, reasonMine}));
    land->disarm();
    sea->reveal(1);
    EXPECT_EQ(at(uInfantry, CPoint(3, 3), 0).word, 0x8000000Au);
    EXPECT_EQ(at(uTeleporter, CPoint(3, 4), 1), (MoveCost{0x0000000A, reasonMine}));
}

TEST_F(CellCost, PlacementFlagLetsFixedUnitsStandOnOpenGround)
{
    EXPECT_EQ(at(uTurret, CPoint(2, 2)).word, 0x0000000Au);
    EXPECT_EQ(at(uTurret, CPoint(2, 2), 1, kNoUnitId, true).word, 0x8000000Au);
    EXPECT_EQ(at(uInfantry, CPoint(-1, 0)), (MoveCost{0, 0}));
}

TEST_F(CellCost, FootprintTakesEveryCell)
{
    m_scene.terrain(6, 5, "FOREST");
    m_scene.road(0, CPoint(5, 5));
    const CUnitType& boat = *Rules::unit(uBoat);    // 2 x 1, kind 6
    const CUnitType& tank = *Rules::unit(uTank);
    // The footprint leaving the map.
    EXPECT_EQ(footprint_cell_cost(tank, CRect(23, 0, 25, 1), m_scene.scenario(), 1, kNoUnitId, false),
              (MoveCost{0, 0}));
    // A footprint of no cells stands nowhere.
    EXPECT_EQ(footprint_cell_cost(tank, CRect(5, 5, 5, 6), m_scene.scenario(), 1, kNoUnitId, false),
              (MoveCost{0, 0}));
    // Forest costs 13 and the road 7: the larger wins.
    EXPECT_EQ(footprint_cell_cost(tank, CRect(5, 5, 7, 6), m_scene.scenario(), 1, kNoUnitId, false),
              (MoveCost{0x8000000D, 0}));
    // A boat on land: no cell allows anything; the last blocked cell's reason stays.
    m_scene.terrain(CRect(10, 10, 12, 11), "RIVER");
    EXPECT_EQ(unit_type_cell_cost(boat, 1, CPoint(10, 10), m_scene.scenario()), (MoveCost{0xC000000A, 0}));
    m_scene.unit(uInfantry, 3, CPoint(11, 10));
    EXPECT_EQ(unit_type_cell_cost(boat, 1, CPoint(10, 10), m_scene.scenario()), (MoveCost{0x4000000A, reasonUnit}));
    EXPECT_EQ(unit_type_cell_cost(boat, 1, CPoint(9, 10), m_scene.scenario()).word & 0xC0000000u, 0u);
}

TEST_F(CellCost, UnitsLargerThanOneCellGoNowhereWithoutTheFlag)
{
    m_scene.terrain(CRect(0, 0, 24, 24), "RIVER");
    CMilitaryUnit* boat = m_scene.unit(uBoat, 5, CPoint(4, 4));
    EXPECT_EQ(unit_cell_cost(*boat, CPoint(8, 8), m_scene.scenario(), false), (MoveCost{0, 0}));
    // With the flag its own cells do not block it.
    EXPECT_EQ(unit_cell_cost(*boat, CPoint(4, 4), m_scene.scenario(), true), (MoveCost{0xC000000A, 0}));
    EXPECT_EQ(unit_cell_cost(*boat, CPoint(3, 4), m_scene.scenario(), true).word, 0xC000000Au);
    m_scene.unit(uBoat, 6, CPoint(8, 4));
    EXPECT_EQ(unit_cell_cost(*boat, CPoint(7, 4), m_scene.scenario(), true), (MoveCost{0x4000000A, reasonUnit}));
}

TEST_F(CellCost, TheUnitsOwnCellCostIsTheRule)
{
    m_scene.terrain(CRect(0, 0, 24, 12), "RIVER");
    CMilitaryUnit* boat = m_scene.unit(uBoat, 5, CPoint(4, 4));
    CMilitaryUnit* tank = m_scene.unit(uTank, 6, CPoint(10, 16), 2);
    m_scene.unit(uInfantry, 7, CPoint(12, 16));
    m_scene.wall(1, CPoint(11, 17));
    m_scene.building(bResearch, 1000000, CPoint(14, 14), 2);
    int flagMatters = 0;
    for (CMilitaryUnit* unit : {boat, tank})
        for (int32_t x = -1; x <= 24; ++x)
            for (int32_t y = -1; y <= 24; ++y) {
                const CPoint cell(x, y);
                for (bool flag : {false, true})
                    ASSERT_EQ(unit->cell_cost(cell, m_scene.scenario(), flag),
                              unit_cell_cost(*unit, cell, m_scene.scenario(), flag))
                        << unit->get_id() << " at " << x << "," << y << " flag " << flag;
                flagMatters += unit->cell_cost(cell, m_scene.scenario(), true) !=
                               unit->cell_cost(cell, m_scene.scenario(), false);
            }
    EXPECT_GT(flagMatters, 0) << "the sweep must tell the flag's two values apart";
}

TEST(Directions, OffsetsAndSteps)
{
    const CPoint expected[8] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
    for (int32_t d = 0; d < 8; ++d) {
        EXPECT_EQ(direction_offset(d), expected[d]);
        EXPECT_EQ(direction_between(CPoint(5, 5), CPoint(5 + expected[d].x, 5 + expected[d].y)), d);
        EXPECT_EQ(diagonal_surcharge(d), d % 2);
    }
    EXPECT_EQ(direction_between(CPoint(5, 5), CPoint(7, 5)), -1);
    EXPECT_EQ(direction_between(CPoint(5, 5), CPoint(5, 5)), -1);
}

} // namespace
