/*
 * Checks the map view against demo data generated into a temporary directory. The suite setup
 * writes the rules database, the scenarios and the images once, and both tests read them back
 * through the shared data directory. The first test builds the visual map of the largest demo and
 * compares its counts, grounds and features with the scenario's description. The second runs the
 * whole view, then draws the same part of the map from a visual map of its own and compares it
 * pixel by pixel with the dumped bitmaps.
 */
#include "tools/mapview/MapView.h"

#include "engine/gfx/DIB.h"
#include "engine/iso/IsoCoords.h"
#include "engine/iso/VisualMap.h"
#include "model/map/MapScenario.h"
#include "model/objects/MilitaryUnit.h"
#include "model/types/GlobalTypes.h"
#include "model/types/TerrainType.h"
#include "support/TempDir.h"
#include "tools/gendata/GenImages.h"
#include "tools/gendata/GenRules.h"
#include "tools/gendata/GenScenarios.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// The rules, the art and the demo scenarios, made once for the program.
class MapViewData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory has to exist before the generators run, as both context paths are taken
        // from it. The slash is part of dataDir because file names are simply appended to it.
        dir = new TempDir();
        ctx.dataDir = dir->path().string() + "/";
        ctx.binDir = ctx.dataDir;
        GenerateRulesDb(ctx);
        GenerateScenarios(ctx);
        GenerateImages(ctx);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static const DemoScenario& Largest()
    {
        // Static, so that the reference returned below stays valid after the call.
        static const std::vector<DemoScenario> demos = DemoScenarios();
        for (const DemoScenario& d : demos)
            if (d.path == LargestDemoScenario())
                return d;
        throw CStringError("no largest demo");
    }

    // A pointer, so that the directory is made in the suite's setup and goes in its teardown, not
    // at program start and exit.
    static TempDir* dir;
    static DataStepContext ctx;
};

TempDir* MapViewData::dir = nullptr;
DataStepContext MapViewData::ctx;

}  // namespace

TEST_F(MapViewData, EveryObjectOfTheScenarioIsPlaced)
{
    EXPECT_EQ(LargestDemoScenario(), "SCEN1/s1-1-1.mdb");
    const ScenarioDescription& d = Largest().scenario;
    CMapViewArt art(ctx.dataDir + kImagesFolder);
    const CGlobalTypes globals(0, 0, art.GetPalette(), ctx.dataDir + "Global.mdb");
    CMapViewScenario scenario(ctx.dataDir + Largest().path, globals);
    MapViewCounts n;
    std::unique_ptr<CVisualMap> map = BuildVisualMap(scenario, art, &n);

    ASSERT_EQ(map->get_width(), d.side);
    EXPECT_EQ(n.terrainCells, d.side * d.side);
    EXPECT_EQ(n.roads, int32_t(d.roads.size()));
    EXPECT_EQ(n.walls, int32_t(d.walls.size()));
    EXPECT_EQ(n.mines, int32_t(d.mines.size()));
    EXPECT_EQ(n.ruins, int32_t(d.ruins.size()));
    // Units are counted by the cells they cover: one with an area of 2 by 2 adds 4. The total can
    // therefore exceed the number of units, which is only its lower bound.
    int32_t unitCells = 0;
    for (const CMilitaryUnit& u : scenario.get_units())
        unitCells += u.get_area().Width() * u.get_area().Height();
    EXPECT_EQ(n.unitCells, unitCells);
    EXPECT_GE(unitCells, int32_t(d.units.size()));
    EXPECT_GE(n.buildingCells, int32_t(d.buildings.size()));

    // Grounds from the terrain of each cell; objects on the keys of their layers.
    std::set<std::string> terrains;
    for (int32_t y = 0; y < d.side; ++y)
        for (int32_t x = 0; x < d.side; ++x) {
            // The assertions stop at the first wrong cell, and the null check must precede the use
            // of t.
            const CTerrainType* t = scenario.get_map().get_terrain({x, y});
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(map->get_ground(x, y)->GetName(), t->get_id()) << x << "," << y;
            terrains.insert(t->get_id());
        }
    EXPECT_GE(terrains.size(), 6u);  // the delta's grass, river, banks, desert, forest, rock...
    for (const auto& r : d.roads)
        EXPECT_NE(map->get_feature(r.x, r.y, mvkRoad), nullptr) << r.x << "," << r.y;
    for (const auto& w : d.walls)
        EXPECT_NE(map->get_feature(w.x, w.y, mvkWall), nullptr) << w.x << "," << w.y;
    for (const auto& m : d.mines)
        EXPECT_NE(map->get_feature(m.x, m.y, mvkMine), nullptr) << m.x << "," << m.y;
    // The picture's name is compared as well, so a ruin drawn with another ruin's image fails.
    for (const auto& r : d.ruins)
        EXPECT_EQ(map->get_feature(r.x, r.y, mvkRuin)->image->GetName(), r.id);
    for (const auto& u : d.units)
        EXPECT_NE(map->get_feature(u.x, u.y, mvkUnit), nullptr) << u.id;
    for (const auto& b : d.buildings)
        EXPECT_NE(map->get_feature(b.x, b.y, mvkBuilding), nullptr) << b.id;
}

