/*
 * Keeps the roads of a scenario, chooses the image piece of each from its neighbours, and works
 * out where bridges may stand. Roads come from a database row, a storage record or a type and
 * cell, and each way ends in the same validity test. The list recomputes pieces after a load,
 * insert or removal, since one change alters the look of adjacent roads. build_bridge_positions()
 * has to run before can_build() or validate_list() is asked about water cells, because both rely
 * on the positions it collects.
 */
#include "model/objects/RoadChunk.h"

#include "model/db/DaoHelpers.h"
#include "model/map/MapScenario.h"
#include "model/objects/MapObject.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/GlobalTypes.h"
#include "model/types/RoadType.h"
#include "model/types/TerrainType.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The piece that joins a road to its neighbours, by 8 W + 4 E + 2 N + S.
constexpr int32_t kPieceByNeighbours[16] = {0, 9, 10, 7, 8, 13, 12, 2, 11, 15, 14, 5, 6, 3, 4, 1};

// The bridge pieces by joined piece and orientation; every other entry is 32 (no image).
int32_t BridgePiece(int32_t piece, int32_t orientation)
{
    struct Row {
        int32_t piece;
        int32_t pieces[4];
    };
    // Pieces 6, 8 and 11 join west or east and have images for orientations 0 and 1; 7, 9 and 10
    // join north or south and have them for 2 and 3. Piece 0, without neighbours, has all four.
    // Piece 9 with orientation 2 gives 26, with orientation 0 it gives 32.
    static constexpr Row rows[] = {
        {0, {16, 20, 24, 28}}, {6, {17, 21, 32, 32}},  {7, {32, 32, 25, 29}},  {8, {18, 22, 32, 32}},
        {9, {32, 32, 26, 30}}, {10, {32, 32, 27, 31}}, {11, {19, 23, 32, 32}},
    };
    if (orientation < 0 || orientation > 3)
        return CRoadChunk::unsetPiece;
    for (const Row& r : rows)
        if (r.piece == piece)
            return r.pieces[orientation];
    return CRoadChunk::unsetPiece;
}

// The terrain class of a cell, -1 off the map.
int32_t TerrainClass(const CMapScenario& map, const CPoint& cell)
{
    const CTerrainType* t = map.get_terrain(cell);
    return t ? t->get_type() : -1;
}

const CRoadType* FindRoadType(const CGlobalTypes& globals, int32_t id)
{
    // The id is not range-checked here; invalid() later accepts only 0 and 1 and a type that was
    // found.
    const CTypeList_Road* types = globals.get_road_types();
    return types ? types->find(static_cast<roadtype>(id)) : nullptr;
}

void DefaultNotice(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// One handler shared by all road lists; set_notice() replaces it, and null brings the default
// back.
CRoadList::NoticeFn g_notice = DefaultNotice;

} // namespace

CRoadChunk::CRoadChunk(const CRoadChunk& other) { *this = other; }

// The row holds no piece; a list computes it once the road has its neighbours.
CRoadChunk::CRoadChunk(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        m_roadType = DAO_GetLongField("roadtype", rs);
        m_x = DAO_GetLongField("PosX", rs);
        m_y = DAO_GetLongField("PosY", rs);
        m_owner = DAO_GetLongField("playerOwner", rs);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    m_type = FindRoadType(globals, m_roadType);
    if (invalid())
        throw CStringError("CRoadChunk load ctor: invalid");
}

CRoadChunk::CRoadChunk(const storage& record, const CGlobalTypes& globals)
    : m_roadType(record.roadtype), m_x(record.x), m_y(record.y), m_owner(record.owner)
{
    m_type = FindRoadType(globals, m_roadType);
    if (invalid())
        throw CStringError("CRoadChunk network msg ctor");
}

CRoadChunk::CRoadChunk(const CRoadType* type, const CPoint& cell, int32_t owner)
    : m_type(type), m_x(cell.x), m_y(cell.y), m_owner(owner)
{
    if (!type)
        throw CStringError("CRoadChunk std ctor: invalid road type");
    m_roadType = type->get_type();
    if (invalid())
        throw CStringError("CRoadChunk std ctor: invalid");
}

