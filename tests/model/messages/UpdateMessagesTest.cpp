// Scenario update messages: the 1024-record limit, the field orders of mines and headquarters
// positions, records back into objects, and refused bodies.
#include <gtest/gtest.h>

#include "MsgTestSupport.h"
#include "model/core/NetMsgHandler.h"
#include "model/map/MapScenario.h"
#include "model/messages/TacticMessages.h"
#include "model/messages/UpdateMessages.h"

using namespace msg_test;

TEST(UpdateMessages, ManyUnitsGoOutInMessagesOf1024)
{
    const auto& rules = Rules::get();
    const CMilitaryUnit unit(Rules::unit(uInfantry), 1, CPoint(2, 2), 1, rules);
    std::vector<int> counts;
    CUpdateUnitsMsg message(updateAdd);
    for (int i = 0; i < 2500; ++i) {
        // A full message returns false without taking the unit. The loop notes the count, starts a
        // new message and adds the same unit again, so none is skipped: 2500 = 1024 + 1024 + 452.
        if (!message.add(unit)) {
            counts.push_back(message.get_count());
            message = CUpdateUnitsMsg(updateAdd);
            ASSERT_TRUE(message.add(unit));
        }
    }
    // The last message is only partly filled and never reports being full, so its count has to be
    // taken after the loop.
    counts.push_back(message.get_count());
    EXPECT_EQ(counts, (std::vector<int>{1024, 1024, 452}));
    // The body is a 4-byte action and a 4-byte count, followed by 48 bytes for each unit.
    EXPECT_EQ(Body(message).size(), 8u + 48 * 452);
}

TEST(UpdateMessages, FullMessageRefusesAndStaysUnchanged)
{
    CUpdateDeployMsg message(updateAdd);
    // Taking the remainder and quotient by 90 gives every zone a different cell, so the one
    // refused afterwards is turned away because of the limit.
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(message.add(CMapZone(CPoint(i % 90, i / 90), 1)));
    const std::vector<uint8_t> before = Body(message);
    EXPECT_FALSE(message.add(CMapZone(CPoint(1, 1), 1)));
    EXPECT_EQ(message.get_count(), 1024);
    EXPECT_EQ(Body(message), before);
}

TEST(UpdateMessages, MineWritesArmedBeforeOwner)
{
    // Owner 2, armed, known to players 0 and 2 only.
    CMineUnit::storage known{};
    known.type = 0;
    known.x = 9;
    known.y = 11;
    known.owner = 2;
    known.armed = 1;
    // The index is the player, and 1 means that the mine is hidden from that player. Players 0 and
    // 2 have a 0 and can see it.
    const uint32_t hidden[5] = {0, 1, 0, 1, 1};
    std::copy(hidden, hidden + 5, known.hidden);
    const CMineUnit mine(known, Rules::get());
    CUpdateMinesMsg message(updateAdd);
    message.add(mine);
    // After action 1 and count 1 come the type 0, the cell (9, 11), armed 1, owner 2 and the five
    // hidden flags. Armed and owner have different values, so writing them in the order of the
    // storage fields would fail here.
    EXPECT_EQ(Body(message), Bytes().u32(1).u32(1).u32(0).u32(9).u32(11).u32(1).u32(2).u32(0).u32(1).u32(0).u32(1).u32(1).get());

    // Read back, the record keeps owner before armed, and the object comes out as it went in.
    const CUpdateMinesMsg copy = RoundTrip(message);
    const CMineUnit::storage& r = copy.get_record(0);
    EXPECT_EQ(r.owner, 2u);
    EXPECT_EQ(r.armed, 1u);
    const CMineUnit back(r, Rules::get());
    EXPECT_EQ(back.get_owner(), 2);
    EXPECT_TRUE(back.is_visible_to(0));
    EXPECT_FALSE(back.is_visible_to(1));
}

TEST(UpdateMessages, HeadquartersPositionWritesOwnerFirst)
{
    CUpdateHQPosMsg message(updateAdd);
    message.add(CHQPos(CPoint(10, 20), 3));
    EXPECT_EQ(Body(message), Bytes().u32(1).u32(1).u32(3).u32(10).u32(20).get());
    // The record belongs to the temporary message from RoundTrip, which lives until the end of
    // this statement. The object must therefore be built from it here, not from a reference kept
    // for later.
    const CHQPos back(RoundTrip(message).get_record(0));
    EXPECT_EQ(back.get_pos(), CPoint(10, 20));
    EXPECT_EQ(back.get_owner(), 3);
}

