/*
 * Draws a scenario database as a picture and writes it to bitmap files in two screen sizes.
 * RunMapView drives the order: the art comes first because its palette is needed to read the
 * rules, the rules are needed to read the scenario, and BuildVisualMap then turns the scenario's
 * objects into sprites on one visual map. ShowAndDump puts that map on a display of its own for
 * each size, through a small host standing in for the application. The sprites belong to the art's
 * store and are passed on as plain pointers, so the art has to outlive the visual map. Failures in
 * reading, drawing setup or writing surface as CStringError.
 */
#include "tools/mapview/MapView.h"

#include "engine/gfx/DIB.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/interface/Interface.h"
#include "engine/interface/InterfaceHost.h"
#include "engine/iso/IsoInterface.h"
#include "engine/iso/VisualMap.h"
#include "model/db/DaoHelpers.h"
#include "model/db/DbPasswords.h"
#include "model/map/MapScenario.h"
#include "model/objects/Building.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/RuinChunk.h"
#include "model/objects/WallChunk.h"
#include "model/types/BuildingType.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "model/util/ColorPlayerTable.h"
#include "platform/db/Dao.h"
#include "platform/display/Display.h"
#include "platform/display/Surface.h"
#include "platform/sys/Error.h"
#include "tools/gendata/GenScenarios.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The art has one picture set per player colour 0 to 4.
int32_t ArtColour(int32_t colour) { return std::clamp(colour, 0, 4); }

}  // namespace

// ---- scenario

CMapViewScenario::CMapViewScenario(const std::string& path, const CGlobalTypes& globals) : CScenarioCommon(path)
{
    // Both kinds of failure leave as CStringError with the constructor's name in front, including
    // the one thrown just below for an unreadable map, so a caller has a single type to catch.
    try {
        CDaoDatabase db;
        db.Open(get_name(), true, true, DaoConnectString(DbPasswords().m_scenario));
        if (!m_map->LoadMap(db, *globals.get_terrain_types()))
            throw CStringError("the map cannot be read");
        // Needs the map loaded above. The three road steps keep their order: bridge positions
        // before the rows are read, and the check of the list once it is filled.
        m_roads->build_bridge_positions(*this);
        m_roads->load(db, "SELECT * From [Roads On Map];", globals);
        m_roads->validate_list(*this);
        m_mines->load(db, "SELECT * From [Mines On Map];", globals);
        m_walls->load(db, "SELECT * From [Walls On Map];", globals);
        m_buildings->load(db, "SELECT * From [Buildings On Map];", globals);
        m_units->load(db, "SELECT * From [Units On Map];", globals);
        m_ruins->load(db, "SELECT * from [Ruins On Map];", globals);
        db.Close();
    } catch (const CDaoException& e) {
        throw CStringError("CMapViewScenario\n" + DaoExceptionText(e));
    } catch (const CStringError& e) {
        throw CStringError("CMapViewScenario\n" + e.text());
    }
    // The owners' colours, as a client gives them before drawing.
    const ColorPlayerTable colours;
    // BuildingImageId and UnitImageId pick their picture set from this colour, so it must be set
    // before BuildVisualMap runs.
    for (CBuilding& b : *m_buildings)
        b.set_colour(colours);
    for (CMilitaryUnit& u : *m_units)
        u.set_colour(colours);
}

// ---- art

CMapViewArt::CMapViewArt(const std::string& imageFolder) : m_databases(imageFolder) {}

const CCompressedImage* CMapViewArt::Get(const std::string& id, CImageDB& database)
{
    return m_store.CheckAndAdd(id, &database);
}

// The tolerant twin of Get: a CStringError from the store becomes null, so the caller can try
// another picture. Other exceptions still pass through.
const CCompressedImage* CMapViewArt::Find(const std::string& id, CImageDB& database)
{
    try {
        return m_store.CheckAndAdd(id, &database);
    } catch (const CStringError&) {
        return nullptr;
    }
}

PaletteEntries256 CMapViewArt::GetPalette() const
{
    // Starts zeroed, so without a terrain palette the caller gets 256 zero entries rather than an
    // error.
    PaletteEntries256 entries{};
    const CDIBPal* pal = m_databases.m_terrains.GetPalette();
    if (pal && pal->GetPalette())
        pal->GetPalette()->GetPaletteEntries(0, 256, entries.data());
    return entries;
}

// ---- which sprite draws which object

std::string TerrainImageId(const CTerrainType& terrain) { return terrain.get_id(); }

