/*
 * Builds the consequences of tactical orders as fixed-size records and plays them back in order of
 * cause. Server-side constructors take live objects and a list, draw a fresh seq and fill in a
 * zeroed record; those bytes can later be turned back into objects by CreateTacticClientMMsg,
 * whose classes check them before use. Replay starts at one record, hands it to the player in the
 * context, then follows the seq links to the records it caused. Start times come from the causing
 * record, so a cause has to be played, and stay alive, before its effects are.
 */
#include "model/messages/TacticRecords.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "model/lists/PosList.h"
#include "model/lists/StringList2.h"
#include "model/messages/TacticMMsgList.h"
#include "model/objects/Building.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/WallChunk.h"
#include "model/rules/MoveList.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/AutoUnitType.h"
#include "model/types/GlobalTypes.h"
#include "model/types/UnitType.h"
#include "platform/sys/Error.h"

namespace {

// Holds the seq to hand out next, not the last one given. It never becomes 0, which marks a record
// without a cause.
std::atomic<uint16_t> g_recordCounter{1};

// A cell given as -1 travels as 65535.
tactic_cell16 Cell16(const CPoint& cell)
{
    // The sign is tested before the cast, so any negative coordinate ends up as 65535: (-7, 3)
    // travels as (65535, 3) and comes back as (-1, 3). Larger values keep their low 16 bits.
    return {cell.x < 0 ? uint16_t(65535) : uint16_t(cell.x), cell.y < 0 ? uint16_t(65535) : uint16_t(cell.y)};
}

CPoint PointOf(const tactic_cell16& cell)
{
    // Each coordinate is decoded on its own, so 65535 is reserved and cannot stand for a real
    // column or row.
    return CPoint(cell.x == 65535 ? -1 : cell.x, cell.y == 65535 ? -1 : cell.y);
}

// At most 8 characters, no terminator when the id fills all 8.
void PutId8(char (&out)[8], const std::string& id)
{
    // Clearing first pads a short id with zero bytes, which is what GetId8 stops at. A longer id
    // is cut: "ABCDEFGHIJ" is stored as "ABCDEFGH".
    std::memset(out, 0, sizeof(out));
    std::memcpy(out, id.data(), std::min<size_t>(id.size(), sizeof(out)));
}

std::string GetId8(const char (&in)[8])
{
    // The search is bounded by the array, so an id that fills all 8 bytes is read whole without
    // running into the next field.
    return std::string(in, std::find(in, in + sizeof(in), '\0'));
}

// Despite the name this narrows: the low 16 bits are kept, so 70000 becomes 4464 and -1 becomes
// 65535. Getters that return such a field as int32_t give 65535 back, not -1; only cells have a
// decoder for that.
uint16_t Widen16(int32_t value) { return uint16_t(value); }

CMilitaryUnit* FindUnit(const CTacticReplayContext& context, uint32_t id)
{
    // Ids are stored unsigned in the records and cast back here for the lookup. Without a scenario
    // the answer is null, so callers have one case to test.
    return context.scenario ? context.scenario->get_units().find(int32_t(id)) : nullptr;
}

} // namespace

uint16_t TacticRecordSize(uint16_t kind)
{
    // Indexed by kind, so the order must follow the Kind arguments of the classes, and the values
    // must equal the sizes asserted in the header. Too many entries fail to compile, but a missing
    // one would silently read as 0.
    static constexpr uint16_t sizes[TacticRecordKinds] = {318, 24, 16, 14, 22, 14, 20, 20, 18, 28,
                                                           18,  16, 16, 22, 100, 14, 14, 14, 22, 16};
    return kind < TacticRecordKinds ? sizes[kind] : 0;
}

uint16_t NewTacticRecordSeq()
{
    // A plain atomic increment could not step over 0, hence the compare-and-swap loop. When
    // another thread gets in first, the failed exchange reloads seq and the successor is worked
    // out again, so two callers cannot take the same step of the counter.
    uint16_t seq = g_recordCounter.load();
    uint16_t next;
    do {
        next = uint16_t(seq + 1);
        // At 65535 the sum wraps to 0 and is replaced by 1: the caller gets 65535 and the next one
        // gets 1. Seqs therefore repeat after 65535 records.
        if (next == 0)
            next = 1;
    } while (!g_recordCounter.compare_exchange_weak(seq, next));
    return seq;
}

