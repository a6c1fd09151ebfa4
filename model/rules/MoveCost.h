#pragma once
// Whether a unit may stand on or pass over a cell, and at what action-point cost: a constant
// table by terrain class and movement kind, changed by roads and by the objects on the cell.
// Client and server evaluate the same words, so both sides agree on every move.
#include "model/util/Rect.h"

#include <cstdint>

class CMilitaryUnit;
class CRoadChunk;
class CScenarioCommon;
class CTerrainType;
class CUnitType;

// The move cost word: bit 31 the unit may stop on the cell, bit 30 it may pass over it, the low
// byte the action points of entering it.
namespace move_cost {
constexpr uint32_t mayStop = 0x80000000u;
constexpr uint32_t mayPass = 0x40000000u;
constexpr uint32_t costMask = 0x000000FFu;

constexpr uint32_t cost_of(uint32_t word) { return word & costMask; }
constexpr bool may_stop(uint32_t word) { return (word & mayStop) != 0; }
constexpr bool may_pass(uint32_t word) { return (word & mayPass) != 0; }
constexpr bool may_enter(uint32_t word) { return (word & (mayStop | mayPass)) != 0; }
} // namespace move_cost

// Why a unit may not stop on a cell (or, for 8, why it may).
enum MoveCostReason : uint32_t {
    reasonNone = 0,
    reasonUnit = 2,
    reasonWall = 3,
    reasonBuilding = 4,
    reasonMine = 5,
    reasonRoadNotUsable = 6,
    reasonRuin = 7,
    reasonRoad = 8
};

struct MoveCost {
    uint32_t word = 0;
    uint32_t reason = reasonNone;
    friend bool operator==(const MoveCost&, const MoveCost&) = default;
};

// The unit id argument when no unit is to be ignored.
constexpr int32_t kNoUnitId = -1;

// The table word of a terrain class (0..6) and a movement kind (0..9); a class or kind outside
// the table may neither stop nor pass.
uint32_t move_cost_table(int32_t terrainClass, int32_t movement);

// The table lookup with the road rules; the road type is that of the road on the cell, or -1.
MoveCost terrain_move_cost(int32_t movement, int32_t terrainClass, int32_t roadType);
MoveCost terrain_move_cost(const CUnitType& type, const CTerrainType& terrain, const CRoadChunk* road);

// One cell for a unit of the type and player; the unit with the id is no obstacle to itself when
// the flag is set. Outside the map neither stop nor pass.
MoveCost cell_cost_at(const CPoint& cell, const CScenarioCommon& scenario, const CUnitType& type,
                      int32_t player, int32_t unitId, bool flag);
// Every cell of the rectangle (right and bottom exclusive): stop and pass only where every cell
// allows them, the largest cost; {0, 0} for a rectangle not wholly on the map.
MoveCost footprint_cell_cost(const CUnitType& type, const CRect& rect, const CScenarioCommon& scenario,
                             int32_t player, int32_t unitId, bool flag);
// Placing a unit of the type with its area's top-left corner on the cell.
MoveCost unit_type_cell_cost(const CUnitType& type, int32_t player, const CPoint& cell,
                             const CScenarioCommon& scenario);
// The unit with its area's top-left corner on the cell, for its owner, itself ignored when the
// flag is set. Without the flag a unit larger than 1 x 1 may go nowhere.
MoveCost unit_cell_cost(const CMilitaryUnit& unit, const CPoint& cell, const CScenarioCommon& scenario,
                        bool flag);

// The eight directions: 0 (0, 1), 1 (-1, 1), 2 (-1, 0), 3 (-1, -1), 4 (0, -1), 5 (1, -1), 6 (1, 0),
// 7 (1, 1); the odd ones are the diagonals.
constexpr int32_t kDirectionCount = 8;
CPoint direction_offset(int32_t direction);
// 1 for a diagonal step, 0 otherwise.
constexpr int32_t diagonal_surcharge(int32_t direction) { return direction & 1; }
// The direction d with from + offset d == to; -1 when the cells are not neighbours.
int32_t direction_between(const CPoint& from, const CPoint& to);
