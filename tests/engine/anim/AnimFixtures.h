#pragma once
// Movies for the player and clock tests, drawn here and written by our Smacker encoder.
#include "platform/sys/Clock.h"
#include "support/TempDir.h"
#include "tools/smkenc/SmackerWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace animtest {

inline SmkPalette Grey()
{
    SmkPalette p{};
    for (int c = 0; c < 256; ++c)
        p[c] = SmkColor{uint8_t(c), uint8_t(c), uint8_t(c)};
    return p;
}

// Frame i is filled with index 10 + i, with a 4 x 4 square of index 100 + i at (i, i); from
// frame 1 on the top-left pixel is the fill colour, so a colour-keyed copy leaves the fill out.
inline SmkMovie Numbered(uint32_t w, uint32_t h, int frames, int32_t rateMs = 100)
{
    SmkMovie m;
    m.width = w;
    m.height = h;
    m.frameRate = rateMs;
    for (int i = 0; i < frames; ++i) {
        SmkFrame f;
        f.pixels.assign(size_t(w) * h, uint8_t(10 + i));
        for (uint32_t y = 0; y < 4 && y + i < h; ++y)
            for (uint32_t x = 0; x < 4 && x + i < w; ++x)
                f.pixels[size_t(y + i) * w + x + i] = uint8_t(100 + i);
        f.hasPalette = i == 0;
        f.palette = Grey();
        m.frames.push_back(std::move(f));
    }
    return m;
}

inline uint8_t NumberedPixel(int frame, uint32_t x, uint32_t y)
{
    const uint32_t i = uint32_t(frame);
    return (x >= i && x < i + 4 && y >= i && y < i + 4) ? uint8_t(100 + frame) : uint8_t(10 + frame);
}

// A folder and a manual clock for one test.
class MovieTest : public ::testing::Test {
protected:
    std::string Write(const SmkMovie& movie, const std::string& name = "m.smk")
    {
        const std::string path = dir.file(name);
        WriteSmackerFile(path, movie);
        return path;
    }
    TempDir dir;
    CManualClock clock{5000};
    CScopedClock scoped{&clock};
};

}  // namespace animtest
