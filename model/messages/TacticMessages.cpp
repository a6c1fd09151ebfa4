/*
 * Turns the battle messages into wire bodies and back, and gives the rest of the game typed access
 * to what they carry. Each encode writes its fields in a fixed order without names or tags, and
 * the matching decode must read the same widths in the same order. Decoders with several fields of
 * their own read them into locals and assign at the end, so a read that throws leaves those fields
 * as they were. Coordinates and ids are held as unsigned words and cast back to signed on the way
 * out. Messages that need a unit, type, target or objective refuse to encode while the default
 * marker is still in place.
 */
#include "model/messages/TacticMessages.h"

#include "model/lists/IdList.h"
#include "model/lists/PosList.h"
#include "model/messages/MsgFields.h"
#include "model/objects/MilitaryUnit.h"
#include "model/rules/MoveList.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/UnitType.h"

using msg_fields::ReadU16;
using msg_fields::ReadU32;

// ---- cheats -----------------------------------------------------------------------------------

CCheatUnitMsg::CCheatUnitMsg(const CMilitaryUnit* unit) : m_unitId(unit ? uint32_t(unit->get_id()) : 0) {}

// The body is the id alone; 0, meaning that no unit was given, is sent like any other value.
void CCheatUnitMsg::encode(MSG_net& stream) const { stream.WriteLong(m_unitId); }
void CCheatUnitMsg::decode(MSG_net& stream) { stream.ReadLong(m_unitId); }

// ---- deployment and recall --------------------------------------------------------------------

CReqDeployUnitMsg::CReqDeployUnitMsg(const CUnitType* type, const CPoint& cell)
{
    // The null test has to come first, as invalid() is called through the pointer.
    if (!type || type->invalid())
        throw CStringError("CReqDeployUnitMsg ctor");
    m_typeId = uint32_t(type->get_type_id().value());
    m_techLevel = uint32_t(type->get_tech_level());
    // Negative coordinates survive the unsigned storage: -1 travels as 0xFFFFFFFF and get_pos
    // casts it back to -1.
    m_x = uint32_t(cell.x);
    m_y = uint32_t(cell.y);
}

void CReqDeployUnitMsg::encode(MSG_net& stream) const
{
    // A default-constructed message still holds NoTypeValue. It is refused before the first write,
    // so the stream gets no partial body.
    if (m_typeId == uint32_t(NoTypeValue))
        throw CStringError("CReqDeployUnitMsg::encode");
    stream.WriteLong(m_typeId);
    stream.WriteLong(m_techLevel);
    stream.WriteLong(m_x);
    stream.WriteLong(m_y);
}

void CReqDeployUnitMsg::decode(MSG_net& stream)
{
    // The type id is taken as it comes; it is looked up only when get_unit_type is called.
    const uint32_t type = ReadU32(stream);
    const uint32_t level = ReadU32(stream);
    const uint32_t x = ReadU32(stream);
    const uint32_t y = ReadU32(stream);
    m_typeId = type;
    m_techLevel = level;
    m_x = x;
    m_y = y;
}

const CUnitType* CReqDeployUnitMsg::get_unit_type(const CGlobalTypes& globals) const
{
    // Both the id table and the type list are needed below, so a catalogue without either one
    // gives the same null as an unknown id.
    if (!globals.get_unit_type_ids() || !globals.get_unit_types())
        return nullptr;
    // Only CStringError is turned into null; an exception of another type goes on to the caller.
    try {
        // The id is made a signed 32-bit value before it is widened to long. Where long has 64
        // bits, 0xFFFFFFFF thus stays -1 instead of becoming 4294967295.
        const CUnitTypeId id(globals.get_unit_type_ids()->get_index(long(int32_t(m_typeId))));
        return globals.get_unit_types()->find(id, unitTechLevel(m_techLevel));
    } catch (const CStringError&) {
        return nullptr; // an id the catalogue does not know
    }
}

void CRecallUnitMsg::encode(MSG_net& stream) const
{
    if (m_id == noUnit)
        throw CStringError("CRecallUnitMsg::encode");
    stream.WriteLong(m_id);
    stream.WriteLong(m_x);
    stream.WriteLong(m_y);
}

void CRecallUnitMsg::decode(MSG_net& stream)
{
    const uint32_t id = ReadU32(stream);
    const uint32_t x = ReadU32(stream);
    const uint32_t y = ReadU32(stream);
    m_id = id;
    m_x = x;
    m_y = y;
}

