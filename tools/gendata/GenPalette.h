#pragma once
// The application palette "pal.bmp" and the palette-cycling file "palcycle.pal" of the demo
// data set, in the interface folder.
#include "engine/frame/PaletteCycling.h"
#include "tools/gendata/GenData.h"

#include <string>
#include <vector>

// The cycle: the four brightest entries of the water ramp shimmer and the four brightest of
// the fire ramp flicker, eight steps of 100 ms; every other entry keeps the demo palette.
std::vector<CPalIndex> DemoPaletteCycle();

// Writes "pal.bmp" (a 16 x 16 picture of the 256 entries of the demo palette) and
// "palcycle.pal" into the folder.
void WritePaletteFiles(const std::string& folder);

// The data step.
void GeneratePalette(const DataStepContext& ctx);