TEST_F(MapViewData, DumpsShowTheMapAtBothResolutions)
{
    TempDir out;
    MapViewOptions options;
    options.dataDir = ctx.dataDir;
    options.outDir = out.path().string() + "/";
    const MapViewResult r = RunMapView(options);
    // The loop below indexes both lists with 0 and 1, so wrong sizes must end the test here.
    ASSERT_EQ(r.dumps.size(), 2u);
    ASSERT_EQ(r.origins.size(), 2u);
    EXPECT_EQ(r.side, 96);

    // The view the dumps show, drawn again straight from the visual map.
    CMapViewArt art(ctx.dataDir + kImagesFolder);
    const CGlobalTypes globals(0, 0, art.GetPalette(), ctx.dataDir + "Global.mdb");
    CMapViewScenario scenario(ctx.dataDir + r.scenario, globals);
    std::unique_ptr<CVisualMap> map = BuildVisualMap(scenario, art);
    const CPoint centre = BusiestCell(scenario, 8);
    const PaletteEntries256 palette = art.GetPalette();

    const struct {
        int width, height;
    } modes[] = {{640, 480}, {1024, 768}};
    for (size_t i = 0; i < 2; ++i) {
        const int w = modes[i].width, h = modes[i].height;
        CDIB dump;
        ASSERT_TRUE(dump.ReadFromFile(r.dumps[i])) << r.dumps[i];
        ASSERT_EQ(dump.GetWidth(), w);
        ASSERT_EQ(dump.GetHeight(), h);
        // Two channels of one entry show that the dump carries the palette of the art.
        EXPECT_EQ(dump.GetInfo()->bmiColors[100].rgbRed, palette[100].peRed);
        EXPECT_EQ(dump.GetInfo()->bmiColors[100].rgbGreen, palette[100].peGreen);

        // Whole cells over the whole screen, the busiest part of the map in the middle.
        const int viewW = w / 56 * 56, viewH = h / 28 * 28;
        // The buffer is larger than the view by a margin for cells that cross its edge; for
        // 640x480 it is 672x560.
        const int bufW = viewW + 56, bufH = viewH + 84;
        // Centred on the busiest cell, or on its neighbour when the cell has odd parity.
        const CPoint origin = r.origins[i];
        const CPoint shown = ViewCentre(origin, bufW, bufH);
        // The sum of both distances may be 1 at most, so a diagonal neighbour already fails.
        EXPECT_LE(std::abs(shown.x - centre.x) + std::abs(shown.y - centre.y), 1) << w;
        std::vector<uint8_t> buffer(size_t(bufW) * size_t(bufH), 0);
        map->draw_view(origin, buffer.data(), SIZE{bufW, bufH});
        // Mismatches are summed up and checked once per mode, so a shifted picture gives one
        // failure and not one for each pixel.
        int diffs = 0, drawn = 0;
        std::set<uint8_t> colours;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = *dump.GetPixelAddress(x, y);
                colours.insert(v);
                if (x < viewW && y < viewH) {
                    // Screen pixel (0,0) lies at (27,56) in the buffer. The last one of the
                    // 616x476 view lies at (642,531), still inside 672x560.
                    diffs += v != buffer[size_t(y + 56) * size_t(bufW) + size_t(x + 27)];
                    drawn += v != 0;
                } else {
                    diffs += v != 0;  // beyond the whole cells the screen stays black
                }
            }
        EXPECT_EQ(diffs, 0) << w;
        EXPECT_GT(drawn, viewW * viewH * 9 / 10) << w;  // the map covers the view
        // Guards against a dump that matches only because both pictures are nearly flat.
        EXPECT_GT(colours.size(), 20u) << w;
    }
}