CRoadChunk& CRoadChunk::operator=(const CRoadChunk& other)
{
    // All fields are copied before the test, so a throw leaves the refused values in the target.
    m_roadType = other.m_roadType;
    m_type = other.m_type;
    m_x = other.m_x;
    m_y = other.m_y;
    m_piece = other.m_piece;
    m_owner = other.m_owner;
    m_highlight = other.m_highlight;
    if (invalid())
        throw CStringError("CRoadChunk assignment operator: invalid");
    return *this;
}

bool CRoadChunk::invalid() const
{
    // The null test must precede the call on m_type. unsetPiece itself is allowed, because a road
    // without a suitable image is still a valid road. The coordinates have no upper bound here;
    // area() and can_build() compare them with the map.
    return (m_roadType != 0 && m_roadType != 1) || m_type == nullptr || !IsPlayer(m_owner) ||
           m_type->invalid() || m_x < 0 || m_y < 0 || m_piece < 0 || m_piece > unsetPiece;
}

void CRoadChunk::get_storage(storage& record) const
{
    // The casts keep the low 16 bits of each value.
    record.roadtype = static_cast<uint16_t>(m_roadType);
    record.x = static_cast<uint16_t>(m_x);
    record.y = static_cast<uint16_t>(m_y);
    record.owner = static_cast<uint16_t>(m_owner);
}

