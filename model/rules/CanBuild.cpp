/*
 * Decides whether a player may place an object at a position, and gives a code for the first rule
 * that fails. The object is either a catalogue choice in m_what or something already on the map in
 * m_moved; the type getters and is_ methods hide that difference from the rules. check() runs the
 * rules in a fixed order, and that order settles which code is reported when several fail. The
 * area rules scan the cells of m_rect grown by a margin, and those that must not count the moved
 * object itself leave it out.
 */
#include "model/rules/CanBuild.h"

#include "model/map/MapScenario.h"
#include "model/objects/Building.h"
#include "model/objects/HQPos.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/WallChunk.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"

namespace {

// Adds the margin on all four sides; the right and bottom edges stay exclusive. A one-cell area at
// (20, 20) grown by 4 covers cells 16 to 24 both ways.
CRect Grown(const CRect& r, int32_t by) { return CRect(r.left - by, r.top - by, r.right + by, r.bottom + by); }

bool Intersects(const CRect& a, const CRect& b) { return !CRect::Intersect(a, b).IsRectEmpty(); }

} // namespace

CCanBuild::CCanBuild(const CScenarioCommon& scenario, const CGlobalTypes& globals, int32_t player,
                     const CPoint& position, const CPoint& size, const CanBuildWhat* what,
                     const CObjectsAtCell* moved)
    : m_scenario(scenario), m_globals(globals), m_what(what), m_moved(what ? nullptr : moved),
      m_pos(position), m_size(size),
      m_rect(position.x, position.y, position.x + size.x, position.y + size.y), m_player(player)
{
}

const CBuildingType* CCanBuild::hq_building_type(const CGlobalTypes& globals)
{
    const CEnumValues* ids = globals.get_building_type_ids();
    const CTypeList_Building* types = globals.get_building_types();
    if (!ids || !types)
        return nullptr;
    try {
        return types->find(CBuildingTypeId(ids->get_index("H_Center_HQ")));
    } catch (const CStringError&) {
        // A failed name lookup gives the same null as missing tables, which callers must expect;
        // hq_site_area then falls back to one cell.
        return nullptr;
    }
}

// --- the object and its kind ---------------------------------------------------------------

const CBuildingType* CCanBuild::get_building_type() const
{
    if (m_what)
        return m_what->building ? m_what->building : m_what->transforming;
    if (!m_moved)
        return nullptr;
    if (m_moved->building)
        return m_moved->building->get_type();
    // A moved unit is judged by the building type that find_by_unit gives for it, and
    // is_transforming answers true for it.
    if (m_moved->unit && m_globals.get_building_types())
        return m_globals.get_building_types()->find_by_unit(m_moved->unit->get_type_id());
    return nullptr;
}

const CWallType* CCanBuild::get_wall_type() const
{
    if (m_what)
        return m_what->wall;
    return m_moved && m_moved->wall ? m_moved->wall->get_type() : nullptr;
}

const CRoadType* CCanBuild::get_road_type() const
{
    if (m_what)
        return m_what->road;
    return m_moved && m_moved->road ? m_moved->road->get_type() : nullptr;
}

const CMineType* CCanBuild::get_mine_type() const
{
    if (m_what)
        return m_what->mine;
    return m_moved && m_moved->mine ? m_moved->mine->get_type() : nullptr;
}

// These four return null for a catalogue choice, since m_moved is then null. The placement tests
// then have no object that may stay on the cell.
const CBuilding* CCanBuild::get_moved_building() const { return m_moved ? m_moved->building : nullptr; }
const CWallChunk* CCanBuild::get_moved_wall() const { return m_moved ? m_moved->wall : nullptr; }
const CRoadChunk* CCanBuild::get_moved_road() const { return m_moved ? m_moved->road : nullptr; }
const CMineUnit* CCanBuild::get_moved_mine() const { return m_moved ? m_moved->mine : nullptr; }

bool CCanBuild::is_transforming() const
{
    if (m_what)
        return m_what->transforming != nullptr;
    if (!m_moved)
        return false;
    // A moved building counts as transforming when its type can turn into a unit, and is_building
    // is then false for it.
    if (m_moved->building)
        return m_moved->building->get_type() && m_moved->building->get_type()->transforms_into_unit();
    return m_moved->unit != nullptr;
}

bool CCanBuild::is_building() const
{
    if (m_what)
        return m_what->building != nullptr;
    return m_moved && m_moved->building && !is_transforming();
}

bool CCanBuild::is_wall() const { return m_what ? m_what->wall != nullptr : m_moved && m_moved->wall; }

bool CCanBuild::is_road() const
{
    if (m_what)
        return m_what->road != nullptr;
    // A moved cell can hold several objects, so the kinds are ranked: a wall on a road is judged
    // as a wall, and a road hides a mine in is_mine.
    return m_moved && !m_moved->building && !m_moved->unit && !m_moved->wall && m_moved->road;
}

