// Tactical records: the server-side constructors, the merging of shots, the client-side
// rebuild and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "MsgTestSupport.h"
#include "model/lists/PosList.h"
#include "model/lists/StringList2.h"
#include "model/messages/TacticMMsgList.h"
#include "model/objects/Building.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/WallChunk.h"
#include "model/rules/MoveList.h"
#include "model/types/AutoUnitType.h"

using namespace msg_test;

namespace {

// Copies the whole record, header included, so that records can be compared byte by byte after the
// original is gone.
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
    // The index is the record kind. The loop runs up to TacticRecordKinds and reads this table at
    // each step, so a new kind needs its size added here.
    const uint16_t sizes[] = {318, 24, 16, 14, 22, 14, 20, 20, 18, 28, 18, 16, 16, 22, 100, 14, 14, 14, 22, 16};
    for (uint16_t kind = 0; kind < TacticRecordKinds; ++kind)
        EXPECT_EQ(TacticRecordSize(kind), sizes[kind]) << "kind " << kind;
    // Kind 20 is the first one past the table, and an unknown kind has size 0.
    EXPECT_EQ(TacticRecordSize(20), 0);
}

TEST(TacticRecords, NewRecordsTakeConsecutiveSeqs)
{
    CTacticMMsgList list;
    const CTMMsgMineExplosion a(CPoint(1, 1), list, 0);
    const CTMMsgDtrMine b(CPoint(1, 1), list, a.get_seq(), 0);
    // A record built without a predecessor, such as a movement, stores 0 as its after_seq. A real
    // seq of 0 could not be told apart from that.
    EXPECT_NE(a.get_seq(), 0);
    // The addition is done in int, and the cast brings the sum back to the 16 bits that a seq has.
    EXPECT_EQ(uint16_t(a.get_seq() + 1), b.get_seq());
    EXPECT_EQ(b.get_after_seq(), a.get_seq());
    EXPECT_EQ(a.get_kind(), 3);
    // Ten bytes of header plus two 16-bit coordinates make 14.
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
    // The steps begin at offset 18, after the 10-byte header, the 4-byte unit id and two 16-bit
    // words. Three steps of 4 bytes end at 30, so bytes 30 to 317 are unused room and must go out
    // as zero, not as leftover memory.
    for (size_t i = 18 + 3 * 4; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    CPosList cells;
    // The cast to a reference throws if the clone is not a movement record, so the test also
    // checks that cloning keeps the concrete class.
    dynamic_cast<const CTMMsgMovement&>(*move.clone()).get_cells(cells);
    EXPECT_EQ(cells, (CPosList{CPoint(4, 3), CPoint(5, 3), CPoint(6, 3)}));

    CMoveList longPath;
    // The record has room for (318 - 18) / 4 = 75 steps, so 76 is the smallest path that must be
    // refused.
    for (int i = 0; i < 76; ++i)
        longPath.AddTail(MoveMapPos{});
    EXPECT_EQ(ErrorOf([&] { CTMMsgMovement(unit, longPath, list); }), "CTMMsgMovement ctor: path too long");
}

TEST(TacticRecords, ShotsOfOneUnitAtOneCellMergeIntoOneRecord)
{
    const CMilitaryUnit unit = Unit(5, CPoint(2, 2));
    CTacticMMsgList list;
    const CTMMsgShooting first(unit, CPoint(8, 8), list, 0);
    // The first shot has to be in the list before the second is built, because later shots are
    // merged into the record that the list already holds.
    ASSERT_NE(list.add(first), nullptr);
    const CTMMsgShooting second(unit, CPoint(8, 8), list, 0);
    // A merged shot has no record of its own to hand out: clone returns null even before add is
    // called. For such a shot a null from add means that it was merged, not that it was lost.
    EXPECT_EQ(second.clone(), nullptr);
    EXPECT_EQ(list.add(second), nullptr);
    const CTMMsgShooting third(unit, CPoint(8, 8), list, 0);
    EXPECT_EQ(list.add(third), nullptr);

    ASSERT_EQ(list.get_count(), 1);
    const auto* shot = dynamic_cast<const CTMMsgShooting*>(list.get_head());
    ASSERT_NE(shot, nullptr);
    // The record in the list counts all three shots, while each shot object keeps its own
    // zero-based position: 1 for the second and 2 for the third.
    EXPECT_EQ(shot->get_shot_count(), 3);
    EXPECT_EQ(second.shot_index(), 1);
    EXPECT_EQ(third.shot_index(), 2);
    // The damage of the second shot plays after the second shot.
    const CTMMsgDmgUnit damage(Unit(6, CPoint(8, 8)), list, second.get_seq(), second.shot_index());
    // All merged shots share one seq, so the seq alone cannot say which of them caused the damage.
    // The after index picks the shot, here 1 for the second.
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
    // The ruin name starts at offset 14, behind the 10-byte header and the 4-byte unit id, and
    // fills the last eight bytes. No ruin means that all eight are zero.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 14, bytes.end()), std::vector<uint8_t>(8, 0));
    // The name has nine characters and the field holds eight, so the last one is cut off. A name
    // that fills the field leaves no room for a terminator, and reading it back must stop after
    // eight.
    EXPECT_EQ(CTMMsgDtrUnit(4, "RUINTANK1", list, 1, 0).get_ruin_type(), "RUINTANK");

    CPosList cells;
    CStringList2 types;
    for (int i = 0; i < 9; ++i) {
        cells.push_back(CPoint(i, i + 1));
        types.push_back("R" + std::to_string(i));
    }
    types.pop_back(); // one ruin type fewer than cells: pairs stop at the shorter list
    const CTMMsgDtrBuilding building(1000002, cells, types, list, 1, 2);
    // Nine cells and eight types give eight pairs, but the record has room for seven. The pairs R0
    // to R6 are kept, the last one with the cell (6, 7), and the rest are dropped without an
    // error.
    EXPECT_EQ(building.record().ruin_count, 7);
    // Both output lists start with a stale entry, which the getters must remove before they fill
    // them.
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
    // The coordinate -1 becomes 65535 in an unsigned 16-bit word, and get_pos has to turn it back
    // into -1.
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

    // The bridge record is valid, and each of these calls breaks one condition: no data at all,
    // one byte less than the 18 required, and a complete record handed to the class of another
    // kind.
    EXPECT_EQ(ErrorOf([] { CTMMsgBridge(nullptr, 18); }), "CTacticClientMMsg");
    EXPECT_EQ(ErrorOf([&] { CTMMsgBridge(bytes.data(), 17); }), "CTacticClientMMsg");
    EXPECT_EQ(ErrorOf([&] { CTMMsgRepair(bytes.data(), bytes.size()); }), "CTacticClientMMsg");

    // A movement record whose size word says 20.
    std::vector<uint8_t> move(318, 0);
    // Offset 2 is the low byte of the size word. Kind 0, a movement, is already there from the
    // zero fill, and the buffer really is 318 bytes long, so only the header's own size is wrong.
    move[2] = 20;
    EXPECT_EQ(ErrorOf([&] { CreateTacticClientMMsg(move.data(), move.size()); }), "CTacticClientMMsg");
    // Counts beyond the record's room.
    move[2] = 318 & 0xFF;
    // The size word is little-endian: 318 is 1 * 256 + 62, so 62 goes to offset 2 and 1 to offset
    // 3. With the size now right, the refusal below can only come from the step count.
    move[3] = 318 >> 8;
    // The step count lies at offset 16, behind the header, the unit id and the action points. The
    // value 76 is one more than the record can hold.
    move[16] = 76;
    EXPECT_EQ(ErrorOf([&] { CreateTacticClientMMsg(move.data(), move.size()); }), "CTacticClientMMsg");
    std::vector<uint8_t> ruins(100, 0);
    ruins[0] = 14;
    ruins[2] = 100;
    // In kind 14 the ruin count follows the 4-byte building id at offset 14. Eight is one more
    // than the seven ruins that fit.
    ruins[14] = 8;
    EXPECT_EQ(ErrorOf([&] { CreateTacticClientMMsg(ruins.data(), ruins.size()); }), "CTacticClientMMsg");

    std::vector<uint8_t> unknown(14, 0);
    unknown[0] = 25;
    // An unknown kind gives null, while a malformed record of a known kind throws. A caller has to
    // be ready for both.
    EXPECT_EQ(CreateTacticClientMMsg(unknown.data(), unknown.size()), nullptr);
}

// ---- the exact bytes of every kind ------------------------------------------------------------

namespace {

// The 10-byte header every record starts with.
Bytes Header(uint16_t kind, uint16_t size, uint16_t seq, uint16_t afterSeq, uint16_t afterIndex)
{
    Bytes b;
    b.u16(kind).u16(size).u16(seq).u16(afterSeq).u16(afterIndex);
    return b;
}

Bytes Id8(const std::string& id)
{
    // The field takes eight bytes whatever the length of the id, so "RUIN1" is followed by three
    // bytes of padding.
    Bytes b;
    b.text(id, 8);
    return b;
}

// A unit whose words all differ, so that a swapped field shows.
CMilitaryUnit Shooter()
{
    // The four bytes of the id all differ, so a wrong byte order or a shifted field changes the
    // result.
    CMilitaryUnit unit = Unit(0x01020304, CPoint(3, 3));
    unit.set_armour(9);
    unit.set_current_ap(13);
    unit.set_facing(5);
    return unit;
}

struct LayoutCase {
    const char* name;
    // Builds the record on the server side; the expected bytes follow the header of its seq.
    std::function<std::unique_ptr<CTacticMMsg>(CTacticMMsgList&)> build;
    uint16_t kind, size, afterSeq, afterIndex;
    // Holds what follows the 10-byte header, whereas size counts the header too. The header is
    // left out because its seq is known only after build has run.
    Bytes fields;
};

// Has one case for each kind from 0 to 19, in the order of the kinds. The 7 passed as predecessor
// is an arbitrary number: the list is empty, and the constructors store the value as given.
std::vector<LayoutCase> LayoutCases()
{
    std::vector<LayoutCase> cases;
    // Two steps are used, and the other 73 of the 75 slots must be zero. The movement constructor
    // takes no predecessor, so both after fields are 0.
    cases.push_back({"movement",
                     [](CTacticMMsgList& list) {
                         CMoveList path;
                         for (int i = 0; i < 2; ++i) {
                             MoveMapPos p;
                             p.x = 20 + i;
                             p.y = 30 + i;
                             path.AddTail(p);
                         }
                         return std::make_unique<CTMMsgMovement>(Shooter(), path, list);
                     },
                     0, 318, 0, 0, Bytes().u32(0x01020304).u16(13).u16(2).u16(20).u16(30).u16(21).u16(31).zeros(73 * 4)});
    // The last word is the shot count, which is 1 for a shot that opens its own record.
    cases.push_back({"shooting",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgShooting>(Shooter(), CPoint(40, 41), list, 7); },
                     1, 24, 7, 0, Bytes().u32(0x01020304).u16(13).u16(5).u16(40).u16(41).u16(1)});
    // The constructor takes the cell first, but the record stores the 3 ahead of it.
    cases.push_back({"mine detected",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgMineDetect>(CPoint(40, 41), 3, list, 7); },
                     2, 16, 7, 0, Bytes().u16(3).u16(40).u16(41)});
    cases.push_back({"mine explosion",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgMineExplosion>(CPoint(40, 41), list, 7); },
                     3, 14, 7, 0, Bytes().u16(40).u16(41)});
    // Between the 3 and the cell lies a word that must be zero, although the constructor receives
    // no argument for it.
    cases.push_back({"automated unit",
                     [](CTacticMMsgList& list) {
                         const CAutoUnitType* type = Rules::get().get_auto_types()->find(autotypeID(2));
                         return std::make_unique<CTMMsgAutoUnit>(*type, uint16_t(3), CPoint(40, 41), list, 7);
                     },
                     4, 22, 7, 0, Bytes().u32(2).u16(3).u16(0).u16(40).u16(41)});
    // The 32-bit id sits directly behind the header at offset 10, which is no multiple of four.
    // The total of 14 leaves no room for alignment padding.
    cases.push_back({"anti-aircraft fire",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgUnitAA>(Shooter(), list, 7); },
                     5, 14, 7, 0, Bytes().u32(0x01020304)});
    cases.push_back({"unit update",
                     [](CTacticMMsgList& list) {
                         return std::make_unique<CTMMsgUpdateUnit>(Shooter(), uint8_t(1), CPoint(-1, -1), list, 7);
                     },
                     6, 20, 7, 0, Bytes().u32(0x01020304).u16(1).u16(65535).u16(65535)});
    // The two flags each travel as a full 16-bit word, so false and true become 0 and 1 ahead of
    // the 5 and the cell.
    cases.push_back({"repair",
                     [](CTacticMMsgList& list) {
                         return std::make_unique<CTMMsgRepair>(CPoint(40, 41), false, true, uint16_t(5), list, 7);
                     },
                     7, 20, 7, 0, Bytes().u16(0).u16(1).u16(5).u16(40).u16(41)});
    cases.push_back({"bridge",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgBridge>(1, 3, CPoint(40, 41), list, 7); },
                     8, 18, 7, 0, Bytes().u16(1).u16(3).u16(40).u16(41)});
    cases.push_back({"new unit",
                     [](CTacticMMsgList& list) {
                         return std::make_unique<CTMMsgNewUnit>(*Rules::unit(uTank, 2), 0x0A0B0C0Du, 3, CPoint(40, 41), 6,
                                                                list, 7);
                     },
                     9, 28, 7, 0, Bytes().u32(uTank).u16(2).u32(0x0A0B0C0D).u16(3).u16(40).u16(41).u16(6)});
    cases.push_back({"unit damaged",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgDmgUnit>(Shooter(), list, 7, 2); },
                     10, 18, 7, 2, Bytes().u32(0x01020304).u16(9).u16(13)});
    // Only the id and the armour travel. The client has to know the building already, since its
    // type, cell and owner are not in the record.
    cases.push_back({"building damaged",
                     [](CTacticMMsgList& list) {
                         CBuilding building(Rules::building(bFactory), 1000001, CPoint(12, 30), 1);
                         building.set_armour(17);
                         return std::make_unique<CTMMsgDmgBuilding>(building, list, 7, 2);
                     },
                     11, 16, 7, 2, Bytes().u32(1000001).u16(17)});
    // A wall is identified by its cell, as the record carries no id for it.
    cases.push_back({"wall damaged",
                     [](CTacticMMsgList& list) {
                         CWallChunk wall(Rules::wall(1), CPoint(40, 41), 1);
                         wall.set_armour(4);
                         return std::make_unique<CTMMsgDmgWall>(wall, list, 7, 2);
                     },
                     12, 16, 7, 2, Bytes().u16(40).u16(41).u16(4)});
    cases.push_back({"unit destroyed",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgDtrUnit>(0x01020304u, "RUIN1", list, 7, 2); },
                     13, 22, 7, 2, Bytes().u32(0x01020304).raw(Id8("RUIN1"))});
    // The record holds a block of seven cells and then a block of seven names, not pairs. Each
    // block is padded with zeros on its own: five cells of 4 bytes after the two used, then five
    // names of 8 bytes.
    cases.push_back({"building destroyed",
                     [](CTacticMMsgList& list) {
                         return std::make_unique<CTMMsgDtrBuilding>(1000001u, CPosList{CPoint(12, 30), CPoint(13, 31)},
                                                                    CStringList2{"RUINA", "RUINBBBB"}, list, 7, 2);
                     },
                     14, 100, 7, 2,
                     Bytes().u32(1000001).u16(2).u16(12).u16(30).u16(13).u16(31).zeros(5 * 4).raw(Id8("RUINA"))
                         .raw(Id8("RUINBBBB")).zeros(5 * 8)});
    cases.push_back({"wall destroyed",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgDtrWall>(CPoint(40, 41), list, 7, 2); },
                     15, 14, 7, 2, Bytes().u16(40).u16(41)});
    cases.push_back({"mine destroyed",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgDtrMine>(CPoint(40, 41), list, 7, 2); },
                     16, 14, 7, 2, Bytes().u16(40).u16(41)});
    cases.push_back({"road destroyed",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgDtrRoad>(CPoint(40, 41), list, 7, 2); },
                     17, 14, 7, 2, Bytes().u16(40).u16(41)});
    cases.push_back({"burned terrain",
                     [](CTacticMMsgList& list) {
                         return std::make_unique<CTMMsgBurnedTerrain>(CPoint(40, 41), "BURNED", list, 7, 2);
                     },
                     18, 22, 7, 2, Bytes().u16(40).u16(41).raw(Id8("BURNED"))});
    cases.push_back({"technology site",
                     [](CTacticMMsgList& list) { return std::make_unique<CTMMsgTech>(1000003u, uint8_t(1), list, 7); },
                     19, 16, 7, 0, Bytes().u32(1000003).u16(1)});
    return cases;
}

} // namespace

