/*
 * Turns storage records of map objects, and the terrain of single cells, into bytes on a network
 * stream and back. The shared encode and decode of CScenarioUpdateMsg handle action and count,
 * then call write_record or read_record once per record; both must list the same fields in the
 * same order and width. CUpdateMapMsg has its own encode and decode: the sender fills it through
 * add_cell, and the receiver gets cells and terrain types back through get_cell.
 */
#include "model/messages/UpdateMessages.h"

#include <array>

#include "model/map/MapScenario.h"
#include "model/types/GlobalTypes.h"
#include "model/types/TerrainType.h"

namespace {

// A record goes out as one block of little-endian words and comes in the same way: one call on
// the stream per record instead of one per field.
template <typename Word, size_t N>
void WriteWords(MSG_net& stream, const std::array<Word, N>& words)
{
    uint8_t bytes[N * sizeof(Word)];
    for (size_t i = 0; i < N; ++i)
        for (size_t b = 0; b < sizeof(Word); ++b)
            bytes[i * sizeof(Word) + b] = uint8_t(uint64_t(words[i]) >> (8 * b));
    stream.Write(bytes, uint32_t(sizeof(bytes)));
}

template <typename Word, size_t N>
std::array<Word, N> ReadWords(MSG_net& stream)
{
    uint8_t bytes[N * sizeof(Word)];
    stream.ReadExact(bytes, uint32_t(sizeof(bytes)));
    std::array<Word, N> words{};
    for (size_t i = 0; i < N; ++i) {
        uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift; as a plain int, a top byte of 0x80 or
        // more shifted by 24 would run into the sign bit.
        for (size_t b = 0; b < sizeof(Word); ++b)
            v |= uint64_t(bytes[i * sizeof(Word) + b]) << (8 * b);
        words[i] = Word(v);
    }
    return words;
}

uint32_t U32(MSG_net& stream)
{
    uint32_t v;
    stream.ReadLong(v);
    return v;
}

} // namespace

void CUpdateUnitsMsg::write_record(MSG_net& stream, const CMilitaryUnit::storage& r) const
{
    // Twelve words of 4 bytes make 48, which must equal the recordSize that decode hands to
    // ReadCount. A new storage field therefore has to be added here and in read_record together.
    WriteWords(stream, std::array<uint32_t, 12>{r.id, r.type, r.tech_level, r.owner, r.facing, r.top, r.left,
                                                r.bottom, r.right, r.armour, r.current_ap, r.negative_ap});
}

void CUpdateUnitsMsg::read_record(MSG_net& stream, CMilitaryUnit::storage& r) const
{
    const auto w = ReadWords<uint32_t, 12>(stream);
    // The braces fill the members in the order in which storage declares them, so reordering that
    // struct would silently put values in the wrong fields.
    r = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11]};
}

void CUpdateBuildingsMsg::write_record(MSG_net& stream, const CBuilding::storage& r) const
{
    WriteWords(stream, std::array<uint32_t, 8>{r.id, r.type, r.owner, r.armour, r.top, r.left, r.bottom, r.right});
}

void CUpdateBuildingsMsg::read_record(MSG_net& stream, CBuilding::storage& r) const
{
    const auto w = ReadWords<uint32_t, 8>(stream);
    r = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
}

void CUpdateWallsMsg::write_record(MSG_net& stream, const CWallChunk::storage& r) const
{
    // The words are 16 bits wide here, so a wall takes 12 bytes. Braces allow no narrowing: a
    // 32-bit field would fail to build instead of losing its upper half.
    WriteWords(stream, std::array<uint16_t, 6>{r.walltype, r.x, r.y, r.armour, r.owner, r.damaged});
}

void CUpdateWallsMsg::read_record(MSG_net& stream, CWallChunk::storage& r) const
{
    const auto w = ReadWords<uint16_t, 6>(stream);
    r.walltype = w[0];
    r.x = w[1];
    r.y = w[2];
    r.armour = w[3];
    r.owner = w[4];
    r.damaged = w[5];
}

void CUpdateRoadsMsg::write_record(MSG_net& stream, const CRoadChunk::storage& r) const
{
    WriteWords(stream, std::array<uint16_t, 4>{r.roadtype, r.x, r.y, r.owner});
}

void CUpdateRoadsMsg::read_record(MSG_net& stream, CRoadChunk::storage& r) const
{
    const auto w = ReadWords<uint16_t, 4>(stream);
    r.roadtype = w[0];
    r.x = w[1];
    r.y = w[2];
    r.owner = w[3];
}

