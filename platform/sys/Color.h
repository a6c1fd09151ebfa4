#pragma once
// The colour records of 256-colour pictures as the game's code uses them (palette entries,
// bitmap colour-table entries, COLORREF), and the one rule that maps a colour to a palette
// index: least squared RGB distance, lowest index on ties. Pictures, text colours and movie
// remapping must all agree on it, so every layer calls this one.
#include <cstdint>

struct PALETTEENTRY {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

// A colour as red + 256 x green + 65536 x blue.
using COLORREF = uint32_t;
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// The nearest of `count` colours, where rgbOf(i) gives entry i as anything with r, g and b
// members readable as ints (see RgbOf below).
struct RgbTriple {
    int r, g, b;
};
template <typename RgbOf>
uint8_t NearestColourIndex(int count, uint8_t r, uint8_t g, uint8_t b, RgbOf rgbOf)
{
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < count; ++i) {
        const RgbTriple e = rgbOf(i);
        const int dr = e.r - r, dg = e.g - g, db = e.b - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return static_cast<uint8_t>(best);
}

inline uint8_t NearestPaletteIndex(const PALETTEENTRY* entries, int count, uint8_t r, uint8_t g, uint8_t b)
{
    return NearestColourIndex(count, r, g, b, [entries](int i) {
        return RgbTriple{entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
    });
}
