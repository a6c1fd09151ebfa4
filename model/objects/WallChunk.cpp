/*
 * Creates, checks, damages and stores walls, and picks the image piece that joins each wall to its
 * neighbours. A wall enters from a database row, a message record or a type and cell, and each of
 * these constructors ends in invalid(). The piece depends on the surrounding walls, so the list
 * computes it after insertion, removal and loading, asking has_wall_of_type about the four sides.
 * Code that uses insert_no_pieces has to call update_pieces itself afterwards.
 */
#include "model/objects/WallChunk.h"

#include "model/db/DaoHelpers.h"
#include "model/map/MapScenario.h"
#include "model/objects/MapObject.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/GlobalTypes.h"
#include "model/types/TerrainType.h"
#include "model/types/WallType.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

namespace {

// The piece that joins a wall to its neighbours, by 8 W + 4 E + 2 N + S (as for roads).
constexpr int32_t kPieceByNeighbours[16] = {0, 9, 10, 7, 8, 13, 12, 2, 11, 15, 14, 5, 6, 3, 4, 1};

const CWallType* FindWallType(const CGlobalTypes& globals, int32_t id)
{
    const CTypeList_Wall* types = globals.get_wall_types();
    return types ? types->find(static_cast<walltype>(id)) : nullptr;
}

} // namespace

CWallChunk::CWallChunk(const CWallChunk& other) { *this = other; }

CWallChunk::CWallChunk(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        m_wallType = DAO_GetLongField("roadtype", rs);
        m_armour = DAO_GetLongField("currentAR", rs);
        m_x = DAO_GetLongField("PosX", rs);
        m_y = DAO_GetLongField("PosY", rs);
        m_owner = DAO_GetLongField("playerOwner", rs);
        m_damaged = rs.GetFieldValue("isDamaged").AsBool() ? 1 : 0;
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    m_type = FindWallType(globals, m_wallType);
    if (invalid())
        throw CStringError("CWallChunk load ctor: invalid");
}

// The record carries no piece, so m_piece stays at unsetPiece until a list computes it. Any
// non-zero damaged word becomes 1.
CWallChunk::CWallChunk(const storage& record, const CGlobalTypes& globals)
    : m_wallType(record.walltype), m_x(record.x), m_y(record.y), m_owner(record.owner),
      m_armour(record.armour)
{
    m_damaged = record.damaged != 0 ? 1 : 0;
    m_type = FindWallType(globals, m_wallType);
    if (invalid())
        throw CStringError("CWallChunk network msg ctor: invalid");
}

CWallChunk::CWallChunk(const CWallType* type, const CPoint& cell, int32_t owner)
    : m_type(type), m_x(cell.x), m_y(cell.y), m_owner(owner)
{
    // This test must come before the reads of type below, as invalid() would notice a null type
    // too late. A new wall starts with the full armour of its type.
    if (!type)
        throw CStringError("CWallChunk std ctor: invalid wall type");
    m_wallType = type->get_type();
    m_armour = type->get_armor();
    if (invalid())
        throw CStringError("CWallChunk std ctor: invalid");
}

CWallChunk& CWallChunk::operator=(const CWallChunk& other)
{
    // Only a wall without a type may be assigned to, so an existing wall is never overwritten. The
    // source is checked through the copied values, so when invalid() throws at the end this object
    // has already taken them over.
    if (m_type)
        throw CStringError("CWallChunk assignment operator: non-NULL");
    m_wallType = other.m_wallType;
    m_type = other.m_type;
    m_x = other.m_x;
    m_y = other.m_y;
    m_owner = other.m_owner;
    m_damaged = other.m_damaged;
    m_armour = other.m_armour;
    m_highlight = other.m_highlight;
    m_piece = other.m_piece;
    if (invalid())
        throw CStringError("CWallChunk assignment operator: invalid");
    return *this;
}

bool CWallChunk::invalid() const
{
    // The null test stands before the calls through m_type and relies on short-circuit evaluation.
    // The default type id 4 and owner 5 belong to a wall not yet filled in. A piece equal to
    // unsetPiece passes, because a wall is valid before a list has computed its image.
    return m_wallType < 0 || m_wallType > 3 || m_type == nullptr || m_type->invalid() ||
           !IsPlayer(m_owner) || m_armour < 0 || m_armour > m_type->get_armor() || m_x < 0 ||
           m_y < 0 || m_piece < 0 || m_piece > unsetPiece;
}

void CWallChunk::update(const CWallChunk& other)
{
    if (other.invalid() || other.m_wallType != m_wallType || other.get_pos() != get_pos())
        throw CStringError("CWallChunk::update");
    // Only the armour is taken; owner, damaged flag and piece keep their values.
    m_armour = other.m_armour;
}

void CWallChunk::get_storage(storage& record) const
{
    record.walltype = static_cast<uint16_t>(m_wallType);
    record.x = static_cast<uint16_t>(m_x);
    record.y = static_cast<uint16_t>(m_y);
    record.armour = static_cast<uint16_t>(m_armour);
    record.owner = static_cast<uint16_t>(m_owner);
    record.damaged = m_damaged ? 1 : 0;
}

void CWallChunk::save(CDaoRecordset& rs) const
{
    try {
        DAO_SetLongField(m_wallType, "roadtype", rs);
        DAO_SetLongField(m_armour, "currentAR", rs);
        DAO_SetLongField(m_x, "PosX", rs);
        DAO_SetLongField(m_y, "PosY", rs);
        DAO_SetLongField(m_owner, "playerOwner", rs);
        // Written as 0 or 1, as the column has always held it.
        DAO_SetLongField(m_damaged ? 1 : 0, "isDamaged", rs);
    } catch (const CDaoException& e) {
        throw CStringError(e.HasErrorInfo() ? e.Description() : "CWallChunk::save: database error");
    }
}

