/*
 * Exercises the movie player through its factory: positioning inside a frame range, clipped,
 * colour-keyed and remapped copies, timed stepping, and the text report. Small numbered movies are
 * written to a temporary folder, so a pixel's index tells which frame it came from. Time comes
 * from the fixture's manual clock, which moves just when a test advances it, so due times are
 * exact. The tests that look at pixels draw into a surface prefilled with an index the movies
 * don't use.
 */
#include "engine/anim/SmackAnim.h"

#include "AnimFixtures.h"
#include "platform/display/Display.h"
#include "platform/smacker/SmackerMovie.h"
#include "platform/sys/Error.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using animtest::MovieTest;
using animtest::Numbered;
using animtest::NumberedPixel;
using ::testing::HasSubstr;

class SmackAnimTest : public MovieTest {
protected:
    // The default last frame, uint32_t(-1), asks for the range to run to the end of the file.
    std::unique_ptr<CSmackAnim> Open(const std::string& path, uint32_t first = 0, uint32_t last = uint32_t(-1),
                                     bool transparent = false, const PALETTEENTRY* palette = nullptr)
    {
        return CreateSmackAnim(&display, path, palette, transparent, first, last, 0);
    }
    // The destination is filled with 1 so that untouched pixels show.
    std::unique_ptr<Surface> Target(int w, int h)
    {
        auto s = display.CreateSurface(w, h);
        s->ColorFill(nullptr, 1);
        return s;
    }
    // Rows are stepped by the surface's pitch, which need not equal its width.
    static uint8_t At(const Surface& s, int x, int y) { return s.Pixels()[size_t(y) * s.Pitch() + x]; }

    // The players are given this display's address; as a fixture member it outlives the players
    // and surfaces a test keeps as locals.
    Display display;
};

TEST_F(SmackAnimTest, RangeLimitsEveryPositioning)
{
    // The file has 20 frames, so the refusals of 4 and 11 below come from the range 5 to 9 and not
    // from the file's length.
    auto anim = Open(Write(Numbered(8, 8, 20)), 5, 9);
    EXPECT_EQ(anim->GetCurrentFrame(), 5u);  // the factory positions on the first frame
    EXPECT_FALSE(anim->GotoFrame(4));
    EXPECT_FALSE(anim->GotoFrame(11));
    EXPECT_EQ(anim->GetCurrentFrame(), 5u);
    EXPECT_TRUE(anim->GotoFrame(10));  // one past the range
    EXPECT_TRUE(anim->IsPastEnd());
    EXPECT_FALSE(anim->DecodeFrame());

    ASSERT_TRUE(anim->GotoFrame(9));
    // The argument chooses what follows the last frame: true loops from 9 to 5, false moves on to
    // 10, the past-end position.
    anim->NextFrame(true);
    EXPECT_EQ(anim->GetCurrentFrame(), 5u);
    ASSERT_TRUE(anim->GotoFrame(9));
    anim->NextFrame(false);
    EXPECT_EQ(anim->GetCurrentFrame(), 10u);
    EXPECT_TRUE(anim->IsPastEnd());
    auto target = Target(8, 8);
    // Past the end even a forced redraw copies nothing, so the target keeps its fill.
    EXPECT_FALSE(anim->Step(target.get(), RECT{0, 0, 8, 8}, POINT{0, 0}, true, true));
    EXPECT_EQ(At(*target, 0, 0), 1);
}

TEST_F(SmackAnimTest, WholeFileRangeGoesPastTheFilesEndAndLoopsToTheStart)
{
    // Six frames are numbered 0 to 5, so the open-ended range resolves to 5 and the past-end
    // position is 6.
    auto anim = Open(Write(Numbered(8, 8, 6)));
    EXPECT_EQ(anim->GetFirstFrame(), 0u);
    EXPECT_EQ(anim->GetLastFrame(), 5u);
    EXPECT_TRUE(anim->GotoEnd());
    EXPECT_EQ(anim->GetCurrentFrame(), 6u);
    EXPECT_TRUE(anim->IsPastEnd());
    EXPECT_TRUE(anim->GotoFirstFrame());
    ASSERT_TRUE(anim->GotoFrame(5));
    anim->NextFrame(true);  // the file wraps to 0, which is the range's start
    EXPECT_EQ(anim->GetCurrentFrame(), 0u);
    EXPECT_FALSE(anim->IsPastEnd());
}

