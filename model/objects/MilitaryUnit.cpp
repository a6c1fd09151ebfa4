/*
 * Holds the state of a unit on the map and the rules for its armour, action points, orders and
 * relations. A unit is filled from a database row, a storage record or a unit type, and each of
 * these ways ends in the same validity check, on which later code relies. Action points are kept
 * as a current amount and a debt; what can be spent is the difference, and the debt is paid at the
 * next refill. Moving a unit also updates the layer of the scenario's unit list. The list searches
 * at the end step through units by side, mobility and order.
 */
#include "model/objects/MilitaryUnit.h"

#include "model/db/DaoHelpers.h"
#include "model/map/Line.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/UnitType.h"
#include "model/util/ColorPlayerTable.h"
#include "model/util/Strings.h"
#include "platform/db/Dao.h"

#include <algorithm>
#include <string>

namespace {

// %ID% is replaced by the unit's id before loading. The two table queries further down have no
// such filter, since save_for_unit receives the id as an argument.
const char* const kOrderPosQuery =
    "Select * from [Unit Order Pos List] where (([Unit Order Pos List].[Unit ID])=%ID%);";
const char* const kOrderIdQuery =
    "Select * from [Unit Order ID List] where (([Unit Order ID List].[Unit ID])=%ID%);";
const char* const kOrderPosTable = "Select * from [Unit Order Pos List] ;";
const char* const kOrderIdTable = "Select * from [Unit Order ID List];";

CUnitTypeId UnitTypeIdOf(const CGlobalTypes& globals, int32_t value)
{
    // The cast to long picks the lookup by number; NoEnemyType uses the lookup by name.
    return CUnitTypeId(globals.get_unit_type_ids()->get_index(long(value)));
}

CUnitTypeId NoEnemyType(const CGlobalTypes& globals)
{
    // The entry "MAX" stands for no enemy type in units whose source gives none: new units and
    // those from a storage record.
    return CUnitTypeId(globals.get_unit_type_ids()->get_index(std::string("MAX")));
}

bool Mobile(const CMilitaryUnit& u)
{
    // Movement 0 and 8 count as immobile, and a unit without a type falls under 0.
    const int32_t m = u.get_type() ? u.get_type()->get_movement() : 0;
    return m != 0 && m != 8;
}

}  // namespace

CRect CMilitaryUnit::footprint(const CPoint& cell, const CUnitType* type)
{
    // The empty rectangle returned here is what makes is_valid and area refuse the cell, so no
    // separate error is needed.
    if (!type || cell.x < 0 || cell.y < 0 || cell.x >= CMapScenario::maxSide || cell.y >= CMapScenario::maxSide)
        return CRect(cell.x, cell.y, cell.x, cell.y);
    // Right and bottom are exclusive: a type of 2 by 1 at (3, 4) covers left 3, top 4, right 5,
    // bottom 5. The clamp also bounds the sums below, so a huge size cannot overflow them.
    const int32_t w = std::clamp(type->get_size_x(), 0, CMapScenario::maxSide);
    const int32_t h = std::clamp(type->get_size_y(), 0, CMapScenario::maxSide);
    return CRect(cell.x, cell.y, cell.x + w, cell.y + h);
}

// Later rules need the type, draw the facing from a table of eight, and index the grid with the
// area, so a unit without them is refused.
bool CMilitaryUnit::is_valid() const
{
    if (!m_type || !IsPlayer(m_owner))
        return false;
    if (m_facing < 0 || m_facing >= facingCount)
        return false;
    if (m_area.left < 0 || m_area.top < 0 || m_area.right <= m_area.left || m_area.bottom <= m_area.top)
        return false;
    // The far edges are exclusive, so they may equal maxSide.
    return m_area.right <= CMapScenario::maxSide && m_area.bottom <= CMapScenario::maxSide;
}

void CMilitaryUnit::check(const char* text) const
{
    if (!is_valid())
        throw CStringError(text);
}

// The default constructor runs first so that m_id has its initial value when operator= tests it;
// operator= throws on a target whose id is not 0.
CMilitaryUnit::CMilitaryUnit(const CMilitaryUnit& other) : CMilitaryUnit()
{
    *this = other;
}

