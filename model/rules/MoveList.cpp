/*
 * Turns a list of cells into a costed path and finds how far a number of action points carries the
 * unit along it. set_facings needs the start cell at the head for the first direction and then
 * drops it, so it must run once per build. The queries by points and truncate all rest on
 * last_affordable_pos and so agree on where the path ends.
 */
#include "model/rules/MoveList.h"

#include "model/lists/PosList.h"
#include "model/objects/MilitaryUnit.h"
#include "model/rules/MoveCost.h"
#include "model/rules/RuleRandom.h"
#include "model/types/TypeIds.h"
#include "model/types/UnitType.h"

namespace {

MoveMapPos StepAt(const CPoint& cell, const CMilitaryUnit& unit, const CScenarioCommon& scenario)
{
    const MoveCost c = unit_cell_cost(unit, cell, scenario, false);
    MoveMapPos step;
    step.x = cell.x;
    step.y = cell.y;
    step.cost = move_cost::cost_of(c.word);
    step.may_stop = move_cost::may_stop(c.word) ? 1 : 0;
    step.facing = 0;
    return step;
}

} // namespace

void CMoveList::build_from_cells(CPosList& cells, const CMilitaryUnit& unit, const CScenarioCommon& scenario)
{
    Reset();
    const bool teleport = unit.get_type() && unit.get_type()->get_movement() == movetype_teleport;
    if (teleport) {
        if (!cells.empty()) {
            MoveMapPos step = StepAt(cells.front(), unit, scenario);
            step.facing = int16_t(RuleRand() % 8);
            AddTail(step);
        }
    } else {
        const CRect& area = unit.get_area();
        AddTail(StepAt(CPoint(area.left, area.top), unit, scenario));
        for (const CPoint& cell : cells)
            AddTail(StepAt(cell, unit, scenario));
        set_facings();
    }
    cells.clear();
}

void CMoveList::set_facings()
{
    if (GetCount() <= 1)
        return;
    POSITION pos = GetHeadPosition();
    const MoveMapPos* prev = &GetNext(pos);
    while (pos != kNoPos) {
        MoveMapPos& step = GetNext(pos);
        // Cells that are not neighbours give a facing of -1.
        step.facing = int16_t(direction_between(CPoint(prev->x, prev->y), CPoint(step.x, step.y)));
        prev = &step;
    }
    RemoveHead();
}

int32_t CMoveList::total_cost() const
{
    int32_t total = 0;
    for (POSITION pos = GetHeadPosition(); pos != kNoPos;)
        total += int32_t(GetNext(pos).cost);
    return total;
}

CMoveList::POSITION CMoveList::last_affordable_pos(int32_t points) const
{
    // Compared in 64 bits because the cost is unsigned: negative points would otherwise convert to
    // a huge value and seem to suffice.
    if (IsEmpty() || int64_t(GetHead()->cost) > points)
        return kNoPos;
    int64_t left = points;
    POSITION prevPos = kNoPos;
    const MoveMapPos* prev = nullptr;
    for (POSITION pos = GetHeadPosition(); pos != kNoPos;) {
        const POSITION here = pos;
        const MoveMapPos& step = GetNext(pos);
        left -= step.cost;
        // With four steps of cost 4 and 10 points, the third step brings left to -2. If the second
        // step allows a stop, it is returned; if not, the walk goes on and returns the third,
        // provided that one allows a stop.
        if (left < 0 && prev && prev->may_stop)
            return prevPos;
        prevPos = here;
        prev = &step;
    }
    return GetTailPosition();
}

CMoveList::POSITION CMoveList::first_unaffordable_pos(int32_t points) const
{
    POSITION pos = last_affordable_pos(points);
    if (pos == kNoPos)
        return GetHeadPosition();
    GetNext(pos);
    return pos;
}

void CMoveList::truncate(int32_t points)
{
    const POSITION pos = last_affordable_pos(points);
    // Reset also moves the emptied list back to the middle of its array.
    if (pos == kNoPos)
        Reset();
    else
        TruncateAfter(pos);
}
