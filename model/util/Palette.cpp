#include "model/util/Palette.h"

#include <cstddef>

using std::size_t;

void PaletteToRgbQuads(RgbQuads256& destination, const PaletteEntries256& source)
{
    for (size_t i = 0; i < source.size(); ++i) {
        destination[i].rgbBlue = source[i].peBlue;
        destination[i].rgbGreen = source[i].peGreen;
        destination[i].rgbRed = source[i].peRed;
        destination[i].rgbReserved = 0;
    }
}

void RgbQuadsToPalette(PaletteEntries256& destination, const RgbQuads256& source)
{
    for (size_t i = 0; i < source.size(); ++i) {
        destination[i].peRed = source[i].rgbRed;
        destination[i].peGreen = source[i].rgbGreen;
        destination[i].peBlue = source[i].rgbBlue;
        destination[i].peFlags = 0;
    }
}

LogPalette256::LogPalette256(const PALETTEENTRY* entries)
{
    if (entries)
        for (size_t i = 0; i < palPalEntry.size(); ++i)
            palPalEntry[i] = entries[i];
}

uint8_t LogPalette256::GetNearestPaletteIndex(COLORREF colour) const
{
    return NearestPaletteIndex(palPalEntry, colour);
}

uint8_t NearestPaletteIndex(const PaletteEntries256& entries, COLORREF colour)
{
    const int r = static_cast<int>(colour & 0xFF);
    const int g = static_cast<int>((colour >> 8) & 0xFF);
    const int b = static_cast<int>((colour >> 16) & 0xFF);
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const int dr = entries[i].peRed - r;
        const int dg = entries[i].peGreen - g;
        const int db = entries[i].peBlue - b;
        const int d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return static_cast<uint8_t>(best);
}
