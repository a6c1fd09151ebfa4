/*
 * Converts 256-colour tables between two layouts and passes nearest-colour requests on to the
 * component-based overload.
 */
#include "model/util/Palette.h"

#include <cstddef>

using std::size_t;

void PaletteToRgbQuads(RgbQuads256& destination, const PaletteEntries256& source)
{
    for (size_t i = 0; i < source.size(); ++i) {
        // Fields are copied by name because the two layouts store red and blue in opposite order.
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
        // Flags are not carried over, so a round trip clears them.
        destination[i].peFlags = 0;
    }
}

LogPalette256::LogPalette256(const PALETTEENTRY* entries)
{
    // A null pointer leaves the entries zero; any other must point to 256 readable entries.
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
    return NearestPaletteIndex(entries.data(), 256, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}
