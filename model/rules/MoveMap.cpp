/*
 * Works out how far one unit can move and reads back the route to a chosen cell. fill prices the
 * cells for the unit and gives its own cell the full points, relax spreads those points outward
 * until nothing rises, and get_path climbs from the target back towards higher values. All of them
 * share one grid, so get_path needs an earlier compute for the same unit. Zero remaining points
 * mark a cell that has not been reached.
 */
#include "model/rules/MoveMap.h"

#include "model/map/MapScenario.h"
#include "model/objects/MilitaryUnit.h"
#include "model/rules/MoveCost.h"
#include "model/rules/RuleRandom.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/TypeIds.h"
#include "model/types/UnitType.h"

#include <algorithm>
#include <cstdlib>

static_assert(sizeof(CMoveMap::Cell) == 8, "the move map holds 8 bytes per cell");

// Being nearer on one axis is enough, so this is not a strict ordering and the scan order matters.
// With the reference at (0, 0), (3, 4) replaces (2, 5) because 4 < 5, yet (2, 5) would also
// replace (3, 4) because 2 < 3.
bool is_nearer_step(const CPoint& candidate, const CPoint& best, const CPoint& reference)
{
    return (best.x == -1 && best.y == -1) ||
           std::abs(candidate.x - reference.x) < std::abs(best.x - reference.x) ||
           std::abs(candidate.y - reference.y) < std::abs(best.y - reference.y);
}

// The size is read once and clamped, so a negative side gives an empty grid. The scenario is kept
// by reference and must outlive the map.
CMoveMap::CMoveMap(const CScenarioCommon& scenario)
    : m_scenario(scenario),
      m_width(std::clamp(scenario.get_map().get_side_x(), 0, CMapScenario::maxSide)),
      m_height(std::clamp(scenario.get_map().get_side_y(), 0, CMapScenario::maxSide)),
      m_cells(size_t(m_width) * size_t(m_height))
{
}

bool CMoveMap::compute(const CMilitaryUnit& unit)
{
    fill(unit);
    relax();
    return true;
}

void CMoveMap::fill(const CMilitaryUnit& unit)
{
    m_unit = &unit;
    std::fill(m_cells.begin(), m_cells.end(), Cell{});
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y) {
            const MoveCost c = unit_cell_cost(unit, CPoint(x, y), m_scenario, false);
            Cell& cell = m_cells[index(x, y)];
            cell.cost = uint8_t(move_cost::cost_of(c.word));
            cell.may_stop = move_cost::may_stop(c.word) ? 1 : 0;
            cell.may_enter = move_cost::may_enter(c.word) ? 1 : 0;
        }
    // Only the top left cell of the unit's area seeds the search; if it is off the map, no cell is
    // ever reached.
    const CRect& area = unit.get_area();
    if (is_inside(area.left, area.top))
        m_cells[index(area.left, area.top)].remaining = kStartPoints;
}

// Pulls points into a cell from its best neighbour. The neighbour is chosen by points alone, the
// first direction winning a tie; surcharge and cost come off afterwards. A best of 40, a surcharge
// of 1 and a cost of 3 give 36, stored only if the cell holds less. Checked may be false only for
// interior cells, whose neighbours all lie on the map.
template <bool Checked>
bool CMoveMap::relax_cell(int32_t x, int32_t y)
{
    Cell& cell = m_cells[index(x, y)];
    if (cell.may_enter != 1)
        return false;
    int32_t bestValue = 0;
    int32_t bestDirection = -1;
    for (int32_t d = 0; d < kDirectionCount; ++d) {
        const CPoint o = direction_offset(d);
        const int32_t nx = x + o.x;
        const int32_t ny = y + o.y;
        if constexpr (Checked) {
            if (!is_inside(nx, ny))
                continue;
        }
        const int32_t value = m_cells[index(nx, ny)].remaining;
        if (value > 0 && value > bestValue) {
            bestValue = value;
            bestDirection = d;
        }
    }
    if (bestDirection < 0)
        return false;
    const int32_t candidate = bestValue - (diagonal_surcharge(bestDirection) + int32_t(cell.cost));
    if (candidate > cell.remaining) {
        cell.remaining = candidate;
        return true;
    }
    return false;
}