uint32_t CRecallUnitMsg::Id() const
{
    if (m_id == noUnit)
        throw CStringError("CRecallUnitMsg::Id");
    return m_id;
}

CPoint CRecallUnitMsg::Pos() const
{
    // The id decides whether there is a position: m_x and m_y start at 0, which cannot be told
    // apart from a real cell.
    if (m_id == noUnit)
        throw CStringError("CRecallUnitMsg::Pos");
    return CPoint(int32_t(m_x), int32_t(m_y));
}

// ---- reinforcements ---------------------------------------------------------------------------

bool CReinfAcceptedMsg::add_unit_id(uint32_t id)
{
    // Decode hands the same limit to ReadCount32, so a sender that fills the message here stays
    // within what the receiver is told to accept.
    if (m_ids.size() >= limit)
        return false;
    m_ids.push_back(id);
    return true;
}

bool CReinfAcceptedMsg::get_unit_id(int index, uint32_t& id) const
{
    // The negative test comes before the cast to size_t, which would turn -1 into a huge index. On
    // false the caller's id is left untouched.
    if (index < 0 || index >= get_count())
        return false;
    id = m_ids[size_t(index)];
    return true;
}

void CReinfAcceptedMsg::encode(MSG_net& stream) const
{
    stream.WriteShort(m_player);
    stream.WriteLong(uint32_t(m_ids.size()));
    for (uint32_t id : m_ids)
        stream.WriteLong(id);
}

void CReinfAcceptedMsg::decode(MSG_net& stream)
{
    const uint16_t player = ReadU16(stream);
    // The count is read through the bounded helper before the vector is sized from it; 4 is the
    // number of bytes one id takes in the body.
    const uint32_t count = msg_fields::ReadCount32(stream, limit, 4, "CReinfAcceptedMsg::decode");
    std::vector<uint32_t> ids(count);
    for (uint32_t& id : ids)
        id = ReadU32(stream);
    m_player = player;
    m_ids = std::move(ids);
}

// ---- phase and turns --------------------------------------------------------------------------

void CTacticPhaseMsg::encode(MSG_net& stream) const
{
    stream.WriteShort(m_unused);
    stream.WriteShort(m_timeLimit);
}

void CTacticPhaseMsg::decode(MSG_net& stream)
{
    // The first value must be read even though it has no use, or the time limit would be taken
    // from its two bytes.
    const uint16_t unused = ReadU16(stream);
    const uint16_t limit = ReadU16(stream);
    m_unused = unused;
    m_timeLimit = limit;
}

void CGoTacticMsg::encode(MSG_net& stream) const
{
    stream.WriteLong(m_turn);
    stream.WriteLong(m_turnsLeft);
    stream.WriteLong(m_progress);
}

void CGoTacticMsg::decode(MSG_net& stream)
{
    const uint32_t turn = ReadU32(stream);
    const uint32_t left = ReadU32(stream);
    const uint32_t progress = ReadU32(stream);
    m_turn = turn;
    m_turnsLeft = left;
    m_progress = progress;
}

void CGoTacticWaitMsg::encode(MSG_net& stream) const
{
    // The player goes first on the wire, although it is the last argument of the constructor.
    stream.WriteLong(m_player);
    stream.WriteLong(m_turn);
    stream.WriteLong(m_turnsLeft);
    stream.WriteLong(m_progress);
}

void CGoTacticWaitMsg::decode(MSG_net& stream)
{
    const uint32_t player = ReadU32(stream);
    const uint32_t turn = ReadU32(stream);
    const uint32_t left = ReadU32(stream);
    const uint32_t progress = ReadU32(stream);
    m_player = player;
    m_turn = turn;
    m_turnsLeft = left;
    m_progress = progress;
}

// ---- automated units --------------------------------------------------------------------------

bool CReqAutomatedUnit::add_cell(const CPoint& cell)
{
    // m_x and m_y grow together, one entry each per cell, so the size of m_x stands for both.
    if (m_x.size() >= limit)
        return false;
    m_x.push_back(uint32_t(cell.x));
    m_y.push_back(uint32_t(cell.y));
    return true;
}

bool CReqAutomatedUnit::get_cell(int index, CPoint& cell) const
{
    if (index < 0 || index >= get_count())
        return false;
    cell = CPoint(int32_t(m_x[size_t(index)]), int32_t(m_y[size_t(index)]));
    return true;
}

