#pragma once
// The map view: the largest demo scenario's map shown through the iso map element with the
// generated art, every terrain, road, wall, building, unit, mine and ruin placed from the
// scenario's tables, and a screen dump of it at 640 x 480 and at 1024 x 768 for a person to
// check the isometric drawing by eye. The steps are a library so that the test and the
// benchmarks build the same map.
#include "engine/gfx/ImageDB.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/util/Palette.h"
#include "model/util/Rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGlobalTypes;
class CVisualMap;

// The objects of a scenario database that stand on the map, read as the server reads them.
class CMapViewScenario : public CScenarioCommon {
public:
    // Throws the text of the first table that cannot be read.
    CMapViewScenario(const std::string& path, const CGlobalTypes& globals);
};

// The image databases of a data folder and the sprites taken from them (owned here).
class CMapViewArt {
public:
    // The folder of the ".dbi" files, with its closing separator.
    explicit CMapViewArt(const std::string& imageFolder);

    // The sprite of that id; throws the store's text when the database lacks it.
    const CCompressedImage* Get(const std::string& id, CImageDB& database);
    // The same, or null when the database lacks it.
    const CCompressedImage* Find(const std::string& id, CImageDB& database);
    CImageDBSet& Databases() { return m_databases; }
    // The colours the art is drawn in.
    PaletteEntries256 GetPalette() const;

private:
    CImageDBSet m_databases;
    CImageStore m_store;
};

// The map's feature keys of the objects: one per map layer, in the layers' drawing order.
enum MapViewKey : uint32_t {
    mvkRoad = 0,
    mvkMine = 2,
    mvkRuin = 3,
    mvkBuilding = 4,
    mvkWall = 5,
    mvkUnit = 6,
};

// What was placed: cells for terrain, buildings and units, pieces for the rest.
struct MapViewCounts {
    int32_t terrainCells = 0;
    int32_t roads = 0;
    int32_t walls = 0;
    int32_t buildingCells = 0;
    int32_t unitCells = 0;
    int32_t mines = 0;
    int32_t ruins = 0;
};

// The sprite ids of the map objects (which the client's scenario drawing chooses in the game).
std::string TerrainImageId(const CTerrainType& terrain);
std::string RoadImageId(const CRoadChunk& road, const CScenarioCommon& scenario);
std::string WallImageId(const CWallChunk& wall);
// A broken wall piece (16 to 21) that the art lacks is drawn with the damaged picture of the
// whole piece of the same shape.
std::string WallFallbackImageId(const CWallChunk& wall);
std::string BuildingImageId(const CBuilding& building, int32_t dx, int32_t dy);
std::string UnitImageId(const CMilitaryUnit& unit, int32_t dx, int32_t dy);
std::string MineImageId(const CMineUnit& mine);
std::string RuinImageId(const CRuinChunk& ruin);

// A visual map of the scenario's size with every cell's terrain as its ground and every
// object as a feature of its layer's key.
std::unique_ptr<CVisualMap> BuildVisualMap(CMapViewScenario& scenario, CMapViewArt& art,
                                           MapViewCounts* counts = nullptr);

// The cell around which the most object cells lie (within the radius, in both directions), so
// that the dumps show as many kinds of object as fit.
CPoint BusiestCell(const CScenarioCommon& scenario, int32_t radius);

// The demo scenario with the largest map, as a path inside the data folder.
std::string LargestDemoScenario();

struct MapViewOptions {
    std::string dataDir;  // with a closing separator
    std::string outDir;   // with a closing separator
    CPoint centre{-1, -1};  // the cell at the view's centre; the busiest cell when off the map
    bool window = true;     // show each resolution in a window (when the video system allows)
    uint32_t showMs = 0;    // how long each stays in the window
};

struct MapViewResult {
    std::string scenario;
    int32_t side = 0;
    MapViewCounts counts;
    std::vector<std::string> dumps;  // the written files, 640 x 480 first
    std::vector<CPoint> origins;     // the view's origin cell in each
};

// Loads the rules, the art and the largest demo scenario of the data folder, shows the map at
// both resolutions and writes "MAPVIEW640.BMP" and "MAPVIEW1024.BMP" into the out folder.
// Throws the text of the first step that fails.
MapViewResult RunMapView(const MapViewOptions& options);
