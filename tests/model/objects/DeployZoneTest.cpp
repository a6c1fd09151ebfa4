/*
 * Checks deployment zone cells, which pair a map cell with a turn, and the lists that hold them
 * for each player. Single cells are tested for their turn range and their 12-byte record. Lists
 * are tested for their order, for the choice of border picture from neighbouring cells, and for
 * loading from a scenario file, where a rectangle in the description becomes one entry per cell.
 */
#include "model/scenario/ScenarioFixture.h"

#include <gtest/gtest.h>

using namespace scen_test;

namespace {

TEST(MapZone, TurnMustLieInZeroToHundred)
{
    EXPECT_NO_THROW(CMapZone({1, 1}, 0));
    EXPECT_NO_THROW(CMapZone({1, 1}, 100));
    try {
        CMapZone z({1, 1}, 101);
        // Reached only when nothing was thrown; without it a missing refusal would pass unnoticed.
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CMapZone std ctor: invalid");
    }
    EXPECT_THROW(CMapZone({-1, 1}, 0), CStringError);
}

TEST(MapZone, StorageIsTurnThenCell)
{
    const CMapZone z({7, 300}, 4);
    CMapZone::storage rec;
    z.get_storage(rec);
    // Turn 4, x 7, y 300, low byte first: 300 is 0x012C, hence 2C 01.
    const std::array<uint8_t, 12> bytes = {4, 0, 0, 0, 7, 0, 0, 0, 0x2C, 1, 0, 0};
    EXPECT_EQ(rec.to_bytes(), bytes);
    const CMapZone back(CMapZone::storage::from_bytes(bytes.data(), bytes.size()));
    EXPECT_EQ(back.get_pos(), CPoint(7, 300));
    EXPECT_EQ(back.get_turn(), 4);

    // The length is right, so from_bytes accepts the record and the constructor has to refuse turn
    // 101. A wrong length, 11 below, already fails in from_bytes.
    const std::array<uint8_t, 12> badTurn = {101, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0};
    try {
        CMapZone bad(CMapZone::storage::from_bytes(badTurn.data(), badTurn.size()));
        ADD_FAILURE();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CMapZone load storage ctor: invalid");
    }
    EXPECT_THROW(CMapZone::storage::from_bytes(bytes.data(), 11), CStringError);
}

class ZoneListTest : public ::testing::Test {
protected:
    ZoneListTest() { scenario.make_map(24); }
    CMapZoneList& zones() { return *scenario.zones[1]; }
    void add(int32_t x, int32_t y, int32_t turn) { zones().insert(CMapZone({x, y}, turn)); }
    TestScenario scenario;
};

TEST_F(ZoneListTest, KeptByRowThenColumn)
{
    // Rows count before columns: (2, 4) comes first although (1, 5) has the smaller x.
    add(3, 5, 0);
    add(1, 5, 0);
    add(2, 4, 0);
    std::vector<CPoint> order;
    for (const CMapZone& z : zones())
        order.push_back(z.get_pos());
    EXPECT_EQ(order, (std::vector<CPoint>{{2, 4}, {1, 5}, {3, 5}}));
}

TEST_F(ZoneListTest, BorderPieceFromNeighboursOfTheSameTurn)
{
    add(5, 5, 3);
    // The name is DEPL, the last argument, then a two-digit piece number. With no neighbour the
    // piece is 00, with east and south 01, with all four sides 05.
    EXPECT_EQ(zones().piece_image_name(*zones().find({5, 5}), 3, 2), "DEPL200");
    add(6, 5, 3);
    add(5, 6, 3);
    EXPECT_EQ(zones().piece_image_name(*zones().find({5, 5}), 3, 2), "DEPL201");
    add(4, 5, 3);
    add(5, 4, 3);
    EXPECT_EQ(zones().piece_image_name(*zones().find({5, 5}), 3, 2), "DEPL205");
    EXPECT_EQ(zones().piece_image_name(*zones().find({6, 5}), 3, 1), "DEPL112");  // west only
    EXPECT_EQ(zones().piece_image_name(*zones().find({5, 4}), 3, 10), "DEPL1013"); // south only

    // Four neighbours surround the cell, but their turn is 2 and its own is 1, so it is drawn as
    // if it stood alone.
    add(10, 10, 1);
    for (const CPoint& n : {CPoint(9, 10), CPoint(11, 10), CPoint(10, 9), CPoint(10, 11)})
        add(n.x, n.y, 2);
    EXPECT_EQ(zones().piece_image_name(*zones().find({10, 10}), 1, 1), "DEPL100");
    EXPECT_TRUE(zones().is_zone_of_turn({9, 10}, 2));
    EXPECT_FALSE(zones().is_zone_of_turn({9, 10}, 1));
    // A cell off the map gives false, not an error.
    EXPECT_FALSE(zones().is_zone_of_turn({-1, 10}, 0));
}

TEST(ZoneLoad, DeploymentQueryReadsOnePlayersCells)
{
    TempDir dir;
    ScenarioDescription d;
    // Each entry is player, rectangle, turn. Far edges are exclusive, so the cell counts are 2 x 2
    // = 4, 1 x 3 = 3 and 1.
    d.zones = {{1, CRect(0, 0, 2, 2), 0}, {2, CRect(10, 10, 11, 13), 5}, {4, CRect(20, 20, 21, 21), 100}};
    const std::string path = WriteScenario(dir, "zones.mdb", d);
    TestScenario s;
    s.load(path);
    EXPECT_EQ(s.zones[0]->size(), 0u);
    EXPECT_EQ(s.zones[1]->size(), 4u);
    EXPECT_EQ(s.zones[2]->size(), 3u);
    EXPECT_EQ(s.zones[3]->size(), 0u);
    ASSERT_EQ(s.zones[4]->size(), 1u);
    EXPECT_EQ(s.zones[2]->begin()->get_turn(), 5);
    EXPECT_EQ(s.zones[4]->begin()->get_turn(), 100);
}

TEST(ZoneLoad, AZoneCellOfTurn101IsRefused)
{
    TempDir dir;
    ScenarioDescription d;
    d.zones = {{1, CRect(0, 0, 1, 1), 101}};
    const std::string path = WriteScenario(dir, "zones.mdb", d);
    TestScenario s;
    try {
        // Writing the file does not check the turn, so the refusal has to come from the load.
        s.load(path);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CMapZone load ctor: invalid");
    }
}

} // namespace