TEST(UpdateMessages, RecordsComeBackAsTheSameObjects)
{
    const auto& rules = Rules::get();
    CMilitaryUnit unit(Rules::unit(uTank), 17, CPoint(5, 6), 2, rules);
    unit.set_armour(3);
    CUpdateUnitsMsg units(updateModify);
    units.add(unit);
    const CUpdateUnitsMsg unitCopy = RoundTrip(units);
    EXPECT_EQ(unitCopy.get_action(), uint32_t(updateModify));
    const CMilitaryUnit unitBack(unitCopy.get_record(0), rules);
    EXPECT_EQ(unitBack.get_id(), 17);
    EXPECT_EQ(unitBack.get_area(), unit.get_area());
    EXPECT_EQ(unitBack.get_armour(), 3);

    CUpdateWallsMsg walls(updateAdd);
    walls.add(CWallChunk(Rules::wall(2), CPoint(7, 8), 4));
    const CWallChunk wallBack(RoundTrip(walls).get_record(0), rules);
    EXPECT_EQ(wallBack.get_pos(), CPoint(7, 8));
    EXPECT_EQ(wallBack.get_owner(), 4);
    EXPECT_EQ(wallBack.get_type_id(), 2);

    EXPECT_THROW(unitCopy.get_record(1), CStringError);
    EXPECT_THROW(unitCopy.get_record(-1), CStringError);
}

TEST(UpdateMessages, EmptyCargoIsNeverSent)
{
    try {
        CUpdateRoadsMsg(updateAdd).to_net();
        // Reached only if to_net returns without throwing. FAIL records the failure and leaves the
        // test by returning, so the catch below cannot swallow it.
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CScenarioUpdateMsg::encode: empty cargo");
    }
}

TEST(UpdateMessages, BadBodiesAreRefused)
{
    // More than 1024 records.
    Bytes over;
    // All 1025 records are written out below, so the body matches its count and only the limit can
    // refuse it.
    over.u32(1).u32(1025);
    for (int i = 0; i < 1025; ++i)
        over.u16(0).u16(1).u16(1).u16(1);
    EXPECT_THROW(Decoded<CUpdateRoadsMsg>(over), CStringError);
    // A count the body does not hold.
    EXPECT_THROW(Decoded<CUpdateRoadsMsg>(Bytes().u32(1).u32(3).u16(0).u16(1).u16(1).u16(1)), CStringError);
    // Read as a signed 32-bit number this count would be -1, which a plain check against the upper
    // limit would let through.
    EXPECT_THROW(Decoded<CUpdateUnitsMsg>(Bytes().u32(1).u32(0xFFFFFFFF)), CStringError);
}

TEST(UpdateMessages, DecodeIntoAFilledMessageKeepsItsRecords)
{
    CUpdateDeployMsg message(updateAdd);
    message.add(CMapZone(CPoint(1, 2), 3));
    auto stream = Received(CUpdateDeployMsg::NetTypeName, Bytes().u32(2).u32(1).u32(9).u32(9).u32(9));
    EXPECT_THROW(message.from_net(*stream), CStringError);
    // The refused body carries action 2 and other coordinates. Message must still have its old
    // action and record, so nothing may be overwritten before the refusal.
    ASSERT_EQ(message.get_count(), 1);
    EXPECT_EQ(message.get_action(), uint32_t(updateAdd));
    EXPECT_EQ(message.get_record(0).x, 1u);
}

TEST(UpdateMessages, MapCells)
{
    CMapScenario map;
    map.CreateMap(24, 24, Rules::terrain("GRASS"));
    // One cell differs from the rest of the map, so finding FOREST again shows that the terrain
    // was taken from the requested cell.
    map.SetTerrain(3, 4, Rules::terrain("FOREST"));
    CUpdateMapMsg message;
    EXPECT_FALSE(message.add_cell(map, CPoint(30, 1))) << "a cell off the map has no terrain";
    ASSERT_TRUE(message.add_cell(map, CPoint(3, 4)));

    const CUpdateMapMsg copy = RoundTrip(message);
    CPoint cell;
    const CTerrainType* terrain = nullptr;
    ASSERT_TRUE(copy.get_cell(0, Rules::get(), cell, terrain));
    EXPECT_EQ(cell, CPoint(3, 4));
    EXPECT_EQ(terrain, Rules::terrain("FOREST"));
    // A failed get_cell also resets both outputs. The cell and terrain from the successful call
    // above must not survive it.
    EXPECT_FALSE(copy.get_cell(1, Rules::get(), cell, terrain));
    EXPECT_EQ(cell, CPoint());
    EXPECT_EQ(terrain, nullptr);

    // Starts at 1 because one cell is already in the message, which makes 1024 in total. The rows
    // wrap at 24, so cells repeat, for example (0, 1) for i = 24 and i = 600, and repeated cells
    // are accepted.
    for (int i = 1; i < 1024; ++i)
        ASSERT_TRUE(message.add_cell(map, CPoint(i % 24, (i / 24) % 24)));
    EXPECT_FALSE(message.add_cell(map, CPoint(0, 0)));

    // Clearing brings the full message back to the empty state, in which encoding is refused.
    message.clear();
    EXPECT_EQ(message.get_count(), 0);
    try {
        message.to_net();
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CUpdateMapMsg: encoding a invalid msg");
    }
    EXPECT_THROW(Decoded<CUpdateMapMsg>(Bytes().u32(1025)), CStringError);
}

