#include "model/rules/CanBuild.h"

#include "RulesTestFixture.h"
#include "model/lists/PosList.h"

#include <gtest/gtest.h>

namespace {

using namespace rules_test;

class CanBuild : public ::testing::Test {
protected:
    // The code, or -1 when the object may stand there.
    int32_t code(CPoint pos, CPoint size, const CanBuildWhat& what, int32_t player = 1)
    {
        const CCanBuild check(m_scene.scenario(), Rules::get(), player, pos, size, &what, nullptr);
        int32_t c = -1;
        return check.check(c) ? -1 : c;
    }
    int32_t building(int32_t type, CPoint pos, int32_t player = 1)
    {
        CanBuildWhat w;
        const CBuildingType* t = Rules::building(type);
        (t->transforms_into_unit() ? w.transforming : w.building) = t;
        const auto [sx, sy] = t->get_size();
        return code(pos, CPoint(sx, sy), w, player);
    }
    int32_t road(int32_t type, CPoint pos)
    {
        CanBuildWhat w;
        w.road = Rules::road(type);
        return code(pos, CPoint(1, 1), w);
    }
    int32_t wall(CPoint pos)
    {
        CanBuildWhat w;
        w.wall = Rules::wall(1);
        return code(pos, CPoint(1, 1), w);
    }
    Scene m_scene{48};
};

TEST_F(CanBuild, TheHeadquartersGoesOnlyOnItsPosition)
{
    m_scene.hq(CPoint(2, 2), 1);
    EXPECT_EQ(building(bHQ, CPoint(2, 2)), -1);  // by the border, nothing of its own near
    EXPECT_EQ(building(bHQ, CPoint(3, 2)), cbHQSite);
    m_scene.building(bHQ, 1000000, CPoint(2, 2));
    // Unique on the map: a second one fails the placement test.
    m_scene.hq(CPoint(30, 30), 2);
    EXPECT_EQ(building(bHQ, CPoint(30, 30), 2), cbWrongTerrain);
}

TEST_F(CanBuild, ProvinceBordersAndOwnStructures)
{
    m_scene.road(0, CPoint(13, 19));
    EXPECT_EQ(building(bFactory, CPoint(12, 20)), cbProvinceBorder);
    EXPECT_EQ(building(bFactory, CPoint(13, 20)), -1);
    m_scene.road(0, CPoint(33, 19));
    EXPECT_EQ(building(bFactory, CPoint(32, 20)), cbProvinceBorder);  // 32 + 3 == 48 - 13
    EXPECT_EQ(building(bFactory, CPoint(31, 20)), -1);
    // Nothing of one's own within 4 cells; another player's road does not count.
    m_scene.road(0, CPoint(20, 35), 2);
    EXPECT_EQ(building(bFactory, CPoint(20, 36)), cbTooFarFromOwn);
    // A building on water (position 1) needs neither own structures nor a road.
    m_scene.terrain(CRect(24, 24, 26, 26), "RIVER");
    EXPECT_EQ(building(bHarbour, CPoint(24, 24)), -1);
}

TEST_F(CanBuild, RoadsBridgesAndTheHQSite)
{
    // A river from north to south: shallow, river, river, shallow.
    m_scene.terrain(CRect(20, 0, 21, 48), "SHALLOW");
    m_scene.terrain(CRect(21, 0, 23, 48), "RIVER");
    m_scene.terrain(CRect(23, 0, 24, 48), "SHALLOW");
    // Forest on the west bank but at row 30: only there may a bridge start.
    m_scene.terrain(CRect(19, 0, 20, 48), "FOREST");
    m_scene.terrain(19, 30, "GRASS");
    m_scene.scenario().get_roads().build_bridge_positions(m_scene.scenario());
    m_scene.road(0, CPoint(19, 30));
    ASSERT_NE(m_scene.scenario().get_roads().get_bridge_positions().find(CPoint(20, 30)), nullptr);

    EXPECT_EQ(road(0, CPoint(20, 30)), cbBridgeNeedsHiTech);
    EXPECT_EQ(road(1, CPoint(21, 32)), cbCantBuildBridge);
    EXPECT_EQ(road(0, CPoint(21, 32)), cbBridgeNeedsHiTech);
    EXPECT_EQ(road(1, CPoint(20, 30)), -1);
    m_scene.unit(uInfantry, 1, CPoint(20, 30), 2);
    EXPECT_EQ(road(1, CPoint(20, 30)), cbCantBuildThere);

    // Roads must join a road or touch an HQ site from outside.
    m_scene.hq(CPoint(26, 20), 1);
    m_scene.wall(0, CPoint(31, 24));
    EXPECT_EQ(road(0, CPoint(27, 21)), cbNeedsRoad);  // on the site
    EXPECT_EQ(road(0, CPoint(29, 21)), -1);           // next to it
    EXPECT_EQ(road(0, CPoint(30, 21)), cbNeedsRoad);
    m_scene.road(0, CPoint(30, 22));
    EXPECT_EQ(road(0, CPoint(30, 21)), -1);
    EXPECT_EQ(road(0, CPoint(31, 21)), cbNeedsRoad);  // diagonal only
    // Walls keep a cell away from the site.
    EXPECT_EQ(wall(CPoint(29, 20)), cbAroundHQ);
    EXPECT_EQ(wall(CPoint(30, 20)), -1);
}

TEST_F(CanBuild, BuildingsNeedARoadAndRoomAroundThem)
{
    m_scene.road(0, CPoint(19, 19));  // diagonal to the corner of (20, 20)
    EXPECT_EQ(building(bFactory, CPoint(20, 20)), cbNeedsRoad);
    m_scene.road(0, CPoint(21, 19));
    EXPECT_EQ(building(bFactory, CPoint(20, 20)), -1);
    // An own building one cell away, then a foreign one 6 and 7 cells beyond the footprint.
    m_scene.building(bTurret, 1000001, CPoint(23, 21));
    EXPECT_EQ(building(bFactory, CPoint(20, 20)), cbTooNearBuildings);
    m_scene.scenario().get_buildings().remove(1000001);
    m_scene.building(bTurret, 1000002, CPoint(28, 20), 2);
    EXPECT_EQ(building(bFactory, CPoint(20, 20)), cbTooNearForeignHQ);
    m_scene.scenario().get_buildings().remove(1000002);
    m_scene.building(bTurret, 1000003, CPoint(29, 20), 2);
    EXPECT_EQ(building(bFactory, CPoint(20, 20)), -1);
}

TEST_F(CanBuild, TurretsMayStandByAWall)
{
    m_scene.wall(1, CPoint(29, 30));
    EXPECT_EQ(building(bTurret, CPoint(30, 30)), -1);
    EXPECT_EQ(building(bTurret, CPoint(30, 32)), cbNeedsRoad);
    CanBuildWhat mine;
    mine.mine = Rules::mine(0);
    m_scene.terrain(30, 31, "DEEPSEA");
    EXPECT_EQ(code(CPoint(30, 31), CPoint(1, 1), mine), cbWrongTerrain);
    EXPECT_EQ(code(CPoint(31, 31), CPoint(1, 1), mine), -1);
}

TEST_F(CanBuild, AMovedBuildingIgnoresItself)
{
    m_scene.road(0, CPoint(22, 19));
    CBuilding* factory = m_scene.building(bFactory, 1000005, CPoint(20, 20));
    CObjectsAtCell moved;
    moved.building = factory;
    const CCanBuild check(m_scene.scenario(), Rules::get(), 1, CPoint(21, 20), CPoint(3, 2), nullptr, &moved);
    int32_t c = -1;
    EXPECT_TRUE(check.check(c)) << c;
    EXPECT_EQ(check.get_building_type(), Rules::building(bFactory));
    EXPECT_TRUE(check.is_building());
    EXPECT_FALSE(check.is_road());
    // The same move as a new building fails on the old one's cells.
    EXPECT_EQ(building(bFactory, CPoint(21, 20)), cbWrongTerrain);
}

} // namespace