bool CCanBuild::is_mine() const
{
    if (m_what)
        return m_what->mine != nullptr;
    return m_moved && !m_moved->building && !m_moved->unit && !m_moved->wall && !m_moved->road &&
           m_moved->mine;
}

bool CCanBuild::is_hq_building() const
{
    const CBuildingType* type = get_building_type();
    return is_building() && type && type->get_type_id().name() == "H_Center_HQ";
}

// --- component tests -------------------------------------------------------------------------

bool CCanBuild::class_placement() const
{
    if (is_mine()) {
        const CMineType* type = get_mine_type();
        return type && CMineUnit::can_build(m_pos, m_scenario, type->get_type_id(), get_moved_mine());
    }
    if (is_wall())
        return CWallChunk::can_build(m_pos, m_scenario, get_moved_wall());
    if (is_road())
        return CRoadChunk::can_build(m_pos, m_scenario, get_moved_road());
    // Buildings and transforming units end here, as their kind has no branch above. Without a
    // building type nothing can be placed, so the answer is false.
    const CBuildingType* type = get_building_type();
    if (!type)
        return false;
    const CBuilding* moved = get_moved_building();
    return CBuilding::can_build(m_scenario, m_pos, *type, moved ? moved->get_id() : CBuilding::noBuilding,
                                moved != nullptr);
}

bool CCanBuild::own_structure_near() const
{
    // Buildings, walls and roads of the player count within four cells, corners included; units
    // and mines do not. The moved object is skipped, as its old place would otherwise satisfy the
    // rule by itself.
    const CRect r = Grown(m_rect, 4);
    const CBuilding* movedBuilding = get_moved_building();
    const CWallChunk* movedWall = get_moved_wall();
    const CRoadChunk* movedRoad = get_moved_road();
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            CObjectsAtCell at;
            m_scenario.objects_at_cell(CPoint(x, y), at);
            if (at.building && at.building->get_owner() == m_player &&
                !(movedBuilding && at.building->get_id() == movedBuilding->get_id()))
                return true;
            if (at.wall && at.wall->get_owner() == m_player &&
                !(movedWall && at.wall->get_area() == movedWall->get_area()))
                return true;
            if (at.road && at.road->get_owner() == m_player &&
                !(movedRoad && at.road->get_area() == movedRoad->get_area()))
                return true;
        }
    return false;
}

bool CCanBuild::inside_border() const
{
    const int32_t w = m_scenario.get_map().get_side_x();
    const int32_t h = m_scenario.get_map().get_side_y();
    // The right and bottom edges are exclusive but obey the same limit. On a side of 96 an edge
    // may be 13 to 82, so a one-cell object may start at 13 to 81.
    auto ok = [](int32_t v, int32_t side) { return v >= 13 && v < side - 13; };
    return ok(m_rect.left, w) && ok(m_rect.right, w) && ok(m_rect.top, h) && ok(m_rect.bottom, h);
}

template <typename Fn>
bool CCanBuild::any_in_ring(Fn fn) const
{
    const CRect r = Grown(m_rect, 1);
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            // Corners are left out because only cells sharing a side count as adjacent. An area of
            // 2 by 2 has a surrounding square of 16 cells, of which 4 corners and 4 inner cells
            // drop out, leaving 8 to test.
            const bool corner = (x == r.left || x == r.right - 1) && (y == r.top || y == r.bottom - 1);
            const bool inside = m_rect.PtInRect(CPoint(x, y));
            if (!corner && !inside && fn(CPoint(x, y)))
                return true;
        }
    return false;
}

bool CCanBuild::has_road_adjacent() const
{
    const CBuildingType* type = get_building_type();
    // Building types with position 1 need no road, so the rule counts as met without looking at
    // the map.
    if ((is_building() || is_transforming()) && type && type->get_position() == 1)
        return true;
    return any_in_ring([&](const CPoint& c) { return m_scenario.get_roads().object_at(c) != nullptr; });
}

bool CCanBuild::has_wall_adjacent() const
{
    return any_in_ring([&](const CPoint& c) { return m_scenario.get_walls().object_at(c) != nullptr; });
}

CRect CCanBuild::hq_site_area(const CPoint& cell) const
{
    const CBuildingType* hq = hq_building_type(m_globals);
    const auto [sx, sy] = hq ? hq->get_size() : std::pair<int32_t, int32_t>(1, 1);
    return CRect(cell.x, cell.y, cell.x + sx, cell.y + sy);
}