TEST_F(SmackAnimTest, FactoryRefusalsCarryTheFullText)
{
    const std::string path = Write(Numbered(8, 8, 20));
    auto text = [&](uint32_t first, uint32_t last) {
        return std::string("CSmackAnimImpl ctor\nAn error has occured with anim file: ") + path +
               "\nFrame Begin: " + std::to_string(first) + "\nFrame End  : " + std::to_string(last) + "\n";
    };
    // Against frames 0 to 19, the cases are a last frame beyond the file, a reversed range, and a
    // first frame one past the final one.
    struct Case {
        uint32_t first, last;
    } cases[] = {{0, 30}, {12, 8}, {20, 20}};
    for (const Case& c : cases) {
        try {
            Open(path, c.first, c.last);
            ADD_FAILURE() << c.first << ".." << c.last << " was accepted";
        } catch (const CStringError& e) {
            EXPECT_EQ(e.text(), text(c.first, c.last));
        }
    }
    // A file that cannot be played shows -1 for an unresolved last frame.
    const std::string missing = dir.file("none.smk");
    try {
        Open(missing, 2);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), std::string("CSmackAnimImpl ctor\nAn error has occured with anim file: ") + missing +
                                "\nFrame Begin: 2\nFrame End  : -1\n");
    }
    // A short file gets the same text; the player never reads past its end.
    const std::string cut = Write(Numbered(8, 8, 4), "cut.smk");
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 5);
    EXPECT_THROW(Open(cut), CStringError);
}

TEST_F(SmackAnimTest, DrawDecodesTheCurrentFrame)
{
    auto anim = Open(Write(Numbered(8, 8, 5)));
    auto target = Target(16, 16);
    ASSERT_TRUE(anim->GotoFrame(3));
    // The point is where the movie's top-left pixel lands. Frame 3 has its square at (3, 3), so
    // index 103 starts at (7, 5) in the target and the fill around it is 13.
    ASSERT_TRUE(anim->Draw(target.get(), RECT{0, 0, 16, 16}, POINT{4, 2}));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            ASSERT_EQ(At(*target, int(x) + 4, int(y) + 2), NumberedPixel(3, x, y)) << x << "," << y;
    // The copy covers columns 4 to 11; 3 and 12 are its neighbours on either side and must stay
    // untouched.
    EXPECT_EQ(At(*target, 3, 2), 1);
    EXPECT_EQ(At(*target, 12, 2), 1);
}

TEST_F(SmackAnimTest, CopiesAreClippedToTheClipRectangle)
{
    auto anim = Open(Write(Numbered(8, 8, 2)));
    auto target = Target(16, 16);
    // Partly outside: only the part inside (4,4)-(10,10) is written.
    ASSERT_TRUE(anim->Draw(target.get(), RECT{4, 4, 10, 10}, POINT{6, 6}));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Right and bottom edges are exclusive. The movie would cover 6 to 13 on both axes,
            // the clip ends at 9, and so its top-left 4 x 4 pixels remain.
            const bool inside = x >= 6 && x < 10 && y >= 6 && y < 10;
            ASSERT_EQ(At(*target, x, y), inside ? NumberedPixel(0, uint32_t(x - 6), uint32_t(y - 6)) : 1)
                << x << "," << y;
        }
    // Wholly outside, or a clip rectangle that is no rectangle: nothing, and false.
    auto untouched = Target(16, 16);
    // Draw has already decoded a frame above, so these refusals are caused by the arguments and
    // not by an empty frame buffer.
    EXPECT_FALSE(anim->DrawFrame(untouched.get(), RECT{0, 0, 4, 4}, POINT{8, 8}));
    EXPECT_FALSE(anim->DrawFrame(untouched.get(), RECT{-1, 0, 16, 16}, POINT{0, 0}));
    EXPECT_FALSE(anim->DrawFrame(untouched.get(), RECT{8, 0, 4, 16}, POINT{0, 0}));
    // A clip rectangle larger than the destination is refused by the copy's bounds check.
    EXPECT_FALSE(anim->DrawFrame(untouched.get(), RECT{0, 0, 32, 32}, POINT{12, 12}));
    EXPECT_FALSE(anim->DrawFrame(nullptr, RECT{0, 0, 16, 16}, POINT{0, 0}));
    for (int i = 0; i < 16 * 16; ++i)
        ASSERT_EQ(untouched->Pixels()[i], 1);
}

