/*
 * Builds, checks, changes and stores the buildings of a scenario, and searches the list that holds
 * them. A building comes from a database row, a network record, a building type or a copy, and
 * each of these paths ends in check, which throws when is_valid fails. The covered cells follow
 * from the top left cell and the type's size through footprint, except in a network record, which
 * brings its own edges. The building points to its type and takes armour limit, size and map
 * colour from it.
 */
#include "model/objects/Building.h"

#include "model/db/DaoHelpers.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/TerrainType.h"
#include "model/util/ColorPlayerTable.h"
#include "platform/db/Dao.h"

#include <algorithm>

namespace {

// Rows and network records hold the value of a type id, as save and get_storage write it; both
// loading constructors turn it into an index of the type id enumeration here before looking up the
// type.
CBuildingTypeId BuildingTypeIdOf(const CGlobalTypes& globals, int32_t value)
{
    return CBuildingTypeId(globals.get_building_type_ids()->get_index(long(value)));
}

}  // namespace

// Right and bottom lie one past the last covered cell: a 3 by 2 type at cell (5, 7) gives left 5,
// top 7, right 8, bottom 9.
CRect CBuilding::footprint(const CPoint& cell, const CBuildingType* type)
{
    // Off every map the area stays empty, which the validity test refuses; no sum can overflow.
    if (!type || cell.x < 0 || cell.y < 0 || cell.x >= CMapScenario::maxSide || cell.y >= CMapScenario::maxSide)
        return CRect(cell.x, cell.y, cell.x, cell.y);
    const auto [sx, sy] = type->get_size();
    // A negative size becomes 0, which leaves the area empty and the building invalid.
    const int32_t w = std::clamp(sx, 0, CMapScenario::maxSide);
    const int32_t h = std::clamp(sy, 0, CMapScenario::maxSide);
    return CRect(cell.x, cell.y, cell.x + w, cell.y + h);
}

bool CBuilding::is_valid() const
{
    if (m_id < firstId)
        return false;
    if (m_typeID.is_null() || m_typeID.value() == NoTypeValue || !m_type)
        return false;
    if (!IsPlayer(m_owner))
        return false;
    // Needs the type test above, since it reads m_type. Armour 0 passes, so a building shot down
    // to 0 can still be copied, saved and sent.
    if (m_currentArmour < 0 || m_currentArmour > m_type->get_armor())
        return false;
    if (m_area.left < 0 || m_area.top < 0 || m_area.right <= m_area.left || m_area.bottom <= m_area.top)
        return false;
    // Nothing may stand outside the largest map.
    return m_area.right <= CMapScenario::maxSide && m_area.bottom <= CMapScenario::maxSide;
}

void CBuilding::check(const char* text) const
{
    if (!is_valid())
        throw CStringError(text);
}

// Starts from the default state because the assignment refuses a target whose id is not 0.
CBuilding::CBuilding(const CBuilding& other) : CBuilding()
{
    *this = other;
}

CBuilding::CBuilding(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        m_id = DAO_GetLongField("id", rs);
        m_typeID = BuildingTypeIdOf(globals, DAO_GetLongField("buildingType", rs));
        m_type = globals.get_building_types()->find(m_typeID);
        m_owner = DAO_GetLongField("playerOwner", rs);
        m_currentArmour = DAO_GetLongField("currentAR", rs);
        // A row with more armour than the type allows is cut instead of refused: 120 stored for a
        // type with 100 loads as 100. The network constructor has no such cut, so there check
        // throws.
        if (m_type && m_currentArmour > m_type->get_armor())
            m_currentArmour = m_type->get_armor();
        // Only the top left cell is stored; the extent is worked out again from the type on each
        // load.
        const CPoint cell(DAO_GetLongField("PosX", rs), DAO_GetLongField("PosY", rs));
        m_area = footprint(cell, m_type);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    check("CBuilding load ctor: invalid");
}