namespace {

// Stands in for an owner of messages: it counts the calls and keeps the record count and sender of
// the last one, so a test can tell whether a message arrived.
struct UnitsOwner {
    void nmsg_Units(const CUpdateUnitsMsg& message, uint32_t sender)
    {
        ++calls;
        count = message.get_count();
        from = sender;
    }
    int calls = 0;
    int count = 0;
    uint32_t from = 0;
};

} // namespace

// A bad body ends in the decoder; the dispatcher drops it and the owner never sees a message.
TEST(UpdateMessages, DispatcherDropsMalformedBodies)
{
    CNetMsgDispatch dispatch;
    UnitsOwner owner;
    ASSERT_EQ(RegisterNetMsgHandler<CUpdateUnitsMsg>(dispatch, &owner, &UnitsOwner::nmsg_Units), 1);

    // The count says two units, but 48 bytes hold only one.
    auto bad = Received(CUpdateUnitsMsg::NetTypeName, Bytes().u32(1).u32(2).zeros(48));
    // Dispatch returns true even though the body is dropped, so its result does not tell whether
    // the owner was called. The call counter does.
    EXPECT_TRUE(dispatch.Dispatch(*bad, 3));
    EXPECT_EQ(owner.calls, 0);

    CUpdateUnitsMsg good(updateAdd);
    good.add(CMilitaryUnit(Rules::unit(uTank), 5, CPoint(3, 4), 1, Rules::get()));
    auto stream = good.to_net()->Clone();
    EXPECT_TRUE(dispatch.Dispatch(*stream, 3));
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.count, 1);
    EXPECT_EQ(owner.from, 3u);
}

// Units and buildings travel top before left and bottom before right; a wall carries its armour
// before its owner and its damaged flag last. Every word differs, so a swap shows.
TEST(UpdateMessages, RecordsTravelInTheirWireOrder)
{
    const auto& rules = Rules::get();
    CMilitaryUnit unit(Rules::unit(uTank, 2), 17, CPoint(3, 6), 4, rules);
    unit.set_facing(5);
    ASSERT_EQ(unit.get_facing(), 5) << "the test unit's type must turn";
    unit.set_armour(9);
    unit.set_current_ap(13);
    // The area starts at the unit's cell, so left is 3 and top is 6. As the two differ, writing
    // left before top would show in the body.
    const CRect ua = unit.get_area();
    ASSERT_EQ(ua.left, 3);
    ASSERT_EQ(ua.top, 6);
    CUpdateUnitsMsg units(updateModify);
    units.add(unit);
    const std::vector<uint8_t> unitBody = Body(units);
    // The updateModify action travels as 0. The record is twelve 32-bit words: id, type, level,
    // owner, facing, top, left, bottom, right, armour, action points and negative action points.
    // Bottom and right come from the area, as they depend on the type's size.
    EXPECT_EQ(unitBody, Bytes().u32(0).u32(1).u32(17).u32(uTank).u32(2).u32(4).u32(5).u32(6).u32(3)
                               .u32(uint32_t(ua.bottom)).u32(uint32_t(ua.right)).u32(9).u32(13)
                               .u32(uint32_t(unit.get_negative_ap())).get());

    CReinfUnitMsg reinforcements;
    reinforcements.add(unit);
    const std::vector<uint8_t> reinforcementBody = Body(reinforcements);
    ASSERT_EQ(reinforcementBody.size(), 8u + 48);
    EXPECT_EQ(std::vector<uint8_t>(reinforcementBody.begin(), reinforcementBody.begin() + 8), Bytes().u32(1).u32(1).get())
        << "reinforcements are always added";
    // Only the records are compared, because the leading actions differ: 0 for the modified units
    // and 1 for the reinforcements. From offset 8 on, both messages must write a unit in the same
    // way.
    EXPECT_EQ(std::vector<uint8_t>(reinforcementBody.begin() + 8, reinforcementBody.end()),
              std::vector<uint8_t>(unitBody.begin() + 8, unitBody.end()));

    CBuilding building(Rules::building(bFactory), 1000001, CPoint(12, 30), 3);
    building.set_armour(7);
    const CRect ba = building.get_area();
    CUpdateBuildingsMsg buildings(updateRemove);
    buildings.add(building);
    // The action updateRemove travels as 2. Then come id, type, owner, armour and the area with
    // top 30 ahead of left 12.
    EXPECT_EQ(Body(buildings), Bytes().u32(2).u32(1).u32(1000001).u32(bFactory).u32(3).u32(7).u32(30).u32(12)
                                   .u32(uint32_t(ba.bottom)).u32(uint32_t(ba.right)).get());

    CWallChunk wall(Rules::wall(0), CPoint(7, 8), 3);
    wall.set_armour(5);
    wall.set_damaged(true);
    CUpdateWallsMsg walls(updateAdd);
    walls.add(wall);
    // Walls use 16-bit words behind the usual action and count: type 0, cell (7, 8), armour 5,
    // owner 3 and the damaged flag as 1, twelve bytes in all.
    EXPECT_EQ(Body(walls), Bytes().u32(1).u32(1).u16(0).u16(7).u16(8).u16(5).u16(3).u16(1).get());
}