void CReqAutomatedUnit::encode(MSG_net& stream) const
{
    stream.WriteLong(m_type);
    stream.WriteLong(uint32_t(m_x.size()));
    for (size_t i = 0; i < m_x.size(); ++i) {
        stream.WriteLong(m_x[i]);
        stream.WriteLong(m_y[i]);
    }
}

void CReqAutomatedUnit::decode(MSG_net& stream)
{
    const uint32_t type = ReadU32(stream);
    // Each cell takes 8 bytes, two 32-bit coordinates.
    const uint32_t count = msg_fields::ReadCount32(stream, limit, 8, "CReqAutomatedUnit::decode");
    std::vector<uint32_t> xs(count), ys(count);
    for (uint32_t i = 0; i < count; ++i) {
        xs[i] = ReadU32(stream);
        ys[i] = ReadU32(stream);
    }
    m_type = type;
    m_x = std::move(xs);
    m_y = std::move(ys);
}

// ---- move and shoot requests ------------------------------------------------------------------

bool CRequestUnitMoveMsg::add_unit(uint32_t unitId, const CMoveList& path)
{
    // Both tests come before a slot is touched, so a refused unit changes nothing. A path of 65535
    // points is accepted, one of 65536 is not.
    if (m_unitCount >= maxUnits || path.GetCount() > UINT16_MAX)
        return false;
    slot s;
    s.unitId = unitId;
    // GetNext returns the current point and moves pos on. An empty path skips the loop but still
    // takes a slot, with no points.
    for (auto pos = path.GetHeadPosition(); pos != CMoveList::kNoPos;) {
        const MoveMapPos& p = path.GetNext(pos);
        s.x.push_back(uint16_t(p.x));
        s.y.push_back(uint16_t(p.y));
        // Only the low 16 bits are kept, and get_path extends their sign: a cost of 0xFFFFFFFF is
        // stored as 0xFFFF and comes back as 0xFFFFFFFF. Signed values from -32768 to 32767
        // survive the trip.
        s.cost.push_back(uint16_t(p.cost));
        s.flag.push_back(p.may_stop ? 1 : 0);
        s.facing.push_back(uint16_t(p.facing));
    }
    m_slots[m_unitCount++] = std::move(s);
    return true;
}

uint32_t CRequestUnitMoveMsg::get_path(int index, CMoveList& path) const
{
    // The index is checked before the Reset below, so a bad index leaves the caller's path as it
    // was.
    if (index < 0 || uint32_t(index) >= m_unitCount)
        throw CStringError("CRequestUnitMoveMsg::get_path: invalid index");
    const slot& s = m_slots[size_t(index)];
    path.Reset();
    for (size_t i = 0; i < s.x.size(); ++i) {
        MoveMapPos p;
        p.x = s.x[i];
        p.y = s.y[i];
        p.cost = uint32_t(int32_t(int16_t(s.cost[i]))); // the cost travels as a signed 16-bit value
        // Any flag other than 0 is brought back to 1, whatever value was received.
        p.may_stop = uint8_t(s.flag[i] != 0);
        p.facing = int16_t(s.facing[i]);
        path.AddTail(p);
    }
    return s.unitId;
}

void CRequestUnitMoveMsg::encode(MSG_net& stream) const
{
    stream.WriteLong(m_unitCount);
    for (uint32_t u = 0; u < m_unitCount; ++u) {
        const slot& s = m_slots[u];
        stream.WriteLong(s.unitId);
        // The length fits in 16 bits because add_unit and decode both keep it there. The five
        // columns of a slot have equal length, so x speaks for all.
        stream.WriteShort(uint16_t(s.x.size()));
        for (size_t i = 0; i < s.x.size(); ++i) {
            stream.WriteShort(s.x[i]);
            stream.WriteShort(s.y[i]);
            stream.WriteShort(s.cost[i]);
            stream.WriteShort(s.flag[i]);
            stream.WriteShort(s.facing[i]);
        }
    }
}

