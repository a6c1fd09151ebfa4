// Tactical records: the server-side constructors, the merging of shots, the client-side
// rebuild and its refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "MsgTestSupport.h"
#include "model/lists/PosList.h"
#include "model/lists/StringList2.h"
#include "model/messages/TacticMMsgList.h"
#include "model/objects/MilitaryUnit.h"
#include "model/rules/MoveList.h"

using namespace msg_test;

namespace {

std::vector<uint8_t> BytesOf(const CTacticMMsg& record)
{
    return std::vector<uint8_t>(record.get_bytes(), record.get_bytes() + record.get_size());
}

std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CStringError& e) {
        return e.text();
    }
    return "";
}

CMilitaryUnit Unit(int32_t id, const CPoint& cell)
{
    return CMilitaryUnit(Rules::unit(uTank), id, cell, 1, Rules::get());
}

} // namespace

TEST(TacticRecords, KindsHaveTheirFixedSizes)
{
    const uint16_t sizes[] = {318, 24, 16, 14, 22, 14, 20, 20, 18, 28, 18, 16, 16, 22, 100, 14, 14, 14, 22, 16};
    for (uint16_t kind = 0; kind < TacticRecordKinds; ++kind)
        EXPECT_EQ(TacticRecordSize(kind), sizes[kind]) << "kind " << kind;
    EXPECT_EQ(TacticRecordSize(20), 0);
}

TEST(TacticRecords, NewRecordsTakeConsecutiveSeqs)
{
    CTacticMMsgList list;
    const CTMMsgMineExplosion a(CPoint(1, 1), list, 0);
    const CTMMsgDtrMine b(CPoint(1, 1), list, a.get_seq(), 0);
    EXPECT_NE(a.get_seq(), 0);
    EXPECT_EQ(uint16_t(a.get_seq() + 1), b.get_seq());
    EXPECT_EQ(b.get_after_seq(), a.get_seq());
    EXPECT_EQ(a.get_kind(), 3);
    EXPECT_EQ(a.get_size(), 14);
}

TEST(TacticRecords, MovementStoresEveryPointOfThePath)
{
    const CMilitaryUnit unit = Unit(12, CPoint(3, 3));
    CMoveList path;
    for (int i = 0; i < 3; ++i) {
        MoveMapPos p;
        p.x = 4 + i;
        p.y = 3;
        path.AddTail(p);
    }
    CTacticMMsgList list;
    const CTMMsgMovement move(unit, path, list);
    const tactic_mmsg_movement& r = move.record();
    EXPECT_EQ(r.h.after_seq, 0);
    EXPECT_EQ(r.unit_id, 12u);
    EXPECT_EQ(r.ap, unit.get_available_ap());
    EXPECT_EQ(r.step_count, 3);
    EXPECT_EQ(r.steps[2].x, 6);
    const std::vector<uint8_t> bytes = BytesOf(move);
    for (size_t i = 18 + 3 * 4; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    CPosList cells;
    dynamic_cast<const CTMMsgMovement&>(*move.clone()).get_cells(cells);
    EXPECT_EQ(cells, (CPosList{CPoint(4, 3), CPoint(5, 3), CPoint(6, 3)}));

    CMoveList longPath;
    for (int i = 0; i < 76; ++i)
        longPath.AddTail(MoveMapPos{});
    EXPECT_EQ(ErrorOf([&] { CTMMsgMovement(unit, longPath, list); }), "CTMMsgMovement ctor: path too long");
}

TEST(TacticRecords, ShotsOfOneUnitAtOneCellMergeIntoOneRecord)
{
    const CMilitaryUnit unit = Unit(5, CPoint(2, 2));
    CTacticMMsgList list;
    const CTMMsgShooting first(unit, CPoint(8, 8), list, 0);
    ASSERT_NE(list.add(first), nullptr);
    const CTMMsgShooting second(unit, CPoint(8, 8), list, 0);
    EXPECT_EQ(second.clone(), nullptr);
    EXPECT_EQ(list.add(second), nullptr);
    const CTMMsgShooting third(unit, CPoint(8, 8), list, 0);
    EXPECT_EQ(list.add(third), nullptr);

    ASSERT_EQ(list.get_count(), 1);
    const auto* shot = dynamic_cast<const CTMMsgShooting*>(list.get_head());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->get_shot_count(), 3);
    EXPECT_EQ(second.shot_index(), 1);
    EXPECT_EQ(third.shot_index(), 2);
    // The damage of the second shot plays after the second shot.
    const CTMMsgDmgUnit damage(Unit(6, CPoint(8, 8)), list, second.get_seq(), second.shot_index());
    EXPECT_EQ(damage.get_after_index(), 1);
    EXPECT_EQ(second.get_seq(), shot->get_seq()) << "a merged shot names its owner's record";

    // Another target cell starts a record of its own.
    const CTMMsgShooting elsewhere(unit, CPoint(9, 8), list, 0);
    EXPECT_NE(list.add(elsewhere), nullptr);
    EXPECT_EQ(list.get_count(), 2);
    EXPECT_EQ(elsewhere.get_shot_count(), 1);
    EXPECT_EQ(elsewhere.shot_index(), 0);
}

