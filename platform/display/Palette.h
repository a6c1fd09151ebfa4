#pragma once
// The display's colour table: 256 entries shown for the 8-bit pixels of every surface.
#include "platform/display/GdiTypes.h"

#include <array>
#include <cstdint>

// The display's system palette as a windowed 256-colour display has it: the twenty static
// colours at 0..9 and 246..255, black elsewhere. False when the range leaves 0..255.
bool GetSystemPaletteEntries(int first, int count, PALETTEENTRY* out);

class Palette {
public:
    // A grey ramp: entry i is (i, i, i).
    Palette();
    explicit Palette(const PALETTEENTRY (&entries)[256]);

    // Copies count entries from first; false (nothing copied) when the range leaves 0..255.
    bool GetEntries(int first, int count, PALETTEENTRY* out) const;
    bool SetEntries(int first, int count, const PALETTEENTRY* in);

    const PALETTEENTRY* Entries() const { return m_entries.data(); }
    uint8_t Nearest(COLORREF colour) const;
    // Raised by every change, so that a display sees palette changes it has not shown yet.
    uint32_t Version() const { return m_version; }

private:
    std::array<PALETTEENTRY, 256> m_entries;
    uint32_t m_version = 0;
};