std::string RoadImageId(const CRoadChunk& road, const CScenarioCommon& scenario)
{
    // The states of the road pictures: open ground, shallow water, deep river.
    const int32_t state = std::clamp(road.get_piece_state(scenario), 0, 2);
    // The state was limited to 0 to 2 because only three sets of road pictures exist; a state of
    // 3, say, uses the deep river set.
    return road.get_type()->get_image_name(road.get_piece(), state);
}

std::string WallImageId(const CWallChunk& wall) { return wall.get_type()->get_image_name(wall.get_piece(), wall.is_damaged()); }

// Second choice when WallImageId names a picture the art lacks. Broken pieces 16 to 21 are mapped
// to whole ones, so 16 gives 10, 18 gives 9 and 21 gives 0, while a piece such as 5 stays 5. The
// damaged picture is requested whatever the wall's own flag says.
std::string WallFallbackImageId(const CWallChunk& wall)
{
    // The whole pieces whose shape each broken piece has.
    static constexpr int32_t kWholeOfBroken[6] = {10, 11, 9, 8, 0, 0};
    const int32_t piece = wall.get_piece();
    const int32_t whole = piece >= 16 && piece <= 21 ? kWholeOfBroken[piece - 16] : piece;
    return wall.get_type()->get_image_name(whole, true);
}

// dx and dy count cells from the top left of the building's area, since each cell has its own
// picture. An owner colour of 7 is drawn with set 4.
std::string BuildingImageId(const CBuilding& building, int32_t dx, int32_t dy)
{
    return building.get_type()->get_cell_image_name(ArtColour(building.get_colour()), dx, dy, false);
}

std::string UnitImageId(const CMilitaryUnit& unit, int32_t dx, int32_t dy)
{
    // Keeps a facing outside the range from naming a picture that cannot exist; too high a value
    // becomes the last facing.
    const int32_t facing = std::clamp<int32_t>(unit.get_facing(), 0, CMilitaryUnit::facingCount - 1);
    return unit.get_type()->get_cell_image_name(ArtColour(unit.get_colour()), false, facing, dx, dy);
}

std::string MineImageId(const CMineUnit& mine) { return mine.get_type()->get_image_name(mine.is_armed() ? 1 : 0); }

std::string RuinImageId(const CRuinChunk& ruin) { return ruin.get_type()->get_id(); }

std::unique_ptr<CVisualMap> BuildVisualMap(CMapViewScenario& scenario, CMapViewArt& art, MapViewCounts* counts)
{
    CImageDBSet& db = art.Databases();
    const CMapScenario& grid = scenario.get_map();
    const int32_t side = grid.get_side_x();
    const CTerrainType* corner = grid.get_terrain({0, 0});
    // The corner's picture is handed to the CVisualMap constructor, so a map without terrain at
    // 0,0 is refused here.
    if (!corner)
        throw CStringError("BuildVisualMap: the map has no terrain");
    const SIZE size{side, grid.get_side_y()};
    auto map = std::make_unique<CVisualMap>(&size, art.Get("BLACK", db.m_terrains),
                                            art.Get(TerrainImageId(*corner), db.m_terrains), 0);
    // Collected locally and copied out at the end, so the caller's counts stay untouched if a
    // missing picture throws halfway.
    MapViewCounts n;
    for (int32_t y = 0; y < grid.get_side_y(); ++y)
        for (int32_t x = 0; x < side; ++x)
            if (const CTerrainType* t = grid.get_terrain({x, y})) {
                map->set_ground(x, y, art.Get(TerrainImageId(*t), db.m_terrains), t->get_image_overlap() ? 1 : 0);
                ++n.terrainCells;
            }
    for (const CRoadChunk& r : scenario.get_roads()) {
        const CPoint c = r.get_pos();
        // The total adds up what add_feature returns, not the length of the list; the other object
        // kinds are counted the same way.
        n.roads += map->add_feature(c.x, c.y, mvkRoad, 0, art.Get(RoadImageId(r, scenario), db.m_roads), 0, 0);
    }
    for (const CMineUnit& m : scenario.get_mines()) {
        const CPoint c = m.get_cell();
        n.mines += map->add_feature(c.x, c.y, mvkMine, 0, art.Get(MineImageId(m), db.m_mines), 0, 0);
    }
    for (const CRuinChunk& r : scenario.get_ruins()) {
        const CPoint c = r.get_pos();
        n.ruins += map->add_feature(c.x, c.y, mvkRuin, 0, art.Get(RuinImageId(r), db.m_ruins), 0, 0);
    }
    for (const CBuilding& b : scenario.get_buildings()) {
        const CRect& a = b.get_area();
        // Right and bottom are exclusive: an area from 4 to 6 covers columns 4 and 5, drawn with
        // dx 0 and 1. Every cell becomes a feature of its own.
        for (int32_t y = a.top; y < a.bottom; ++y)
            for (int32_t x = a.left; x < a.right; ++x)
                n.buildingCells += map->add_feature(
                    x, y, mvkBuilding, 0, art.Get(BuildingImageId(b, x - a.left, y - a.top), db.m_ub), 0, 0);
    }
    for (const CWallChunk& w : scenario.get_walls()) {
        const CPoint c = w.get_pos();
        // The exact picture may be missing, so it is looked up with Find. The fallback uses Get,
        // so a wall with neither picture stops the build with an exception.
        const CCompressedImage* sprite = art.Find(WallImageId(w), db.m_walls);
        if (!sprite)
            sprite = art.Get(WallFallbackImageId(w), db.m_walls);
        n.walls += map->add_feature(c.x, c.y, mvkWall, 0, sprite, 0, 0);
    }
    for (const CMilitaryUnit& u : scenario.get_units()) {
        const CRect& a = u.get_area();
        for (int32_t y = a.top; y < a.bottom; ++y)
            for (int32_t x = a.left; x < a.right; ++x)
                n.unitCells += map->add_feature(x, y, mvkUnit, 0,
                                                art.Get(UnitImageId(u, x - a.left, y - a.top), db.m_ub2), 0, 0);
    }
    if (counts)
        *counts = n;
    return map;
}

