/*
 * Keeps headquarters positions as a list ordered by owner and moves them to and from the database
 * and update records. Each position checks itself when built from a cell, a row or a record, so a
 * bad one throws before it reaches the list. Both load and add insert through the same ordered
 * routine, while saving rewrites the whole table from the list.
 */
#include "model/objects/HQPos.h"

#include "model/db/DaoHelpers.h"
#include "model/objects/MapObject.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

namespace {

// The text of a database error in a headquarters row: the description, or the status code
// when the database gave none.
[[noreturn]] void ThrowHQDaoError(const CDaoException& e)
{
    if (e.HasErrorInfo())
        throw CStringError("DAO Exception\n" + e.Description());
    throw CStringError("DAO Exception\nSCODE: " + std::to_string(e.SCode()));
}

} // namespace

std::array<uint8_t, 12> CHQPos::storage::to_bytes() const { return map_record::to_bytes(*this); }

CHQPos::storage CHQPos::storage::from_bytes(const uint8_t* data, size_t size)
{
    return map_record::from_bytes<storage>(data, size, "CHQPos::storage");
}

CHQPos::CHQPos(const CPoint& cell, int32_t owner) : m_x(cell.x), m_y(cell.y), m_owner(owner)
{
    if (invalid())
        throw CStringError("CHQPos std ctor: invalid");
}

// Inserting into the list copies the position, so this check runs again there; a
// default-constructed position, with cell (-1, -1) and owner 5, cannot be copied.
CHQPos::CHQPos(const CHQPos& other) : m_x(other.m_x), m_y(other.m_y), m_owner(other.m_owner)
{
    if (invalid())
        throw CStringError("CHQPos copy ctor: invalid");
}

CHQPos::CHQPos(const CDaoRecordset& rs)
{
    try {
        m_x = DAO_GetLongField("PosX", rs);
        m_y = DAO_GetLongField("PosY", rs);
        m_owner = DAO_GetLongField("playerOwner", rs);
    } catch (const CDaoException& e) {
        ThrowHQDaoError(e);
    }
    if (invalid())
        throw CStringError("CHQPos load ctor: invalid");
}

CHQPos::CHQPos(const storage& record)
    : m_x(static_cast<int32_t>(record.x)), m_y(static_cast<int32_t>(record.y)),
      m_owner(static_cast<int32_t>(record.owner))
{
    if (invalid())
        throw CStringError("CHQPos load storage ctor: invalid");
}

// Owners 0 to 4 pass, so the computer side may hold a headquarters; owner 5, none, may not.
bool CHQPos::invalid() const { return m_x < 0 || m_y < 0 || !IsPlayer(m_owner); }

void CHQPos::get_storage(storage& record) const
{
    record.x = static_cast<uint32_t>(m_x);
    record.y = static_cast<uint32_t>(m_y);
    record.owner = static_cast<uint32_t>(m_owner);
}

void CHQPos::save(CDaoRecordset& rs) const
{
    try {
        rs.AddNew();
        DAO_SetLongField(m_x, "PosX", rs);
        DAO_SetLongField(m_y, "PosY", rs);
        DAO_SetLongField(m_owner, "playerOwner", rs);
        rs.Update();
    } catch (const CDaoException& e) {
        ThrowHQDaoError(e);
    }
}

void CHQPosList::insert_ordered(const CHQPos& pos)
{
    const CPoint cell = pos.get_pos();
    auto it = m_list.begin();
    for (; it != m_list.end(); ++it) {
        if (it->get_pos() == cell)
            throw CStringError("CHQPos duplicates");
        // Stops before the first larger owner, so equal owners keep their order of insertion:
        // adding owner 2 to owners 1, 2, 4 puts it just before the 4. With no larger owner the
        // position goes to the end.
        if (pos.get_owner() < it->get_owner())
            break;
    }
    m_list.insert(it, pos);
}

bool CHQPosList::load(CDaoDatabase& db, const std::string& sql)
{
    // Positions already in the list stay, so the result compares sizes and tells only whether this
    // call added something.
    const size_t before = m_list.size();
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, sql, dbForwardOnly);
    while (!rs.IsEOF()) {
        insert_ordered(CHQPos(rs));
        rs.MoveNext();
    }
    rs.Close();
    return m_list.size() > before;
}

void CHQPosList::save(CDaoDatabase& db, const std::string& sql) const
{
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, sql);
        while (!rs.IsEOF()) {
            rs.Delete();
            // In DAO a deleted record stays current until the cursor moves, so this step must
            // follow each Delete.
            rs.MoveNext();
        }
        for (const CHQPos& p : m_list)
            p.save(rs);
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

void CHQPosList::add(const CPoint& cell, int32_t owner) { insert_ordered(CHQPos(cell, owner)); }

bool CHQPosList::contains(const CPoint& cell, int32_t owner) const
{
    for (const CHQPos& p : m_list)
        if (p.get_pos() == cell && (owner == 5 || p.get_owner() == owner))
            return true;
    return false;
}

void CHQPosList::remove(const CPoint& cell)
{
    for (auto it = m_list.begin(); it != m_list.end(); ++it)
        if (it->get_pos() == cell) {
            // Erasing invalidates the iterator, so the loop is left at once.
            m_list.erase(it);
            return;
        }
    throw CStringError("CHQPosList::remove: pos not found");
}
