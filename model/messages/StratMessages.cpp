/*
 * Encodes and decodes the messages of the strategic turn and ties build and move requests to the
 * game's objects. Sending constructors reduce a type or object to an id or cell and throw when it
 * is missing or invalid; on the receiving side a default-constructed message is filled by decode,
 * and get_type looks the id up in the catalogue. Build, recycle and move requests share base
 * classes for their bodies, so the message class, not the bytes, tells a wall from a road.
 * Coordinates travel as unsigned 32-bit values and are cast back to signed by the getters.
 */
#include "model/messages/StratMessages.h"

#include "model/messages/MsgFields.h"
#include "model/objects/Building.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/WallChunk.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/TypeIds.h"
#include "model/types/WallType.h"

using msg_fields::ReadU32;

void CStratPhaseMsg::encode(MSG_net& stream) const { stream.WriteShort(m_timeLimit); }
// With a single field there is no half-updated state to avoid, so this reads straight into the
// member, unlike the longer decoders below.
void CStratPhaseMsg::decode(MSG_net& stream) { stream.ReadShort(m_timeLimit); }

void CStratHostAcceptedMsg::encode(MSG_net& stream) const { stream.WriteLong(m_province); }
void CStratHostAcceptedMsg::decode(MSG_net& stream) { stream.ReadLong(m_province); }

void CStratFailedMsg::encode(MSG_net& stream) const { stream.WriteLong(m_code); }
void CStratFailedMsg::decode(MSG_net& stream) { stream.ReadLong(m_code); }

// ---- build requests ---------------------------------------------------------------------------

CBuildObjectMsg::CBuildObjectMsg(uint32_t typeId, const CPoint& cell, uint32_t noType, const char* who)
    : m_typeId(typeId), m_x(uint32_t(cell.x)), m_y(uint32_t(cell.y)), m_noType(noType), m_who(who)
{
}

// A default-constructed request holds its class's no-type id and serves as a target for decode.
// Sending it in that state throws, for example "CBuildWallMsg::encode", before a byte is written.
void CBuildObjectMsg::encode(MSG_net& stream) const
{
    if (m_typeId == m_noType)
        throw CStringError(std::string(m_who) + "::encode");
    stream.WriteLong(m_typeId);
    stream.WriteLong(m_x);
    stream.WriteLong(m_y);
}

// The id is stored as received, even if it names no type; that is settled later by get_type.
// Members change only after the three reads are done.
void CBuildObjectMsg::decode(MSG_net& stream)
{
    const uint32_t type = ReadU32(stream);
    const uint32_t x = ReadU32(stream);
    const uint32_t y = ReadU32(stream);
    m_typeId = type;
    m_x = x;
    m_y = y;
}

namespace {

// Hands its argument back so that the constructors can check a type inside the base-class
// initialiser, before they dereference it. Null is tested first because invalid() needs an object.
template <typename Type>
const Type* RequireType(const Type* type, const char* text)
{
    if (!type || type->invalid())
        throw CStringError(text);
    return type;
}

} // namespace

// The same value is passed as the id and as the no-type marker, which is what makes encode refuse
// the message until decode has replaced the id.
CBuildBuildingMsg::CBuildBuildingMsg() : CBuildObjectMsg(NoTypeValue, {}, NoTypeValue, "CBuildBuildingMsg") {}

CBuildBuildingMsg::CBuildBuildingMsg(const CBuildingType* type, const CPoint& cell)
    : CBuildObjectMsg(uint32_t(RequireType(type, "CBuildBuildingMsg ctor")->get_type_id().value()), cell,
                      NoTypeValue, "CBuildBuildingMsg")
{
}

// Building ids travel as enumeration values, so they take two steps: get_index turns the value
// into a catalogue id, then find fetches the type. Walls, roads and mines need only a range check
// and a cast.
const CBuildingType* CBuildBuildingMsg::get_type(const CGlobalTypes& globals) const
{
    if (!globals.get_building_type_ids() || !globals.get_building_types())
        return nullptr;
    // An unknown value is reported by exception; turning it into null gives callers one failure
    // result, the same as for missing tables.
    try {
        const CBuildingTypeId id(globals.get_building_type_ids()->get_index(long(m_typeId)));
        return globals.get_building_types()->find(id);
    } catch (const CStringError&) {
        return nullptr; // an id the catalogue does not know
    }
}

CBuildWallMsg::CBuildWallMsg() : CBuildObjectMsg(walltype_MAX, {}, walltype_MAX, "CBuildWallMsg") {}

