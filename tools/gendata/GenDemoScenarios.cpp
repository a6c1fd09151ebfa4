// The demo scenarios of the data set: a small skirmish map, a death-match map and a province of
// the campaign. Type values are those of the generated rules database.
#include "tools/gendata/GenScenarios.h"

#include <string>

namespace {

// Unit type values.
enum : int32_t { uInfantry = 0, uTank = 1, uHover = 2, uGrav = 3, uBoat = 4, uArtillery = 5 };
// Building type values.
enum : int32_t { bHQ = 0, bDeploy = 2, bFactory = 6, bResearch = 7, bRefinery = 8, bHarbour = 9 };
// Road and wall types.
enum : int32_t { rRoad = 0, rBridge = 1 };
// These numbers are stored in the scenario as they stand, so they have to follow the rules
// database.
enum : int32_t { wFence = 0, wWall = 1, wFortress = 2 };

// Both ends are included, unlike the right and bottom edges of a CRect: 2 to 9 lays eight pieces.
void RoadRow(ScenarioDescription& s, int32_t type, int32_t y, int32_t fromX, int32_t toX, int32_t owner)
{
    for (int32_t x = fromX; x <= toX; ++x)
        s.roads.push_back({type, x, y, owner});
}

// The same along y, again with both ends included.
void RoadColumn(ScenarioDescription& s, int32_t type, int32_t x, int32_t fromY, int32_t toY, int32_t owner)
{
    for (int32_t y = fromY; y <= toY; ++y)
        s.roads.push_back({type, x, y, owner});
}

// Two players on the west bank face the computer side, owner 0, in the east.
ScenarioDescription Skirmish()
{
    ScenarioDescription s;
    s.side = 24;
    s.title = "Border river";
    s.provinceName = "Skirmish";
    s.description = "Hold the western bank and clear the enemy from the river crossing.";
    s.aftermath = "The crossing is ours.";
    s.turnQty = 20;
    s.credits = 2000;
    s.nextIdUnits = 100;
    s.nextIdBuildings = 1000010;
    // A river from north to south with shallow banks: bridges cross it along x.
    s.areas = {{CRect(10, 0, 11, 24), "SHALLOW"}, {CRect(11, 0, 13, 24), "RIVER"},
               {CRect(13, 0, 14, 24), "SHALLOW"}, {CRect(18, 0, 24, 4), "FOREST"},
               {CRect(0, 20, 4, 24), "DESERT"}};
    // The three calls join without gap or overlap: road to column 9, bridge over columns 10 to 13
    // (both banks and the river), road again from 14.
    RoadRow(s, rRoad, 6, 2, 9, 1);
    RoadRow(s, rBridge, 6, 10, 13, 1);
    RoadRow(s, rRoad, 6, 14, 21, 0);
    // Starts at row 7 because the road above already covers (17, 6).
    RoadColumn(s, rRoad, 17, 7, 15, 0);
    s.walls = {{wFence, 2, 12, 1}, {wFence, 3, 12, 1, 10, true}, {wFence, 4, 12, 1},
               {wWall, 6, 12, 1}, {wWall, 7, 12, 1}, {wFortress, 19, 9, 0}};
    s.mines = {{0, 15, 8, 0}, {1, 16, 4, 1}, {0, 8, 18, 0, false}};
    // The two command centres stand on the cells listed in s.hq, and the objective refers to
    // 1000000, so ids and cells must be kept in step.
    s.buildings = {{1000000, bHQ, 1, 2, 2}, {1000001, bFactory, 1, 6, 1},
                   {1000002, bHQ, 0, 18, 17}, {1000003, bRefinery, 0, 20, 13, 200}};
    // Unit ids here and in the reinforcements are all different and stay below nextIdUnits.
    s.units = {{1, uInfantry, 0, 1, 4, 8}, {2, uTank, 1, 1, 6, 8, 6},
               {3, uInfantry, 0, 2, 5, 20}, {4, uHover, 0, 2, 7, 19, 0, 50},
               {10, uTank, 0, 0, 18, 10, 2}, {11, uTank, 2, 0, 20, 11},
               {12, uInfantry, 1, 0, 16, 15, 4, -1, 3, 2, 1, 5, 80, uTank, {2}, {CPoint(6, 8), CPoint(7, 8)}}};
    s.ruins = {{"BHRUI000", 8, 16}, {"UHRUI001", 9, 16}};
    s.zones = {{1, CRect(1, 1, 9, 10), 0}, {2, CRect(1, 14, 9, 20), 0},
               {3, CRect(15, 1, 18, 5), 1}, {4, CRect(14, 19, 18, 23), 2}};
    s.hq = {{2, 2, 1}, {18, 17, 0}};
    s.objective = {6, 20, {1000000}, {}};
    // The cells lie at the map's sides; column 23 is the last one of a map with side 24.
    s.reinforcements = {{20, uInfantry, 1, 10, 3}, {21, uTank, 1, 11, 5}, {22, uInfantry, 23, 5, 3}};
    s.automated = {{0, 0, 0, 20, 20, 4}, {1, 5, 5, 5, 5, 6}};
    s.oneOffUnits = {{uInfantry}, {uTank}, {uGrav, false}};
    s.oneOffAutomated = {{0}, {1}, {3, false}};
    return s;
}

// Places no units or buildings: the four players get only a headquarters site and a zone each.
ScenarioDescription DeathMatch()
{
    ScenarioDescription s;
    s.side = 48;
    s.title = "Four corners";
    s.provinceName = "Death match";
    s.description = "Every commander for himself.";
    s.turnQty = 30;
    s.credits = 3000;
    s.oneOffDeployment = 1;
    // Six rows of text for a map of side 48. The areas below begin at row 6 or later.
    s.rows = {
        "................................................",
        "..ffff..........................................",
        "..ffff.............rrr..........................",
        "...ff..............rrr..............,,,,,,......",
        "....................r...............,,,,,,......",
        "....................................,,,,,,......",
    };
    // A lake of 8 by 8 cells inside a shallow ring one cell wide. The north and south strips
    // include the corners, so the side strips span only rows 20 to 27 and no cell is set twice.
    s.areas = {{CRect(20, 20, 28, 28), "DEEPSEA"}, {CRect(19, 19, 29, 20), "SHALLOW"},
               {CRect(19, 28, 29, 29), "SHALLOW"}, {CRect(19, 20, 20, 28), "SHALLOW"},
               {CRect(28, 20, 29, 28), "SHALLOW"}, {CRect(6, 36, 12, 42), "FOREST"},
               {CRect(40, 30, 42, 38), "CLIFF"}, {CRect(30, 6, 34, 10), "BURNT"}};
    RoadRow(s, rRoad, 12, 4, 43, 0);
    // Begins below the crossing at (12, 12), which the row has already laid. Column 12 passes just
    // east of the forest, whose last column is 11.
    RoadColumn(s, rRoad, 12, 13, 43, 0);
    s.walls = {{wWall, 22, 14, 0}, {wWall, 23, 14, 0}, {wWall, 24, 14, 0}, {wFence, 30, 34, 0}};
    s.ruins = {{"BTRUI000", 16, 30}, {"BBRUI000", 31, 16}, {"UTRUI000", 35, 35}};
    s.zones = {{1, CRect(1, 1, 8, 8)}, {2, CRect(40, 1, 47, 8)}, {3, CRect(1, 40, 8, 47)},
               {4, CRect(40, 40, 47, 47)}};
    // Each site lies inside the zone of the same number: (41, 2) is within columns 40 to 46 and
    // rows 1 to 7 of zone 2.
    s.hq = {{2, 2, 1}, {41, 2, 2}, {2, 41, 3}, {41, 41, 4}};
    s.objective = {6, 30, {}, {}};
    s.oneOffUnits = {{uInfantry}, {uTank}, {uHover}, {uArtillery}};
    s.oneOffAutomated = {{0}, {1}, {2}};
    return s;
}

// The largest map, with side 96: owner 1 holds the north, the computer's command centre lies south
// of the river.
ScenarioDescription Province()
{
    ScenarioDescription s;
    s.side = 96;
    s.title = "The northern delta";
    s.provinceName = "Delta";
    s.description = "Take the enemy command centre beyond the river and cut its supply road.";
    s.aftermath = "The delta is free.";
    s.turnQty = 40;
    s.necessaryUnit = 4;
    s.credits = 5000;
    s.nextIdUnits = 200;
    s.nextIdBuildings = 1000100;
    // A river from west to east with shallow banks: bridges cross it along y.
    s.areas = {{CRect(0, 44, 96, 45), "SHALLOW"}, {CRect(0, 45, 96, 48), "RIVER"},
               {CRect(0, 48, 96, 49), "SHALLOW"}, {CRect(60, 0, 96, 20), "DESERT"},
               {CRect(10, 10, 22, 18), "FOREST"}, {CRect(70, 70, 78, 76), "ROCK"},
               {CRect(0, 88, 30, 96), "DEEPSEA"}, {CRect(40, 60, 44, 64), "CLIFF"}};
    RoadColumn(s, rRoad, 30, 20, 43, 1);
    // The bridge spans the shallow rows 44 and 48 as well as the river, rows 45 to 47, and so
    // meets the road at rows 43 and 49.
    RoadColumn(s, rBridge, 30, 44, 48, 1);
    RoadColumn(s, rRoad, 30, 49, 80, 0);
    // Turns the road east at (30, 81), the point that the objective names.
    RoadRow(s, rRoad, 81, 30, 70, 0);
    RoadRow(s, rRoad, 19, 31, 59, 1);
    // Walls on columns 40 to 51, then fortress pieces down column 52 from row 71 to 75.
    for (int32_t x = 40; x < 52; ++x)
        s.walls.push_back({wWall, x, 70, 0});
    for (int32_t y = 71; y < 76; ++y)
        s.walls.push_back({wFortress, 52, y, 0});
    s.walls.push_back({wFence, 20, 30, 1});
    s.walls.push_back({wFence, 21, 30, 1, -1, true});
    s.mines = {{0, 31, 60, 0}, {0, 29, 60, 0}, {1, 60, 46, 0}, {0, 35, 30, 1}};
    // 1000010 is the enemy command centre named in the objective. All ids stay below
    // nextIdBuildings, 1000100.
    s.buildings = {{1000000, bHQ, 1, 20, 22}, {1000001, bFactory, 1, 24, 22},
                   {1000002, bDeploy, 1, 20, 26}, {1000010, bHQ, 0, 60, 76},
                   {1000011, bResearch, 0, 64, 76}, {1000012, bRefinery, 0, 56, 72, 100},
                   {1000013, bHarbour, 0, 70, 45}};
    // The objective also lists 50, the id of a tank here. The boat, unit 53, has to stand on
    // water: row 46 is in the river.
    s.units = {{1, uInfantry, 0, 1, 26, 30}, {2, uTank, 1, 1, 27, 30, 6},
               {3, uArtillery, 0, 1, 28, 32}, {4, uInfantry, 0, 2, 34, 30},
               {50, uTank, 2, 0, 32, 60, 0, -1, -1, 0, 1, 3, 70, uTank, {2}, {CPoint(30, 43)}},
               {51, uTank, 0, 0, 34, 62}, {52, uInfantry, 1, 0, 58, 80, 4},
               {53, uBoat, 0, 0, 80, 46, 6}, {54, uGrav, 0, 0, 66, 70, 1}};
    s.ruins = {{"BHRUI001", 44, 52}, {"BHRUI002", 45, 52}, {"UHRUI002", 50, 30}};
    // A zone number may occur more than once: 1 has two rectangles.
    s.zones = {{1, CRect(18, 20, 30, 40), 0}, {1, CRect(10, 34, 18, 40), 3},
               {2, CRect(31, 26, 40, 36), 0}, {3, CRect(4, 20, 10, 30), 2},
               {4, CRect(4, 30, 10, 38), 4}};
    s.hq = {{20, 22, 1}, {60, 76, 0}};
    s.objective = {0, 40, {1000010, 50}, {CPoint(30, 81)}};
    // Reinforcements use ids 60 to 62 and the counter-attack 70 to 72, clear of the units above
    // and of nextIdUnits.
    s.reinforcements = {{60, uTank, 18, 20, 4}, {61, uInfantry, 19, 20, 4}, {62, uArtillery, 18, 21, 8}};
    s.counterAttackForce = {{70, uTank, 90, 90, 1}, {71, uTank, 91, 90, 1}, {72, uInfantry, 92, 91, 2}};
    s.automated = {{0, 95, 95, 22, 24, 6}, {7, 80, 80, 30, 30, 10}, {3, 31, 60, 31, 60, 12}};
    s.oneOffUnits = {{uInfantry}, {uTank}, {uArtillery}, {uGrav, false}};
    s.oneOffAutomated = {{0}, {1}, {2}, {3}};
    return s;
}

} // namespace

// Builds the scenarios anew on each call. The last path is the one ScenarioPath(0, 1, 1) would
// give, the first colony's city, and GenerateColonies uses these paths to avoid overwriting the
// files.
std::vector<DemoScenario> DemoScenarios()
{
    return {{"SKIRMISH/Skirmish1.mdb", Skirmish()},
            {"DEATHMATCH/DeathMatch1.mdb", DeathMatch()},
            {"SCEN1/s1-1-1.mdb", Province()}};
}
