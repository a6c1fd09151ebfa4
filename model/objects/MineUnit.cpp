/*
 * Builds, checks, copies, moves and stores the mines of a scenario. The constructors here fill the
 * fields from a database row, a storage record or a type and cell, then run one shared validity
 * check that throws. After that, knowledge of a mine only grows: update(), reveal() and disarm()
 * clear hidden flags, and apart from assignment nothing sets them again. area() moves a mine
 * through the scenario's mine list, and can_build() tells from the objects on a cell whether a
 * mine may lie there.
 */
#include "model/objects/MineUnit.h"

#include "model/db/DaoHelpers.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/TerrainType.h"
#include "platform/db/Dao.h"

namespace {

const char* const kHiddenColumns[CMineUnit::playerCount] = {"hidden_AI", "hidden_1", "hidden_2", "hidden_3",
                                                            "hidden_4"};

const CMineType* MineTypeOf(const CGlobalTypes& globals, int32_t id)
{
    // The range is tested before the cast, so a bad id from a row or record gives null, which
    // is_valid() then refuses.
    if (id < 0 || id >= minetypeID_MAX)
        return nullptr;
    return globals.get_mine_types()->find(static_cast<minetypeID>(id));
}

}  // namespace

// A mine must lie on the grid; the cell array is never larger than the largest map.
bool CMineUnit::is_valid() const
{
    if (!m_type || m_type->invalid())
        return false;
    if (m_mineTypeID != 0 && m_mineTypeID != 1)
        return false;
    // Has to come before the last test, which uses the owner as an index into m_hidden.
    if (!IsPlayer(m_owner))
        return false;
    if (m_x < 0 || m_y < 0 || m_x >= CMapScenario::maxSide || m_y >= CMapScenario::maxSide)
        return false;
    if (m_armed > 1)
        return false;
    for (uint8_t h : m_hidden)
        if (h > 1)
            return false;
    // A side knows of its own mines, so a mine hidden from its owner is refused.
    return m_hidden[size_t(m_owner)] == 0;
}

void CMineUnit::check(const char* text) const
{
    if (!is_valid())
        throw CStringError(text);
}

// The default fields are not valid, so copying a default-constructed mine throws in the
// assignment.
CMineUnit::CMineUnit(const CMineUnit& other) : CMineUnit()
{
    *this = other;
}

CMineUnit::CMineUnit(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        m_mineTypeID = DAO_GetLongField("typeID", rs);
        m_type = MineTypeOf(globals, m_mineTypeID);
        m_x = DAO_GetLongField("PosX", rs);
        m_y = DAO_GetLongField("PosY", rs);
        m_armed = DAO_GetLongField("armed", rs) != 0 ? 1 : 0;
        for (int32_t p = 0; p < playerCount; ++p)
            m_hidden[size_t(p)] = DAO_GetLongField(kHiddenColumns[p], rs) != 0 ? 1 : 0;
        m_owner = DAO_GetLongField("playerOwner", rs);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    check("CMineUnit load ctor: invalid");
}

CMineUnit::CMineUnit(const storage& record, const CGlobalTypes& globals)
{
    // A word above the signed range turns negative here, and the check below then refuses it as
    // type, coordinate or owner.
    m_mineTypeID = int32_t(record.type);
    m_type = MineTypeOf(globals, m_mineTypeID);
    m_x = int32_t(record.x);
    m_y = int32_t(record.y);
    m_owner = int32_t(record.owner);
    m_armed = record.armed != 0 ? 1 : 0;
    for (int32_t p = 0; p < playerCount; ++p)
        m_hidden[size_t(p)] = record.hidden[p] != 0 ? 1 : 0;
    check("CMineUnit network msg ctor");
}

CMineUnit::CMineUnit(const CMineType* type, const CPoint& cell, int32_t owner)
{
    if (!type || type->invalid())
        throw CStringError("CMineUnit std ctor: invalid mine type");
    m_type = type;
    m_mineTypeID = type->get_type_id();
    m_x = cell.x;
    m_y = cell.y;
    m_owner = owner;
    m_armed = 1;
    // A mine of the computer player gets the flags 0,1,1,1,1, so index 0 alone knows of it. For
    // owner 2 they become 1,0,0,0,0: players 1 to 4 know of it and index 0 does not.
    for (int32_t p = 0; p < playerCount; ++p)
        m_hidden[size_t(p)] = owner == kComputerPlayer ? (p != 0) : (p == 0);
    check("CMineUnit std ctor: invalid");
}

