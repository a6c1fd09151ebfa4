#pragma once
// The path of a unit: its steps from the first cell it enters to the target, each with the cost
// of entering the cell, whether the unit may stop there and the direction of the step.
#include "model/rules/ListOnArray.h"

#include <cstdint>

class CMilitaryUnit;
class CPosList;
class CScenarioCommon;

struct MoveMapPos {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t cost = 0;
    uint8_t may_stop = 0;
    int16_t facing = 0;  // the direction of the step that enters the cell
};

class CMoveList : public CListOnArray<MoveMapPos, 75> {
public:
    CMoveList() = default;

    // The path of the unit through the cells in order, with the costs of its own evaluation. For
    // a teleporting unit only the first cell counts, entered with a random facing. The cells are
    // emptied.
    void build_from_cells(CPosList& cells, const CMilitaryUnit& unit, const CScenarioCommon& scenario);
    // Each step's facing from the step before it; the first step (the start cell) is dropped. A
    // list of one step stays as it is.
    void set_facings();

    int32_t total_cost() const;
    // The last step that the points reach, or the next step after them on which the unit may stop
    // (it then runs into negative points); kNoPos when even the first step costs more.
    POSITION last_affordable_pos(int32_t points) const;
    // The step after last_affordable_pos (kNoPos when that is the last); the first step when
    // last_affordable_pos is kNoPos.
    POSITION first_unaffordable_pos(int32_t points) const;
    // Drops every step after last_affordable_pos; empties the list when it is kNoPos.
    void truncate(int32_t points);
};
