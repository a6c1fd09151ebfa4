// Redraws of the largest demo map with the demo art: the full redraw of a 1024 x 768 view's
// buffer (the frame the game draws when it jumps or redraws a view) and the redraw of one cell
// (a mark or an object that changed). The data set comes from the build's data folder.
#include "engine/iso/IsoCoords.h"
#include "engine/iso/VisualMap.h"
#include "model/types/GlobalTypes.h"
#include "tools/mapview/MapView.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct DemoMap {
    CMapViewArt art{std::string(MARZOL_DATA_DIR) + "/imgs/"};
    CGlobalTypes globals{0, 0, art.GetPalette(), std::string(MARZOL_DATA_DIR) + "/Global.mdb"};
    CMapViewScenario scenario{std::string(MARZOL_DATA_DIR) + "/" + LargestDemoScenario(), globals};
    std::unique_ptr<CVisualMap> map = BuildVisualMap(scenario, art);
};

DemoMap& Demo()
{
    static DemoMap demo;
    return demo;
}

// The buffer of a 1024 x 768 view: 18 columns and 27 rows of cells with the margins.
constexpr int kBufferWidth = 1024 / 56 * 56 + 56;
constexpr int kBufferHeight = 768 / 28 * 28 + 84;

CPoint CentredOrigin(const CVisualMap& map)
{
    return OriginFromCentre({map.get_width() / 2, map.get_height() / 2}, kBufferWidth, kBufferHeight);
}

void BM_FullRedraw1024(benchmark::State& state)
{
    CVisualMap& map = *Demo().map;
    std::vector<uint8_t> buffer(size_t(kBufferWidth) * kBufferHeight);
    const CPoint origin = CentredOrigin(map);
    for (auto _ : state) {
        std::memset(buffer.data(), 0, buffer.size());
        map.draw_view(origin, buffer.data(), SIZE{kBufferWidth, kBufferHeight});
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["redraws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedraw1024)->Unit(benchmark::kMillisecond);

void BM_RedrawCell(benchmark::State& state)
{
    CVisualMap& map = *Demo().map;
    std::vector<uint8_t> buffer(size_t(kBufferWidth) * kBufferHeight, 0);
    const CPoint origin = CentredOrigin(map);
    map.draw_view(origin, buffer.data(), SIZE{kBufferWidth, kBufferHeight});
    // Every cell whose picture lies in the buffer, in turn.
    std::vector<CPoint> cells;
    for (int y = 0; y < map.get_height(); ++y)
        for (int x = 0; x < map.get_width(); ++x) {
            const CPoint p = MapToScreen({x, y}, origin);
            if (PointInSize(p, kBufferWidth, kBufferHeight))
                cells.push_back({x, y});
        }
    size_t i = 0;
    for (auto _ : state) {
        map.redraw_cell(cells[i], origin, buffer.data(), SIZE{kBufferWidth, kBufferHeight});
        benchmark::DoNotOptimize(buffer.data());
        i = (i + 1) % cells.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["redraws/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RedrawCell);

}  // namespace

BENCHMARK_MAIN();