void CUpdateMinesMsg::write_record(MSG_net& stream, const CMineUnit::storage& r) const
{
    WriteWords(stream, std::array<uint32_t, 10>{r.type, r.x, r.y, r.armed, r.owner, r.hidden[0], r.hidden[1],
                                                r.hidden[2], r.hidden[3], r.hidden[4]});
}

void CUpdateMinesMsg::read_record(MSG_net& stream, CMineUnit::storage& r) const
{
    const auto w = ReadWords<uint32_t, 10>(stream);
    r.type = w[0];
    r.x = w[1];
    r.y = w[2];
    r.armed = w[3];
    r.owner = w[4];
    // Words 5 to 9 are the hidden entries, in the order write_record lists them.
    for (size_t p = 0; p < 5; ++p)
        r.hidden[p] = w[5 + p];
}

void CUpdateDeployMsg::write_record(MSG_net& stream, const CMapZone::storage& r) const
{
    WriteWords(stream, std::array<uint32_t, 3>{r.turn, r.x, r.y});
}

void CUpdateDeployMsg::read_record(MSG_net& stream, CMapZone::storage& r) const
{
    const auto w = ReadWords<uint32_t, 3>(stream);
    r.turn = w[0];
    r.x = w[1];
    r.y = w[2];
}

void CUpdateHQPosMsg::write_record(MSG_net& stream, const CHQPos::storage& r) const
{
    WriteWords(stream, std::array<uint32_t, 3>{r.owner, r.x, r.y});
}

void CUpdateHQPosMsg::read_record(MSG_net& stream, CHQPos::storage& r) const
{
    const auto w = ReadWords<uint32_t, 3>(stream);
    r.owner = w[0];
    r.x = w[1];
    r.y = w[2];
}

// ---- CUpdateMapMsg ----------------------------------------------------------------------------

bool CUpdateMapMsg::add_cell(const CMapScenario& map, const CPoint& cell)
{
    if (m_cells.size() >= limit)
        return false;
    const CTerrainType* terrain = map.get_terrain(cell);
    if (!terrain)
        return false;
    // Cuts the id at its first zero byte; without one, find gives npos and substr keeps the whole
    // text.
    std::string id = terrain->get_id().substr(0, terrain->get_id().find('\0'));
    // One byte of the 16-byte field stays free: a 20-character id keeps its first 15, and the
    // receiver looks up that shortened text.
    if (id.size() > terrainIdSize - 1)
        id.resize(terrainIdSize - 1);
    m_cells.push_back({uint32_t(cell.x), uint32_t(cell.y), std::move(id)});
    return true;
}

bool CUpdateMapMsg::get_cell(int index, const CGlobalTypes& globals, CPoint& cell,
                             const CTerrainType*& terrain) const
{
    cell = CPoint();
    terrain = nullptr;
    if (index < 0 || index >= get_count())
        return false;
    const cell_update& c = m_cells[size_t(index)];
    cell = CPoint(int32_t(c.x), int32_t(c.y));
    // Without a catalogue terrain stays null while the result is still true, so the caller has to
    // test the pointer as well.
    if (globals.get_terrain_types())
        terrain = globals.get_terrain_types()->lookup(c.terrain);
    return true;
}

void CUpdateMapMsg::encode(MSG_net& stream) const
{
    if (m_cells.empty())
        throw CStringError("CUpdateMapMsg: encoding a invalid msg");
    stream.WriteLong(uint32_t(m_cells.size()));
    for (const cell_update& c : m_cells) {
        stream.WriteLong(c.x);
        stream.WriteLong(c.y);
        stream.WriteFixedText(c.terrain, terrainIdSize);
    }
}

void CUpdateMapMsg::decode(MSG_net& stream)
{
    // A cell takes 24 bytes, two 4-byte coordinates and 16 of text, matching what encode writes.
    const uint32_t count = stream.ReadCount(limit, 8 + terrainIdSize);
    // Cells are read into a local vector, so a read that throws leaves m_cells as it was; on
    // success the old cells are replaced, not added to.
    std::vector<cell_update> cells(count);
    for (cell_update& c : cells) {
        c.x = U32(stream);
        c.y = U32(stream);
        c.terrain = stream.ReadFixedText(terrainIdSize);
    }
    m_cells = std::move(cells);
}
