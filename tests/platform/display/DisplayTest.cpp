/*
 * Exercises display modes, surfaces and presentation, first on a Display without Init and then on
 * ones that Init has started. The path under test runs from palette indices in the primary
 * surface, through the display's palette, to pixels read back from the window's SDL renderer.
 * Surfaces made by the display use its palette, so changing an entry must alter what Present shows
 * even when no pixel was written.
 */
#include "platform/display/Display.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(Display, ModesAndSurfacesWithoutAWindow)
{
    Display d;
    EXPECT_EQ(DDERR_UNSUPPORTED, d.SetDisplayMode(800, 600));
    EXPECT_EQ(DD_OK, d.SetDisplayMode(1024, 768));
    int w = 0, h = 0;
    d.GetDisplayMode(&w, &h);
    EXPECT_EQ(1024, w);
    d.GetDesktopMode(&w, &h);
    EXPECT_EQ(768, h);
    d.SetDesktopMode(1920, 1080);
    d.GetDesktopMode(&w, &h);
    EXPECT_EQ(1920, w);
    Surface* p = d.CreatePrimarySurface();
    EXPECT_EQ(1024, p->Width());
    EXPECT_EQ(&d.GetPalette(), p->GetPalette());
    auto s = d.CreateSurface(10, 10);
    EXPECT_EQ(&d.GetPalette(), s->GetPalette());
    EXPECT_FALSE(d.Present());  // nothing to show it in
}

TEST(Display, PresentsThePrimaryThroughThePaletteHeadless)
{
    Display d;
    ASSERT_EQ(DD_OK, d.Init(nullptr, true, "test")) << SDL_GetError();
    ASSERT_EQ(DD_OK, d.SetDisplayMode(640, 480));
    Surface* p = d.CreatePrimarySurface();
    ASSERT_EQ(DD_OK, p->ColorFill(nullptr, 3));
    PALETTEENTRY e{255, 0, 0, 0};
    d.GetPalette().SetEntries(3, 1, &e);
    EXPECT_TRUE(d.Present());
    EXPECT_TRUE(d.Present());  // nothing changed: shown as it is
    int ww = 0, wh = 0;
    SDL_GetWindowSize(d.Window(), &ww, &wh);
    EXPECT_EQ(640, ww);
    ASSERT_EQ(DD_OK, d.SetDisplayMode(1024, 768));
    // The primary is asked for again after the mode change, and the pointer from the old mode is
    // not used any more.
    p = d.CreatePrimarySurface();
    EXPECT_TRUE(d.Present());
}

TEST(Display, ShownPixelsAreThePaletteColoursOfThePrimary)
{
    Display d;
    ASSERT_EQ(DD_OK, d.Init(nullptr, true, "test")) << SDL_GetError();
    Surface* p = d.CreatePrimarySurface();
    RECT left{0, 0, 320, 480};
    ASSERT_EQ(DD_OK, p->ColorFill(&left, 7));
    PALETTEENTRY e[2] = {{10, 20, 30, 0}, {200, 100, 50, 0}};
    d.GetPalette().SetEntries(0, 1, &e[0]);
    d.GetPalette().SetEntries(7, 1, &e[1]);
    ASSERT_TRUE(d.Present());
    SDL_Renderer* renderer = SDL_GetRenderer(d.Window());
    ASSERT_NE(nullptr, renderer);
    auto pixelAt = [&](int x, int y) {
        uint32_t argb = 0;
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(0, SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &argb, 4)) << SDL_GetError();
        // Drops the alpha byte, which the expected values leave out.
        return argb & 0xFFFFFF;
    };
    // Entry 7 is 200, 100, 50, or C8, 64, 32 in hexadecimal, and x = 10 lies in the filled half. x
    // = 600 lies outside it and keeps index 0, hence 0A, 14, 1E.
    EXPECT_EQ(0xC86432u, pixelAt(10, 10));
    EXPECT_EQ(0x0A141Eu, pixelAt(600, 400));
    // A palette change alone is shown again (palette cycling).
    PALETTEENTRY green{0, 255, 0, 0};
    d.GetPalette().SetEntries(7, 1, &green);
    ASSERT_TRUE(d.Present());
    EXPECT_EQ(0x00FF00u, pixelAt(10, 10));
}