// ---- CTacticMMsg ------------------------------------------------------------------------------

// Depth first over an explicit stack, so that a long chain of causes in a received batch cannot
// exhaust the call stack. Records are found by identity: a batch may repeat a seq.
void CTacticMMsg::replay(const CTacticMMsg* predecessor, CTacticMMsgList& list, CTacticReplayContext& context)
{
    // The lookup comes before anything is played, so a record the list does not hold throws
    // without side effects.
    auto self = list.find(this);
    if (self == list.end())
        throw CStringError("CTacticMMsg::replay: record not in the list");
    play(predecessor, context);
    std::vector<std::unique_ptr<CTacticMMsg>> chain;
    // From here the chain owns the records on the path from the starting record to the current
    // one. This keeps a cause alive while its effects ask it for their start tick. The starting
    // record is destroyed when the chain empties, so the caller must not use it after replay
    // returns.
    chain.push_back(list.remove_at(self));
    while (!chain.empty()) {
        CTacticMMsg* cause = chain.back().get();
        // The search is repeated for the same cause until nothing is left. If A caused B and C, B
        // caused D, and B is found first, the order is A, B, D, C.
        auto effect = list.find_caused_by(cause->get_seq());
        if (effect == list.end()) {
            chain.pop_back(); // every effect played: the record goes
            continue;
        }
        (*effect)->play(cause, context);
        // Taking the played record out of the list is what ends the loop: each pass either
        // shortens the list or pops the chain, so even records that name each other as cause are
        // played once. The push may move the chain's storage, but not the records it points to.
        chain.push_back(list.remove_at(effect));
    }
}

int32_t CTacticMMsg::event_end_tick(int32_t index) const
{
    // Before the first play with a player there is nobody to ask, and the answer is -1, the same
    // as for an event that does not exist.
    return m_player ? m_player->event_end_tick(*this, index) : -1;
}

int32_t CTacticMMsg::start_tick(const CTacticMMsg* predecessor) const
{
    // The index is this record's, but the event belongs to the predecessor. With after_index 2,
    // this record starts when the predecessor's event 2 ends; a -1 from there is passed on
    // unchanged.
    return predecessor ? predecessor->event_end_tick(get_after_index()) : 0;
}

void CTacticMMsg::play(const CTacticMMsg* predecessor, CTacticReplayContext& context)
{
    // Without a player nothing is shown, yet replay still removes the records from the list.
    if (!context.player)
        return;
    // Set before the call, so that event_end_tick already reaches the player while it is working
    // on this record.
    m_player = context.player;
    context.player->play(*this, predecessor, start_tick(predecessor), context);
}

// ---- CTemplTacticMMsg -------------------------------------------------------------------------

template <typename Record, uint16_t Kind>
CTemplTacticMMsg<Record, Kind>::CTemplTacticMMsg(uint16_t afterSeq, uint16_t afterIndex)
{
    // Zeroing the whole record gives fixed content to reserved words, unused array slots and id
    // padding, which travel along with the rest.
    std::memset(static_cast<void*>(&m_record), 0, sizeof(m_record));
    m_record.h.kind = Kind;
    m_record.h.size = sizeof(Record);
    // Every record built on this path uses up a seq, including that of a shot which is then merged
    // into another record.
    m_record.h.seq = NewTacticRecordSeq();
    m_record.h.after_seq = afterSeq;
    m_record.h.after_index = afterIndex;
}

template <typename Record, uint16_t Kind>
CTemplTacticMMsg<Record, Kind>::CTemplTacticMMsg(const uint8_t* data, size_t length)
{
    // The length is checked first, so both copies below stay inside the buffer. Longer input is
    // accepted and the bytes past the record are ignored.
    if (!data || length < sizeof(Record))
        throw CStringError("CTacticClientMMsg");
    tactic_mmsg_header h;
    // Copied rather than cast, since data need not be aligned for the header.
    std::memcpy(&h, data, sizeof(h));
    if (h.kind != Kind || h.size != sizeof(Record))
        throw CStringError("CTacticClientMMsg");
    // The header is taken over as it came, so seq and after_seq keep linking the records of a
    // batch. Clones pass through here too and share the seq of their source.
    std::memcpy(static_cast<void*>(&m_record), data, sizeof(Record));
}

// ---- kind 0: movement -------------------------------------------------------------------------

