/*
 * Tests palettes and 8-bit surfaces: nearest-colour search, entry ranges, locking, copying,
 * filling, the lost state and drawing contexts. Paint writes position-dependent values through
 * Lock and Unlock, and At reads single pixels back, so a test can tell where a copied pixel came
 * from. A surface that is locked or has a context out refuses another lock until Unlock or
 * ReleaseDC. Refused calls are checked for their exact error code, and in places also for leaving
 * the change counter or version alone.
 */
#include "platform/display/Palette.h"
#include "platform/display/Surface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Values count up row by row from base and wrap past 255: a 4 by 3 surface with base 1 holds 1 to
// 12. A failed assertion here leaves only this helper, and the calling test goes on.
void Paint(Surface& s, uint8_t base)
{
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_EQ(DD_OK, s.Lock(&bits, &pitch, DDLOCK_WAIT));
    // Rows are addressed by the pitch that Lock reports, while the values advance by the width.
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            bits[y * pitch + x] = uint8_t(base + y * s.Width() + x);
    ASSERT_EQ(DD_OK, s.Unlock());
}

uint8_t At(const Surface& s, int x, int y)
{
    return s.Pixels()[y * s.Pitch() + x];
}

}  // namespace

TEST(NearestPaletteIndex, LeastSquaredDistanceLowestIndexOnTies)
{
    PALETTEENTRY p[4] = {{10, 10, 10, 0}, {200, 0, 0, 0}, {0, 0, 0, 0}, {200, 0, 0, 0}};
    // Entry 1 is at 10² + 5² + 5² = 150, entry 0 at 180² + 5² + 5² = 32450.
    EXPECT_EQ(1, NearestPaletteIndex(p, 4, 190, 5, 5));
    EXPECT_EQ(1, NearestPaletteIndex(p, 4, 200, 0, 0));  // entries 1 and 3 tie: the lower wins
    EXPECT_EQ(0, NearestPaletteIndex(p, 4, 5, 5, 5));    // 75 against 75: the lower wins
    EXPECT_EQ(2, NearestPaletteIndex(p, 4, 0, 0, 1));
    // With no entries to search the result is index 0.
    EXPECT_EQ(0, NearestPaletteIndex(p, 0, 1, 2, 3));
}