TEST_F(SmackAnimTest, TransparentPlayerLeavesTheTopLeftColourOut)
{
    auto anim = Open(Write(Numbered(8, 8, 2)), 0, uint32_t(-1), true);
    auto target = Target(8, 8);
    ASSERT_TRUE(anim->GotoFrame(1));
    ASSERT_TRUE(anim->Draw(target.get(), RECT{0, 0, 8, 8}, POINT{0, 0}));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // Frame 1 has fill 11 in its top-left pixel, so 11 is left out and the square of 101
            // is copied. In frame 0 the square itself sits in that corner and would be the colour
            // left out.
            const bool square = x >= 1 && x < 5 && y >= 1 && y < 5;
            ASSERT_EQ(At(*target, int(x), int(y)), square ? 101 : 1) << x << "," << y;
        }
}

TEST_F(SmackAnimTest, StepDrawsDueFramesAndForcedRedraws)
{
    auto anim = Open(Write(Numbered(8, 8, 3, 100)));
    auto target = Target(8, 8);
    const RECT clip{0, 0, 8, 8};
    // The first step is due at once. It draws frame 0, whose fill is 10, and then moves on, so the
    // position names the next frame while the buffer still holds the one shown.
    EXPECT_TRUE(anim->Step(target.get(), clip, POINT{0, 0}, false, true));
    EXPECT_EQ(At(*target, 7, 7), 10);
    EXPECT_EQ(anim->GetCurrentFrame(), 1u);
    // Not due yet: nothing drawn unless forced, and then the buffered frame again.
    target->ColorFill(nullptr, 1);
    clock.Advance(50);
    EXPECT_FALSE(anim->Step(target.get(), clip, POINT{0, 0}, false, true));
    EXPECT_EQ(At(*target, 7, 7), 1);
    // The result tells whether a new frame was shown, not whether pixels were copied: a forced
    // redraw copies frame 0 again and still returns false.
    EXPECT_FALSE(anim->Step(target.get(), clip, POINT{0, 0}, true, true));
    EXPECT_EQ(At(*target, 7, 7), 10);
    // That makes 110 ms since the first step, past the 100 ms frame time.
    clock.Advance(60);
    EXPECT_TRUE(anim->Step(target.get(), clip, POINT{0, 0}, false, true));
    EXPECT_EQ(At(*target, 7, 7), 11);
}

TEST_F(SmackAnimTest, LoopingKeepsTheLastFramesTime)
{
    // The range ends before the file does, so looping from 3 to 1 has to be a jump back and not
    // the file's own wrap to 0.
    auto anim = Open(Write(Numbered(8, 8, 6, 100)), 1, 3);
    auto target = Target(8, 8);
    const RECT clip{0, 0, 8, 8};
    std::vector<int> shown;  // the frame drawn at each 10 ms
    for (int t = 0; t < 700; t += 10) {
        // Pixel (7, 7) lies outside the square in frames 1 to 3, so it holds 10 plus the frame
        // number.
        if (anim->Step(target.get(), clip, POINT{0, 0}, false, true))
            shown.push_back(At(*target, 7, 7) - 10);
        clock.Advance(10);
    }
    // Every frame of the range, the last one included, stays 100 ms: 1, 2, 3, 1, 2, 3, 1.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
}

