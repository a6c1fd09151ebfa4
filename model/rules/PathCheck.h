#pragma once
// The checks a move order's path goes through before the server moves a unit along it.
#include "model/rules/MoveList.h"

class CMilitaryUnit;
class CScenarioCommon;

// Accepts every path.
bool move_check_always_true(const CMilitaryUnit& unit, CMoveList& path, const CScenarioCommon& scenario);

// A path that came from outside (a client's move request) is not trusted: it must start next to
// the unit, step only between neighbouring cells, enter only cells the unit may enter and end on
// a cell where it may stop (a teleporting unit: one step onto such a cell). On success every
// step's cost, stop flag and facing are replaced by the server's own evaluation; a refused path
// is left as it was.
bool move_check_path(const CMilitaryUnit& unit, CMoveList& path, const CScenarioCommon& scenario);
