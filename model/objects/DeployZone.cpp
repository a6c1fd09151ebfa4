/*
 * Builds deployment zone cells from a cell and turn, a database row or a storage record, and
 * refuses a bad one with an error naming the path it came by. The list half looks cells up by
 * position and uses that to choose the border image of a zone cell from its four neighbours.
 */
#include "model/objects/DeployZone.h"

#include "model/db/DaoHelpers.h"
#include "model/objects/MapObject.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <cstdio>

std::array<uint8_t, 12> CMapZone::storage::to_bytes() const { return map_record::to_bytes(*this); }

CMapZone::storage CMapZone::storage::from_bytes(const uint8_t* data, size_t size)
{
    return map_record::from_bytes<storage>(data, size, "CMapZone::storage");
}

// A default-constructed zone lies at (-1, -1), so copying one throws here; the defaulted
// assignment makes no such test.
CMapZone::CMapZone(const CMapZone& other) : m_x(other.m_x), m_y(other.m_y), m_turn(other.m_turn)
{
    if (invalid())
        throw CStringError("CMapZone copy ctor: invalid");
}

CMapZone::CMapZone(const CPoint& cell, int32_t turn) : m_x(cell.x), m_y(cell.y), m_turn(turn)
{
    if (invalid())
        throw CStringError("CMapZone std ctor: invalid");
}

CMapZone::CMapZone(const CDaoRecordset& rs, const CGlobalTypes& /*globals*/)
{
    try {
        m_x = DAO_GetLongField("PosX", rs);
        m_y = DAO_GetLongField("PosY", rs);
        m_turn = DAO_GetLongField("Turn", rs);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    if (invalid())
        throw CStringError("CMapZone load ctor: invalid");
}

CMapZone::CMapZone(const storage& record)
    : m_x(static_cast<int32_t>(record.x)), m_y(static_cast<int32_t>(record.y)),
      m_turn(static_cast<int32_t>(record.turn))
{
    if (invalid())
        throw CStringError("CMapZone load storage ctor: invalid");
}

// Turns 0 to 100 are accepted. A record word above INT32_MAX turns negative in the storage
// constructor and is refused here too.
bool CMapZone::invalid() const { return m_x < 0 || m_y < 0 || m_turn < 0 || m_turn > 100; }

void CMapZone::get_storage(storage& record) const
{
    record.turn = static_cast<uint32_t>(m_turn);
    record.x = static_cast<uint32_t>(m_x);
    record.y = static_cast<uint32_t>(m_y);
}

bool CMapZoneList::is_zone_of_turn(const CPoint& cell, int32_t turn) const
{
    const CMapZone* z = object_at(cell);
    return z && z->get_turn() == turn;
}

std::string CMapZoneList::piece_image_name(const CMapZone& zone, int32_t turn, int32_t number) const
{
    // Indexed by neighbour bits: west 8, east 4, north 2, south 1. With east and south set the
    // index is 5 and the piece 1, so number 2 gives "DEPL201".
    static constexpr int32_t pieces[16] = {0, 13, 15, 14, 10, 1, 7, 4, 12, 3, 9, 6, 11, 2, 8, 5};
    const CPoint c = zone.get_pos();
    const int32_t w = is_zone_of_turn(CPoint(c.x - 1, c.y), turn) ? 1 : 0;
    const int32_t e = is_zone_of_turn(CPoint(c.x + 1, c.y), turn) ? 1 : 0;
    const int32_t n = is_zone_of_turn(CPoint(c.x, c.y - 1), turn) ? 1 : 0;
    const int32_t s = is_zone_of_turn(CPoint(c.x, c.y + 1), turn) ? 1 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "DEPL%d%02d", number, pieces[8 * w + 4 * e + 2 * n + s]);
    return text;
}
