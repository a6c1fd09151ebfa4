#pragma once
// Scenario databases of the demo data set and of the tests, written from a compact description:
// the map (a ground terrain, rows of terrain letters and rectangles), the objects of every kind,
// the deployment zones, headquarters positions, the objective, the reinforcements, the
// counter-attack force, the scheduled automated units and the one-off availability lists.
#include "tools/gendata/GenData.h"

#include "model/util/Palette.h"
#include "model/util/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

class CGlobalTypes;

struct ScenarioDescription {
    // The map: every cell of the ground terrain, then the rows (row y from x = 0, one letter per
    // cell, see TerrainLetter), then the rectangles in order.
    int32_t side = 24;
    std::string ground = "GRASS";
    std::vector<std::string> rows;
    struct Area {
        CRect rect;
        std::string terrain;
    };
    std::vector<Area> areas;

    // "Scenario Info"; the texts are written in both languages.
    std::string title = "Scenario";
    std::string provinceName = "Province";
    std::string description = "";
    std::string aftermath = "";
    int32_t turnQty = 20;
    int32_t necessaryUnit = 3;
    int32_t nextIdUnits = 1;
    int32_t nextIdBuildings = 1000000;
    int32_t oneOffDeployment = 0;
    int32_t credits = 0;
    bool counterAttack = false;

    // Armour or action points of -1 are the type's full value.
    struct Road {
        int32_t type, x, y, owner;
    };
    struct Wall {
        int32_t type, x, y, owner;
        int32_t armour = -1;
        bool damaged = false;
    };
    // The hidden flags follow the owner as for a newly laid mine.
    struct Mine {
        int32_t type, x, y, owner;
        bool armed = true;
    };
    struct Building {
        int32_t id, type, owner, x, y;
        int32_t armour = -1;
    };
    struct Unit {
        int32_t id, type, level, owner, x, y;
        int32_t facing = 0;
        int32_t armour = -1;
        int32_t actionPoints = -1;
        int32_t negativeAp = 0;
        int32_t order = 0;
        int32_t turn = 0;
        int32_t probability = 100;
        int32_t enemyType = 99;  // the "MAX" unit type id
        std::vector<int32_t> orderIds{};
        std::vector<CPoint> orderCells{};
    };
    struct Ruin {
        std::string id;
        int32_t x, y;
    };
    struct Zone {
        int32_t player;
        CRect cells;
        int32_t turn = 0;
    };
    struct HQ {
        int32_t x, y, owner;
    };
    struct Objective {
        int32_t type = 0;
        int32_t turnNumber = 0;
        std::vector<int32_t> ids{};
        std::vector<CPoint> cells{};
    };
    struct Arrival {
        int32_t unitId, type, x, y, turn;
    };
    struct Automated {
        int32_t type, startX, startY, destX, destY, turn;
    };
    struct Available {
        int32_t value;
        bool available = true;
    };

    std::vector<Road> roads;
    std::vector<Wall> walls;
    std::vector<Mine> mines;
    std::vector<Building> buildings;
    std::vector<Unit> units;
    std::vector<Ruin> ruins;
    std::vector<Zone> zones;
    std::vector<HQ> hq;
    Objective objective;
    std::vector<Arrival> reinforcements;
    std::vector<Arrival> counterAttackForce;
    std::vector<Automated> automated;
    std::vector<Available> oneOffUnits;
    std::vector<Available> oneOffAutomated;
};

// The terrain id of a map letter: '.' GRASS, ',' DESERT, 'b' BURNT, '~' RIVER, 's' SHALLOW,
// 'D' DEEPSEA, 'r' ROCK, 'f' FOREST, 'c' CLIFF; "" for any other letter.
std::string TerrainLetter(char letter);

// Writes a new scenario database at the path (which must not exist yet), protected by the
// scenario-database password setting. The rules catalogue gives the full armour and action
// points and the overview picture's colours; terrain ids it lacks are refused.
void WriteScenarioDb(const std::string& path, const ScenarioDescription& scenario,
                     const CGlobalTypes& globals);

// The palette with which the scenario step reads the rules: a 6 x 6 x 6 colour cube and greys.
PaletteEntries256 ScenarioPalette();

struct DemoScenario {
    std::string path;  // inside the data folder, with the game's backslashes
    ScenarioDescription scenario;
};
// The skirmish map (24 cells), the death-match map (48) and the campaign province (96).
std::vector<DemoScenario> DemoScenarios();

// The data step: every demo scenario, replacing older files. Reads dataDir + "Global.mdb".
void GenerateScenarios(const DataStepContext& ctx);
