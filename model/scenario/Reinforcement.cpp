/*
 * Holds the units scheduled to enter the battle and moves them between memory and a database
 * table. A record built from a row or from values is checked at once, and again whenever it is
 * copied or assigned, so a bad one throws before it can settle in a list. Loading turns the rows
 * of a query into such records and places them by turn and cell; saving clears the table and
 * writes them back in list order. Lookups are linear scans that hand out list iterators.
 */
#include "model/scenario/Reinforcement.h"

#include "model/db/DaoHelpers.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

CReinforcementUnit::CReinforcementUnit(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    m_unitId = DAO_GetLongField("UnitID", rs);
    const int32_t typeValue = DAO_GetLongField("type", rs);
    const CEnumValues* ids = globals.get_unit_type_ids();
    // The enumeration is needed to look up the stored number, so its absence ends the load before
    // the lookup.
    if (ids == nullptr)
        throw CStringError("CReinforcementUnit load ctor: invalid");
    m_type = CUnitTypeId(ids->get_index(static_cast<long>(typeValue)));
    m_posX = DAO_GetLongField("PosX", rs);
    m_posY = DAO_GetLongField("PosY", rs);
    m_turn = DAO_GetLongField("turn", rs);
    if (invalid())
        throw CStringError("CReinforcementUnit load ctor: invalid");
}

CReinforcementUnit::CReinforcementUnit(int32_t unitId, const CUnitTypeId& type, const CPoint& cell,
                                       int32_t turn)
    : m_unitId(unitId), m_type(type), m_posX(cell.x), m_posY(cell.y), m_turn(turn)
{
    if (invalid())
        throw CStringError("CReinforcementUnit std ctor: invalid");
}

CReinforcementUnit::CReinforcementUnit(const CReinforcementUnit& other)
    : m_unitId(other.m_unitId), m_type(other.m_type), m_posX(other.m_posX), m_posY(other.m_posY),
      m_turn(other.m_turn)
{
    if (invalid())
        throw CStringError("CReinforcementUnit copy ctor: invalid");
}

CReinforcementUnit& CReinforcementUnit::operator=(const CReinforcementUnit& other)
{
    if (this != &other) {
        m_unitId = other.m_unitId;
        m_type = other.m_type;
        m_posX = other.m_posX;
        m_posY = other.m_posY;
        m_turn = other.m_turn;
    }
    // The check follows the copy, so when it throws the target already holds the rejected values.
    if (invalid())
        throw CStringError("CReinforcementUnit assignment operator: invalid");
    return *this;
}

// Accepts ids 0..999999, coordinates 0..96 and turns 0..100, bounds included, with a type that is
// neither null nor NoTypeValue. A default-made record has its coordinates at -1, so copying one
// throws.
bool CReinforcementUnit::invalid() const
{
    return m_unitId < 0 || m_unitId > 999999 || m_type.is_null() || m_type.value() == NoTypeValue ||
           m_posX < 0 || m_posX > 96 || m_posY < 0 || m_posY > 96 || m_turn < 0 || m_turn > 100;
}

void CReinforcementUnit::write(CDaoRecordset& rs) const
{
    DAO_SetLongField(m_unitId, "UnitID", rs);
    DAO_SetLongField(m_type.value(), "type", rs);
    DAO_SetLongField(m_posX, "PosX", rs);
    DAO_SetLongField(m_posY, "PosY", rs);
    DAO_SetLongField(m_turn, "turn", rs);
}

// Leaves the range to the caller: a cell outside 0..96 shows up only when the record is next
// copied or assigned.
void CReinforcementUnit::set_pos(int32_t x, int32_t y)
{
    m_posX = x;
    m_posY = y;
}

bool CReinforcementList::load(CDaoDatabase& db, const std::string& query, const CGlobalTypes& globals)
{
    // The list is not cleared first, so the rows join what it already holds, and a query without
    // rows answers false.
    const size_t before = size();
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, query, dbForwardOnly);
        while (!rs.IsEOF()) {
            insert_sorted(CReinforcementUnit(rs, globals));
            rs.MoveNext();
        }
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    return size() > before;
}

void CReinforcementList::save(CDaoDatabase& db, const std::string& query) const
{
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, query);
        while (!rs.IsEOF()) {
            rs.Delete();
            // A deleted row stays current in DAO until the cursor moves, so the move has to follow
            // each delete.
            rs.MoveNext();
        }
        for (const CReinforcementUnit& u : *this) {
            rs.AddNew();
            u.write(rs);
            rs.Update();
        }
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

void CReinforcementList::insert_sorted(const CReinforcementUnit& unit)
{
    auto before = [](const CReinforcementUnit& a, const CReinforcementUnit& b) {
        if (a.get_turn() != b.get_turn())
            return a.get_turn() < b.get_turn();
        if (a.get_pos().y != b.get_pos().y)
            return a.get_pos().y < b.get_pos().y;
        return a.get_pos().x < b.get_pos().x;
    };
    // Steps past equal elements too, which keeps them in order of insertion. With turns 2, 5, 5 in
    // the list, a unit of turn 3 goes before the first 5.
    auto it = begin();
    while (it != end() && !before(unit, *it))
        ++it;
    insert(it, unit);
}

CReinforcementList::iterator CReinforcementList::find_at(const CPoint& cell, int32_t turn)
{
    for (auto it = begin(); it != end(); ++it)
        if (it->get_pos() == cell && it->get_turn() == turn)
            return it;
    return end();
}

CReinforcementList::iterator CReinforcementList::find(int32_t unitId)
{
    for (auto it = begin(); it != end(); ++it)
        if (it->get_unit_id() == unitId)
            return it;
    return end();
}

void CReinforcementList::remove(int32_t unitId)
{
    auto it = find(unitId);
    if (it != end())
        erase(it);
}