CMineUnit& CMineUnit::operator=(const CMineUnit& other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_mineTypeID = other.m_mineTypeID;
    m_owner = other.m_owner;
    m_x = other.m_x;
    m_y = other.m_y;
    m_armed = other.m_armed;
    m_hidden = other.m_hidden;
    m_highlight = other.m_highlight;
    // The fields are already overwritten at this point, so after a throw the target holds the
    // refused values.
    check("CMineUnit::operator=: invalid");
    return *this;
}

void CMineUnit::update(const CMineUnit& other)
{
    if (other.m_mineTypeID != m_mineTypeID)
        throw CStringError("CMineUnit::update: invalid parm");
    // disarm() clears every hidden flag, so after it the loop below finds nothing left to reveal.
    // Only the type is compared above; the caller must pair up records of the same mine.
    if (!other.is_armed() && is_armed())
        disarm();
    for (int32_t p = 0; p < playerCount; ++p)
        if (other.is_visible_to(p) && !is_visible_to(p))
            reveal(p);
}

void CMineUnit::get_storage(storage& record) const
{
    record.type = uint32_t(m_mineTypeID);
    record.x = uint32_t(m_x);
    record.y = uint32_t(m_y);
    record.owner = uint32_t(m_owner);
    record.armed = m_armed;
    for (int32_t p = 0; p < playerCount; ++p)
        record.hidden[p] = m_hidden[size_t(p)];
}

void CMineUnit::save(CDaoRecordset& rs) const
{
    DAO_SetLongField(m_mineTypeID, "typeID", rs);
    DAO_SetLongField(m_x, "PosX", rs);
    DAO_SetLongField(m_y, "PosY", rs);
    DAO_SetLongField(m_armed, "armed", rs);
    // Loading uses the same column table, so index p stands for the same player in both
    // directions.
    for (int32_t p = 0; p < playerCount; ++p)
        DAO_SetLongField(m_hidden[size_t(p)], kHiddenColumns[p], rs);
    DAO_SetLongField(m_owner, "playerOwner", rs);
}

void CMineUnit::area(const CPoint& cell, CScenarioCommon& scenario)
{
    CMineList& mines = scenario.get_mines();
    const CRect next(cell.x, cell.y, cell.x + 1, cell.y + 1);
    if (!mines.get_map().is_inside(cell))
        throw CStringError("CMineUnit::area");
    // Taken before the coordinates change, because get_area() is computed from them and
    // register_layer() needs both areas.
    const CRect old = get_area();
    m_x = cell.x;
    m_y = cell.y;
    mines.register_layer(this, old, next);
}

bool CMineUnit::is_visible_to(int32_t player) const
{
    // A number that is no player gets false and never reaches the array.
    return IsPlayer(player) && m_hidden[size_t(player)] == 0;
}

void CMineUnit::reveal(int32_t player)
{
    if (!IsPlayer(player))
        throw CStringError("CMineUnit::reveal: invalid player");
    m_hidden[size_t(player)] = 0;
}

void CMineUnit::disarm()
{
    m_armed = 0;
    m_hidden.fill(0);
}

bool CMineUnit::can_build(const CPoint& cell, const CScenarioCommon& scenario, int32_t mineTypeId,
                          const CMineUnit* stay)
{
    CObjectsAtCell at;
    scenario.objects_at_cell(cell, at);
    // Off the map every pointer is null, the terrain too.
    if (!at.terrain)
        return false;
    if (at.unit || at.building || at.wall)
        return false;
    // Passing the mine that already lies here as stay lets its own cell pass; with null a cell
    // holding any mine is refused.
    if (at.mine && at.mine != stay)
        return false;
    // Terrain 3 takes every mine type, 4 and 5 take types other than 0, and elsewhere only a road
    // makes the cell usable. On terrain 4 without a road, type 1 is accepted and type 0 refused.
    const int32_t t = at.terrain->get_type();
    if (t == 3 || (mineTypeId != 0 && (t == 4 || t == 5)))
        return true;
    return at.road != nullptr;
}