// The type's own enum value is the wire id, so no catalogue is needed to build the request.
CBuildWallMsg::CBuildWallMsg(const CWallType* type, const CPoint& cell)
    : CBuildObjectMsg(uint32_t(RequireType(type, "CBuildWallMsg ctor")->get_type()), cell, walltype_MAX,
                      "CBuildWallMsg")
{
}

const CWallType* CBuildWallMsg::get_type(const CGlobalTypes& globals) const
{
    // The range check must precede the cast. It also catches walltype_MAX, the id of a request
    // that was never filled.
    if (!globals.get_wall_types() || m_typeId >= uint32_t(walltype_MAX))
        return nullptr;
    return globals.get_wall_types()->find(walltype(m_typeId));
}

CBuildRoadMsg::CBuildRoadMsg() : CBuildObjectMsg(roadtype_MAX, {}, roadtype_MAX, "CBuildRoadMsg") {}

CBuildRoadMsg::CBuildRoadMsg(const CRoadType* type, const CPoint& cell)
    : CBuildObjectMsg(uint32_t(RequireType(type, "CBuildRoadMsg ctor")->get_type()), cell, roadtype_MAX,
                      "CBuildRoadMsg")
{
}

// Works as the wall lookup does, with roadtype_MAX as both the upper bound and the no-type id.
const CRoadType* CBuildRoadMsg::get_type(const CGlobalTypes& globals) const
{
    if (!globals.get_road_types() || m_typeId >= uint32_t(roadtype_MAX))
        return nullptr;
    return globals.get_road_types()->find(roadtype(m_typeId));
}

CBuildMineMsg::CBuildMineMsg() : CBuildObjectMsg(minetypeID_MAX, {}, minetypeID_MAX, "CBuildMineMsg") {}

CBuildMineMsg::CBuildMineMsg(const CMineType* type, const CPoint& cell)
    : CBuildObjectMsg(uint32_t(RequireType(type, "CBuildMineMsg ctor")->get_type_id()), cell, minetypeID_MAX,
                      "CBuildMineMsg")
{
}

const CMineType* CBuildMineMsg::get_type(const CGlobalTypes& globals) const
{
    // minetypeID_MAX itself is out of range, so an unfilled request yields null here as well.
    if (!globals.get_mine_types() || m_typeId >= uint32_t(minetypeID_MAX))
        return nullptr;
    return globals.get_mine_types()->find(minetypeID(m_typeId));
}

// ---- recycle requests -------------------------------------------------------------------------

void CRecycleBuildingMsg::encode(MSG_net& stream) const
{
    // A building is sent with its id as well as its cell, where the other recycle requests carry
    // the cell alone.
    stream.WriteLong(m_id);
    stream.WriteLong(m_x);
    stream.WriteLong(m_y);
}

void CRecycleBuildingMsg::decode(MSG_net& stream)
{
    const uint32_t id = ReadU32(stream);
    const uint32_t x = ReadU32(stream);
    const uint32_t y = ReadU32(stream);
    m_id = id;
    m_x = x;
    m_y = y;
}

// Shared by the wall, road and mine requests, whose bytes are identical: two 32-bit coordinates, x
// first.
void CRecycleCellMsg::encode(MSG_net& stream) const
{
    stream.WriteLong(m_x);
    stream.WriteLong(m_y);
}

void CRecycleCellMsg::decode(MSG_net& stream)
{
    const uint32_t x = ReadU32(stream);
    const uint32_t y = ReadU32(stream);
    m_x = x;
    m_y = y;
}

// ---- move requests ----------------------------------------------------------------------------

CMoveObjectMsg::CMoveObjectMsg(const CPoint& oldCell, const CPoint& newCell)
    : m_oldX(uint32_t(oldCell.x)), m_oldY(uint32_t(oldCell.y)), m_newX(uint32_t(newCell.x)),
      m_newY(uint32_t(newCell.y))
{
}

// Old cell first, then new; swapping the pairs on one side only would reverse the move.
void CMoveObjectMsg::encode(MSG_net& stream) const
{
    stream.WriteLong(m_oldX);
    stream.WriteLong(m_oldY);
    stream.WriteLong(m_newX);
    stream.WriteLong(m_newY);
}

void CMoveObjectMsg::decode(MSG_net& stream)
{
    const uint32_t oldX = ReadU32(stream);
    const uint32_t oldY = ReadU32(stream);
    const uint32_t newX = ReadU32(stream);
    const uint32_t newY = ReadU32(stream);
    m_oldX = oldX;
    m_oldY = oldY;
    m_newX = newX;
    m_newY = newY;
}

