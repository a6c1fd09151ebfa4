/*
 * Works out a move cost word in layers: the constant table gives permissions and a cost, the road
 * rules adjust them, and the objects on the cell then take away the permission to stop. Both unit
 * entry points build a rectangle and go through footprint_cell_cost, which asks cell_cost_at for
 * each cell and lets one refusing cell refuse the whole. Nothing is stored between calls, so a
 * result holds only while the scenario stays unchanged.
 */
#include "model/rules/MoveCost.h"

#include "model/map/MapScenario.h"
#include "model/objects/Building.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/RuinChunk.h"
#include "model/objects/WallChunk.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/MineType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"

#include <algorithm>
#include <array>

namespace {

using namespace move_cost;

constexpr uint32_t N = 10;                       // neither stop nor pass
constexpr uint32_t P = mayPass | 10;             // pass only
constexpr uint32_t B = mayStop | mayPass | 10;   // stop and pass
constexpr uint32_t S = mayStop | 10;             // stop only
// Used once, for terrain class 2 with movement kind 2; a road of type 0 or 1 replaces the 13.
constexpr uint32_t S13 = mayStop | 13;

constexpr int32_t kTerrainClasses = 7;
constexpr int32_t kMovementKinds = 10;

// Rows: terrain class; columns: movement kind.
constexpr std::array<std::array<uint32_t, kMovementKinds>, kTerrainClasses> kCostTable = {{
    {N, N, N, S, N, P, N, S, N, B},
    {N, N, N, S, S, P, B, S, N, B},
    {N, N, N, S, N, P, N, S, N, B},
    {N, S, S, S, N, B, N, S, N, B},
    {N, N, N, N, N, P, N, N, N, P},
    {N, N, S13, N, N, P, N, N, N, P},
    {N, N, N, N, N, P, N, N, N, P},
}};

// The order matters: odd indexes must stay diagonal because diagonal_surcharge tests only the low
// bit. The opposite of direction d is (d + 4) % 8.
constexpr std::array<CPoint, kDirectionCount> kDirections = {
    {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}}};

} // namespace

uint32_t move_cost_table(int32_t terrainClass, int32_t movement)
{
    if (terrainClass < 0 || terrainClass >= kTerrainClasses || movement < 0 || movement >= kMovementKinds)
        return 0;
    return kCostTable[size_t(terrainClass)][size_t(movement)];
}

MoveCost terrain_move_cost(int32_t movement, int32_t terrainClass, int32_t roadType)
{
    MoveCost r{move_cost_table(terrainClass, movement), reasonNone};
    if (roadType < 0)
        return r;
    const bool openOrWater = terrainClass >= 0 && terrainClass <= 2;
    // Example: the table refuses movement 1 on class 0 with cost 10; a type 1 road turns that into
    // a permitted stop at cost 4. Road types other than 0 and 1 grant the stop but keep the table
    // cost.
    if (movement == 1 || movement == 2) {
        if (openOrWater) {
            r.word |= mayStop;
            r.reason = reasonRoad;
        }
        if (roadType == 0)
            r.word = (r.word & ~costMask) | 7;
        else if (roadType == 1)
            r.word = (r.word & ~costMask) | 4;
    } else if (movement == 4 || movement == 6) {
        // Here a road takes away what the table grants: on class 1, movement 6 loses the stop but
        // may still pass, while movement 4 may do neither.
        if (openOrWater) {
            r.word &= ~mayStop;
            if (movement == 4)
                r.word &= ~mayPass;
            r.reason = reasonRoadNotUsable;
        }
    }
    return r;
}

MoveCost terrain_move_cost(const CUnitType& type, const CTerrainType& terrain, const CRoadChunk* road)
{
    return terrain_move_cost(type.get_movement(), terrain.get_type(), road ? road->get_type_id() : -1);
}