CTMMsgMovement::CTMMsgMovement(const CMilitaryUnit& unit, const CMoveList& path, CTacticMMsgList&)
    : CTemplTacticMMsg(uint16_t(0), uint16_t(0))
{
    // Checked before the loop, which writes into a fixed array without a bound of its own.
    if (path.GetCount() > tactic_mmsg_movement::maxSteps)
        throw CStringError("CTMMsgMovement ctor: path too long");
    m_record.unit_id = uint32_t(unit.get_id());
    // Read from the unit at this moment, so the record has to be made after the move has been paid
    // for.
    m_record.ap = Widen16(unit.get_available_ap());
    int n = 0;
    for (auto pos = path.GetHeadPosition(); pos != CMoveList::kNoPos; ++n) {
        // GetNext returns the current step and moves pos on, so n ends up as the number of steps
        // written.
        const MoveMapPos& step = path.GetNext(pos);
        m_record.steps[n] = Cell16(CPoint(step.x, step.y));
    }
    // Slots past the count stay zero, which would decode as cell (0, 0) and not as an absent one.
    // Readers must go by the count.
    m_record.step_count = uint16_t(n);
}

CTMMsgMovement::CTMMsgMovement(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length)
{
    // The base class has checked the size, which is 318 bytes whatever the count says. get_cells
    // trusts the count as its loop bound, so it is limited here.
    if (m_record.step_count > tactic_mmsg_movement::maxSteps)
        throw CStringError("CTacticClientMMsg");
}

std::unique_ptr<CTacticMMsg> CTMMsgMovement::clone() const
{
    // Rebuilt through the constructor for received bytes, so the copy passes the same checks and
    // starts with null animation pointers and no player. The other clone methods work the same
    // way.
    return std::make_unique<CTMMsgMovement>(get_bytes(), size);
}

CMilitaryUnit* CTMMsgMovement::get_unit(const CTacticReplayContext& context) const
{
    return FindUnit(context, m_record.unit_id);
}

void CTMMsgMovement::get_cells(CPosList& cells) const
{
    cells.clear();
    for (int i = 0; i < m_record.step_count; ++i)
        cells.push_back(PointOf(m_record.steps[i]));
}

bool CTMMsgMovement::get_path(CMoveList& path, const CTacticReplayContext& context) const
{
    // Emptied before the unit is looked up, so a false return cannot leave an earlier path behind.
    path.Reset();
    const CMilitaryUnit* unit = get_unit(context);
    if (!unit || !context.scenario)
        return false;
    CPosList cells;
    get_cells(cells);
    path.build_from_cells(cells, *unit, *context.scenario);
    return true;
}

// ---- kind 1: shooting -------------------------------------------------------------------------

CTMMsgShooting::CTMMsgShooting(const CMilitaryUnit& unit, const CPoint& target, CTacticMMsgList& list,
                               uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0), m_owner(this)
{
    // Converted once, so that targets are compared in the form they are stored in.
    const tactic_cell16 cell = Cell16(target);
    for (const auto& record : list) {
        auto* shot = dynamic_cast<CTMMsgShooting*>(record.get());
        // Merged shots are passed over, so m_owner always points straight at a record's owner and
        // never at another merged shot. The owner must already be in the list to be found; this
        // constructor adds nothing to it.
        if (shot && shot->owns_record() && shot->m_record.unit_id == uint32_t(unit.get_id()) &&
            shot->m_record.target.x == cell.x && shot->m_record.target.y == cell.y) {
            m_owner = shot;
            break;
        }
    }
    // From here r may be another object's record. A merged shot leaves its own m_record without
    // unit or target, and its afterSeq has no effect, as the owner's cause stands. It keeps a
    // plain pointer, so the owner must outlive it.
    tactic_mmsg_shooting& r = m_owner->m_record;
    r.unit_id = uint32_t(unit.get_id());
    r.ap = Widen16(unit.get_available_ap());
    r.facing = Widen16(unit.get_facing());
    r.target = cell;
    // For a third shot at the same cell the owner's count goes from 2 to 3 and this shot gets
    // index 2. Action points and facing are overwritten by each shot, so the last one's remain.
    r.shot_count = uint16_t(m_owner == this ? 1 : r.shot_count + 1);
    m_shotIndex = uint16_t(r.shot_count - 1);
}

// The per-shot animation references are made by the client when it plays the record, not here:
// a received shot count must not decide what a rebuild allocates.
CTMMsgShooting::CTMMsgShooting(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length), m_owner(this) {}

