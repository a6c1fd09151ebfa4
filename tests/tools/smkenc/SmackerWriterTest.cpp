// Every file the encoder writes must decode, through FFmpeg, to exactly what was drawn.
#include "tools/smkenc/SmackerWriter.h"

#include "platform/smacker/SmackerMovie.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Red equals the index, while the seed shifts green and blue, so that palettes of different seeds
// differ. For index 10 and seed 2, green is 72 and blue is 307 & 0xFF = 51.
SmkPalette RampPalette(int seed)
{
    SmkPalette p{};
    for (int c = 0; c < 256; ++c)
        p[c] = SmkColor{uint8_t(c), uint8_t((c * 7 + seed) & 0xFF), uint8_t((255 - c + seed * 31) & 0xFF)};
    return p;
}

// A picture with every kind of block: solid areas, two-colour patterns, noise, and (against the
// previous frame) untouched areas.
std::vector<uint8_t> Draw(uint32_t w, uint32_t h, int frame, std::mt19937& rng)
{
    std::vector<uint8_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t v;
            // The picture is split into thirds by integer division. At width 1 both bounds are 0,
            // so the 1x1 movie falls through to the last branch and is the same in each frame.
            if (x < w / 3)
                v = static_cast<uint8_t>(40 + frame % 3);                     // solid, changes
            else if (x < 2 * w / 3)
                v = static_cast<uint8_t>(((x + y + frame) & 1) ? 7 : 200);     // two colours
            else if (y < h / 2)
                v = static_cast<uint8_t>(rng());                               // noise
            else
                v = static_cast<uint8_t>((x * 3 + y) & 0xFF);                  // same every frame
            px[size_t(y) * w + x] = v;
        }
    return px;
}

// Decodes every frame and compares pixels (the drawn area and the zero padding) and colours.
void ExpectDecodesTo(const std::string& file, const SmkMovie& movie)
{
    auto m = CSmackerMovie::Open(file);
    const uint32_t sw = SmkStoredSize(movie.width), sh = SmkStoredSize(movie.height);
    // The sizes must agree before decoding, since buf is allocated for sw by sh pixels and sw is
    // also passed as its pitch.
    ASSERT_EQ(m->GetWidth(), sw);
    ASSERT_EQ(m->GetHeight(), sh);
    ASSERT_EQ(m->GetFrameCount(), movie.frames.size());
    // Lives across the frames: a frame without a palette of its own must still show the colours
    // set by an earlier one.
    SmkPalette expected{};
    std::vector<uint8_t> buf(size_t(sw) * sh);
    for (uint32_t i = 0; i < movie.frames.size(); ++i) {
        const SmkFrame& f = movie.frames[i];
        // The expectation goes through SmkStoredColor because the format can't hold each 8-bit
        // level, so the drawn colours may come back slightly changed.
        if (f.hasPalette)
            for (int c = 0; c < 256; ++c)
                expected[c] = SmkStoredColor(f.palette[c]);
        // Frames are visited in order from 0, as a frame may leave areas as the previous one drew
        // them.
        ASSERT_TRUE(m->SetCurrentFrame(i));
        ASSERT_TRUE(m->DecodeFrame(buf.data(), sw, sh));
        for (uint32_t y = 0; y < sh; ++y)
            for (uint32_t x = 0; x < sw; ++x) {
                const uint8_t want = x < movie.width && y < movie.height ? f.pixels[size_t(y) * movie.width + x] : 0;
                ASSERT_EQ(buf[size_t(y) * sw + x], want) << "frame " << i << " at " << x << "," << y;
            }
        for (int c = 0; c < 256; ++c) {
            const SmackColor got = m->GetPalette()[c];
            ASSERT_TRUE(got.r == expected[c].r && got.g == expected[c].g && got.b == expected[c].b)
                << "frame " << i << " colour " << c;
        }
        // Compared even for silent movies, where both sides must be empty.
        ASSERT_EQ(m->GetFrameAudio(), f.audio) << "frame " << i;
    }
}

struct SizeCase {
    uint32_t w, h;
    int frames;
};