CBuilding::CBuilding(const storage& record, const CGlobalTypes& globals)
{
    m_id = int32_t(record.id);
    m_typeID = BuildingTypeIdOf(globals, int32_t(record.type));
    m_type = globals.get_building_types()->find(m_typeID);
    m_owner = int32_t(record.owner);
    m_currentArmour = int32_t(record.armour);
    m_area = CRect(int32_t(record.left), int32_t(record.top), int32_t(record.right), int32_t(record.bottom));
    check("CBuilding network msg ctor");
}

CBuilding::CBuilding(const CBuildingType* type, int32_t id, const CPoint& cell, int32_t owner)
{
    if (!type)
        throw CStringError("CBuilding std ctor: BuildingType is NULL");
    if (type->invalid())
        throw CStringError("CBuilding std ctor: BuildingType is invalid");
    m_id = id;
    m_owner = owner;
    m_type = type;
    m_typeID = type->get_type_id();
    m_currentArmour = type->get_armor();
    m_area = footprint(cell, type);
    m_colour = 6;
    check("CBuilding std ctor: invalid");
}

CBuilding& CBuilding::operator=(const CBuilding& other)
{
    if (this == &other)
        return *this;
    // Only a building without an id may be filled, so a live one is never overwritten; update is
    // the way to change that. Self-assignment returns before this test.
    if (m_id != 0)
        throw CStringError("CBuilding::operator =");
    m_id = other.m_id;
    m_typeID = other.m_typeID;
    m_type = other.m_type;
    m_owner = other.m_owner;
    m_colour = other.m_colour;
    m_highlight = other.m_highlight;
    m_area = other.m_area;
    m_currentArmour = other.m_currentArmour;
    check("CBuilding assignment operator: invalid");
    return *this;
}

// Takes over the armour alone, from a building with the same id and type. If the new value is out
// of range the old one is put back before the throw.
void CBuilding::update(const CBuilding& other)
{
    if (other.m_id != m_id || other.m_typeID.position() != m_typeID.position())
        throw CStringError("CBuilding::update\ninvalis parm");
    const int32_t old = m_currentArmour;
    m_currentArmour = other.m_currentArmour;
    if (!is_valid()) {
        m_currentArmour = old;
        throw CStringError("CBuilding::update: invalid building");
    }
}

void CBuilding::get_storage(storage& record) const
{
    record.id = uint32_t(m_id);
    record.type = uint32_t(m_typeID.value());
    record.owner = uint32_t(m_owner);
    record.armour = uint32_t(m_currentArmour);
    record.top = uint32_t(m_area.top);
    record.left = uint32_t(m_area.left);
    record.bottom = uint32_t(m_area.bottom);
    record.right = uint32_t(m_area.right);
}