std::unique_ptr<CTacticMMsg> CTMMsgShooting::clone() const
{
    // The owner's record already counts this shot; a copy of its own would make it play twice.
    if (!owns_record())
        return nullptr;
    return std::make_unique<CTMMsgShooting>(get_bytes(), size);
}

CMilitaryUnit* CTMMsgShooting::get_unit(const CTacticReplayContext& context) const
{
    // Goes through the owner, because a merged shot's own unit_id is still 0.
    return FindUnit(context, m_owner->m_record.unit_id);
}

CPoint CTMMsgShooting::get_target() const { return PointOf(m_owner->m_record.target); }

// ---- kinds 2 to 9 -----------------------------------------------------------------------------

CTMMsgMineDetect::CTMMsgMineDetect(const CPoint& cell, int32_t player, CTacticMMsgList&, uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    m_record.player = Widen16(player);
    m_record.cell = Cell16(cell);
}
// No field of this kind serves as a count or index, so the base class checks of length, kind and
// size are enough.
CTMMsgMineDetect::CTMMsgMineDetect(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgMineDetect::clone() const { return std::make_unique<CTMMsgMineDetect>(get_bytes(), size); }
CPoint CTMMsgMineDetect::get_pos() const { return PointOf(m_record.cell); }

CTMMsgMineExplosion::CTMMsgMineExplosion(const CPoint& cell, CTacticMMsgList&, uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    m_record.cell = Cell16(cell);
}
CTMMsgMineExplosion::CTMMsgMineExplosion(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgMineExplosion::clone() const { return std::make_unique<CTMMsgMineExplosion>(get_bytes(), size); }
CPoint CTMMsgMineExplosion::get_pos() const { return PointOf(m_record.cell); }

CTMMsgAutoUnit::CTMMsgAutoUnit(const CAutoUnitType& type, uint16_t outcome, const CPoint& target, CTacticMMsgList&,
                               uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    m_record.type = uint32_t(type.type());
    m_record.outcome = outcome;
    m_record.cell = Cell16(target);
}
CTMMsgAutoUnit::CTMMsgAutoUnit(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgAutoUnit::clone() const { return std::make_unique<CTMMsgAutoUnit>(get_bytes(), size); }
CPoint CTMMsgAutoUnit::get_pos() const { return PointOf(m_record.cell); }

const CAutoUnitType* CTMMsgAutoUnit::get_auto_type(const CTacticReplayContext& context) const
{
    // The type may come from received bytes, so it is limited before being cast to the enum.
    if (!context.globals || !context.globals->get_auto_types() || m_record.type >= uint32_t(autotypeID_MAX))
        return nullptr;
    return context.globals->get_auto_types()->find(autotypeID(m_record.type));
}

CTMMsgUnitAA::CTMMsgUnitAA(const CMilitaryUnit& unit, CTacticMMsgList&, uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    m_record.unit_id = uint32_t(unit.get_id());
}
CTMMsgUnitAA::CTMMsgUnitAA(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgUnitAA::clone() const { return std::make_unique<CTMMsgUnitAA>(get_bytes(), size); }
CMilitaryUnit* CTMMsgUnitAA::get_unit(const CTacticReplayContext& context) const { return FindUnit(context, m_record.unit_id); }

CTMMsgUpdateUnit::CTMMsgUpdateUnit(const CMilitaryUnit& unit, uint8_t aboard, const CPoint& cell, CTacticMMsgList&,
                                   uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    // The cell is given by the caller and not read from the unit, so the two may differ.
    m_record.unit_id = uint32_t(unit.get_id());
    m_record.aboard = aboard;
    m_record.cell = Cell16(cell);
}
CTMMsgUpdateUnit::CTMMsgUpdateUnit(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgUpdateUnit::clone() const { return std::make_unique<CTMMsgUpdateUnit>(get_bytes(), size); }
CMilitaryUnit* CTMMsgUpdateUnit::get_unit(const CTacticReplayContext& context) const { return FindUnit(context, m_record.unit_id); }
CPoint CTMMsgUpdateUnit::get_pos() const { return PointOf(m_record.cell); }

CTMMsgRepair::CTMMsgRepair(const CPoint& cell, bool armourRepair, bool refill, uint16_t side, CTacticMMsgList&,
                           uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    // Written as 0 or 1, but the getters take any nonzero word as set.
    m_record.armour_flag = armourRepair ? 1 : 0;
    m_record.refill_flag = refill ? 1 : 0;
    m_record.side = side;
    m_record.cell = Cell16(cell);
}
CTMMsgRepair::CTMMsgRepair(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgRepair::clone() const { return std::make_unique<CTMMsgRepair>(get_bytes(), size); }
CPoint CTMMsgRepair::get_pos() const { return PointOf(m_record.cell); }

CTMMsgBridge::CTMMsgBridge(int32_t roadType, int32_t owner, const CPoint& cell, CTacticMMsgList&, uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    m_record.road_type = Widen16(roadType);
    m_record.owner = Widen16(owner);
    m_record.cell = Cell16(cell);
}
CTMMsgBridge::CTMMsgBridge(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgBridge::clone() const { return std::make_unique<CTMMsgBridge>(get_bytes(), size); }
CPoint CTMMsgBridge::get_pos() const { return PointOf(m_record.cell); }

CTMMsgNewUnit::CTMMsgNewUnit(const CUnitType& type, uint32_t unitId, int32_t owner, const CPoint& cell,
                             int32_t facing, CTacticMMsgList&, uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    m_record.type = uint32_t(type.get_type_id().value());
    m_record.tech_level = Widen16(type.get_tech_level());
    // The unit is given by id alone, and the class offers no scenario lookup as the records about
    // existing units do.
    m_record.unit_id = unitId;
    m_record.owner = Widen16(owner);
    m_record.cell = Cell16(cell);
    m_record.facing = Widen16(facing);
}
CTMMsgNewUnit::CTMMsgNewUnit(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgNewUnit::clone() const { return std::make_unique<CTMMsgNewUnit>(get_bytes(), size); }
CPoint CTMMsgNewUnit::get_pos() const { return PointOf(m_record.cell); }

// ---- kinds 10 to 19 ---------------------------------------------------------------------------

CTMMsgDmgUnit::CTMMsgDmgUnit(const CMilitaryUnit& unit, CTacticMMsgList&, uint16_t afterSeq, uint16_t afterIndex)
    : CTemplTacticMMsg(afterSeq, afterIndex)
{
    // Kinds 10 to 18 also take an event index, which ties an effect to one event of its cause.
    // Damage from the second shot of a merged record passes shot_index 1 and starts when event 1
    // ends, not after the first shot.
    m_record.unit_id = uint32_t(unit.get_id());
    // The value left, not the loss: a unit at 40 that has just lost 15 is recorded with 25. A
    // record made before the damage is applied would carry the old value.
    m_record.armour = Widen16(unit.get_armour());
    m_record.ap = Widen16(unit.get_available_ap());
}
CTMMsgDmgUnit::CTMMsgDmgUnit(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgDmgUnit::clone() const { return std::make_unique<CTMMsgDmgUnit>(get_bytes(), size); }
CMilitaryUnit* CTMMsgDmgUnit::get_unit(const CTacticReplayContext& context) const { return FindUnit(context, m_record.unit_id); }

CTMMsgDmgBuilding::CTMMsgDmgBuilding(const CBuilding& building, CTacticMMsgList&, uint16_t afterSeq,
                                     uint16_t afterIndex)
    : CTemplTacticMMsg(afterSeq, afterIndex)
{
    m_record.building_id = uint32_t(building.get_id());
    m_record.armour = Widen16(building.get_armour());
}
CTMMsgDmgBuilding::CTMMsgDmgBuilding(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgDmgBuilding::clone() const { return std::make_unique<CTMMsgDmgBuilding>(get_bytes(), size); }

CBuilding* CTMMsgDmgBuilding::get_building(const CTacticReplayContext& context) const
{
    // A building the client scenario does not hold gives whatever find reports, so callers need to
    // test the result.
    return context.scenario ? context.scenario->get_buildings().find(int32_t(m_record.building_id)) : nullptr;
}

CTMMsgDmgWall::CTMMsgDmgWall(const CWallChunk& wall, CTacticMMsgList&, uint16_t afterSeq, uint16_t afterIndex)
    : CTemplTacticMMsg(afterSeq, afterIndex)
{
    // A wall piece is identified by its cell, with no id in the record.
    m_record.cell = Cell16(wall.get_pos());
    m_record.armour = Widen16(wall.get_armour());
}
CTMMsgDmgWall::CTMMsgDmgWall(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgDmgWall::clone() const { return std::make_unique<CTMMsgDmgWall>(get_bytes(), size); }
CPoint CTMMsgDmgWall::get_pos() const { return PointOf(m_record.cell); }

CTMMsgDtrUnit::CTMMsgDtrUnit(uint32_t unitId, const std::string& ruinType, CTacticMMsgList&, uint16_t afterSeq,
                             uint16_t afterIndex)
    : CTemplTacticMMsg(afterSeq, afterIndex)
{
    m_record.unit_id = unitId;
    // An empty id leaves eight zero bytes, which get_ruin_type reads back as an empty string.
    PutId8(m_record.ruin_type, ruinType);
}
CTMMsgDtrUnit::CTMMsgDtrUnit(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgDtrUnit::clone() const { return std::make_unique<CTMMsgDtrUnit>(get_bytes(), size); }
std::string CTMMsgDtrUnit::get_ruin_type() const { return GetId8(m_record.ruin_type); }

CTMMsgDtrBuilding::CTMMsgDtrBuilding(uint32_t buildingId, const CPosList& cells, const CStringList2& ruinTypes,
                                     CTacticMMsgList&, uint16_t afterSeq, uint16_t afterIndex)
    : CTemplTacticMMsg(afterSeq, afterIndex)
{
    m_record.building_id = buildingId;
    auto cell = cells.begin();
    auto type = ruinTypes.begin();
    int n = 0;
    // Stops at the shortest of the two lists and the record's room: 3 cells with 2 types give 2
    // pairs, 9 cells with 8 types give 7. Surplus entries are dropped without an error.
    for (; cell != cells.end() && type != ruinTypes.end() && n < tactic_mmsg_destroyed_building::maxRuins;
         ++cell, ++type, ++n) {
        m_record.ruin_cells[n] = Cell16(*cell);
        PutId8(m_record.ruin_types[n], *type);
    }
    m_record.ruin_count = uint16_t(n);
}

CTMMsgDtrBuilding::CTMMsgDtrBuilding(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length)
{
    // Both getters below use the count as their loop bound, so a larger one would read past the
    // arrays.
    if (m_record.ruin_count > tactic_mmsg_destroyed_building::maxRuins)
        throw CStringError("CTacticClientMMsg");
}

std::unique_ptr<CTacticMMsg> CTMMsgDtrBuilding::clone() const { return std::make_unique<CTMMsgDtrBuilding>(get_bytes(), size); }

void CTMMsgDtrBuilding::get_ruin_cells(CPosList& cells) const
{
    cells.clear();
    for (int i = 0; i < m_record.ruin_count; ++i)
        cells.push_back(PointOf(m_record.ruin_cells[i]));
}

void CTMMsgDtrBuilding::get_ruin_types(CStringList2& types) const
{
    types.clear();
    // Same order and count as get_ruin_cells, so entry i of one list belongs to entry i of the
    // other.
    for (int i = 0; i < m_record.ruin_count; ++i)
        types.push_back(GetId8(m_record.ruin_types[i]));
}

template <uint16_t Kind>
CTMMsgDtrCell<Kind>::CTMMsgDtrCell(const CPoint& cell, CTacticMMsgList&, uint16_t afterSeq, uint16_t afterIndex)
    : CTemplTacticMMsg<tactic_mmsg_destroyed_cell, Kind>(afterSeq, afterIndex)
{
    // The base depends on Kind, so its member is found only through this->.
    this->m_record.cell = Cell16(cell);
}

template <uint16_t Kind>
CTMMsgDtrCell<Kind>::CTMMsgDtrCell(const uint8_t* data, size_t length)
    : CTemplTacticMMsg<tactic_mmsg_destroyed_cell, Kind>(data, length)
{
}

template <uint16_t Kind>
CPoint CTMMsgDtrCell<Kind>::get_pos() const
{
    return PointOf(this->m_record.cell);
}

// The member definitions live in this file, so the kinds used elsewhere must be instantiated here.
// Another kind on this template needs its own line.
template class CTMMsgDtrCell<15>;
template class CTMMsgDtrCell<16>;
template class CTMMsgDtrCell<17>;

// Defined per final class, since the shared template leaves clone abstract and cannot name the
// type to create.
std::unique_ptr<CTacticMMsg> CTMMsgDtrWall::clone() const { return std::make_unique<CTMMsgDtrWall>(get_bytes(), size); }
std::unique_ptr<CTacticMMsg> CTMMsgDtrMine::clone() const { return std::make_unique<CTMMsgDtrMine>(get_bytes(), size); }
std::unique_ptr<CTacticMMsg> CTMMsgDtrRoad::clone() const { return std::make_unique<CTMMsgDtrRoad>(get_bytes(), size); }

CTMMsgBurnedTerrain::CTMMsgBurnedTerrain(const CPoint& cell, const std::string& terrainType, CTacticMMsgList&,
                                         uint16_t afterSeq, uint16_t afterIndex)
    : CTemplTacticMMsg(afterSeq, afterIndex)
{
    m_record.cell = Cell16(cell);
    // Same 8-byte form as the ruin types: longer ids are cut, shorter ones padded with zeros.
    PutId8(m_record.terrain_type, terrainType);
}
CTMMsgBurnedTerrain::CTMMsgBurnedTerrain(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgBurnedTerrain::clone() const { return std::make_unique<CTMMsgBurnedTerrain>(get_bytes(), size); }
CPoint CTMMsgBurnedTerrain::get_pos() const { return PointOf(m_record.cell); }
std::string CTMMsgBurnedTerrain::get_terrain_type() const { return GetId8(m_record.terrain_type); }

CTMMsgTech::CTMMsgTech(uint32_t buildingId, uint8_t gained, CTacticMMsgList&, uint16_t afterSeq)
    : CTemplTacticMMsg(afterSeq, 0)
{
    m_record.building_id = buildingId;
    // Widened from a byte to a word; is_gained takes any nonzero value as true.
    m_record.gained = gained;
}
CTMMsgTech::CTMMsgTech(const uint8_t* data, size_t length) : CTemplTacticMMsg(data, length) {}
std::unique_ptr<CTacticMMsg> CTMMsgTech::clone() const { return std::make_unique<CTMMsgTech>(get_bytes(), size); }

// ---- rebuilding received records --------------------------------------------------------------

std::unique_ptr<CTacticMMsg> CreateTacticClientMMsg(const uint8_t* data, size_t length)
{
    // Covers the 10-byte header alone. The full length is checked by the chosen class, which knows
    // its own size.
    if (!data || length < sizeof(tactic_mmsg_header))
        throw CStringError("CTacticClientMMsg");
    uint16_t kind;
    // The kind is the first word of the header, and data may be unaligned, hence the copy.
    std::memcpy(&kind, data, sizeof(kind));
    // Each case must name the class with the same Kind argument, or that class's constructor
    // throws on the mismatch. A new kind also needs an entry in the size table and a higher
    // TacticRecordKinds.
    switch (kind) {
    case 0: return std::make_unique<CTMMsgMovement>(data, length);
    case 1: return std::make_unique<CTMMsgShooting>(data, length);
    case 2: return std::make_unique<CTMMsgMineDetect>(data, length);
    case 3: return std::make_unique<CTMMsgMineExplosion>(data, length);
    case 4: return std::make_unique<CTMMsgAutoUnit>(data, length);
    case 5: return std::make_unique<CTMMsgUnitAA>(data, length);
    case 6: return std::make_unique<CTMMsgUpdateUnit>(data, length);
    case 7: return std::make_unique<CTMMsgRepair>(data, length);
    case 8: return std::make_unique<CTMMsgBridge>(data, length);
    case 9: return std::make_unique<CTMMsgNewUnit>(data, length);
    case 10: return std::make_unique<CTMMsgDmgUnit>(data, length);
    case 11: return std::make_unique<CTMMsgDmgBuilding>(data, length);
    case 12: return std::make_unique<CTMMsgDmgWall>(data, length);
    case 13: return std::make_unique<CTMMsgDtrUnit>(data, length);
    case 14: return std::make_unique<CTMMsgDtrBuilding>(data, length);
    case 15: return std::make_unique<CTMMsgDtrWall>(data, length);
    case 16: return std::make_unique<CTMMsgDtrMine>(data, length);
    case 17: return std::make_unique<CTMMsgDtrRoad>(data, length);
    case 18: return std::make_unique<CTMMsgBurnedTerrain>(data, length);
    case 19: return std::make_unique<CTMMsgTech>(data, length);
    // An unknown kind is not an error: null lets the caller tell a record to skip from a malformed
    // one, which throws.
    default: return nullptr;
    }
}