bool CCanBuild::touches_hq_site() const
{
    for (const CHQPos& site : m_scenario.get_hq_positions()) {
        // Overlapping the site itself ends the search with false, while lying in the one-cell
        // margin gives true. For a 3 by 3 site at (20, 20), a road at (19, 20) touches it and one
        // at (20, 20) does not. Unlike any_in_ring, the margin includes the corners, so (19, 19)
        // touches too.
        const CRect area = hq_site_area(site.get_pos());
        if (Intersects(m_rect, area))
            return false;
        if (Intersects(m_rect, Grown(area, 1)))
            return true;
    }
    return false;
}

bool CCanBuild::clear_of_hq_sites() const
{
    // Stricter than touches_hq_site: the margin around a site is forbidden as well as the site.
    for (const CHQPos& site : m_scenario.get_hq_positions())
        if (Intersects(m_rect, Grown(hq_site_area(site.get_pos()), 1)))
            return false;
    return true;
}

bool CCanBuild::no_building_close() const
{
    // Looks at the footprint and the full ring around it, so a building touching only at a corner
    // is too close. The moved building may overlap its own old place.
    const CRect r = Grown(m_rect, 1);
    const CBuilding* moved = get_moved_building();
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const CBuilding* b = m_scenario.get_buildings().object_at(CPoint(x, y));
            if (b && !(moved && b->get_id() == moved->get_id()))
                return false;
        }
    return true;
}

bool CCanBuild::no_foreign_building_near() const
{
    // Any building of another player within six cells counts, whatever its type. For one cell at
    // (30, 30) that is 24 to 36 both ways.
    const CRect r = Grown(m_rect, 6);
    for (int32_t x = r.left; x < r.right; ++x)
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const CBuilding* b = m_scenario.get_buildings().object_at(CPoint(x, y));
            if (b && b->get_owner() != m_player)
                return false;
        }
    return true;
}

bool CCanBuild::on_bridge_cell() const
{
    const CTerrainType* t = m_scenario.get_map().get_terrain(m_pos);
    return t && (t->get_type() == 1 || t->get_type() == 2);
}

// --- the check -------------------------------------------------------------------------------

// A road on a bridge cell is judged by the bridge rules alone (step 5 below), in the order road
// type, bridge position, placement: its placement test fails on every cell that is not a bridge
// position, so run first it would hide the bridge codes behind code 2.
bool CCanBuild::check(int32_t& code) const
{
    // The code is written only when the answer is false; after true it still holds whatever the
    // caller put there.
    const bool road = is_road();
    const bool bridge = road && on_bridge_cell();
    if (!bridge && !class_placement()) {
        code = cbWrongTerrain;
        return false;
    }
    // A headquarters needs only its placement test and an exact match with a site position; the
    // rules on distance, border and roads below do not apply to it.
    if (is_hq_building()) {
        for (const CHQPos& site : m_scenario.get_hq_positions())
            if (site.get_pos() == m_pos)
                return true;
        code = cbHQSite;
        return false;
    }
    const CBuildingType* type = get_building_type();
    // Such types may be placed away from the player's own structures, and has_road_adjacent also
    // lets them pass later, but the border and building distance rules still hold.
    const bool positionOne = (is_building() || is_transforming()) && type && type->get_position() == 1;
    if (!positionOne && !own_structure_near()) {
        code = cbTooFarFromOwn;
        return false;
    }
    if (!inside_border()) {
        code = cbProvinceBorder;
        return false;
    }
    if (road) {
        if (bridge) {
            const CRoadType* roadType = get_road_type();
            if (!roadType || roadType->get_type() != 1) {
                code = cbBridgeNeedsHiTech;
                return false;
            }
            if (m_scenario.get_roads().get_bridge_positions().find(m_pos) == nullptr) {
                code = cbCantBuildBridge;
                return false;
            }
            if (!CRoadChunk::can_build(m_pos, m_scenario, nullptr)) {
                code = cbCantBuildThere;
                return false;
            }
        }
        // A road must continue another road or start at the edge of a headquarters site. Roads are
        // finished here, before the rule that keeps other objects out of that margin.
        if (!touches_hq_site() && !has_road_adjacent()) {
            code = cbNeedsRoad;
            return false;
        }
        return true;
    }
    // This stands before the early return for mines and walls, so they too must keep clear of the
    // sites.
    if (!clear_of_hq_sites()) {
        code = cbAroundHQ;
        return false;
    }
    if (is_mine() || is_wall())
        return true;
    // A transforming object may also stand beside a wall; an ordinary building needs a road.
    const bool adjacent = is_transforming() ? has_road_adjacent() || has_wall_adjacent() : has_road_adjacent();
    if (!adjacent) {
        code = cbNeedsRoad;
        return false;
    }
    if (!no_building_close()) {
        code = cbTooNearBuildings;
        return false;
    }
    if (!no_foreign_building_near()) {
        code = cbTooNearForeignHQ;
        return false;
    }
    return true;
}