bool CMoveMap::relax_border()
{
    if (m_width <= 0 || m_height <= 0)
        return false;
    bool changed = false;
    for (int32_t x = 0; x < m_width; ++x)
        changed |= relax_cell<true>(x, 0);
    for (int32_t x = 0; x < m_width; ++x)
        changed |= relax_cell<true>(x, m_height - 1);
    for (int32_t y = 0; y < m_height; ++y)
        changed |= relax_cell<true>(m_width - 1, y);
    for (int32_t y = 0; y < m_height; ++y)
        changed |= relax_cell<true>(0, y);
    return changed;
}

void CMoveMap::relax()
{
    relax_border();
    // Stored points only rise, so the loop ends after a round that changes nothing. When a side is
    // under three cells the inner sweeps are empty and the border pass does all the work.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t x = 1; x <= m_width - 2; ++x)
            for (int32_t y = 1; y <= m_height - 2; ++y)
                changed |= relax_cell<false>(x, y);
        changed |= relax_border();
        for (int32_t x = m_width - 2; x >= 1; --x)
            for (int32_t y = m_height - 2; y >= 1; --y)
                changed |= relax_cell<false>(x, y);
    }
}

bool CMoveMap::get_path(CMoveList& path, const CMilitaryUnit* unit, const CPoint& target)
{
    m_unit = unit;
    // Emptied before the tests, so a refused request leaves no old steps behind.
    path.Reset();
    if (!unit || !is_inside(target.x, target.y))
        return false;
    const Cell& t = cell(target.x, target.y);
    if (t.remaining == 0 || t.may_stop == 0)
        return false;
    if (unit->get_type() && unit->get_type()->get_movement() == movetype_teleport) {
        MoveMapPos step;
        step.x = target.x;
        step.y = target.y;
        step.cost = t.cost;
        step.may_stop = t.may_stop;
        step.facing = int16_t(RuleRand() % 8);
        path.AddTail(step);
        return true;
    }
    const CRect& area = unit->get_area();
    if (!extract_path(path, target, CPoint(area.left, area.top)))
        return false;
    path.set_facings();
    return true;
}

bool CMoveMap::fill_and_get_path(CMoveList& path, const CMilitaryUnit& unit, const CPoint& target)
{
    compute(unit);
    return get_path(path, &unit, target);
}

bool CMoveMap::extract_path(CMoveList& path, const CPoint& target, const CPoint& start) const
{
    auto step_at = [&](const CPoint& p) {
        const Cell& c = cell(p.x, p.y);
        MoveMapPos step;
        step.x = p.x;
        step.y = p.y;
        step.cost = c.cost;
        step.may_stop = c.may_stop;
        step.facing = 0;
        return step;
    };
    path.AddHead(step_at(target));
    CPoint current = target;
    // Each step must gain points, which rules out cycles. A neighbour that merely equals the
    // cell's own points may set best but leaves bestValue unchanged, so the path is given up
    // below.
    while (!(current == start)) {
        const int32_t own = cell(current.x, current.y).remaining;
        int32_t bestValue = own;
        CPoint best(-1, -1);
        for (int32_t d = 0; d < kDirectionCount; ++d) {
            const CPoint o = direction_offset(d);
            const CPoint n(current.x + o.x, current.y + o.y);
            if (!is_inside(n.x, n.y))
                continue;
            const int32_t value = cell(n.x, n.y).remaining;
            if (value > bestValue || (value == bestValue && is_nearer_step(n, best, start))) {
                bestValue = value;
                best = n;
            }
        }
        if (bestValue == own) {
            path.Reset();
            return false;
        }
        path.AddHead(step_at(best));
        current = best;
    }
    return true;
}

// With may_pass the next relax can route through the cell again, though no path may end there.
// Neighbours keep the points they already have.
void CMoveMap::close_cell(int32_t x, int32_t y, bool may_pass)
{
    if (!is_inside(x, y))
        return;
    Cell& c = m_cells[index(x, y)];
    c.remaining = 0;
    c.may_stop = 0;
    c.may_enter = may_pass ? 1 : 0;
}

// Leaves the points alone: an unreached cell stays unreachable until relax runs again.
void CMoveMap::open_cell(int32_t x, int32_t y)
{
    if (!is_inside(x, y))
        return;
    Cell& c = m_cells[index(x, y)];
    c.may_stop = 1;
    c.may_enter = 1;
}
