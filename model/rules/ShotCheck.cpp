/*
 * Decides whether a shot is possible as soon as a CShotCheck is constructed; the accessors only
 * report the outcome. run first rejects bad targets, missing weapons and missing points, then
 * tries the cells of the object aimed at until one is in range with a clear line. The target may
 * therefore move from the cell asked for to another cell of the same object. The hit cell belongs
 * to the last line traced.
 */
#include "model/rules/ShotCheck.h"

#include "model/lists/PosList.h"
#include "model/map/Line.h"
#include "model/map/MapScenario.h"
#include "model/objects/Building.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RuinChunk.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/BuildingType.h"
#include "model/types/MineType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"

#include <algorithm>
#include <cstdlib>

// m_target must be set before run, which reads it as the cell asked for.
CShotCheck::CShotCheck(const CPoint& target, const CMilitaryUnit& shooter, const CScenarioCommon& scenario,
                       bool allied)
    : m_target(target)
{
    run(area_centre(shooter.get_area()), shooter, scenario, allied);
}

CShotCheck::CShotCheck(const CPoint& target, const CPoint& origin, const CMilitaryUnit& shooter,
                       const CScenarioCommon& scenario, bool allied)
    : m_target(target)
{
    run(origin, shooter, scenario, allied);
}

CShotCheck check_shot(const CMilitaryUnit& unit, const CPoint& target, const CScenarioCommon& scenario,
                      bool allied)
{
    return CShotCheck(target, unit, scenario, allied);
}

// The right and bottom edges are exclusive, and an even width picks the cell left of the middle:
// left 4 and right 8 give 4 + (3 >> 1) = 5.
CPoint CShotCheck::area_centre(const CRect& area)
{
    return CPoint(area.left + ((area.right - area.left - 1) >> 1), area.top + ((area.bottom - area.top - 1) >> 1));
}

// Without a hit, out still receives kNoCell.
bool CShotCheck::get_hit_cell(CPoint* out) const
{
    if (out)
        *out = m_hit;
    return !(m_hit == kNoCell);
}

void CShotCheck::run(const CPoint& origin, const CMilitaryUnit& shooter, const CScenarioCommon& scenario,
                     bool allied)
{
    const CPoint asked = m_target;
    if (!scenario.get_map().is_inside(asked) || shooter.get_area().PtInRect(asked)) {
        m_code = shotInvalidTarget;
        return;
    }
    const CUnitType* type = shooter.get_type();
    if (!type || !type->has_weapon()) {
        m_code = shotNoWeapon;
        return;
    }
    if (shooter.get_available_ap() < type->get_action_points_shoot()) {
        m_code = shotNoActionPoints;
        return;
    }

    CObjectsAtCell at;
    scenario.objects_at_cell(asked, at);
    // A building takes precedence here: when both are on the cell, the unit's relation is not
    // examined. A cell with neither is accepted, so bare ground can be shot at.
    if (at.building) {
        if (CBuilding::relation(shooter.get_owner(), *at.building, allied) != relationHostile) {
            m_code = shotInvalidTarget;
            return;
        }
    } else if (at.unit) {
        if (CMilitaryUnit::relation_to_unit(shooter, *at.unit, allied) != relationHostile) {
            m_code = shotInvalidTarget;
            return;
        }
    }

    // Here the unit comes before the building. Sorting by distance from the cell asked for makes
    // that cell the first choice and the object's other cells fallbacks.
    CPosList candidates;
    if (at.unit) {
        const CRect& a = at.unit->get_area();
        const int32_t sx = at.unit->get_type() ? at.unit->get_type()->get_size_x() : a.Width();
        const int32_t sy = at.unit->get_type() ? at.unit->get_type()->get_size_y() : a.Height();
        for (int32_t i = 0; i < sx; ++i)
            for (int32_t j = 0; j < sy; ++j)
                candidates.push_back(CPoint(a.left + i, a.top + j));
        candidates.sort_nearest_first(asked);
    } else if (at.building) {
        const CRect& a = at.building->get_area();
        const auto [sx, sy] = at.building->get_type() ? at.building->get_type()->get_size()
                                                      : std::pair<int32_t, int32_t>(a.Width(), a.Height());
        for (int32_t i = 0; i < sx; ++i)
            for (int32_t j = 0; j < sy; ++j)
                candidates.push_back(CPoint(a.left + i, a.top + j));
        candidates.sort_nearest_first(asked);
    }
    // Covers bare ground, and also an object whose type gives a size of zero.
    if (candidates.empty())
        candidates.push_back(asked);

    bool anyOutOfRange = false;
    bool anyTooClose = false;
    for (const CPoint& cell : candidates) {
        // Distance is the larger of the two axis differences: from (10, 10) to (13, 8) it is 3.
        // The range is inclusive and the minimum exclusive, so a minimum of 2 and a range of 5
        // allow distances 3 to 5.
        const int32_t d = std::max(std::abs(origin.x - cell.x), std::abs(origin.y - cell.y));
        const bool inRange = d <= type->get_weapon_range();
        const bool beyondMinimum = d > type->get_weapon_min_range();
        anyOutOfRange |= !inRange;
        anyTooClose |= !beyondMinimum;
        if (inRange && beyondMinimum && line_of_fire(origin, cell, shooter, scenario)) {
            m_code = shotOk;
            m_target = cell;
            return;
        }
    }
    // One candidate out of range outweighs the other reasons: with range 5, a cell at distance 6
    // and a blocked one at 5 together report shotOutOfRange.
    m_code = anyOutOfRange ? shotOutOfRange : anyTooClose ? shotTooClose : shotNoLineOfFire;
}

