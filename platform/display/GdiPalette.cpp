/*
 * Stores a checked copy of a caller's colour table and answers range and nearest-colour queries
 * from it.
 */
#include "platform/display/GdiPalette.h"

#include "platform/display/Palette.h"

#include <algorithm>

bool CPalette::Create(const PALETTEENTRY* entries, int count)
{
    if (!entries || count < 1 || count > 256)
        return false;
    m_entries.assign(entries, entries + count);
    return true;
}

int CPalette::GetPaletteEntries(int first, int count, PALETTEENTRY* out) const
{
    if (!out || first < 0 || count <= 0 || first >= int(m_entries.size()))
        return 0;
    // The count is cut at the end of the table: with 256 entries, asking for 10 from 250 copies 6.
    const int n = std::min(count, int(m_entries.size()) - first);
    std::copy(m_entries.begin() + first, m_entries.begin() + first + n, out);
    return n;
}

uint8_t CPalette::GetNearestPaletteIndex(COLORREF colour) const
{
    return NearestPaletteIndex(m_entries.data(), int(m_entries.size()), GetRValue(colour), GetGValue(colour),
                               GetBValue(colour));
}