// Finds the cell whose surrounding square, radius cells to each side, holds the most occupied
// cells. The table makes each square cost four lookups whatever the radius.
CPoint BusiestCell(const CScenarioCommon& scenario, int32_t radius)
{
    const CMapScenario& grid = scenario.get_map();
    const int32_t w = grid.get_side_x(), h = grid.get_side_y();
    // Object cells per cell, then counted over each square by a summed-area table.
    std::vector<int32_t> sum(size_t(w + 1) * size_t(h + 1), 0);
    // at(x, y) is the number of occupied cells left of column x and above row y. The extra first
    // row and column stay 0, so squares touching the edge need no special case.
    auto at = [&](int32_t x, int32_t y) -> int32_t& { return sum[size_t(y) * size_t(w + 1) + size_t(x)]; };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // A cell counts once however many mask bits are set.
            const int32_t here = grid.get_mask({x, y}) != 0 ? 1 : 0;
            // The parts above and to the left both contain the block at (x, y), so it is taken off
            // once. With 3 above, 2 to the left, 1 shared and this cell occupied, the result is 1
            // + 2 + 3 - 1 = 5.
            at(x + 1, y + 1) = here + at(x, y + 1) + at(x + 1, y) - at(x, y);
        }
    CPoint best{w / 2, h / 2};
    int32_t most = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The square is cut off at the map's edges, with r and b exclusive. For radius 8 and x
            // = 3 on a map 96 wide, l is 0 and r is 12, so 12 columns are counted.
            const int32_t l = std::max(x - radius, 0), t = std::max(y - radius, 0);
            const int32_t r = std::min(x + radius + 1, w), b = std::min(y + radius + 1, h);
            const int32_t n = at(r, b) - at(l, b) - at(r, t) + at(l, t);
            // Strictly greater, so among equal squares the first in row order wins.
            if (n > most) {
                most = n;
                best = CPoint{x, y};
            }
        }
    return best;
}

std::string LargestDemoScenario()
{
    std::string best;
    int32_t side = 0;
    // The first of several equally large scenarios is kept, and an empty list gives an empty path.
    for (const DemoScenario& d : DemoScenarios())
        if (d.scenario.side > side) {
            side = d.scenario.side;
            best = d.path;
        }
    return best;
}

// ---- showing and dumping

namespace {

// The application as the map element sees it: the display, one screen, no timers.
class MapViewHost : public CInterfaceHost {
public:
    // Registers itself as the global interface host and unregisters on destruction, so it has to
    // exist for as long as interface objects are in use.
    explicit MapViewHost(Display* display) : m_display(display) { SetInterfaceHost(this); }
    ~MapViewHost() override { SetInterfaceHost(nullptr); }