TEST(TacticRecords, DestroyedObjectsCarryTheirRuins)
{
    CTacticMMsgList list;
    const CTMMsgDtrUnit noRuin(4, "", list, 1, 0);
    const std::vector<uint8_t> bytes = BytesOf(noRuin);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 14, bytes.end()), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(CTMMsgDtrUnit(4, "RUINTANK1", list, 1, 0).get_ruin_type(), "RUINTANK");

    CPosList cells;
    CStringList2 types;
    for (int i = 0; i < 9; ++i) {
        cells.push_back(CPoint(i, i + 1));
        types.push_back("R" + std::to_string(i));
    }
    types.pop_back(); // one ruin type fewer than cells: pairs stop at the shorter list
    const CTMMsgDtrBuilding building(1000002, cells, types, list, 1, 2);
    EXPECT_EQ(building.record().ruin_count, 7);
    CPosList outCells{CPoint(99, 99)};
    CStringList2 outTypes{"old"};
    building.get_ruin_cells(outCells);
    building.get_ruin_types(outTypes);
    ASSERT_EQ(outCells.size(), 7u);
    EXPECT_EQ(outCells.back(), CPoint(6, 7));
    EXPECT_EQ(outTypes.front(), "R0");
    EXPECT_EQ(building.get_after_index(), 2);

    EXPECT_TRUE(CTMMsgTech(1000003, 1, list, 0).is_gained());
    EXPECT_EQ(CTMMsgTech(1000003, 0, list, 0).record().gained, 0);
    // A cell of (-1, -1) travels as 65535.
    const CTMMsgUpdateUnit lost(Unit(7, CPoint(1, 1)), 0, CPoint(-1, -1), list, 0);
    EXPECT_EQ(lost.record().cell.x, 65535);
    EXPECT_EQ(lost.get_pos(), CPoint(-1, -1));
}

TEST(TacticRecords, RebuildRefusesMismatchedRecords)
{
    CTacticMMsgList list;
    const CTMMsgBridge bridge(1, 2, CPoint(3, 4), list, 0);
    std::vector<uint8_t> bytes = BytesOf(bridge);
    const auto rebuilt = CreateTacticClientMMsg(bytes.data(), bytes.size());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(BytesOf(*rebuilt), bytes);

    EXPECT_EQ(ErrorOf([] { CTMMsgBridge(nullptr, 18); }), "CTacticClientMMsg");
    EXPECT_EQ(ErrorOf([&] { CTMMsgBridge(bytes.data(), 17); }), "CTacticClientMMsg");
    EXPECT_EQ(ErrorOf([&] { CTMMsgRepair(bytes.data(), bytes.size()); }), "CTacticClientMMsg");

    // A movement record whose size word says 20.
    std::vector<uint8_t> move(318, 0);
    move[2] = 20;
    EXPECT_EQ(ErrorOf([&] { CreateTacticClientMMsg(move.data(), move.size()); }), "CTacticClientMMsg");
    // Counts beyond the record's room.
    move[2] = 318 & 0xFF;
    move[3] = 318 >> 8;
    move[16] = 76;
    EXPECT_EQ(ErrorOf([&] { CreateTacticClientMMsg(move.data(), move.size()); }), "CTacticClientMMsg");
    std::vector<uint8_t> ruins(100, 0);
    ruins[0] = 14;
    ruins[2] = 100;
    ruins[14] = 8;
    EXPECT_EQ(ErrorOf([&] { CreateTacticClientMMsg(ruins.data(), ruins.size()); }), "CTacticClientMMsg");

    std::vector<uint8_t> unknown(14, 0);
    unknown[0] = 25;
    EXPECT_EQ(CreateTacticClientMMsg(unknown.data(), unknown.size()), nullptr);
}
