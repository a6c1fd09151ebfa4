#pragma once
// The rules database "Global.mdb" of the demo data set, and the names of every picture and
// animation that its catalogue derives (the image step draws one for each).
#include "tools/gendata/GenData.h"

#include <string>
#include <vector>

class CGlobalTypes;

struct RulesDbOptions {
    // Fewer unit types and tech levels, for tests that need only a working catalogue.
    bool small = false;
};

// Writes a new rules database at the path (which must not exist yet), protected by the
// rules-database password setting.
void WriteRulesDb(const std::string& path, const RulesDbOptions& options = {});

// The data step: dataDir + "Global.mdb", replacing an older one.
void GenerateRulesDb(const DataStepContext& ctx);

// Every picture and animation name the catalogue derives for player colours 0 to 4: picture
// names, unit and building cell images, unit animations, road, wall and mine pieces, explosion
// images, automated-unit animations, terrain ids and ruin ids. Sorted, each name once.
std::vector<std::string> ListRulesImageNames(const CGlobalTypes& types);