// Relies on run having rejected a shooter without a type. The hit cell is cleared on entry so that
// a line traced for an earlier candidate leaves nothing behind.
bool CShotCheck::line_of_fire(const CPoint& origin, const CPoint& cell, const CMilitaryUnit& shooter,
                              const CScenarioCommon& scenario)
{
    m_hit = kNoCell;
    const CUnitType* type = shooter.get_type();
    if (type->get_weapon_type() == 1)
        return true;
    // The longest line of the largest map fits the fixed store, so a shot builds no allocation
    // beyond the store itself.
    const CLine line(LinePoint{origin.x, origin.y}, LinePoint{cell.x, cell.y}, new CStaticLineArray);
    const int32_t last = line.last_index();
    // Both ends are left out, so neither the origin nor the target cell can block the shot, and an
    // adjacent target has nothing to check.
    for (int32_t i = 1; i < last; ++i) {
        const LinePoint p = line.cell_at(i);
        const CPoint here(p.x, p.y);
        CObjectsAtCell at;
        scenario.objects_at_cell(here, at);
        bool stop = false;
        if (at.terrain && !at.terrain->can_fire_through())
            stop = true;
        else if (at.ruin && at.ruin->get_type() && at.ruin->get_type()->blocks_fire())
            stop = true;
        else if (at.building) {
            const CRect& a = at.building->get_area();
            const bool single = a.Width() == 1 && a.Height() == 1;
            // The corners are compared with the cell aimed at, not the one being crossed. For an
            // area from (4, 4) to the exclusive edge (6, 6), a shot at (5, 4), (4, 5) or (5, 5)
            // passes over the building's other cells, while any other shot is stopped by it.
            const bool corner = cell == CPoint(a.right - 1, a.top) || cell == CPoint(a.left, a.bottom - 1) ||
                                cell == CPoint(a.right - 1, a.bottom - 1);
            stop = single || !corner;
        }
        // A shooter larger than one cell may have its own cells on the line; they must not block
        // it.
        if (!stop && at.unit && at.unit->get_id() != shooter.get_id())
            stop = true;
        if (!stop && at.wall)
            stop = true;
        if (!stop && at.mine && at.mine->get_type() && at.mine->get_type()->affects_grav_units()) {
            // A floating mine is met by the shot even when the shooter does not know it; a known
            // one stops it.
            m_hit = here;
            stop = at.mine->is_visible_to(shooter.get_owner());
        }
        // An obstacle replaces the cell of a floating mine noted earlier on the same line.
        if (stop) {
            m_hit = here;
            return false;
        }
    }
    return true;
}
