// The unit's own entries into the movement and shot rules. They live with the rules, which
// know the unit, so that the unit's header needs neither of theirs.
#include "model/objects/MilitaryUnit.h"
#include "model/rules/MoveCost.h"
#include "model/rules/ShotCheck.h"

MoveCost CMilitaryUnit::cell_cost(const CPoint& cell, const CScenarioCommon& scenario, bool flag) const
{
    return unit_cell_cost(*this, cell, scenario, flag);
}

CShotCheck CMilitaryUnit::check_shot(const CPoint& target, const CScenarioCommon& scenario, bool allied) const
{
    return ::check_shot(*this, target, scenario, allied);
}
