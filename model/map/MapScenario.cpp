/*
 * Holds a square grid of cells, each with a terrain pointer, one object pointer per layer and a
 * mask whose bits tell which layers are occupied. CreateMap or LoadMap has to set the sides first,
 * since access is checked against them; once set, the size cannot change. SetTerrain marks the map
 * as changed, and SaveMap writes only a marked map. Layer changes leave that mark alone, and
 * objects are neither saved nor deleted here.
 */
#include "model/map/MapScenario.h"

#include "model/db/DaoHelpers.h"
#include "model/types/TerrainType.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <cmath>
#include <string>

// The cells of the largest allowed map exist from the start, so CreateMap and LoadMap never resize
// the vector.
CMapScenario::CMapScenario() : m_cells(size_t(maxSide) * maxSide) {}

void CMapScenario::check_sides(int32_t sideX, int32_t sideY)
{
    if (sideX != sideY)
        throw CStringError("CMapScenario ctor\nmap sides must be of equal size");
    // The sides are equal by now, so testing one covers both; the two limits themselves are
    // allowed.
    if (sideX < minSide || sideX > maxSide)
        throw CStringError("CMapScenario ctor\nsides are of invalid size");
}

// Has to run before a layer is used as a shift count or array index.
void CMapScenario::check_layer(int32_t layer, const char* operation)
{
    if (layer < 0 || layer >= mslCount)
        throw CStringError(std::string("CMapScenario::") + operation + ": invalid layer");
}

// Resets the whole vector, beyond the current sides too, and with it the masks and object
// pointers.
void CMapScenario::empty_cells()
{
    for (Cell& c : m_cells)
        c = Cell();
}

bool CMapScenario::CreateMap(int32_t sideX, int32_t sideY, const CTerrainType* terrain)
{
    // A map that already has a size may be created anew only with the same sides.
    if ((m_sideX != 0 || m_sideY != 0) && (m_sideX != sideX || m_sideY != sideY))
        throw CStringError("CMapScenario::CreateMap");
    check_sides(sideX, sideY);
    // Refuse a null terrain before anything changes.
    if (!terrain)
        throw CStringError("CMapScenario::FillMap: terrain type is NULL");
    // The sides come before FillMap, which loops over them and whose SetTerrain refuses cells
    // outside.
    m_sideX = sideX;
    m_sideY = sideY;
    empty_cells();
    FillMap(terrain);
    // Must follow FillMap, because SetTerrain sets the mark. A new map thus counts as unchanged,
    // and SaveMap skips it until a later SetTerrain.
    m_dirty = 0;
    return true;
}

