/*
 * Keeps a table of 256 colours that is read and replaced by ranges, with a version number that
 * moves on each accepted write. Nearest hands the whole table to the shared nearest-colour search.
 * The system palette query is separate and answers from fixed tables, not from any Palette object.
 */
#include "platform/display/Palette.h"

#include <algorithm>

Palette::Palette()
{
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        m_entries[i] = PALETTEENTRY{v, v, v, 0};
    }
}

Palette::Palette(const PALETTEENTRY (&entries)[256])
{
    std::copy(entries, entries + 256, m_entries.begin());
}

bool Palette::GetEntries(int first, int count, PALETTEENTRY* out) const
{
    // From 250, a count of 6 ends exactly at 256 and passes, while 7 is refused. A count of 0
    // succeeds and copies nothing.
    if (!out || first < 0 || count < 0 || first + count > 256)
        return false;
    std::copy(m_entries.begin() + first, m_entries.begin() + first + count, out);
    return true;
}

bool Palette::SetEntries(int first, int count, const PALETTEENTRY* in)
{
    if (!in || first < 0 || count < 0 || first + count > 256)
        return false;
    std::copy(in, in + count, m_entries.begin() + first);
    // A refused range returns earlier, so the version stays as it was.
    ++m_version;
    return true;
}

uint8_t Palette::Nearest(COLORREF colour) const
{
    return NearestPaletteIndex(m_entries.data(), 256, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

bool GetSystemPaletteEntries(int first, int count, PALETTEENTRY* out)
{
    static const PALETTEENTRY low[10] = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    };
    static const PALETTEENTRY high[10] = {
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    };
    if (!out || first < 0 || count < 0 || first + count > 256)
        return false;
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        // Index 246 takes high[0] and 255 takes high[9]; 10 to 245 get a zeroed entry.
        out[i] = index < 10 ? low[index] : index >= 246 ? high[index - 246] : PALETTEENTRY{};
    }
    return true;
}