// Runs the same round trip for each size and frame count listed in the instantiation below.
class SmackerRoundTrip : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SmackerRoundTrip, EveryFrameDecodesPixelForPixel)
{
    const SizeCase c = GetParam();
    // The seed comes from the size, so a failing case shows the same noise when it is run again;
    // 64x48 uses 8432.
    std::mt19937 rng(c.w * 131 + c.h);
    SmkMovie movie;
    movie.width = c.w;
    movie.height = c.h;
    movie.frameRate = -6667;
    for (int i = 0; i < c.frames; ++i) {
        SmkFrame f;
        f.pixels = Draw(c.w, c.h, i, rng);
        // Frames 1 and 3 carry no palette and so test that the last one is kept. Movies of two
        // frames only get the first palette.
        if (i == 0 || i == 2) {  // a palette change between frames
            f.hasPalette = true;
            f.palette = RampPalette(i);
        }
        movie.frames.push_back(std::move(f));
    }
    // Needs at least four frames, which the 64x48, 6x6 and 13x7 cases have. The copy leaves no
    // pixel changed between frames 2 and 3.
    if (c.frames > 3)
        movie.frames[3].pixels = movie.frames[2].pixels;  // a repeat frame
    TempDir dir;
    WriteSmackerFile(dir.file("t.smk"), movie);
    ExpectDecodesTo(dir.file("t.smk"), movie);
}

