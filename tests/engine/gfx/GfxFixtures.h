#pragma once
// Small pictures for the graphics tests, made here byte by byte.
#include "engine/gfx/DIB.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gfxtest {

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A palette in which index i is (i, 255 - i, i / 2).
inline CPalette RampPalette()
{
    PALETTEENTRY e[256];
    for (int i = 0; i < 256; ++i)
        e[i] = PALETTEENTRY{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    return CPalette(e, 256);
}

// A bitmap whose pixels (top row first) are given.
inline void Fill(CDIB& dib, int width, int height, const std::vector<uint8_t>& pixels, const CPalette* pal = nullptr)
{
    dib.CreateBlank(width, height, pal);
    for (int y = 0; y < height; ++y)
        std::memcpy(dib.GetPixelAddress(0, y), &pixels[size_t(y) * width], size_t(width));
}

// The bytes of an 8-bit BMP file with `colours` table entries (colours-used = colours) and
// bottom-up rows padded to 4 bytes; pixel value of (x, y from top) = f(x, y).
template <class F>
std::vector<uint8_t> BmpFile(int width, int height, int colours, F f)
{
    const int stride = (width + 3) & ~3;
    const size_t offset = 14 + 40 + size_t(colours) * 4;
    std::vector<uint8_t> b(offset + size_t(stride) * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(offset));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    Put32(b, 46, colours == 256 ? 0 : uint32_t(colours));
    for (int i = 0; i < colours; ++i) {
        b[54 + 4 * i] = uint8_t(i * 3);      // blue
        b[54 + 4 * i + 1] = uint8_t(i * 5);  // green
        b[54 + 4 * i + 2] = uint8_t(i * 7);  // red
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b[offset + size_t(height - 1 - y) * stride + x] = f(x, y);
    return b;
}

}  // namespace gfxtest
