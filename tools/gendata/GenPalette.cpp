/*
 * Writes the palette picture and the colour cycle that animates water and fire. Both come from the
 * same demo palette as the sprites, so the indices in the pictures and in the cycle mean the same
 * colours. The files go to the interface folder, which is created if needed, and a failure to
 * write either one throws.
 */
#include "tools/gendata/GenPalette.h"

#include "engine/gfx/DIB.h"
#include "platform/sys/Error.h"
#include "tools/gendata/GenImages.h"
#include "tools/gendata/GenMedia.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// Index ranges of the demo palette's ramps that the cycle moves (the brightest four of each).
constexpr int kWaterTop = 166;
// Tied to the ramp table of the images: Fire starts at 202 and Water at 154, and the last four of
// 16 shades begin 12 further on.
constexpr int kFireTop = 214;
constexpr int kCycled = 4;
constexpr int kSteps = 8;

}  // namespace

std::vector<CPalIndex> DemoPaletteCycle()
{
    const PaletteEntries256& base = DemoPalette();
    std::vector<CPalIndex> records;
    for (int step = 0; step < kSteps; ++step) {
        for (int i = 0; i < kCycled; ++i) {
            // Water: the highlights travel along the four entries.
            const PALETTEENTRY& w = base[size_t(kWaterTop + (i + step) % kCycled)];
            records.push_back(CPalIndex{uint8_t(kWaterTop + i), w.peRed, w.peGreen, w.peBlue, uint8_t(step)});
            // Fire: the same entries brightened and darkened by turns.
            const PALETTEENTRY& f = base[size_t(kFireTop + i)];
            // Gives -24, 0 or 24 by turns, shifted by one between neighbouring entries. The clamp
            // below keeps bright channels from wrapping round to dark.
            const int lift = ((step + i) % 3 - 1) * 24;
            auto ch = [&](uint8_t v) { return uint8_t(std::clamp(int(v) + lift, 0, 255)); };
            records.push_back(
                CPalIndex{uint8_t(kFireTop + i), ch(f.peRed), ch(f.peGreen), ch(f.peBlue), uint8_t(step)});
        }
    }
    return records;
}

void WritePaletteFiles(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const PaletteEntries256& entries = DemoPalette();
    const CPalette palette(entries.data(), 256);
    CDIB picture;
    if (!picture.CreateBlank(16, 16, &palette))
        throw CStringError("WritePaletteFiles: cannot make the palette picture");
    // Uses each palette index exactly once, from 0 at the top left to 255 in the last pixel.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            *picture.GetPixelAddress(x, y) = uint8_t(y * 16 + x);
    if (!picture.WriteToFile(folder + "pal.bmp"))
        throw CStringError("WritePaletteFiles: cannot write " + folder + "pal.bmp");

    const std::vector<CPalIndex> cycle = DemoPaletteCycle();
    std::ofstream out(folder + "palcycle.pal", std::ios::binary | std::ios::trunc);
    const uint32_t count = uint32_t(cycle.size());
    // The count, 8 * 4 * 2 = 64 records, is stored low byte first on any machine. The records
    // after it are written as they lie in memory, so the layout of CPalIndex is part of the file
    // format.
    const uint8_t head[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    out.write(reinterpret_cast<const char*>(head), 4);
    out.write(reinterpret_cast<const char*>(cycle.data()), std::streamsize(cycle.size() * sizeof(CPalIndex)));
    if (!out.flush())
        throw CStringError("WritePaletteFiles: cannot write " + folder + "palcycle.pal");
}

void GeneratePalette(const DataStepContext& ctx) { WritePaletteFiles(ctx.dataDir + kInterfaceFolder); }