void CWallChunk::area(const CPoint& cell, CScenarioCommon& scenario)
{
    const CRect next(cell.x, cell.y, cell.x + 1, cell.y + 1);
    if (!scenario.get_map().is_rect_inside(next))
        throw CStringError("CWallChunk::area");
    // The old area has to be read before the coordinates change, since register_layer needs both
    // areas. The map test above comes first, so a refused move leaves the wall where it was.
    const CRect old = get_area();
    m_x = cell.x;
    m_y = cell.y;
    scenario.get_walls().register_layer(this, old, next);
}

int32_t CWallChunk::repair()
{
    m_armour = m_type ? m_type->get_armor() : m_armour;
    return m_armour;
}

bool CWallChunk::take_damage(int32_t damage, bool spare)
{
    if (spare)
        return true;
    // Stopping at 0 keeps the armour in the range invalid() accepts: 50 less 30 leaves 20 and
    // returns true, while 50 less 80 gives 0 and returns false.
    m_armour = m_armour > damage ? m_armour - damage : 0;
    return m_armour > 0;
}

void CWallChunk::set_damaged(bool flag)
{
    if (m_wallType == 0)
        m_damaged = flag ? 1 : 0;
}

bool CWallChunk::shows_damage() const
{
    // At most a third (0.33) of the full armour, in whole numbers.
    const int64_t full = m_type ? m_type->get_armor() : 0;
    // With full armour 300 the limit is 9900, so armour 99 shows damage and 100 does not. The
    // 64-bit product cannot overflow.
    return int64_t(m_armour) * 100 <= full * 33;
}

uint8_t CWallChunk::get_map_colour(const CGlobalTypes& globals) const
{
    uint8_t colour = 0;
    globals.get_wall_map_colour(colour, m_wallType);
    return colour;
}

bool CWallChunk::can_build(const CPoint& cell, const CScenarioCommon& scenario,
                           const CWallChunk* staying)
{
    // The cell is tested first, so objects are only looked up on the map. A road on the cell does
    // not prevent a wall, and with staying null any wall already there does.
    if (!scenario.get_map().is_inside(cell))
        return false;
    CObjectsAtCell at;
    scenario.objects_at_cell(cell, at);
    if (at.unit || at.building || at.mine)
        return false;
    if (at.wall && at.wall != staying)
        return false;
    return at.terrain && at.terrain->get_type() == 3;
}

void CWallChunk::compute_piece(const CWallList& walls)
{
    const int32_t w = walls.has_wall_of_type(CPoint(m_x - 1, m_y), m_wallType) ? 1 : 0;
    const int32_t e = walls.has_wall_of_type(CPoint(m_x + 1, m_y), m_wallType) ? 1 : 0;
    const int32_t n = walls.has_wall_of_type(CPoint(m_x, m_y - 1), m_wallType) ? 1 : 0;
    const int32_t s = walls.has_wall_of_type(CPoint(m_x, m_y + 1), m_wallType) ? 1 : 0;
    // The old piece is kept for a damaged wall that now stands alone, because its neighbours no
    // longer tell which way it ran.
    const int32_t before = m_piece;
    // Walls to the west and east give 8 + 4 = 12 and so piece 6; north and south give 2 + 1 = 3
    // and piece 7; a single eastern neighbour gives 4 and piece 8.
    int32_t piece = kPieceByNeighbours[8 * w + 4 * e + 2 * n + s];
    if (m_damaged) {
        switch (piece) {
        case 0:
            // Piece 6 ran west to east and turns into 21; piece 7 ran north to south and turns
            // into 20. With any other earlier piece the wall gets the plain single piece 0.
            piece = before == 6 ? 21 : before == 7 ? 20 : 0;
            break;
        case 8:
            piece = 19;
            break;
        case 9:
            piece = 18;
            break;
        case 10:
            piece = 16;
            break;
        case 11:
            piece = 17;
            break;
        default:
            break;
        }
    }
    m_piece = piece;
}

void CWallList::insert_no_pieces(const CWallChunk& wall) { CObjList2::insert(wall); }

void CWallList::insert(const CWallChunk& wall)
{
    insert_no_pieces(wall);
    update_pieces();
}

void CWallList::remove(const CPoint& cell)
{
    CObjList2::remove(cell);
    update_pieces();
}

bool CWallList::load(CDaoDatabase& db, const std::string& sql, const CGlobalTypes& globals)
{
    // The pieces are computed once after all rows are in, as a wall read early may join one read
    // later.
    const bool added = CObjList2::load(db, sql, globals);
    update_pieces();
    return added;
}

bool CWallList::has_wall_of_type(const CPoint& cell, int32_t wallType) const
{
    const CWallChunk* w = object_at(cell);
    return w && w->get_type_id() == wallType;
}

void CWallList::update_pieces()
{
    // The order of the walls does not matter here: a piece depends on the cells and types of the
    // neighbours, not on their pieces.
    for (CWallChunk& w : m_elements)
        w.compute_piece(*this);
}

void CWallList::update_pieces_around(const CPoint& cell)
{
    // Visits the cell itself and the eight around it. Cells without a wall are passed over, so
    // this also works around a cell whose wall is gone.
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy)
            if (CWallChunk* w = object_at(CPoint(cell.x + dx, cell.y + dy)))
                w->compute_piece(*this);
}
