// marzol-smkenc OUT.smk WIDTH HEIGHT FRAMES [FRAMERATE]: writes a test-pattern movie (moving
// colour bars over a grey ramp palette, a palette change half way) in our Smacker format.
#include "tools/smkenc/SmackerWriter.h"

#include "platform/sys/Error.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: marzol-smkenc OUT.smk WIDTH HEIGHT FRAMES [FRAMERATE]\n");
        return 2;
    }
    SmkMovie movie;
    movie.width = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    movie.height = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const unsigned long frames = std::strtoul(argv[4], nullptr, 10);
    // The default of 40 milliseconds per frame gives 25 frames per second. A rate of 0 is refused
    // later by the encoder.
    movie.frameRate = argc == 6 ? static_cast<int32_t>(std::strtol(argv[5], nullptr, 10)) : 40;
    // Text that is not a number is read as 0 and so ends here too.
    if (frames == 0 || frames > 100000 || movie.width == 0 || movie.height == 0) {
        std::fprintf(stderr, "marzol-smkenc: invalid size or frame count\n");
        return 2;
    }
    try {
        movie.frames.resize(frames);
        for (unsigned long i = 0; i < frames; ++i) {
            SmkFrame& f = movie.frames[i];
            f.pixels.resize(size_t(movie.width) * movie.height);
            // Bars are 16 pixels wide and move left by 4 pixels per frame; each band of 16 rows
            // shifts the index by 3. At x = 20, y = 32 in frame 3 the index is 32 / 16 + 2 * 3 =
            // 8.
            for (uint32_t y = 0; y < movie.height; ++y)
                for (uint32_t x = 0; x < movie.width; ++x)
                    f.pixels[size_t(y) * movie.width + x] =
                        static_cast<uint8_t>(((x + i * 4) / 16 + y / 16 * 3) & 0xFF);
            // The second palette inverts green only. In a one-frame movie both conditions meet at
            // frame 0, and the grey ramp wins. Frames in between keep the colours already set.
            if (i == 0 || i == frames / 2) {
                f.hasPalette = true;
                for (int c = 0; c < 256; ++c) {
                    const uint8_t v = static_cast<uint8_t>(c);
                    f.palette[c] = i == 0 ? SmkColor{v, v, v} : SmkColor{v, static_cast<uint8_t>(255 - v), v};
                }
            }
        }
        WriteSmackerFile(argv[1], movie);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marzol-smkenc: %s\n", e.what());
        return 1;
    }
    return 0;
}
