#pragma once
// The two colour-table layouts of 256-colour pictures (palette entries and bitmap colour-table
// entries), their conversions, the 256-entry logical palette record, and the nearest-colour
// rule that maps a colour to a palette index.
#include "platform/sys/Color.h"

#include <array>
#include <cstdint>

using PaletteEntries256 = std::array<PALETTEENTRY, 256>;
using RgbQuads256 = std::array<RGBQUAD, 256>;

void PaletteToRgbQuads(RgbQuads256& destination, const PaletteEntries256& source);
void RgbQuadsToPalette(PaletteEntries256& destination, const RgbQuads256& source);

struct LogPalette256 {
    uint16_t palVersion = 0x300;
    uint16_t palNumEntries = 256;
    PaletteEntries256 palPalEntry{};

    // All entries zero.
    LogPalette256() = default;
    explicit LogPalette256(const PaletteEntries256& entries) : palPalEntry(entries) {}
    explicit LogPalette256(const PALETTEENTRY* entries);

    // The entry whose colour is nearest to the given one: least squared distance over red, green
    // and blue, the lowest index on ties.
    uint8_t GetNearestPaletteIndex(COLORREF colour) const;
};

// The same nearest-colour rule over any 256 entries.
uint8_t NearestPaletteIndex(const PaletteEntries256& entries, COLORREF colour);