void CBuilding::save(CDaoRecordset& rs) const
{
    try {
        DAO_SetLongField(m_id, "id", rs);
        DAO_SetLongField(m_typeID.value(), "buildingType", rs);
        DAO_SetLongField(m_owner, "playerOwner", rs);
        DAO_SetLongField(m_currentArmour, "currentAR", rs);
        DAO_SetLongField(m_area.left, "PosX", rs);
        DAO_SetLongField(m_area.top, "PosY", rs);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

void CBuilding::area(const CPoint& cell, CScenarioCommon& scenario)
{
    CBuildingList& buildings = scenario.get_buildings();
    const CRect next = footprint(cell, m_type);
    if (next.IsRectEmpty() || !buildings.get_map().is_rect_inside(next))
        throw CStringError("CBuilding::area");
    // Reached only after the bounds test, so a refused move changes nothing. The old area is kept
    // because register_layer needs both; whether the new cells are free is tested in can_build,
    // not here.
    const CRect old = m_area;
    m_area = next;
    buildings.register_layer(this, old, next);
}

void CBuilding::repair()
{
    if (m_type)
        m_currentArmour = m_type->get_armor();
}

// True means the building still stands. With armour 30 and damage 50 the armour stops at 0, which
// keeps it valid, and the result is false; removing the building is left to the caller.
bool CBuilding::take_damage(int32_t damage, bool spare)
{
    if (!m_type || !m_type->is_destructible() || spare)
        return true;
    m_currentArmour = std::max(m_currentArmour - damage, 0);
    return m_currentArmour > 0;
}

// For a type with armour 50 the threshold is 16.5, so 16 shows damage and 17 does not.
bool CBuilding::shows_damage() const
{
    return m_type && m_currentArmour <= m_type->get_armor() * 0.33;
}

// Keeps the owner's colour for get_map_colour, so it has to run again when the table changes.
int32_t CBuilding::set_colour(const ColorPlayerTable& colours)
{
    m_colour = int32_t(colours.get(m_owner));
    return m_colour;
}

uint8_t CBuilding::get_map_colour(const CGlobalTypes& globals) const
{
    int32_t index = m_colour;
    if (m_owner == kComputerPlayer && m_type) {
        switch (m_type->get_category()) {
        case 1:
            index = 9;
            break;
        case 2:
            index = 8;
            break;
        case 0: {
            static constexpr int32_t byRace[] = {0, 5, 6, 7};
            // Race 2 gives index 6; the range test keeps other values from reading outside the
            // array.
            const int32_t race = m_type->get_race();
            index = race >= 0 && race < 4 ? byRace[race] : -1;
            break;
        }
        default:
            index = -1;  // the colour table gives 0 for an index outside it
            break;
        }
    }
    uint8_t out = 0;
    globals.get_building_map_colour(out, index);
    return out;
}

// The allied flag counts only between two different human players. For the computer player its own
// buildings are friendly unless their type is an AI target, and all others are hostile.
ObjectRelation CBuilding::relation(int32_t player, const CBuilding& building, bool allied)
{
    const int32_t owner = building.m_owner;
    if (player != kComputerPlayer) {
        if (owner == player)
            return relationFriendly;
        if (owner == kComputerPlayer)
            return relationHostile;
        return allied ? relationAllied : relationHostile;
    }
    if (owner == kComputerPlayer)
        return building.m_type && building.m_type->is_ai_target() ? relationHostile : relationFriendly;
    return relationHostile;
}

bool CBuilding::can_build(const CScenarioCommon& scenario, const CPoint& cell, const CBuildingType& type,
                          int32_t movedId, bool moving)
{
    // Skipped for a move, because has_type would find the moved building itself and refuse it.
    if (!moving && type.is_unique_on_map() && scenario.get_buildings().has_type(type))
        return false;
    const auto [sx, sy] = type.get_size();
    for (int32_t dy = 0; dy < sy; ++dy)
        for (int32_t dx = 0; dx < sx; ++dx) {
            CObjectsAtCell at;
            scenario.objects_at_cell(CPoint(cell.x + dx, cell.y + dy), at);
            // Off the map every pointer is null, the terrain too.
            if (!at.terrain || at.terrain->get_type() != type.get_position())
                return false;
            if (at.road || at.unit)
                return false;
            // A building may overlap its own old cells: a 2 by 2 one moved one cell to the right
            // still finds itself in two of them. With noBuilding as movedId any building blocks.
            if (at.building && (movedId == noBuilding || at.building->get_id() != movedId))
                return false;
            if (at.wall || at.mine)
                return false;
        }
    return true;
}

CBuilding* CBuildingList::get_next_owned(iterator& pos)
{
    for (; pos != end(); ++pos)
        if (pos->get_owner() != kComputerPlayer) {
            // The iterator moves past the hit before returning, so passing it in again continues
            // with the next building; null means the end was reached.
            CBuilding* b = &*pos;
            ++pos;
            return b;
        }
    return nullptr;
}

// Gives the first match in list order; kNoPlayer as owner accepts every owner.
CBuilding* CBuildingList::find_by_type(const CBuildingTypeId& type, int32_t owner) const
{
    for (const CBuilding& b : m_elements)
        if (b.get_type_id().position() == type.position() && (owner == kNoPlayer || b.get_owner() == owner))
            return const_cast<CBuilding*>(&b);
    return nullptr;
}

// Returns the first building of the type, not a bool; can_build uses the pointer as a yes or no.
// Buildings without a type are passed over.
CBuilding* CBuildingList::has_type(const CBuildingType& type) const
{
    for (const CBuilding& b : m_elements)
        if (b.get_type() && b.get_type()->get_type_id().position() == type.get_type_id().position())
            return const_cast<CBuilding*>(&b);
    return nullptr;
}
