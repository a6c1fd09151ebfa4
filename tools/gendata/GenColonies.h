#pragma once
// The colony databases of the demo campaign, "C1.mdb" to "C4.mdb", and the province battle
// scenarios they name, written from a compact description.
#include "tools/gendata/GenData.h"
#include "tools/gendata/GenScenarios.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ColonyDescription {
    int32_t continent = 0;  // "No Continent"; 0 for "C1.mdb"
    std::string name = "Continent";
    int32_t startCash = 3000;
    int32_t playerCity = 1;
    int32_t alienCity = 1;
    int32_t aiAutoUnitChanceCall = 20;
    int32_t aiAutoUnitRes = 500;
    std::string intro = "Intro";
    std::string end = "End";
    std::string smackProvinces = "PROV";
    int32_t smackProvFrameBegin = 0;
    int32_t smackProvFrameQty = 0;

    struct Province {
        int32_t number;
        std::string name;
        int32_t credits = 0;
        int32_t tech = 0;
        std::string anim = "";
        bool captured = false;
        int32_t variant = 1;  // "RandomChosen"
    };
    std::vector<Province> provinces;
    // One row of [Adjacent Provinces] each: (ProvinceNo, AdjacenTo).
    std::vector<std::pair<int32_t, int32_t>> adjacent;
    std::vector<int32_t> buildingsAvailable;  // building type id values
    std::vector<int32_t> aiAutomated;         // automated type ids
    // The number of "mapScreen" picture columns, one per scenario variant.
    int32_t variants = 4;
};

// Writes a new colony database at the path (which must not exist yet), protected by the
// colony-database password setting.
void WriteColonyDb(const std::string& path, const ColonyDescription& colony);

struct DemoColony {
    std::string path;  // inside the data folder
    ColonyDescription colony;
    // The province battles: path inside the data folder and scenario.
    std::vector<DemoScenario> scenarios;
};
// The four colonies of the campaign with their province scenarios. The players' city of the
// first colony is the scenario step's campaign province and is not repeated here.
std::vector<DemoColony> DemoColonies();

// The data step: every demo colony and its scenarios, replacing older files. Reads
// dataDir + "Global.mdb".
void GenerateColonies(const DataStepContext& ctx);