namespace {

// These four helpers run inside the base-class initialisers, so a bad object throws before any
// message exists. A building counts as valid when it has a type; its cell is the left and top of
// its area.
CPoint BuildingCell(const CBuilding* building)
{
    if (!building || !building->get_type())
        throw CStringError("CMoveBuilding::CMoveBuilding: invalid building");
    return CPoint(building->get_area().left, building->get_area().top);
}

// Wall and road chunks have their own invalid() test, so that is used in place of the type check
// made for buildings and mines.
CPoint WallCell(const CWallChunk* wall)
{
    if (!wall || wall->invalid())
        throw CStringError("CMoveWall::CMoveWall: invalid wall");
    return wall->get_pos();
}

CPoint RoadCell(const CRoadChunk* road)
{
    if (!road || road->invalid())
        throw CStringError("CMoveRoad::CMoveRoad: invalid road");
    return road->get_pos();
}

// Checked by its type, as a building is, but the mine supplies its cell directly.
CPoint MineCell(const CMineUnit* mine)
{
    if (!mine || !mine->get_type())
        throw CStringError("CMoveMine::CMoveMine: invalid mine");
    return mine->get_cell();
}

} // namespace

CMoveBuildingMsg::CMoveBuildingMsg(const CBuilding* building, const CPoint& newCell)
    : CMoveObjectMsg(BuildingCell(building), newCell)
{
}

CMoveWallMsg::CMoveWallMsg(const CWallChunk* wall, const CPoint& newCell) : CMoveObjectMsg(WallCell(wall), newCell) {}

CMoveRoadMsg::CMoveRoadMsg(const CRoadChunk* road, const CPoint& newCell) : CMoveObjectMsg(RoadCell(road), newCell) {}

CMoveMineMsg::CMoveMineMsg(const CMineUnit* mine, const CPoint& newCell) : CMoveObjectMsg(MineCell(mine), newCell) {}

// ---- colony update ----------------------------------------------------------------------------

void CUpdateColonyMsg::set_name(const std::string& name)
{
    // Cuts at the first NUL: "ab\0cd" becomes "ab". Without a NUL, find gives npos and substr
    // copies the whole name.
    m_name = name.substr(0, name.find('\0'));
    if (m_name.size() > nameSize - 1)
        m_name.resize(nameSize - 1);
}

// Provinces carry no number of their own: the first one added is province 1, so callers must add
// them in order and heed a false result.
bool CUpdateColonyMsg::add_province(bool captured, uint16_t variant)
{
    if (m_provinces.size() >= UINT16_MAX)
        return false;
    m_provinces.push_back({uint16_t(captured ? 1 : 0), variant});
    return true;
}

bool CUpdateColonyMsg::add_building_type(uint32_t typeId)
{
    // The cap keeps the 16-bit cast in encode exact; with 65536 entries the count would be written
    // as 0.
    if (m_buildingTypes.size() >= UINT16_MAX)
        return false;
    m_buildingTypes.push_back(typeId);
    return true;
}

// Each list follows its own count. After the name, 2 provinces and 3 building types take 2 + 8 + 2
// + 12 = 24 bytes.
void CUpdateColonyMsg::encode(MSG_net& stream) const
{
    stream.WriteFixedText(m_name, nameSize);
    stream.WriteShort(uint16_t(m_provinces.size()));
    for (const province& p : m_provinces) {
        stream.WriteShort(p.captured);
        stream.WriteShort(p.variant);
    }
    stream.WriteShort(uint16_t(m_buildingTypes.size()));
    for (uint32_t type : m_buildingTypes)
        stream.WriteLong(type);
}

void CUpdateColonyMsg::decode(MSG_net& stream)
{
    std::string name = stream.ReadFixedText(nameSize);
    // A 16-bit count cannot exceed UINT16_MAX, so the check that matters is the one on remaining
    // bytes: 4 per province, for two 16-bit fields.
    const uint16_t provinceCount =
        msg_fields::ReadCount16(stream, UINT16_MAX, 4, "CUpdateColonyMsg::decode");
    std::vector<province> provinces(provinceCount);
    for (province& p : provinces) {
        stream.ReadShort(p.captured);
        stream.ReadShort(p.variant);
    }
    // This count can be read only after the provinces, since its position depends on how many
    // there were.
    const uint16_t typeCount = msg_fields::ReadCount16(stream, UINT16_MAX, 4, "CUpdateColonyMsg::decode");
    std::vector<uint32_t> types(typeCount);
    for (uint32_t& type : types)
        type = ReadU32(stream);
    // Nothing is assigned until both lists are complete, so a refused count leaves the previous
    // colony data whole.
    m_name = std::move(name);
    m_provinces = std::move(provinces);
    m_buildingTypes = std::move(types);
}