void CRoadChunk::save(CDaoRecordset& rs) const
{
    // Database errors leave as CStringError with their text, so callers need not catch
    // CDaoException here.
    try {
        DAO_SetLongField(m_roadType, "roadtype", rs);
        DAO_SetLongField(m_x, "PosX", rs);
        DAO_SetLongField(m_y, "PosY", rs);
        DAO_SetLongField(m_owner, "playerOwner", rs);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

void CRoadChunk::area(const CPoint& cell, CScenarioCommon& scenario)
{
    const CRect next(cell.x, cell.y, cell.x + 1, cell.y + 1);
    if (!scenario.get_map().is_rect_inside(next))
        throw CStringError("CRoadChunk::area");
    // The old area is read before the coordinates change, as the layer update needs both. A cell
    // off the map has thrown by now, with the road untouched.
    const CRect old = get_area();
    m_x = cell.x;
    m_y = cell.y;
    scenario.get_roads().register_layer(this, old, next);
}

int32_t CRoadChunk::get_ar() const { return m_type ? m_type->get_ar() : 0; }

bool CRoadChunk::withstands_damage(int32_t damage, bool spare) const
{
    // Damage equal to the value already destroys the road: with 10, damage 9 is withstood and 10
    // is not. The flag overrides any damage.
    return spare || damage < get_ar();
}

uint8_t CRoadChunk::get_map_colour(const CGlobalTypes& globals) const
{
    uint8_t colour = 0;
    globals.get_road_map_colour(colour, m_roadType);
    return colour;
}

// Sorts a cell for building: 0 open ground, 1 shallow water, 2 deep water, 3 anything else. Throws
// off the map, so callers test the cell first.
int32_t CRoadChunk::state(const CPoint& cell, const CScenarioCommon& scenario)
{
    const CTerrainType* terrain = scenario.get_map().get_terrain(cell);
    if (!terrain)
        throw CStringError("CRoadChunk::state");
    switch (terrain->get_type()) {
    case 3:
        return 0;
    case 2:
        return 1;
    case 1:
        return 2;
    default:
        return 3;
    }
}

int32_t CRoadChunk::get_piece_state(const CScenarioCommon& scenario) const
{
    return state(get_pos(), scenario);
}

bool CRoadChunk::can_build(const CPoint& cell, const CScenarioCommon& scenario,
                           const CRoadChunk* staying)
{
    // Must come first, because state() throws for a cell off the map.
    if (!scenario.get_map().is_inside(cell))
        return false;
    CObjectsAtCell at;
    scenario.objects_at_cell(cell, at);
    if (at.unit || at.building || at.wall)
        return false;
    if (at.road && at.road != staying)
        return false;
    const int32_t s = state(cell, scenario);
    if (s == 3)
        return false;
    if (s == 0)
        return true;
    // From here on the cell is water, and only a cell of a possible bridge will do.
    const CRoadList& roads = scenario.get_roads();
    if (roads.get_bridge_positions().find(cell) == nullptr)
        return false;
    if (s == 1)
        return true;
    // Deep water also needs a road of any type on one of the four sides, so a bridge grows
    // outwards from the shallow cells and cannot start in the middle.
    const CPoint neighbours[4] = {{cell.x - 1, cell.y}, {cell.x + 1, cell.y}, {cell.x, cell.y - 1},
                                  {cell.x, cell.y + 1}};
    for (const CPoint& n : neighbours)
        if (roads.object_at(n))
            return true;
    return false;
}

// Only roads of the same type count as neighbours. With roads to the west and east the index is 8
// + 4 = 12 and the piece 6; with north and south it is 2 + 1 = 3 and the piece 7.
void CRoadChunk::compute_piece(const CRoadList& roads)
{
    const int32_t w = roads.has_road_of_type(CPoint(m_x - 1, m_y), m_roadType) ? 1 : 0;
    const int32_t e = roads.has_road_of_type(CPoint(m_x + 1, m_y), m_roadType) ? 1 : 0;
    const int32_t n = roads.has_road_of_type(CPoint(m_x, m_y - 1), m_roadType) ? 1 : 0;
    const int32_t s = roads.has_road_of_type(CPoint(m_x, m_y + 1), m_roadType) ? 1 : 0;
    m_piece = kPieceByNeighbours[8 * w + 4 * e + 2 * n + s];
}

void CRoadChunk::compute_bridge_piece(const CScenarioCommon& scenario)
{
    const CMapScenario& map = scenario.get_map();
    // True when a is water, shallow or deep, and b is open ground: the bridge comes ashore at b.
    auto f = [&](const CPoint& a, const CPoint& b) {
        const int32_t ta = TerrainClass(map, a);
        return (ta == 1 || ta == 2) && TerrainClass(map, b) == 3;
    };
    const CPoint west(m_x - 1, m_y), east(m_x + 1, m_y), north(m_x, m_y - 1), south(m_x, m_y + 1);
    // 3 is the fallback, used when none of the three tests holds, whether or not the south is
    // water.
    int32_t orientation = 3;
    if (f(west, east))
        orientation = 0;
    else if (f(east, west))
        orientation = 1;
    else if (f(north, south))
        orientation = 2;
    // The ordinary piece is the key into the bridge table, so it must be fresh; a stored bridge
    // piece would find no row. Roads west and east with water to the west and land to the east
    // give piece 6, orientation 0, and so 17. A later update_pieces() puts the ordinary piece
    // back.
    compute_piece(scenario.get_roads());
    m_piece = BridgePiece(m_piece, orientation);
}

void CRoadList::set_notice(NoticeFn fn) { g_notice = fn ? fn : DefaultNotice; }

void CRoadList::notice_duplicate(const CRoadChunk& road) const
{
    char text[64];
    std::snprintf(text, sizeof text, "two roads at pos %d , %d ", road.get_pos().x, road.get_pos().y);
    g_notice(text);
}

void CRoadList::insert_no_pieces(const CRoadChunk& road)
{
    // A second road on the cell is reported, not refused. The pieces stay out of date until the
    // caller runs update_pieces(), which lets many roads be added with one recomputation.
    if (find(road.get_pos()))
        notice_duplicate(road);
    CObjList2::insert(road);
}

void CRoadList::insert(const CRoadChunk& road)
{
    insert_no_pieces(road);
    update_pieces();
}

void CRoadList::remove(const CPoint& cell)
{
    CObjList2::remove(cell);
    update_pieces();
}

bool CRoadList::load(CDaoDatabase& db, const std::string& sql, const CGlobalTypes& globals)
{
    const bool added = CObjList2::load(db, sql, globals);
    // The list is ordered by cell, so two roads on one cell stand side by side.
    const CRoadChunk* previous = nullptr;
    // Goes over the whole list, not just the rows added now.
    for (const CRoadChunk& r : m_elements) {
        if (previous && previous->get_pos() == r.get_pos())
            notice_duplicate(r);
        previous = &r;
    }
    update_pieces();
    return added;
}

bool CRoadList::has_road_of_type(const CPoint& cell, int32_t roadType) const
{
    const CRoadChunk* r = object_at(cell);
    return r && r->get_type_id() == roadType;
}

void CRoadList::update_pieces()
{
    // The order does not matter: compute_piece() reads the positions and types of neighbours,
    // never their pieces.
    for (CRoadChunk& r : m_elements)
        r.compute_piece(*this);
}

void CRoadList::update_pieces_around(const CPoint& cell)
{
    // Covers every road whose piece can depend on the cell. The four diagonal cells are not
    // neighbours of it, and recomputing them changes nothing.
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy)
            if (CRoadChunk* r = object_at(CPoint(cell.x + dx, cell.y + dy)))
                r->compute_piece(*this);
}

void CRoadList::validate_list(const CScenarioCommon& scenario) const
{
    for (const CRoadChunk& r : m_elements)
        if (!CRoadChunk::can_build(r.get_pos(), scenario, &r))
            throw CStringError("CRoadList::validate_list\nRoad( " + std::to_string(r.get_pos().x) +
                               "," + std::to_string(r.get_pos().y) + "at invalid pos");
}

void CRoadList::build_bridge_positions(const CScenarioCommon& scenario)
{
    const CMapScenario& map = scenario.get_map();
    auto terrain = [&](int32_t x, int32_t y) { return TerrainClass(map, CPoint(x, y)); };
    auto water = [](int32_t t) { return t == 1 || t == 2; };

    std::vector<BridgePos> candidates;
    // The last row and column are left out as starting cells, since a crossing runs east or south
    // and needs room beyond its start.
    for (int32_t y = 0; y <= map.get_side_y() - 2; ++y)
        for (int32_t x = 0; x <= map.get_side_x() - 2; ++x) {
            if (terrain(x, y) != 2)
                continue;
            // The start is a shallow cell with open ground behind it and water ahead. West to east
            // is tried first, so a cell that fits both ways yields only that candidate.
            if (water(terrain(x + 1, y)) && terrain(x - 1, y) == 3)
                candidates.push_back({x, y, x, y, 1});
            else if (water(terrain(x, y + 1)) && terrain(x, y - 1) == 3)
                candidates.push_back({x, y, x, y, 0});
        }

    // A bridge crosses deep water from shallow water to shallow water and lands on open ground.
    std::vector<BridgePos> crossings;
    for (BridgePos c : candidates) {
        const int32_t dx = c.alongX ? 1 : 0;
        const int32_t dy = c.alongX ? 0 : 1;
        int32_t x = c.startX + dx;
        int32_t y = c.startY + dy;
        // Skips the deep cells and stops at the first other one; off the map the class is -1,
        // which ends the walk too. For classes 3 2 1 1 2 3 at x = 4 to 9 the start is 5 and the
        // end 8. Two shallow cells side by side are enough, with no deep water between.
        while (terrain(x, y) == 1) {
            x += dx;
            y += dy;
        }
        if (terrain(x, y) != 2 || terrain(x + dx, y + dy) != 3)
            continue;
        c.endX = x;
        c.endY = y;
        crossings.push_back(c);
    }

    // Of two crossings side by side only the first is kept.
    std::vector<BridgePos> kept;
    std::vector<bool> removed(crossings.size(), false);
    for (size_t i = 0; i < crossings.size(); ++i) {
        // A dropped crossing drops no others. With equal x values and y = 4, 5 and 6, the first
        // removes the second, and the third stays because it is 2 away from the first.
        if (removed[i])
            continue;
        const BridgePos& a = crossings[i];
        for (size_t j = i + 1; j < crossings.size(); ++j) {
            const BridgePos& b = crossings[j];
            const bool startsTouch =
                std::abs(a.startX - b.startX) == 1 || std::abs(a.startY - b.startY) == 1;
            const bool endsTouch = std::abs(a.endX - b.endX) == 1 || std::abs(a.endY - b.endY) == 1;
            if (startsTouch && endsTouch)
                removed[j] = true;
        }
        kept.push_back(a);
    }

    m_bridgePositions.clear();
    for (const BridgePos& c : kept) {
        const int32_t dx = c.alongX ? 1 : 0;
        const int32_t dy = c.alongX ? 0 : 1;
        // Both ends go in first, then the cells between: start 5 and end 8 give 5, 8, 6, 7. The
        // end lies at least one step past the start on the same line, so the loop below
        // terminates.
        std::vector<CPoint> cells = {CPoint(c.startX, c.startY), CPoint(c.endX, c.endY)};
        for (int32_t x = c.startX + dx, y = c.startY + dy; x != c.endX || y != c.endY; x += dx, y += dy)
            cells.push_back(CPoint(x, y));
        bool taken = false;
        for (const CPoint& p : cells)
            taken = taken || m_bridgePositions.find(p) != nullptr;
        // A crossing that shares even one cell with an earlier one is left out whole, so no cell
        // is listed twice and no partial bridge is offered.
        if (!taken)
            m_bridgePositions.insert(m_bridgePositions.end(), cells.begin(), cells.end());
    }
}
