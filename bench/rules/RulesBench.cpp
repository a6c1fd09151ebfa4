/*
 * Times the movement and shot rules on one fixed battlefield built from a generated rules
 * database. The field is made once, on the first call of Field(), and every benchmark reads the
 * same scenario through it. The move benchmarks time the filling of the cost map, the reachable
 * area and a long path, and a plain Dijkstra search over the same cell costs serves as the
 * yardstick. The shot benchmark checks every cell as a target. Counters such as path_cost show
 * what was computed, so that two ways of getting a result can be compared.
 */
#include "model/map/MapScenario.h"
#include "model/objects/Building.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/WallChunk.h"
#include "model/rules/MoveCost.h"
#include "model/rules/MoveMap.h"
#include "model/rules/ShotCheck.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/RoadType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "tools/gendata/GenRules.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <queue>
#include <vector>

#include <unistd.h>

namespace {

constexpr int32_t kSide = 96;

// A 96 x 96 province of mixed ground with a road grid, walls, buildings and units.
class Battlefield {
public:
    Battlefield()
    {
        // The process id keeps the folders of runs at the same time apart.
        m_dir = std::filesystem::temp_directory_path() / ("bench_rules_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const std::string path = (m_dir / "Global.mdb").string();
        WriteRulesDb(path);
        PaletteEntries256 palette{};
        m_globals = std::make_unique<CGlobalTypes>(0, 0, palette, path);
        build();
    }
    ~Battlefield() { std::filesystem::remove_all(m_dir); }

    const CScenarioCommon& scenario() const { return m_scenario; }
    // Ids 1 and 2 belong to the first two units that build() inserts. The result of find is used
    // without a check, so those two have to stay first.
    const CMilitaryUnit& mover() const { return *m_scenario.get_units().find(1); }
    const CMilitaryUnit& shooter() const { return *m_scenario.get_units().find(2); }

private:
    const CTerrainType* terrain(const char* id) const
    {
        const CTerrainType* t = m_globals->get_terrain_types()->lookup(id);
        if (!t)
            throw CStringError(std::string("bench: no terrain ") + id);
        return t;
    }
    const CUnitType* unit(int32_t value) const
    {
        return m_globals->get_unit_types()->find(CUnitTypeId(m_globals->get_unit_type_ids()->get_index(long(value))), 0);
    }
    const CBuildingType* building(int32_t value) const
    {
        return m_globals->get_building_types()->find(
            CBuildingTypeId(m_globals->get_building_type_ids()->get_index(long(value))));
    }

    void build()
    {
        // The order of the steps matters: walls look at terrain and roads, and the scattered units
        // look at everything placed before them.
        CMapScenario& map = m_scenario.get_map();
        map.CreateMap(kSide, kSide, terrain("GRASS"));
        const char* patches[] = {"FOREST", "DESERT", "ROCK", "SHALLOW", "BURNT"};
        for (int32_t x = 0; x < kSide; ++x)
            for (int32_t y = 0; y < kSide; ++y) {
                const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
                // Ground changes by blocks of 8 x 8 cells. A block whose block coordinates add up
                // to a multiple of 3 gets one patch type on roughly three fifths of its cells.
                // Block (1, 2), for example, takes patches[(7 + 2) % 5], which is BURNT. The hash
                // depends on the cell alone, so the map is the same in every run.
                if ((x / 8 + y / 8) % 3 == 0 && h % 5 < 3)
                    map.SetTerrain(x, y, terrain(patches[(x / 8 * 7 + y / 8) % 5]));
            }
        // A river with a crossing every 16 rows.
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 46; x < 50; ++x)
                map.SetTerrain(x, y, terrain(x == 46 || x == 49 ? "SHALLOW" : "RIVER"));
        const CRoadType* road = m_globals->get_road_types()->find(static_cast<roadtype>(0));
        const CRoadType* bridge = m_globals->get_road_types()->find(static_cast<roadtype>(1));
        // Road rows lie at y = 4, 20, 36 and so on up to 84, with the bridge type on the four
        // river columns 46 to 49.
        for (int32_t y = 4; y < kSide; y += 16)
            for (int32_t x = 0; x < kSide; ++x)
                m_scenario.get_roads().insert_no_pieces(CRoadChunk(x >= 46 && x < 50 ? bridge : road, CPoint(x, y), 1));
        // Road columns lie at x = 8, 32, 56 and 80. Cells with y % 16 == 4 already hold a chunk of
        // a road row and are left out, so no cell gets two.
        for (int32_t x = 8; x < kSide; x += 24)
            for (int32_t y = 0; y < kSide; ++y)
                if (y % 16 != 4)
                    m_scenario.get_roads().insert_no_pieces(CRoadChunk(road, CPoint(x, y), 1));
        // The chunks went in without their pieces, which are worked out here once for the whole
        // grid.
        m_scenario.get_roads().update_pieces();
        const CWallType* wall = m_globals->get_wall_types()->find(static_cast<walltype>(1));
        for (int32_t k = 0; k < 6; ++k)
            for (int32_t i = 0; i < 10; ++i) {
                // Six upright runs of ten cells, each 13 columns and 14 rows on from the last.
                // Road cells stay open: the run for k = 3 covers x = 51, y = 52 to 61, and leaves
                // a gap at (51, 52), where a road row passes.
                const CPoint c(12 + 13 * k, 10 + 14 * k + i);
                if (map.get_terrain(c) && map.get_terrain(c)->get_type() == 3 && !m_scenario.get_roads().object_at(c))
                    m_scenario.get_walls().insert_no_pieces(CWallChunk(wall, c, 0));
            }
        m_scenario.get_walls().update_pieces();
        int32_t id = 1000000;
        for (int32_t k = 0; k < 12; ++k) {
            // A grid of four columns and three rows: k = 7 gives (74, 44).
            const CPoint c(14 + (k % 4) * 20, 20 + (k / 4) * 24);
            m_scenario.get_buildings().insert(CBuilding(building(k % 2 ? 6 : 7), id++, c, k % 3));
        }
        int32_t uid = 1;
        m_scenario.get_units().insert(CMilitaryUnit(unit(2), uid++, CPoint(2, 2), 1, *m_globals));   // hover
        m_scenario.get_units().insert(CMilitaryUnit(unit(5), uid++, CPoint(40, 40), 1, *m_globals));  // artillery
        for (int32_t k = 0; k < 40; ++k) {
            // The factors scatter the units without a random generator. 37 and 86 share no
            // divisor, so the 40 columns all differ and no cell comes up twice.
            const CPoint c(5 + (k * 37) % 86, 3 + (k * 53) % 90);
            CObjectsAtCell at;
            m_scenario.objects_at_cell(c, at);
            // Occupied cells and other ground are passed over without using up an id, so there may
            // be fewer than 40 units but their ids have no gaps.
            if (!at.building && !at.unit && !at.wall && at.terrain->get_type() == 3)
                m_scenario.get_units().insert(CMilitaryUnit(unit(k % 2), uid++, c, k % 2 ? 0 : 2, *m_globals));
        }
    }