void CRequestUnitMoveMsg::decode(MSG_net& stream)
{
    // Each unit takes at least its id and its path length.
    const uint32_t count = msg_fields::ReadCount32(stream, maxUnits, 6, "CRequestUnitMoveMsg::decode");
    // Decoding starts from empty slots, so a reused message keeps no units from before, not even
    // in the slots past the new count.
    std::array<slot, maxUnits> slots{};
    for (uint32_t u = 0; u < count; ++u) {
        slot& s = slots[u];
        s.unitId = ReadU32(stream);
        // A point takes 10 bytes, five 16-bit values.
        const uint16_t length = msg_fields::ReadCount16(stream, UINT16_MAX, 10, "CRequestUnitMoveMsg::decode");
        for (auto* column : {&s.x, &s.y, &s.cost, &s.flag, &s.facing})
            column->resize(length);
        // The columns are already at full length, as the points arrive interleaved and fill all
        // five by index. The counter stops when it equals the length, so even 65535 points do not
        // wrap it.
        for (uint16_t i = 0; i < length; ++i) {
            s.x[i] = ReadU16(stream);
            s.y[i] = ReadU16(stream);
            s.cost[i] = ReadU16(stream);
            s.flag[i] = ReadU16(stream);
            s.facing[i] = ReadU16(stream);
        }
    }
    m_slots = std::move(slots);
    m_unitCount = count;
}

// One negative coordinate is enough to leave the shot without a target: (-1, 12) stores noCell and
// 12, and encode and target_pos then throw.
CRequestUnitShootMsg::CRequestUnitShootMsg(bool repeatFire, const CPoint& target)
    : m_targetX(target.x < 0 ? noCell : uint16_t(target.x)), m_targetY(target.y < 0 ? noCell : uint16_t(target.y)),
      m_repeatFire(repeatFire ? 1 : 0)
{
}

void CRequestUnitShootMsg::encode(MSG_net& stream) const
{
    // Tested before the base class writes the units, so a shot without a target puts nothing in
    // the stream.
    if (m_targetX == noCell || m_targetY == noCell)
        throw CStringError("CUnitShootMsg::encode");
    CRequestUnitMoveMsg::encode(stream);
    stream.WriteShort(m_targetX);
    stream.WriteShort(m_targetY);
    stream.WriteShort(m_repeatFire);
}

void CRequestUnitShootMsg::decode(MSG_net& stream)
{
    // The units come first in the body, so the base class has to read them before the target. It
    // stores them at once; the three values below are stored when all of them are read.
    CRequestUnitMoveMsg::decode(stream);
    const uint16_t x = ReadU16(stream);
    const uint16_t y = ReadU16(stream);
    const uint16_t repeat = ReadU16(stream);
    m_targetX = x;
    m_targetY = y;
    m_repeatFire = repeat;
}

CPoint CRequestUnitShootMsg::target_pos() const
{
    if (m_targetX == noCell || m_targetY == noCell)
        throw CStringError("CUnitShootMsg::target_pos");
    return CPoint(m_targetX, m_targetY);
}

// ---- objective --------------------------------------------------------------------------------

CScenarioObjectiveMsg::CScenarioObjectiveMsg(uint32_t type, const CIdList& ids, const CPosList& cells)
    : m_type(type)
{
    for (int32_t id : ids)
        m_ids.push_back(uint32_t(id));
    // A cell keeps 16 bits per coordinate and get_cells widens them without sign, so 0 to 65535
    // come back unchanged.
    for (const CPoint& c : cells)
        m_cells.emplace_back(uint16_t(c.x), uint16_t(c.y));
}

void CScenarioObjectiveMsg::encode(MSG_net& stream) const
{
    if (m_type == noObjective)
        throw CStringError("CScenarioObjectiveMsg::encode");
    stream.WriteLong(m_type);
    stream.WriteLong(uint32_t(m_ids.size()));
    for (uint32_t id : m_ids)
        stream.WriteLong(id);
    // The second count stands between the lists, where decode expects it once it has read the
    // announced number of ids.
    stream.WriteLong(uint32_t(m_cells.size()));
    for (const auto& [x, y] : m_cells) {
        stream.WriteShort(x);
        stream.WriteShort(y);
    }
}

void CScenarioObjectiveMsg::decode(MSG_net& stream)
{
    const uint32_t type = ReadU32(stream);
    const uint32_t idCount = msg_fields::ReadCount32(stream, limit, 4, "CScenarioObjectiveMsg::decode");
    std::vector<uint32_t> ids(idCount);
    for (uint32_t& id : ids)
        id = ReadU32(stream);
    // Here the 4 bytes are a pair of 16-bit coordinates, not one id as above.
    const uint32_t cellCount = msg_fields::ReadCount32(stream, limit, 4, "CScenarioObjectiveMsg::decode");
    std::vector<std::pair<uint16_t, uint16_t>> cells(cellCount);
    for (auto& [x, y] : cells) {
        x = ReadU16(stream);
        y = ReadU16(stream);
    }
    m_type = type;
    m_ids = std::move(ids);
    m_cells = std::move(cells);
}