TEST(Palette, EntriesOutsideTheTableAreRefused)
{
    Palette pal;
    PALETTEENTRY e[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    const uint32_t v = pal.Version();
    // Entries 255 and 256 are asked for, and the table ends at 255. The whole call is refused and
    // the version stays, so nothing seems to have changed.
    EXPECT_FALSE(pal.SetEntries(255, 2, e));
    EXPECT_EQ(v, pal.Version());
    EXPECT_TRUE(pal.SetEntries(254, 2, e));
    EXPECT_NE(v, pal.Version());
    PALETTEENTRY out[2];
    ASSERT_TRUE(pal.GetEntries(254, 2, out));
    EXPECT_EQ(4, out[1].peRed);
    EXPECT_EQ(255, pal.Nearest(RGB(4, 5, 6)));
    EXPECT_FALSE(pal.GetEntries(-1, 1, out));
}

TEST(Surface, PitchIsWidthAndNewSurfaceIsZero)
{
    Surface s(13, 5);
    EXPECT_EQ(13, s.Pitch());
    for (int i = 0; i < 13 * 5; ++i)
        EXPECT_EQ(0, s.Pixels()[i]);
    EXPECT_THROW(Surface(0, 5), std::exception);
}

TEST(Surface, SecondLockAndUseWhileLockedAreRefused)
{
    Surface s(4, 4);
    Surface other(4, 4);
    uint8_t* bits;
    int32_t pitch;
    ASSERT_EQ(DD_OK, s.Lock(&bits, &pitch, 0));
    EXPECT_EQ(DDERR_SURFACEBUSY, s.Lock(&bits, &pitch, 0));
    EXPECT_EQ(DDERR_SURFACEBUSY, s.ColorFill(nullptr, 1));
    // A locked source is refused just like a locked destination.
    EXPECT_EQ(DDERR_SURFACEBUSY, other.BltFast(0, 0, &s, nullptr, 0));
    EXPECT_EQ(DD_OK, s.Unlock());
    EXPECT_EQ(DDERR_INVALIDPARAMS, s.Unlock());
}

TEST(Surface, BltFastCopiesAndRefusesRectanglesOutsideEitherSurface)
{
    Surface src(4, 3);
    Paint(src, 1);
    Surface dst(6, 6);
    RECT part{1, 1, 3, 3};
    ASSERT_EQ(DD_OK, dst.BltFast(2, 3, &src, &part, DDBLTFAST_WAIT));
    // The part's corner (1, 1) lands on (2, 3), so (2, 2) lands on (3, 4). The part is two pixels
    // wide, which leaves column 4 untouched.
    EXPECT_EQ(At(src, 1, 1), At(dst, 2, 3));
    EXPECT_EQ(At(src, 2, 2), At(dst, 3, 4));
    EXPECT_EQ(0, At(dst, 4, 3));

    struct Case {
        int x, y;
        RECT r;
    } refused[] = {
        {5, 0, {0, 0, 2, 2}},   // leaves the destination on the right
        {0, 5, {0, 0, 2, 2}},   // and at the bottom
        {-1, 0, {0, 0, 2, 2}},  // left of it
        {0, 0, {3, 0, 5, 1}},   // the source rectangle leaves the source
        {0, 0, {-1, 0, 1, 1}},
        {0, 0, {2, 0, 1, 1}},  // inverted
    };
    const uint32_t before = dst.ChangeCount();
    for (const Case& c : refused)
        EXPECT_EQ(DDERR_INVALIDRECT, dst.BltFast(c.x, c.y, &src, &c.r, 0)) << c.x << "," << c.y;
    // A refused copy must not count as a change to the destination.
    EXPECT_EQ(before, dst.ChangeCount());
}

TEST(Surface, SourceColourKeySkipsKeyedPixelsOnlyWhenAsked)
{
    Surface src(2, 1);
    uint8_t* bits;
    int32_t pitch;
    ASSERT_EQ(DD_OK, src.Lock(&bits, &pitch, 0));
    bits[0] = 7;
    bits[1] = 9;
    src.Unlock();
    // The key belongs to the source surface and takes effect only in copies made with
    // DDBLTFAST_SRCCOLORKEY.
    src.SetColorKey(7);
    Surface dst(2, 1);
    ASSERT_EQ(DD_OK, dst.ColorFill(nullptr, 3));
    ASSERT_EQ(DD_OK, dst.BltFast(0, 0, &src, nullptr, DDBLTFAST_SRCCOLORKEY));
    EXPECT_EQ(3, At(dst, 0, 0));
    EXPECT_EQ(9, At(dst, 1, 0));
    ASSERT_EQ(DD_OK, dst.BltFast(0, 0, &src, nullptr, DDBLTFAST_NOCOLORKEY));
    EXPECT_EQ(7, At(dst, 0, 0));
}

TEST(Surface, OverlappingCopyWithinOneSurface)
{
    Surface s(3, 4);
    Paint(s, 10);
    // Saved before the copy, which overwrites row 1.
    const uint8_t row0 = At(s, 0, 0), row1 = At(s, 0, 1);
    RECT r{0, 0, 3, 2};
    // Rows 0 and 1 go to rows 1 and 2, so row 1 is both read and written. A plain top-down copy
    // would overwrite it first and put row 0 into row 2 as well.
    ASSERT_EQ(DD_OK, s.BltFast(0, 1, &s, &r, 0));
    EXPECT_EQ(row0, At(s, 0, 1));
    EXPECT_EQ(row1, At(s, 0, 2));
}

TEST(Surface, ColorFillOfARectangle)
{
    Surface s(4, 4);
    RECT r{1, 2, 3, 4};
    ASSERT_EQ(DD_OK, s.ColorFill(&r, 5));
    EXPECT_EQ(5, At(s, 1, 2));
    EXPECT_EQ(5, At(s, 2, 3));
    EXPECT_EQ(0, At(s, 3, 3));
    EXPECT_EQ(0, At(s, 1, 1));
    // One column too wide for the surface: a fill is refused here, not clipped.
    RECT out{0, 0, 5, 1};
    EXPECT_EQ(DDERR_INVALIDRECT, s.ColorFill(&out, 5));
}

TEST(Surface, LostSurfaceRefusesEveryUseUntilRestored)
{
    Surface s(4, 4);
    Surface other(4, 4);
    s.MarkLost();
    uint8_t* bits;
    int32_t pitch;
    DrawContext* dc;
    EXPECT_EQ(DDERR_SURFACELOST, s.IsLost());
    EXPECT_EQ(DDERR_SURFACELOST, s.Lock(&bits, &pitch, 0));
    EXPECT_EQ(DDERR_SURFACELOST, s.ColorFill(nullptr, 1));
    EXPECT_EQ(DDERR_SURFACELOST, s.GetDC(&dc));
    EXPECT_EQ(DDERR_SURFACELOST, other.BltFast(0, 0, &s, nullptr, 0));
    EXPECT_EQ(DD_OK, s.Restore());
    EXPECT_EQ(DD_OK, s.IsLost());
    EXPECT_EQ(DD_OK, s.Lock(&bits, &pitch, 0));
    s.Unlock();
}

TEST(Surface, ContextUsesTheSurfacePalette)
{
    Palette pal;
    PALETTEENTRY red{250, 0, 0, 0};
    pal.SetEntries(77, 1, &red);
    Surface s(8, 8);
    s.SetPalette(&pal);
    DrawContext* dc = nullptr;
    ASSERT_EQ(DD_OK, s.GetDC(&dc));
    uint8_t* bits;
    int32_t pitch;
    EXPECT_EQ(DDERR_SURFACEBUSY, s.Lock(&bits, &pitch, 0));
    // Unlike ColorFill, the context clips: of -3 to 2 only columns and rows 0 and 1 remain. The
    // red asked for is not in the palette, and entry 77 with red 250 is nearest.
    dc->FillRect(RECT{-3, -3, 2, 2}, RGB(255, 0, 0));
    EXPECT_EQ(DD_OK, s.ReleaseDC(dc));
    EXPECT_EQ(77, At(s, 0, 0));
    EXPECT_EQ(77, At(s, 1, 1));
    EXPECT_EQ(0, At(s, 2, 2));
}

TEST(SystemPalette, StaticColoursAtBothEnds)
{
    PALETTEENTRY e[256];
    ASSERT_TRUE(GetSystemPaletteEntries(0, 256, e));
    EXPECT_EQ(0, e[0].peRed);
    EXPECT_EQ(255, e[255].peBlue);
    EXPECT_EQ(255, e[249].peRed);
    EXPECT_EQ(0, e[249].peGreen);
    EXPECT_EQ(0, e[100].peRed);
    PALETTEENTRY one;
    ASSERT_TRUE(GetSystemPaletteEntries(7, 1, &one));
    EXPECT_EQ(192, one.peGreen);
    // 250 + 7 is 257, one more than the table holds.
    EXPECT_FALSE(GetSystemPaletteEntries(250, 7, e));
}