MoveCost cell_cost_at(const CPoint& cell, const CScenarioCommon& scenario, const CUnitType& type,
                      int32_t player, int32_t unitId, bool flag)
{
    CObjectsAtCell at;
    scenario.objects_at_cell(cell, at);
    if (!at.terrain)
        return {};
    const int32_t movement = type.get_movement();
    const int32_t terrainClass = at.terrain->get_type();
    MoveCost r = terrain_move_cost(type, *at.terrain, at.road);
    // The table gives these two pairs no permission. The stop is granted before the object checks
    // so that an obstacle can still withdraw it.
    if (flag && ((movement == 0 && terrainClass == 3) || (movement == 8 && terrainClass == 1))) {
        r.word |= mayStop;
        r.reason = reasonNone;
    }
    // The object checks clear only mayStop, so a unit that may pass still crosses an occupied
    // cell. Each later check overwrites the reason: a cell with both a unit and a building reports
    // reasonBuilding.
    if (at.unit && !(flag && unitId != kNoUnitId && at.unit->get_id() == unitId)) {
        r.word &= ~mayStop;
        r.reason = reasonUnit;
    }
    if (at.building) {
        r.word &= ~mayStop;
        r.reason = reasonBuilding;
    }
    if (at.wall) {
        r.word &= ~mayStop;
        r.reason = reasonWall;
    }
    if (at.ruin && at.ruin->get_type() && at.ruin->get_type()->blocks_movement()) {
        r.word &= ~mayStop;
        r.reason = reasonRuin;
    }
    // A mine that the player cannot see leaves the word unchanged, so the result does not reveal
    // it. Type 1 denies the stop to every movement kind; other types spare kinds 3, 5 and 7.
    if (at.mine && at.mine->is_armed() && at.mine->is_visible_to(player)) {
        const bool floating = at.mine->get_type_id() == 1;
        if (floating || !(movement == 3 || movement == 5 || movement == 7)) {
            r.word &= ~mayStop;
            r.reason = reasonMine;
        }
    }
    return r;
}

MoveCost footprint_cell_cost(const CUnitType& type, const CRect& rect, const CScenarioCommon& scenario,
                             int32_t player, int32_t unitId, bool flag)
{
    const CMapScenario& map = scenario.get_map();
    // A footprint of no cells (a type without a size, which the catalogue refuses) stands nowhere,
    // rather than everywhere at cost 1.
    if (rect.IsRectEmpty() || !map.is_rect_inside(rect))
        return {};
    // Starts with everything allowed, and each cell can only take permissions away. The cost is a
    // maximum, not a sum: cells costing 4 and 10 give 10.
    MoveCost r{mayStop | mayPass | 1, reasonNone};
    uint32_t cost = 1;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const MoveCost c = cell_cost_at(CPoint(x, y), scenario, type, player, unitId, flag);
            // The last refusing cell in row order supplies the reason, which is reasonNone when
            // the table alone refuses.
            if (!may_stop(c.word)) {
                r.word &= ~mayStop;
                r.reason = c.reason;
            }
            if (!may_pass(c.word))
                r.word &= ~mayPass;
            cost = std::max(cost, cost_of(c.word));
        }
    r.word = (r.word & ~costMask) | cost;
    return r;
}

MoveCost unit_type_cell_cost(const CUnitType& type, int32_t player, const CPoint& cell,
                             const CScenarioCommon& scenario)
{
    const CRect rect(cell.x, cell.y, cell.x + type.get_size_x(), cell.y + type.get_size_y());
    return footprint_cell_cost(type, rect, scenario, player, kNoUnitId, true);
}

MoveCost unit_cell_cost(const CMilitaryUnit& unit, const CPoint& cell, const CScenarioCommon& scenario,
                        bool flag)
{
    const CUnitType* type = unit.get_type();
    if (!type)
        return {};
    if (!flag && (type->get_size_x() > 1 || type->get_size_y() > 1))
        return {};
    const CRect rect(cell.x, cell.y, cell.x + type->get_size_x(), cell.y + type->get_size_y());
    return footprint_cell_cost(*type, rect, scenario, unit.get_owner(), unit.get_id(), flag);
}

CPoint direction_offset(int32_t direction)
{
    if (direction < 0 || direction >= kDirectionCount)
        return CPoint(0, 0);
    return kDirections[size_t(direction)];
}

int32_t direction_between(const CPoint& from, const CPoint& to)
{
    // Equal cells match no offset and give -1 too.
    for (int32_t d = 0; d < kDirectionCount; ++d)
        if (from.x + kDirections[size_t(d)].x == to.x && from.y + kDirections[size_t(d)].y == to.y)
            return d;
    return -1;
}