// Every kind, built on the server, is the header and its fields at the offsets of its layout;
// rebuilt from those bytes on a client it gives them back unchanged.
TEST(TacticRecords, EveryKindHasItsExactLayout)
{
    const CMilitaryUnit shooter = Shooter();
    // These two checks come first so that a byte mismatch further down points at a record and not
    // at the unit it was built from.
    ASSERT_EQ(shooter.get_facing(), 5) << "the test unit's type must turn";
    ASSERT_EQ(shooter.get_available_ap(), 13);
    for (const LayoutCase& c : LayoutCases()) {
        // Each case gets an empty list, so no shot can merge into the record of an earlier case.
        // The seq is not fixed either, which is why the expected header reads it from the finished
        // record.
        CTacticMMsgList list;
        const std::unique_ptr<CTacticMMsg> record = c.build(list);
        Bytes expected = Header(c.kind, c.size, record->get_seq(), c.afterSeq, c.afterIndex);
        expected.raw(c.fields);
        // Catches a slip in the table itself, such as a wrong number of padding bytes, before it
        // can look like a fault in the record.
        ASSERT_EQ(expected.get().size(), c.size) << c.name << ": the expectation itself is mis-sized";
        EXPECT_EQ(BytesOf(*record), expected.get()) << c.name;

        const std::vector<uint8_t> bytes = BytesOf(*record);
        const auto rebuilt = CreateTacticClientMMsg(bytes.data(), bytes.size());
        ASSERT_NE(rebuilt, nullptr) << c.name;
        EXPECT_EQ(BytesOf(*rebuilt), bytes) << c.name;
    }
}
