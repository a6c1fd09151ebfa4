#pragma once
// A GDI logical palette: a list of 1 to 256 colours, with the nearest-colour query that bitmaps
// and text colours are mapped through.
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <vector>

class CPalette {
public:
    CPalette() = default;
    CPalette(const PALETTEENTRY* entries, int count) { Create(entries, count); }

    // False (the palette unchanged) for a null table or a count outside 1..256.
    bool Create(const PALETTEENTRY* entries, int count);
    void Delete() { m_entries.clear(); }
    bool IsValid() const { return !m_entries.empty(); }

    int GetEntryCount() const { return int(m_entries.size()); }
    // Copies up to count entries from first; the number copied (0 when first is outside).
    int GetPaletteEntries(int first, int count, PALETTEENTRY* out) const;
    // The index of the nearest entry (least squared distance, lowest index on ties).
    uint8_t GetNearestPaletteIndex(COLORREF colour) const;
    const PALETTEENTRY* Entries() const { return m_entries.data(); }

private:
    std::vector<PALETTEENTRY> m_entries;
};