    Display* GetDisplay() override { return m_display; }
    SIZE GetScreenSize() override
    {
        int w = 0, h = 0;
        m_display->GetDisplayMode(&w, &h);
        return SIZE{w, h};
    }
    Surface* GetDisplaySurface() override { return m_display->GetPrimarySurface(); }
    bool IsAppActive() override { return true; }
    CInterfaceStack* GetInterfaceStack() override { return &m_stack; }
    bool RemoveInterface(CInterface* screen) override { return m_stack.Remove(screen); }
    uint32_t SetInterfaceTimer(CInterface*, InterfaceTimerCallback, uint32_t) override { return 0; }
    bool KillInterfaceTimer(uint32_t) override { return false; }
    std::unique_ptr<CSurfMoniker> CaptureScreen() override { return nullptr; }
    POINT GetCursorPos() override
    {
        const SIZE s = GetScreenSize();
        return POINT{s.cx / 2, s.cy / 2};  // away from the scrolling edges
    }
    void SetCursor(HCURSOR) override {}
    bool LoadString(uint32_t, std::string&) override { return false; }

private:
    // Borrowed: ShowAndDump declares its Display before the host, so the display is destroyed
    // after it.
    Display* m_display;
    CInterfaceStack m_stack;
};

// An 8-bit bitmap of the surface with the palette's colours.
void WriteDump(const Surface& surface, const PaletteEntries256& palette, const std::string& path)
{
    const CPalette pal(palette.data(), 256);
    CDIB dib;
    if (!dib.CreateBlank(surface.Width(), surface.Height(), &pal))
        throw CStringError("RunMapView: cannot make the dump bitmap");
    // Copied row by row because the surface's pitch can exceed its width and the bitmap lays out
    // its rows in its own way. One byte is one pixel, so 640 pixels take 640 bytes.
    for (int y = 0; y < surface.Height(); ++y)
        std::memcpy(dib.GetPixelAddress(0, y), surface.Pixels() + size_t(y) * size_t(surface.Pitch()),
                    size_t(surface.Width()));
    if (!dib.WriteToFile(path))
        throw CStringError("RunMapView: cannot write " + path);
}

CPoint ShowAndDump(CVisualMap& map, const PaletteEntries256& palette, int width, int height, CPoint centre,
                   const MapViewOptions& options, const std::string& path)
{
    Display display;
    if (options.window)
        display.Init(nullptr, true, "Marzol map view");  // without a video system: dump only
    if (display.SetDisplayMode(width, height) != DD_OK)
        throw CStringError("RunMapView: display mode refused");
    display.GetPalette().SetEntries(0, 256, palette.data());
    Surface* primary = display.CreatePrimarySurface();
    primary->ColorFill(nullptr, 0);

    MapViewHost host(&display);
    auto* screen = new CTopInterface();
    // The whole screen in whole cells: no panel beside the map.
    auto* view = new CIsoInterface(screen, &map, width, height, 0, 0, 0, nullptr, nullptr);
    ChildInterfIndex index;
    screen->AddChild(&index, view);
    // Must come before the push, because activation draws the map at the position set here.
    view->CenterOn(centre.x, centre.y, true, false);
    host.GetInterfaceStack()->Push(screen);  // activation draws the map into the buffer
    screen->Draw(primary);
    // Taken from the primary surface before anything is presented, so the dump does not depend on
    // a window being open.
    WriteDump(*primary, palette, path);
    if (display.IsInitialised()) {
        display.Present(true);
        if (options.showMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.showMs));
    }
    // Read while the view still exists; the screen is deleted just below.
    const CPoint origin = view->GetOrigin();
    // Taken off the stack before deletion, so the stack never holds a pointer to a deleted screen.
    host.GetInterfaceStack()->Remove(screen);
    delete screen;
    return origin;
}

}  // namespace

MapViewResult RunMapView(const MapViewOptions& options)
{
    MapViewResult result;
    // Folder and file name are simply joined, so dataDir must end with a separator; the same goes
    // for outDir.
    CMapViewArt art(options.dataDir + "imgs/");
    const PaletteEntries256 palette = art.GetPalette();
    const CGlobalTypes globals(0, 0, palette, options.dataDir + "Global.mdb");
    result.scenario = LargestDemoScenario();
    CMapViewScenario scenario(options.dataDir + result.scenario, globals);
    result.side = scenario.get_map().get_side_x();
    std::unique_ptr<CVisualMap> map = BuildVisualMap(scenario, art, &result.counts);
    CPoint centre = options.centre;
    // A centre outside the map, as seen by in_map, asks for an automatic choice: the busiest
    // square of 17 by 17 cells.
    if (!map->in_map(centre.x, centre.y))
        centre = BusiestCell(scenario, 8);
    const struct {
        int width, height;
        const char* file;
    } modes[] = {{640, 480, "MAPVIEW640.BMP"}, {1024, 768, "MAPVIEW1024.BMP"}};
    for (const auto& m : modes) {
        const std::string path = options.outDir + m.file;
        // Origins and dumps grow together, so the same index in both refers to the same screen
        // size. The one visual map serves both passes.
        result.origins.push_back(ShowAndDump(*map, palette, m.width, m.height, centre, options, path));
        result.dumps.push_back(path);
    }
    return result;
}