// Sizes that are multiples of 4 fill their blocks, while 6x6, 13x7 and 1x1 need padding. The last
// argument builds test names such as "13x7", which must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, SmackerRoundTrip,
                         ::testing::Values(SizeCase{8, 4, 3}, SizeCase{64, 48, 5}, SizeCase{6, 6, 4},
                                           SizeCase{13, 7, 5}, SizeCase{1, 1, 2}, SizeCase{640, 480, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

TEST(SmackerWriter, PartialPaletteChangesKeepTheOtherEntries)
{
    SmkMovie movie;
    movie.width = movie.height = 8;
    for (int i = 0; i < 4; ++i) {
        SmkFrame f;
        f.pixels.assign(64, uint8_t(i));
        movie.frames.push_back(f);
    }
    movie.frames[0].hasPalette = true;
    movie.frames[0].palette = RampPalette(0);
    movie.frames[2].hasPalette = true;
    // Starts from the palette of frame 0, so only entries 100 to 102 differ and the other 253 must
    // survive the change.
    movie.frames[2].palette = RampPalette(0);
    // The levels 0x80 and 0xC0 come back as 0x82 and 0xBE, which the comparison allows for through
    // SmkStoredColor.
    for (int c = 100; c < 103; ++c)
        movie.frames[2].palette[c] = SmkColor{0x80, 0xC0, 0x01};  // not stored exactly
    TempDir dir;
    WriteSmackerFile(dir.file("p.smk"), movie);
    ExpectDecodesTo(dir.file("p.smk"), movie);
}

TEST(SmackerWriter, FullBlocksOverEveryPixelPair)
{
    // 8192 blocks whose FULL codes run through all 65536 pixel pairs once.
    SmkMovie movie;
    movie.width = 512;
    movie.height = 64;
    SmkFrame f;
    f.hasPalette = true;
    f.palette = RampPalette(3);
    f.pixels.resize(512 * 64);
    // A row holds 128 blocks, so the 2048 blocks fill 16 rows of blocks, the full height of 64.
    const uint32_t bw = 512 / 4;
    for (uint32_t b = 0; b < 2048; ++b)
        for (uint32_t row = 0; row < 4; ++row) {
            // Each block row takes two 16-bit values, j and j + 1, so one frame runs through 0 to
            // 16383. Block 1, row 0 has j = 8: its right pair becomes (8,0) and its left pair
            // (9,0).
            const uint32_t j = b * 8 + row * 2;
            // Finds the block's left pixel in this row. Block 130 is in block row 1 and column 2,
            // so its first row starts at x 8, y 4.
            uint8_t* p = &f.pixels[size_t((b / bw) * 4 + row) * 512 + (b % bw) * 4];
            p[2] = uint8_t(j & 0xFF);
            p[3] = uint8_t(j >> 8);
            p[0] = uint8_t((j + 1) & 0xFF);
            p[1] = uint8_t((j + 1) >> 8);
        }
    // Four rows of blocks hold 2048 blocks; repeat with the high bytes shifted for the rest.
    movie.frames.push_back(f);
    for (int k = 1; k < 4; ++k) {
        // Copied from the frame before, so the additions build up: the high bytes cover 0 to 63,
        // then 64 to 127, 128 to 191 and 192 to 255. Four frames of 16384 pairs make 65536, and
        // each block changes from frame to frame.
        SmkFrame g = movie.frames.back();
        for (uint32_t b = 0; b < 2048; ++b)
            for (uint32_t row = 0; row < 4; ++row) {
                uint8_t* p = &g.pixels[size_t((b / bw) * 4 + row) * 512 + (b % bw) * 4];
                p[3] = uint8_t(p[3] + 64);
                p[1] = uint8_t(p[1] + 64);
            }
        // The copy brings the flag along; clearing it leaves the first frame's palette in force.
        g.hasPalette = false;
        movie.frames.push_back(g);
    }
    TempDir dir;
    WriteSmackerFile(dir.file("f.smk"), movie);
    ExpectDecodesTo(dir.file("f.smk"), movie);
}

TEST(SmackerWriter, SoundOfEveryFrameDecodesExactly)
{
    std::mt19937 rng(7);
    SmkMovie movie;
    movie.width = 16;
    movie.height = 8;
    movie.frameRate = 100;
    movie.audioRate = 22050;
    // Bytes of sound per frame, from a tenth of a second at this rate down to four, one and none.
    // The empty frame sits between others to show that sound resumes after it.
    const size_t lengths[] = {2205, 4, 1, 0, 2205, 300};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        SmkFrame f;
        f.pixels.assign(128, uint8_t(i * 9));
        f.hasPalette = i == 0;
        f.palette = RampPalette(1);
        for (size_t s = 0; s < lengths[i]; ++s)
            f.audio.push_back(i == 4 ? uint8_t(0x80) : static_cast<uint8_t>(rng()));  // frame 4 silent
        movie.frames.push_back(f);
    }
    TempDir dir;
    WriteSmackerFile(dir.file("a.smk"), movie);
    auto m = CSmackerMovie::Open(dir.file("a.smk"));
    EXPECT_TRUE(m->HasAudio());
    EXPECT_EQ(m->GetAudioRate(), 22050u);
    ExpectDecodesTo(dir.file("a.smk"), movie);
}

TEST(SmackerWriter, RefusesUnusableMovies)
{
    SmkFrame frame;
    // Sixteen pixels fit a 4x4 movie, so the 8x4 case, which needs 32, has the wrong size.
    frame.pixels.assign(16, 0);
    struct Case {
        const char* what;
        SmkMovie movie;
    } cases[] = {
        {"no frames", SmkMovie{4, 4, 100, 0, {}}},
        {"wrong size", SmkMovie{8, 4, 100, 0, {frame}}},
        {"zero rate", SmkMovie{4, 4, 0, 0, {frame}}},
        {"zero width", SmkMovie{0, 4, 100, 0, {frame}}},
    };
    // Sound is only refused for want of a rate: the fourth value of the movie, the audio rate, is
    // 0.
    SmkFrame loud = frame;
    loud.audio.assign(10, 1);
    for (Case& c : cases)
        EXPECT_THROW(EncodeSmacker(c.movie), CStringError) << c.what;
    EXPECT_THROW(EncodeSmacker(SmkMovie{4, 4, 100, 0, {loud}}), CStringError) << "sound without rate";
}

TEST(SmackerWriter, StoredLevelsAreTheSixBitScale)
{
    EXPECT_EQ(SmkStoredLevel(0x00), 0x00);
    EXPECT_EQ(SmkStoredLevel(0xFF), 0xFF);
    EXPECT_EQ(SmkStoredLevel(0x80), 0x82);
    EXPECT_EQ(SmkStoredLevel(0xC0), 0xBE);  // 190 is nearer to 192 than 195
    // Storing a stored level must not move it again, or colours would drift each time a movie is
    // encoded anew.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(SmkStoredLevel(SmkStoredLevel(uint8_t(v))), SmkStoredLevel(uint8_t(v)));
}

}  // namespace