TEST_F(SmackAnimTest, DrawChangedCopiesOnlyWhatChanged)
{
    // Frame 1 differs from frame 0 only in one corner block.
    SmkMovie m = Numbered(32, 32, 1);
    SmkFrame f = m.frames[0];
    f.hasPalette = false;
    for (int y = 24; y < 28; ++y)
        for (int x = 24; x < 28; ++x)
            f.pixels[size_t(y) * 32 + x] = 77;
    m.frames.push_back(f);
    auto anim = Open(Write(m));
    // Both frames are decoded before anything is drawn. The target never receives frame 0, so a
    // copy of more than the changes would show up as 100 at (1, 1).
    ASSERT_TRUE(anim->DecodeFrame());
    anim->NextFrame(true);
    ASSERT_TRUE(anim->DecodeFrame());
    auto target = Target(32, 32);
    EXPECT_TRUE(anim->DrawChanged(target.get(), RECT{0, 0, 32, 32}, POINT{0, 0}));
    EXPECT_EQ(At(*target, 25, 25), 77);
    EXPECT_EQ(At(*target, 1, 1), 1);  // unchanged parts are not copied
}

TEST_F(SmackAnimTest, ColoursAreRemappedOntoTheGivenPalette)
{
    // The target palette holds the movie's grey 10 only at index 200.
    PALETTEENTRY palette[256];
    // Every other entry is pure red, which leaves index 200 as the nearest match for the dark
    // grey.
    for (int i = 0; i < 256; ++i)
        palette[i] = PALETTEENTRY{255, 0, 0, 0};
    // The comparison uses the colour as the movie file stores it, so that the match is exact.
    const SmkColor stored = SmkStoredColor(SmkColor{10, 10, 10});
    palette[200] = PALETTEENTRY{stored.r, stored.g, stored.b, 0};
    auto anim = Open(Write(Numbered(8, 8, 1)), 0, uint32_t(-1), false, palette);
    auto target = Target(8, 8);
    ASSERT_TRUE(anim->Draw(target.get(), RECT{0, 0, 8, 8}, POINT{0, 0}));
    EXPECT_EQ(At(*target, 7, 7), 200);

    PALETTEENTRY movie[256];
    // GetPalette reports the movie's own colours, still at index 10, not the palette they were
    // remapped onto.
    anim->GetPalette(movie);
    EXPECT_EQ(movie[10].peRed, stored.r);
    EXPECT_EQ(movie[10].peFlags, PC_NOCOLLAPSE);
    EXPECT_TRUE(anim->HasNewPalette());
}

TEST_F(SmackAnimTest, SummaryBeforeAndAfterPlaying)
{
    auto anim = Open(Write(Numbered(8, 8, 4)));
    char text[1024];
    anim->GetSummary(text, sizeof text);
    const std::string before(text);
    EXPECT_THAT(before, HasSubstr("smacker summary: " + anim->GetFileName()));
    EXPECT_THAT(before, HasSubstr("\n fps: 0.0"));
    EXPECT_THAT(before, HasSubstr("\n decomp %: 0.00"));
    EXPECT_THAT(before, HasSubstr("\n skipped : 0"));
    auto target = Target(8, 8);
    // The steps fall at 0, 100 and 200 ms, and the last advance brings the clock to 300 ms before
    // the summary is taken.
    for (int i = 0; i < 3; ++i) {
        anim->Step(target.get(), RECT{0, 0, 8, 8}, POINT{0, 0}, false, true);
        clock.Advance(100);
    }
    anim->GetSummary(text, sizeof text);
    EXPECT_THAT(std::string(text), HasSubstr("\n fps: 10.0"));  // 3 frames in 300 ms
    char small[8];
    anim->GetSummary(small, sizeof small);
    // Eight bytes hold seven characters and the terminator, so the text is cut after its first
    // word.
    EXPECT_STREQ(small, "smacker");
    // A null buffer with a non-zero size must be tolerated; returning from the call is the whole
    // check.
    anim->GetSummary(nullptr, 10);
}

}  // namespace
