/*
 * Re-evaluates a requested path step by step against the scenario, building a second list that
 * replaces the caller's only once the last step has passed.
 */
#include "model/rules/PathCheck.h"

#include "model/objects/MilitaryUnit.h"
#include "model/rules/MoveCost.h"
#include "model/types/TypeIds.h"
#include "model/types/UnitType.h"

bool move_check_always_true(const CMilitaryUnit&, CMoveList&, const CScenarioCommon&) { return true; }

bool move_check_path(const CMilitaryUnit& unit, CMoveList& path, const CScenarioCommon& scenario)
{
    const CUnitType* type = unit.get_type();
    if (!type || path.IsEmpty())
        return false;
    const bool teleport = type->get_movement() == movetype_teleport;
    if (teleport && path.GetCount() != 1)
        return false;

    CMoveList checked;
    CPoint prev(unit.get_area().left, unit.get_area().top);
    for (CMoveList::POSITION pos = path.GetHeadPosition(); pos != CMoveList::kNoPos;) {
        MoveMapPos step = path.GetNext(pos);
        const CPoint cell(step.x, step.y);
        const MoveCost c = unit_cell_cost(unit, cell, scenario, false);
        if (!move_cost::may_enter(c.word))
            return false;
        // Each step is measured from the one before, the first from the top left cell of the
        // unit's area. A teleporting unit has no direction of travel, so its given facing is kept
        // and only its range is checked.
        if (!teleport) {
            const int32_t d = direction_between(prev, cell);
            if (d < 0)
                return false;
            step.facing = int16_t(d);
        } else if (step.facing < 0 || step.facing >= kDirectionCount) {
            return false;
        }
        step.cost = move_cost::cost_of(c.word);
        step.may_stop = move_cost::may_stop(c.word) ? 1 : 0;
        checked.AddTail(step);
        prev = cell;
    }
    // The list cannot be empty here: an empty path was refused above and each accepted step was
    // added.
    if (!checked.GetTail()->may_stop)
        return false;
    path.Copy(checked);
    return true;
}