    std::filesystem::path m_dir;
    std::unique_ptr<CGlobalTypes> m_globals;
    CScenarioCommon m_scenario{"bench"};
};

Battlefield& Field()
{
    static Battlefield field;
    return field;
}

// Plain Dijkstra from the unit's cell over the cost words of a filled move map: an orthogonal
// step costs the cell's cost byte, a diagonal one a point more; only enterable cells are entered.
int64_t Dijkstra(const CMoveMap& map, CPoint start, CPoint target, std::vector<int32_t>& dist)
{
    const int32_t w = map.get_width();
    const int32_t h = map.get_height();
    // INT32_MAX marks a cell not reached yet. Only reached cells are taken from the queue, so it
    // is never added to.
    dist.assign(size_t(w) * size_t(h), INT32_MAX);
    using Item = std::pair<int32_t, int32_t>;  // distance, index
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    dist[size_t(start.y * w + start.x)] = 0;
    open.push({0, start.y * w + start.x});
    while (!open.empty()) {
        const auto [d, i] = open.top();
        open.pop();
        // A cell that gets cheaper is pushed again and its old entry stays in the queue. The old
        // entry is recognised by a distance that no longer matches and is dropped.
        if (d != dist[size_t(i)])
            continue;
        const int32_t x = i % w;
        const int32_t y = i / w;
        for (int32_t dir = 0; dir < kDirectionCount; ++dir) {
            const CPoint o = direction_offset(dir);
            const int32_t nx = x + o.x;
            const int32_t ny = y + o.y;
            if (!map.is_inside(nx, ny) || !map.cell(nx, ny).may_enter)
                continue;
            // The cell being entered is paid for, not the one being left, so the start cell costs
            // nothing.
            const int32_t nd = d + map.cell(nx, ny).cost + diagonal_surcharge(dir);
            int32_t& slot = dist[size_t(ny * w + nx)];
            if (nd < slot) {
                slot = nd;
                open.push({nd, ny * w + nx});
            }
        }
    }
    // The search does not stop at the target but covers the whole reachable area. An unreachable
    // target gives INT32_MAX.
    return dist[size_t(target.y * w + target.x)];
}

// The target lies across the river columns from the mover at (2, 2), near the opposite corner.
const CPoint kFar(93, 91);

void BM_CostMapFill(benchmark::State& state)
{
    CMoveMap map(Field().scenario());
    for (auto _ : state) {
        map.fill(Field().mover());
        // Makes the compiler treat the map's memory as read, so that the writes of the fill are
        // kept.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CostMapFill)->Unit(benchmark::kMicrosecond);

void BM_ReachableArea(benchmark::State& state)
{
    CMoveMap map(Field().scenario());
    for (auto _ : state) {
        map.compute(Field().mover());
        benchmark::ClobberMemory();
    }
    state.counters["path_cost"] = map.path_cost(kFar.x, kFar.y);
}
BENCHMARK(BM_ReachableArea)->Unit(benchmark::kMicrosecond);

void BM_ReachableAreaAndLongPath(benchmark::State& state)
{
    CMoveMap map(Field().scenario());
    CMoveList path;
    bool found = false;
    for (auto _ : state) {
        found = map.fill_and_get_path(path, Field().mover(), kFar);
        benchmark::DoNotOptimize(found);
    }
    state.counters["steps"] = path.GetCount();
    state.counters["found"] = found;
}
BENCHMARK(BM_ReachableAreaAndLongPath)->Unit(benchmark::kMicrosecond);

void BM_DijkstraSameWords(benchmark::State& state)
{
    CMoveMap map(Field().scenario());
    std::vector<int32_t> dist;
    int64_t cost = 0;
    for (auto _ : state) {
        // The fill is timed together with the search here, whereas BM_DijkstraSearchOnly fills
        // once before its loop.
        map.fill(Field().mover());
        // The start repeats the mover's cell from build() and has to change with it.
        cost = Dijkstra(map, CPoint(2, 2), kFar, dist);
        benchmark::DoNotOptimize(cost);
    }
    state.counters["path_cost"] = double(cost);
}
BENCHMARK(BM_DijkstraSameWords)->Unit(benchmark::kMicrosecond);

void BM_DijkstraSearchOnly(benchmark::State& state)
{
    CMoveMap map(Field().scenario());
    map.fill(Field().mover());
    std::vector<int32_t> dist;
    for (auto _ : state)
        benchmark::DoNotOptimize(Dijkstra(map, CPoint(2, 2), kFar, dist));
}
BENCHMARK(BM_DijkstraSearchOnly)->Unit(benchmark::kMicrosecond);

void BM_ShotCheckEveryCell(benchmark::State& state)
{
    int32_t canFire = 0;
    for (auto _ : state) {
        // Starting again in each iteration makes the counter the result of one pass over the 9216
        // cells, not a sum over all passes.
        canFire = 0;
        for (int32_t x = 0; x < kSide; ++x)
            for (int32_t y = 0; y < kSide; ++y)
                canFire += CShotCheck(CPoint(x, y), Field().shooter(), Field().scenario(), false).can_fire() ? 1 : 0;
        benchmark::DoNotOptimize(canFire);
    }
    state.counters["cells_can_fire"] = canFire;
}
BENCHMARK(BM_ShotCheckEveryCell)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