CMilitaryUnit::CMilitaryUnit(const CDaoRecordset& rs, const CGlobalTypes& globals, CDaoDatabase& db)
{
    try {
        m_id = DAO_GetLongField("ID", rs);
        m_typeID = UnitTypeIdOf(globals, DAO_GetLongField("unitType", rs));
        m_techLevel = DAO_GetLongField("unitTL", rs);
        // The type is found by id and tech level together, so both must be read before this, and
        // the footprint below needs the type in turn.
        m_type = globals.get_unit_types()->find(m_typeID, m_techLevel);
        m_owner = DAO_GetLongField("playerOwner", rs);
        const int32_t facing = DAO_GetLongField("facing", rs);
        // A facing that does not fit 16 bits is kept out of range so that it is refused.
        m_facing = facing >= INT16_MIN && facing <= INT16_MAX ? int16_t(facing) : int16_t(-1);
        m_currentArmour = DAO_GetLongField("currentAR", rs);
        m_currentAP = DAO_GetLongField("currentAP", rs);
        m_negativeAP = DAO_GetLongField("negAP", rs);
        const CPoint cell(DAO_GetLongField("PosX", rs), DAO_GetLongField("PosY", rs));
        m_area = footprint(cell, m_type);
        m_order = DAO_GetLongField("OrderID", rs);
        m_turn = DAO_GetLongField("Turn", rs);
        m_probability = int16_t(DAO_GetLongField("Probability", rs));
        m_enemyUnitType = UnitTypeIdOf(globals, DAO_GetLongField("EnemyUnitType", rs));
        // Order 0 means no order, and its position and id lists are left empty without a query;
        // save skips them on the same test.
        if (m_order != 0) {
            std::string posQuery = kOrderPosQuery;
            ReplaceStringWithNumber(posQuery, "%ID%", m_id);
            m_orderPositions.load(db, posQuery);
            std::string idQuery = kOrderIdQuery;
            ReplaceStringWithNumber(idQuery, "%ID%", m_id);
            m_orderIds.load(db, idQuery);
        }
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    // Must come before the caps below, which use m_type without a test; a unit whose type was not
    // found is refused here.
    check("CMilitaryUnit db ctor: invalid");
    // Stored values above the type's maximum are cut down to it: 12 armour on a type with 10
    // becomes 10. Lower values stay as they are.
    m_currentArmour = std::min(m_currentArmour, m_type->get_armor());
    m_currentAP = std::min(m_currentAP, m_type->get_action_points());
}

CMilitaryUnit::CMilitaryUnit(const storage& record, const CGlobalTypes& globals)
{
    m_id = int32_t(record.id);
    m_typeID = UnitTypeIdOf(globals, int32_t(record.type));
    m_techLevel = int32_t(record.tech_level);
    m_type = globals.get_unit_types()->find(m_typeID, m_techLevel);
    m_owner = int32_t(record.owner);
    // Takes the low 16 bits as a signed number, undoing the sign extension in get_storage: a
    // facing of -1 travels as 0xFFFFFFFF, comes back as -1 and is refused by the check.
    m_facing = int16_t(uint16_t(record.facing & 0xFFFFu));
    // The area comes from the record itself and is not worked out from the type's size. The record
    // has no words for the order, turn or probability, so those keep their initial values.
    m_area = CRect(int32_t(record.left), int32_t(record.top), int32_t(record.right), int32_t(record.bottom));
    m_currentArmour = int32_t(record.armour);
    m_currentAP = int32_t(record.current_ap);
    m_negativeAP = int32_t(record.negative_ap);
    m_enemyUnitType = NoEnemyType(globals);
    check("CMilitaryUnit store load ctor: invalid");
}

CMilitaryUnit::CMilitaryUnit(const CUnitType* type, int32_t id, const CPoint& cell, int32_t owner,
                             const CGlobalTypes& globals)
{
    // Tested first because everything below reads from the type. A cell off the map is caught
    // later, when its empty footprint fails the final check.
    if (!type || type->invalid())
        throw CStringError("CMilitaryUnit std ctor: invalid unit type");
    if (!IsPlayer(owner))
        throw CStringError("CMilitaryUnit std ctor: invalid owner");
    m_id = id;
    m_owner = owner;
    m_type = type;
    m_typeID = type->get_type_id();
    m_techLevel = type->get_tech_level();
    m_facing = 0;
    m_currentArmour = type->get_armor();
    m_currentAP = type->get_action_points();
    m_negativeAP = 0;
    m_area = footprint(cell, type);
    m_enemyUnitType = NoEnemyType(globals);
    check("CMilitaryUnit std ctor: invalid");
}

CMilitaryUnit::~CMilitaryUnit()
{
    m_typeID = CUnitTypeId();
    m_type = nullptr;
    m_id = 0;
    m_orderIds.clear();
    m_orderPositions.clear();
}

CMilitaryUnit& CMilitaryUnit::operator=(const CMilitaryUnit& other)
{
    if (this == &other)
        return *this;
    // Only an empty unit, with id 0, may be assigned to. The self test stands before this so that
    // assigning a filled unit to itself does nothing instead of throwing.
    if (m_id != 0)
        throw CStringError("CMilitaryUnit::operator=: initialized object");
    // Every constructor that fills a unit checks it, so a copy needs no check of its own, and
    // an empty unit copies as an empty unit.
    m_id = other.m_id;
    m_typeID = other.m_typeID;
    m_techLevel = other.m_techLevel;
    m_type = other.m_type;
    m_owner = other.m_owner;
    m_colour = other.m_colour;
    m_facing = other.m_facing;
    m_currentArmour = other.m_currentArmour;
    m_currentAP = other.m_currentAP;
    m_negativeAP = other.m_negativeAP;
    m_area = other.m_area;
    m_order = other.m_order;
    m_turn = other.m_turn;
    m_probability = other.m_probability;
    m_enemyUnitType = other.m_enemyUnitType;
    m_orderIds = other.m_orderIds;
    m_orderPositions = other.m_orderPositions;
    m_aiValue = other.m_aiValue;
    m_drawMark = other.m_drawMark;
    m_done = other.m_done;
    return *this;
}

void CMilitaryUnit::update(const CMilitaryUnit& other)
{
    // The two units must agree in id, type, tech level and owner. Only armour and the two action
    // point values are then taken over; area, facing and order stay as they were.
    if (other.m_id != m_id || other.m_typeID.position() != m_typeID.position() ||
        other.m_techLevel != m_techLevel || other.m_owner != m_owner)
        throw CStringError("CMilitaryUnit::update: incompatible unit");
    m_currentArmour = other.m_currentArmour;
    m_currentAP = other.m_currentAP;
    m_negativeAP = other.m_negativeAP;
}

void CMilitaryUnit::get_storage(storage& record) const
{
    record.id = uint32_t(m_id);
    record.type = uint32_t(m_typeID.value());
    record.tech_level = uint32_t(m_techLevel);
    record.owner = uint32_t(m_owner);
    record.facing = uint32_t(int32_t(m_facing));
    record.top = uint32_t(m_area.top);
    record.left = uint32_t(m_area.left);
    record.bottom = uint32_t(m_area.bottom);
    record.right = uint32_t(m_area.right);
    record.armour = uint32_t(m_currentArmour);
    record.current_ap = uint32_t(m_currentAP);
    record.negative_ap = uint32_t(m_negativeAP);
}

// Sets columns of the current row only; adding and updating the row is left to the caller.
void CMilitaryUnit::save(CDaoRecordset& rs, CDaoDatabase& db) const
{
    DAO_SetLongField(m_id, "ID", rs);
    DAO_SetLongField(m_typeID.value(), "unitType", rs);
    DAO_SetLongField(m_techLevel, "unitTL", rs);
    DAO_SetLongField(m_owner, "playerOwner", rs);
    rs.SetFieldValue("facing", CDaoValue::Short(m_facing));
    DAO_SetLongField(m_currentArmour, "currentAR", rs);
    DAO_SetLongField(m_currentAP, "currentAP", rs);
    DAO_SetLongField(m_negativeAP, "negAP", rs);
    // Only the first cell is stored; the row constructor works out the rest of the area from the
    // type's size.
    DAO_SetLongField(m_area.left, "PosX", rs);
    DAO_SetLongField(m_area.top, "PosY", rs);
    DAO_SetLongField(m_order, "OrderID", rs);
    DAO_SetLongField(m_turn, "Turn", rs);
    rs.SetFieldValue("Probability", CDaoValue::Short(m_probability));
    DAO_SetLongField(m_enemyUnitType.value(), "EnemyUnitType", rs);
    if (m_order != 0) {
        m_orderPositions.save_for_unit(db, kOrderPosTable, m_id);
        m_orderIds.save_for_unit(db, kOrderIdTable, m_id);
    }
}

void CMilitaryUnit::area(const CPoint& cell, CScenarioCommon& scenario)
{
    CUnitList& units = scenario.get_units();
    const CRect next = footprint(cell, m_type);
    // The test precedes any change, so a refused move leaves both the area and the layer as they
    // were.
    if (next.IsRectEmpty() || !units.get_map().is_rect_inside(next))
        throw CStringError("CMilitaryUnit::area");
    // Kept before m_area is overwritten, because register_layer takes the old rectangle as well as
    // the new one.
    const CRect old = m_area;
    m_area = next;
    units.register_layer(this, old, next);
}

void CMilitaryUnit::set_facing(int32_t facing)
{
    if (facing < 0 || facing >= facingCount)
        throw CStringError("CMilitaryUnit::set_facing: invalid facing");
    // A type without different facings keeps its facing silently; a number out of range has
    // already thrown for every type.
    if (m_type && m_type->has_diff_facings())
        m_facing = int16_t(facing);
}

bool CMilitaryUnit::face_towards(const CPoint& cell)
{
    if (!m_type || !m_type->has_diff_facings())
        return false;
    // The unit's side of the line is its top left cell, even when it covers several cells. The
    // result tells whether the facing was set, not whether it changed.
    m_facing = int16_t(direction_code(LinePoint{cell.x, cell.y}, LinePoint{m_area.left, m_area.top}));
    return true;
}

void CMilitaryUnit::repair()
{
    if (m_type)
        m_currentArmour = m_type->get_armor();
}

bool CMilitaryUnit::take_damage(int32_t value, int32_t damageType)
{
    // The result tells whether the unit still has armour: 5 damage to 3 armour leaves 0 and
    // returns false.
    if (damageType == damagetype_armor) {
        m_currentArmour = std::max(m_currentArmour - value, 0);
        return m_currentArmour > 0;
    }
    if (damageType == damagetype_ap) {
        if (m_currentAP >= value) {
            m_currentAP -= value;
        } else {
            // Damage beyond the current points becomes debt: 5 damage to 3 points leaves 0 current
            // and adds 2 to the debt. The debt is capped at the type's action points, so the next
            // refill cannot fall below 0. This kind of damage never destroys the unit, hence true
            // at the end.
            m_negativeAP += value - m_currentAP;
            m_currentAP = 0;
            if (m_type)
                m_negativeAP = std::min(m_negativeAP, m_type->get_action_points());
        }
    }
    return true;
}

int32_t CMilitaryUnit::get_available_ap() const
{
    // With 8 current points and a debt of 3, 5 can be spent; a debt larger than the current points
    // gives 0.
    return std::max(m_currentAP - m_negativeAP, 0);
}

void CMilitaryUnit::spend_ap(int32_t cost)
{
    const int32_t available = get_available_ap();
    if (cost > available) {
        const int32_t m = m_type ? m_type->get_movement() : 0;
        // When the cost cannot be met, movement 5, 6 and 9 lose all that was available and the
        // others lose nothing. With 8 current, a debt of 3 and a cost of 6, the former drop to 3
        // current, which leaves 0 available, and the latter stay at 8.
        if (m == 5 || m == 6 || m == 9)
            m_currentAP -= available;
        return;
    }
    m_currentAP -= cost;
}

void CMilitaryUnit::refill_ap()
{
    // The debt is taken off once and then cleared, so the order matters: a type with 10 points and
    // a debt of 3 starts with 7, and the refill after that gives 10 again if no new debt arises.
    if (m_type)
        m_currentAP = m_type->get_action_points() - m_negativeAP;
    m_negativeAP = 0;
}

bool CMilitaryUnit::can_shoot() const
{
    return m_type && m_type->has_weapon() && get_available_ap() >= m_type->get_action_points_shoot();
}

void CMilitaryUnit::set_order(int32_t order)
{
    // Changes the order number alone; the lists of order positions and ids are left as they are.
    if (order < 0 || order >= orderCount)
        throw CStringError("CMilitaryUnit::set_order invalid");
    m_order = order;
}

bool CMilitaryUnit::uses_alt_facings(int32_t terrainType) const
{
    return m_type && m_type->get_movement() == 2 && terrainType == 5;
}

int32_t CMilitaryUnit::set_colour(const ColorPlayerTable& colours)
{
    m_colour = int32_t(colours.get(m_owner));
    return m_colour;
}

uint8_t CMilitaryUnit::get_map_colour(const CGlobalTypes& globals) const
{
    int32_t index = m_colour;
    // Units of the computer side are coloured by race, for example race 2 gives index 7. Other
    // owners use m_colour, so set_colour has to run first for them.
    if (m_owner == kComputerPlayer) {
        static constexpr int32_t byRace[] = {0, 5, 7, 6};
        const int32_t race = m_type ? m_type->get_race() : -1;
        index = race >= 0 && race < 4 ? byRace[race] : -1;  // outside the table: colour 0
    }
    uint8_t out = 0;
    globals.get_unit_map_colour(out, index);
    return out;
}

int32_t CMilitaryUnit::get_draw_mark() const
{
    // A mark that was set takes precedence. Otherwise the mark is 1 only when the available points
    // are below both the shooting cost and 4: with a cost of 6, 3 points give 1 but 5 points give
    // 0.
    if (m_drawMark != 0)
        return m_drawMark;
    const int32_t available = get_available_ap();
    const int32_t shoot = m_type ? m_type->get_action_points_shoot() : 0;
    return available < shoot && available < 4 ? 1 : 0;
}

bool CMilitaryUnit::is_convoy_of_race0() const
{
    return m_type && m_type->is_convoy() && m_type->get_race() == 0;
}

ObjectRelation CMilitaryUnit::relation(int32_t player, const CMilitaryUnit& unit, bool allied)
{
    const int32_t owner = unit.m_owner;
    const ObjectRelation alliedOrHostile = allied ? relationAllied : relationHostile;
    if (player != kComputerPlayer) {
        if (owner == player)
            return relationFriendly;
        if (owner != kComputerPlayer)
            return alliedOrHostile;
        // A convoy of race 0 owned by the computer side counts as the human players' ally when
        // allied is set, and as hostile otherwise. For the computer side itself the same convoy is
        // hostile, as the last line returns.
        return unit.is_convoy_of_race0() ? alliedOrHostile : relationHostile;
    }
    if (owner != kComputerPlayer)
        return relationHostile;
    return unit.is_convoy_of_race0() ? relationHostile : relationFriendly;
}

ObjectRelation CMilitaryUnit::relation_to_unit(const CMilitaryUnit& shooter, const CMilitaryUnit& target,
                                               bool allied)
{
    const bool shooterConvoy = shooter.m_type && shooter.m_type->is_convoy();
    const bool targetConvoy = target.m_type && target.m_type->is_convoy();
    const ObjectRelation alliedOrHostile = allied ? relationAllied : relationHostile;
    // Between two convoys neither the owners nor the allied flag matter: two of race 0 are allied,
    // and any other pair is hostile.
    if (shooterConvoy && targetConvoy)
        return shooter.is_convoy_of_race0() && target.is_convoy_of_race0() ? relationAllied : relationHostile;
    // With one convoy, its race decides its side and its owner is not read. One of race 0 is
    // hostile to the computer side; one of another race is friendly to the computer side and
    // hostile to the players. The last two returns mirror this for a convoy as target.
    if (shooterConvoy) {
        if (!shooter.is_convoy_of_race0())
            return target.m_owner != kComputerPlayer ? relationHostile : relationFriendly;
        return target.m_owner == kComputerPlayer ? relationHostile : alliedOrHostile;
    }
    // With no convoy involved the owners decide. Equal owners come first, so two units of the
    // computer side are friendly before the test that makes that side hostile to all others.
    if (!targetConvoy) {
        if (shooter.m_owner == target.m_owner)
            return relationFriendly;
        if (target.m_owner == kComputerPlayer || shooter.m_owner == kComputerPlayer)
            return relationHostile;
        return alliedOrHostile;
    }
    if (!target.is_convoy_of_race0())
        return shooter.m_owner > kComputerPlayer ? relationHostile : relationFriendly;
    return shooter.m_owner == kComputerPlayer ? relationHostile : alliedOrHostile;
}

template <typename Pred>
CMilitaryUnit* CUnitList::next_matching(iterator& pos, Pred pred)
{
    for (; pos != end(); ++pos)
        if (pred(*pos)) {
            CMilitaryUnit* u = &*pos;
            // Moving on before returning lets the caller repeat the call with the same pos until
            // it gets null; without this the same unit would be found again.
            ++pos;
            return u;
        }
    return nullptr;
}

CMilitaryUnit* CUnitList::next_hostile_to_side0(iterator& pos)
{
    return next_matching(pos, [](const CMilitaryUnit& u) {
        // For the computer side relation does not read the allied flag, so false has no effect.
        // Units of other owners match, and so do convoys of race 0 that the computer side owns.
        return CMilitaryUnit::relation(kComputerPlayer, u, false) == relationHostile;
    });
}

CMilitaryUnit* CUnitList::next_side0_mobile_unit(iterator& pos)
{
    return next_matching(pos, [](const CMilitaryUnit& u) { return u.get_owner() == kComputerPlayer && Mobile(u); });
}

CMilitaryUnit* CUnitList::next_side0_unit_without_order(iterator& pos)
{
    // Together with next_side0_unit_with_order this splits the units found by
    // next_side0_mobile_unit into two groups that do not overlap.
    return next_matching(pos, [](const CMilitaryUnit& u) {
        return u.get_owner() == kComputerPlayer && u.get_order() == 0 && Mobile(u);
    });
}

CMilitaryUnit* CUnitList::next_side0_unit_with_order(iterator& pos)
{
    return next_matching(pos, [](const CMilitaryUnit& u) {
        return u.get_owner() == kComputerPlayer && u.get_order() != 0 && Mobile(u);
    });
}
