#pragma once
// The image databases of the demo data set: the nine ".dbi" files of the image folder, with a
// drawn sprite for every picture name that the generated rules catalogue derives.
#include "model/util/Palette.h"
#include "tools/gendata/GenData.h"

#include <string>
#include <vector>

class CGlobalTypes;

// Below the data folder.
inline constexpr const char* kImagesFolder = "imgs/";

// The 256 colours of the demo art: the twenty static colours at both ends, then ramps of grey,
// of the five player colours, of the terrains, of fire, wood and stone.
const PaletteEntries256& DemoPalette();

// The ids of each database, sorted, each once.
struct DemoImageNames {
    std::vector<std::string> listBox, symbols, terrains, ub, walls, roads, ruins, mines;
};
DemoImageNames CollectImageNames(const CGlobalTypes& types);

// Writes the nine files (ListBox, Symbols, Terrains, UB, Walls, Roads, Ruins, Mines) into the
// folder; every sprite is a 54 x 56 cell picture with its ground in the lower half.
void WriteImageDatabases(const std::string& folder, const CGlobalTypes& types);

// The data step: reads dataDir + "Global.mdb" and writes dataDir + kImagesFolder.
void GenerateImages(const DataStepContext& ctx);