bool CMapScenario::LoadMap(CDaoDatabase& db, const CTypeList_Terrain& terrains)
{
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * From map;");
        const int32_t rows = rs.GetRecordCount();
        // The side is the square root cut to a whole number: 1600 records give 40, and so do 1650.
        const auto side = static_cast<int32_t>(std::sqrt(static_cast<double>(rows < 0 ? 0 : rows)));
        if ((m_sideX != 0 || m_sideY != 0) && m_sideX != side)
            throw CStringError("CMapScenario::LoadMap");
        check_sides(side, side);

        // The terrain is collected first and taken over only when the whole table is sound.
        std::vector<const CTerrainType*> terrain(size_t(side) * side, nullptr);
        if (rows > 0)
            rs.MoveFirst();
        // Rows may come in any order. An unknown terrain name or a cell outside the side ends the
        // load; a repeated cell takes the later row.
        while (!rs.IsEOF()) {
            const int32_t x = DAO_GetLongField("PosX", rs);
            const int32_t y = DAO_GetLongField("PosY", rs);
            std::string name;
            DAO_GetStringField(&name, "TerrainImg", rs);
            const CTerrainType* type = terrains.lookup(name);
            if (!type || x < 0 || y < 0 || x >= side || y >= side)
                throw CStringError("CMapScenario::SetTerrain");
            terrain[size_t(x) * side + size_t(y)] = type;
            rs.MoveNext();
        }
        rs.Close();
        // The right number of rows does not prove a full map: one repeated cell among 1600 leaves
        // another cell without terrain.
        for (int32_t x = 0; x < side; ++x)
            for (int32_t y = 0; y < side; ++y)
                if (!terrain[size_t(x) * side + size_t(y)])
                    throw CStringError("CMapScenario::LoadMap: no terrain at cell (" + std::to_string(x) +
                                       ", " + std::to_string(y) + ")");

        // The members change only from here on, so a throw further up leaves the previous map as
        // it was.
        m_sideX = side;
        m_sideY = side;
        empty_cells();
        for (int32_t x = 0; x < side; ++x)
            for (int32_t y = 0; y < side; ++y)
                m_cells[index(x, y)].terrain = terrain[size_t(x) * side + size_t(y)];
        m_dirty = 0;
        return true;
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

// Leaves m_dirty as it is, so a second call writes the rows again.
void CMapScenario::SaveMap(CDaoDatabase& db) const
{
    if (!m_dirty)
        return;
    try {
        // Deleting and rewriting runs in one transaction so that a failure keeps the old rows.
        db.BeginTrans();
        // BeginTrans stays outside this inner try, so that a transaction that failed to start is
        // not rolled back.
        try {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, "SELECT * From map;");
            while (!rs.IsEOF()) {
                rs.Delete();
                rs.MoveNext();
            }
            for (int32_t y = 0; y < m_sideY; ++y)
                for (int32_t x = 0; x < m_sideX; ++x) {
                    const CTerrainType* t = m_cells[index(x, y)].terrain;
                    rs.AddNew();
                    DAO_SetLongField(x, "PosX", rs);
                    DAO_SetLongField(y, "PosY", rs);
                    DAO_SetStringField(rs, "TerrainImg", t ? t->get_id() : std::string());
                    rs.Update();
                }
            rs.Close();
            db.CommitTrans();
        } catch (...) {
            db.Rollback();
            // Rethrown for the outer handler, which turns database errors into CStringError; other
            // exceptions pass through unchanged.
            throw;
        }
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

void CMapScenario::FillMap(const CTerrainType* terrain)
{
    if (!terrain)
        throw CStringError("CMapScenario::FillMap: terrain type is NULL");
    for (int32_t x = 0; x < m_sideX; ++x)
        for (int32_t y = 0; y < m_sideY; ++y)
            SetTerrain(x, y, terrain);
}

void CMapScenario::SetTerrain(int32_t x, int32_t y, const CTerrainType* terrain)
{
    if (!terrain || !is_inside(CPoint(x, y)))
        throw CStringError("CMapScenario::SetTerrain");
    m_cells[index(x, y)].terrain = terrain;
    // Set even when the cell already had this terrain.
    m_dirty = 1;
}

const CTerrainType* CMapScenario::get_terrain(const CPoint& cell) const
{
    return is_inside(cell) ? m_cells[index(cell.x, cell.y)].terrain : nullptr;
}

bool CMapScenario::is_inside(const CPoint& cell) const
{
    // With sides of 40, coordinates 0 to 39 are inside; with sides of 0, no cell is.
    return cell.x >= 0 && cell.y >= 0 && cell.x < m_sideX && cell.y < m_sideY;
}

uint32_t CMapScenario::get_mask(const CPoint& cell) const
{
    return is_inside(cell) ? m_cells[index(cell.x, cell.y)].mask : 0;
}

// A bad cell or layer gives null here, whereas the methods that change a layer throw for a bad
// layer. The mask bit decides whether the stored pointer counts.
void* CMapScenario::object_at(const CPoint& cell, int32_t layer) const
{
    if (!is_inside(cell) || layer < 0 || layer >= mslCount)
        return nullptr;
    const Cell& c = m_cells[index(cell.x, cell.y)];
    return (c.mask & (1u << layer)) ? c.objects[size_t(layer)] : nullptr;
}

// On a map of side 40, (-2,-2,3,3) becomes (0,0,3,3). A rectangle wholly outside becomes empty,
// and the callers' loops then do nothing.
CRect CMapScenario::clip(const CRect& rect) const
{
    return CRect::Intersect(rect, CRect(0, 0, m_sideX, m_sideY));
}

void CMapScenario::set_layer_in_rect(const CRect& rect, int32_t layer, void* object)
{
    check_layer(layer, "set_layer_in_rect");
    const CRect r = clip(rect);
    const uint32_t bit = 1u << layer;
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            Cell& c = m_cells[index(x, y)];
            // The first object keeps the cell; to replace it, clear the layer there first. A null
            // object occupies the cell as well, as the bit is set regardless.
            if (c.mask & bit)
                continue;
            c.objects[size_t(layer)] = object;
            c.mask |= bit;
        }
}

// Clears the cells whichever object holds them, so a rectangle larger than one object also cuts
// into its neighbours.
void CMapScenario::clear_layer_in_rect(const CRect& rect, int32_t layer)
{
    check_layer(layer, "clear_layer_in_rect");
    const CRect r = clip(rect);
    const uint32_t bit = 1u << layer;
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            Cell& c = m_cells[index(x, y)];
            c.objects[size_t(layer)] = nullptr;
            c.mask &= ~bit;
        }
}

void CMapScenario::clear_layer(int32_t layer)
{
    clear_layer_in_rect(CRect(0, 0, m_sideX, m_sideY), layer);
}

// The map is itself a rectangle, so four inside corners prove the whole. As right and bottom are
// exclusive, (38,38,40,40) tests 38 and 39 and fits a side of 40.
bool CMapScenario::is_rect_inside(const CRect& rect) const
{
    return is_inside(CPoint(rect.left, rect.top)) && is_inside(CPoint(rect.left, rect.bottom - 1)) &&
           is_inside(CPoint(rect.right - 1, rect.top)) && is_inside(CPoint(rect.right - 1, rect.bottom - 1));
}