void CScenarioObjectiveMsg::get_ids(CIdList& ids) const
{
    ids.clear();
    for (uint32_t id : m_ids)
        ids.push_back(int32_t(id));
}

void CScenarioObjectiveMsg::get_cells(CPosList& cells) const
{
    cells.clear();
    for (const auto& [x, y] : m_cells)
        cells.push_back(CPoint(x, y));
}

// ---- aftermath --------------------------------------------------------------------------------

CGoAftermathMsg::CGoAftermathMsg(bool result, const std::vector<AftermathScore>& players, uint16_t techReward)
    : m_result(result ? 1 : 0), m_techReward(techReward)
{
    // The rows of m_arrays have a fixed length of maxPlayers, so a longer list has to be stopped
    // before the loop writes by player index.
    if (players.size() > maxPlayers)
        throw CStringError("CGoAftermathMsg ctor: too many players");
    m_playerCount = uint16_t(players.size());
    for (size_t i = 0; i < players.size(); ++i) {
        // The scores are turned from one struct per player into one row per figure: two players
        // with scores 10 and 20 give m_arrays[4] = {10, 20, 0, 0, 0}.
        m_arrays[0][i] = players[i].unitsDestroyed;
        m_arrays[1][i] = players[i].buildingsDestroyed;
        m_arrays[2][i] = players[i].unitsLost;
        m_arrays[3][i] = players[i].buildingsLost;
        m_arrays[4][i] = players[i].score;
    }
}

void CGoAftermathMsg::encode(MSG_net& stream) const
{
    stream.WriteShort(m_result);
    stream.WriteShort(m_playerCount);
    // Only the entries in use are sent, row by row. With 2 players the body has 2 + 2 + 5 * 2 * 2
    // + 2 = 26 bytes.
    for (const auto& array : m_arrays)
        for (uint16_t i = 0; i < m_playerCount; ++i)
            stream.WriteShort(array[i]);
    stream.WriteShort(m_techReward);
}

void CGoAftermathMsg::decode(MSG_net& stream)
{
    const uint16_t result = ReadU16(stream);
    // Each player adds 10 bytes, one 16-bit value in each of the five rows. The count is bounded
    // by maxPlayers because it limits the index into those rows.
    const uint16_t count = msg_fields::ReadCount16(stream, maxPlayers, 10, "CGoAftermathMsg::decode");
    std::array<std::array<uint16_t, maxPlayers>, 5> arrays{};
    for (auto& array : arrays)
        for (uint16_t i = 0; i < count; ++i)
            array[i] = ReadU16(stream);
    const uint16_t reward = ReadU16(stream);
    m_result = result;
    m_playerCount = count;
    m_arrays = arrays;
    m_techReward = reward;
}

std::unique_ptr<AftermathResults> CGoAftermathMsg::make_results() const
{
    auto results = std::make_unique<AftermathResults>();
    results->result = get_result();
    results->playerCount = m_playerCount;
    results->techReward = m_techReward;
    // The order must match the rows filled by the constructor, as the loop below pairs them by
    // index alone.
    std::vector<uint16_t>* targets[] = {&results->unitsDestroyed, &results->buildingsDestroyed,
                                        &results->unitsLost, &results->buildingsLost, &results->score};
    // Each vector gets exactly m_playerCount entries, so the unused zeros at the end of a row are
    // not passed on.
    for (size_t a = 0; a < m_arrays.size(); ++a)
        targets[a]->assign(m_arrays[a].begin(), m_arrays[a].begin() + m_playerCount);
    return results;
}

void CGoAftermathCampaignMsg::encode(MSG_net& stream) const
{
    // The flag follows the complete common body. The class name is needed in the call, as a plain
    // encode would call this override again.
    CGoAftermathMsg::encode(stream);
    stream.WriteShort(m_enemyCity);
}

void CGoAftermathCampaignMsg::decode(MSG_net& stream)
{
    CGoAftermathMsg::decode(stream);
    stream.ReadShort(m_enemyCity);
}
