/*
 * Tests fonts, text drawing and blits on plain 8-bit pixel buffers, with no window or surface. A
 * Canvas holds the buffer and a DrawContext that writes into it; a test selects a font, sets
 * colours, draws, and then counts pixels of one value. The contexts get a null palette, and the
 * tests then expect a grey to be stored as its own level, so RGB(200, 200, 200) is counted as 200.
 * The font registry is a single shared instance, so a face mapped in one test stays mapped for
 * later tests in the same process.
 */
#include "platform/display/DrawContext.h"
#include "platform/display/Font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

struct Canvas {
    // Members are initialised in declaration order, so pixels must stay declared before dc, which
    // takes the buffer's address. The width is passed twice because it also serves as the pitch.
    Canvas(int w, int h) : pixels(size_t(w) * h, 0), dc(PixelTarget{pixels.data(), w, w, h}, nullptr), w(w), h(h) {}
    std::vector<uint8_t> pixels;
    DrawContext dc;
    int w, h;

    // Right and bottom are exclusive. The rectangle is not clipped, so it must lie inside the
    // canvas.
    int Count(uint8_t v, const RECT& r) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += pixels[size_t(y) * w + x] == v;
        return n;
    }
    RECT All() const { return RECT{0, 0, w, h}; }
};

// CreateFont gives null when the font file cannot be opened, so callers assert on the result
// before they use it.
std::unique_ptr<Font> MakeFont(int height)
{
    LOGFONT lf;
    lf.lfHeight = height;
    return FontRegistry::Instance().CreateFont(lf);
}

}  // namespace

TEST(Font, RegistryMapsFacesAndFallsBackToTheDefault)
{
    FontRegistry& reg = FontRegistry::Instance();
    reg.MapFace("Courier New", FontRegistry::kFixedFile);
    // The face was mapped with capitals and is looked up without them: the lookup ignores case.
    EXPECT_EQ(FontRegistry::kFixedFile, reg.FileForFace("courier new"));
    // Needs Arial to be unmapped or mapped to the default file, as SettingsMapFacesToFiles leaves
    // it at its end.
    EXPECT_EQ(FontRegistry::kDefaultFile, reg.FileForFace("Arial"));
    auto font = MakeFont(17);
    ASSERT_TRUE(font);
    EXPECT_LE(font->Height(), 17);
    EXPECT_GE(font->Height(), 14);
    LOGFONT missing;
    reg.MapFace("Nowhere", "/nonexistent/font.ttf");
    std::strcpy(missing.lfFaceName, "Nowhere");
    EXPECT_EQ(nullptr, reg.CreateFont(missing));
    ASSERT_NE(nullptr, reg.FixedFont());
    EXPECT_EQ(reg.FixedFont()->TextWidth("iii"), reg.FixedFont()->TextWidth("WWW"));
}

TEST(DrawContext, TextIsWrittenInTheNearestIndexWithAnOpaqueBackground)
{
    Canvas c(120, 30);
    auto font = MakeFont(14);
    ASSERT_TRUE(font);
    c.dc.SelectFont(font.get());
    c.dc.SetTextColor(RGB(200, 200, 200));
    c.dc.SetBkColor(RGB(40, 40, 40));
    c.dc.ExtTextOut(2, 2, 0, nullptr, "Hello");
    const int ink = c.Count(200, c.All());
    const int paper = c.Count(40, c.All());
    EXPECT_GT(ink, 10);
    EXPECT_GT(paper, 10);
    // Non-antialiased: no index between the two colours appears.
    EXPECT_EQ(120 * 30, ink + paper + c.Count(0, c.All()));
    // Transparent background leaves the pixels under the gaps.
    Canvas t(120, 30);
    t.dc.SelectFont(font.get());
    t.dc.SetBkMode(TRANSPARENT);
    t.dc.SetTextColor(RGB(255, 255, 255));
    t.dc.ExtTextOut(2, 2, 0, nullptr, "Hello");
    // The same text at the same place must light as many pixels as before, whatever the colour and
    // background mode.
    EXPECT_EQ(ink, t.Count(255, t.All()));
}

TEST(DrawContext, CalcRectMeasuresWithoutDrawing)
{
    Canvas c(200, 100);
    auto font = MakeFont(14);
    ASSERT_TRUE(font);
    c.dc.SelectFont(font.get());
    RECT single{10, 10, 200, 100};
    const int h = c.dc.DrawText("Some text", single, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(font->Height(), h);
    EXPECT_EQ(10 + font->TextWidth("Some text"), single.right);
    EXPECT_EQ(10 + h, single.bottom);

    // Two pixels wider than "alpha beta", so two words fit on a line and the third does not: four
    // words give two lines.
    RECT wrapped{0, 0, font->TextWidth("alpha beta") + 2, 100};
    const int h2 = c.dc.DrawText("alpha beta alpha beta", wrapped, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_EQ(2 * font->Height(), h2);
    EXPECT_EQ(h2, wrapped.bottom);
    EXPECT_EQ(200 * 100, c.Count(0, c.All()));
}

TEST(DrawContext, WordBreakCentreAndRightAlignment)
{
    auto font = MakeFont(14);
    ASSERT_TRUE(font);
    const int width = 100;
    // Draws on a fresh canvas and returns the first column that holds ink, or -1 if there is none.
    auto leftmost = [&](uint32_t align) {
        Canvas c(width, 40);
        c.dc.SelectFont(font.get());
        c.dc.SetTextColor(RGB(255, 255, 255));
        c.dc.SetBkMode(TRANSPARENT);
        RECT r{0, 0, width, 40};
        c.dc.DrawText("ab", r, DT_WORDBREAK | align);
        for (int x = 0; x < width; ++x)
            if (c.Count(255, RECT{x, 0, x + 1, 40}))
                return x;
        return -1;
    };
    const int l = leftmost(DT_LEFT), m = leftmost(DT_CENTER), r = leftmost(DT_RIGHT);
    EXPECT_LT(l, 5);
    // A glyph may start a little inside its cell. The left-aligned result l measures that offset,
    // so it is added to the computed start of the cell; 2 pixels are allowed for rounding.
    EXPECT_NEAR(m, (width - font->TextWidth("ab")) / 2 + l, 2);
    EXPECT_NEAR(r, width - font->TextWidth("ab") + l, 2);
}

TEST(DrawContext, EditControlLeavesOutAPartlyVisibleLastLine)
{
    auto font = MakeFont(14);
    ASSERT_TRUE(font);
    const int lineH = font->Height();
    for (uint32_t extra : {0u, uint32_t(DT_EDITCONTROL)}) {
        Canvas c(60, 3 * lineH);
        c.dc.SelectFont(font.get());
        c.dc.SetTextColor(RGB(255, 255, 255));
        c.dc.SetBkMode(TRANSPARENT);
        RECT r{0, 0, 60, lineH + lineH / 2};  // one and a half lines
        c.dc.DrawText("W\nW", r, DT_WORDBREAK | DT_NOPREFIX | extra);
        // Ink from the second line's first row down. Without the flag the upper half of the second
        // W shows; with it the line is left out as a whole.
        const int second = c.Count(255, RECT{0, lineH, 60, 3 * lineH});
        if (extra)
            EXPECT_EQ(0, second);
        else
            EXPECT_GT(second, 0);
        // Nothing is drawn below the rectangle either way.
        EXPECT_EQ(0, c.Count(255, RECT{0, r.bottom, 60, 3 * lineH}));
    }
}

TEST(DrawContext, PrefixCharactersAreDroppedUnlessNoPrefix)
{
    Canvas c(10, 10);
    auto font = MakeFont(14);
    ASSERT_TRUE(font);
    c.dc.SelectFont(font.get());
    RECT a{0, 0, 500, 50}, b{0, 0, 500, 50};
    c.dc.DrawText("&Save", a, DT_SINGLELINE | DT_CALCRECT);
    c.dc.DrawText("&Save", b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(font->TextWidth("Save"), a.right);
    EXPECT_EQ(font->TextWidth("&Save"), b.right);
}

TEST(DrawContext, StretchBltNearestNeighbour)
{
    Canvas src(2, 2);
    // The list is as long as the buffer. A longer one would move the storage, while src.dc keeps
    // the address it was built with.
    src.pixels = {1, 2, 3, 4};
    Canvas dst(4, 4);
    // Doubling both sides turns each source pixel into a 2 by 2 square.
    ASSERT_TRUE(dst.dc.StretchBlt(0, 0, 4, 4, src.dc, 0, 0, 2, 2));
    const std::vector<uint8_t> want = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(want, dst.pixels);
    // Bottom-up targets (negative pitch) read rows from the end.
    std::vector<uint8_t> bottomUp = {3, 4, 1, 2};
    // The pointer is at the last row in memory and the pitch steps back: row 0 is {1, 2} at offset
    // 2, row 1 is {3, 4} at offset 0.
    DrawContext up(PixelTarget{bottomUp.data() + 2, -2, 2, 2}, nullptr);
    Canvas copy(2, 2);
    ASSERT_TRUE(copy.dc.BitBlt(0, 0, 2, 2, up, 0, 0));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), copy.pixels);
}

TEST(Cp1252ToUtf8, HighBytes)
{
    EXPECT_EQ("\xE2\x82\xAC", Cp1252ToUtf8("\x80"));
    EXPECT_EQ("\xC3\xA4", Cp1252ToUtf8("\xE4"));
    EXPECT_EQ("abc", Cp1252ToUtf8("abc"));
}

TEST(DrawContext, SingleLineVerticalPlacement)
{
    auto font = MakeFont(14);
    ASSERT_TRUE(font);
    const int lineH = font->Height();
    struct Case {
        uint32_t flags;
        int bandTop;  // the text's cell lies in rows [bandTop, bandTop + lineH)
    } cases[] = {
        {DT_SINGLELINE, 0},
        {DT_SINGLELINE | DT_VCENTER, lineH},
        {DT_SINGLELINE | DT_BOTTOM, 2 * lineH},
    };
    // The rectangle is three lines high, so centring leaves (3 * lineH - lineH) / 2 = lineH above
    // the text, and each case fills one whole band.
    for (const Case& c : cases) {
        Canvas canvas(60, 3 * lineH);
        canvas.dc.SelectFont(font.get());
        canvas.dc.SetTextColor(RGB(255, 255, 255));
        canvas.dc.SetBkColor(RGB(100, 100, 100));
        RECT r{0, 0, 60, 3 * lineH};
        EXPECT_EQ(lineH, canvas.dc.DrawText("HH", r, c.flags));
        const RECT band{0, c.bandTop, 60, c.bandTop + lineH};
        EXPECT_GT(canvas.Count(255, band), 0) << c.flags;
        // Equal counts for the canvas and the band mean that no ink lies outside the band.
        EXPECT_EQ(canvas.Count(255, canvas.All()), canvas.Count(255, band)) << c.flags;
        // The opaque background covers the text cell only.
        EXPECT_EQ(canvas.Count(100, canvas.All()), canvas.Count(100, band)) << c.flags;
    }
}

TEST(FontRegistry, SettingsMapFacesToFiles)
{
    const std::string ini = testing::TempDir() + "fonts_test.ini";
    {
        std::ofstream out(ini);
        // Arial stands in two sections with different files; the one under [Fonts] must be taken.
        out << "[Other]\nArial=/wrong.ttf\n[Fonts]\nArial=" << FontRegistry::kFixedFile << "\nFixed="
            << FontRegistry::kDefaultFile << "\n";
    }
    FontRegistry& reg = FontRegistry::Instance();
    reg.LoadSettings(ini);
    EXPECT_EQ(FontRegistry::kFixedFile, reg.FileForFace("ARIAL"));
    LOGFONT lf;
    lf.lfHeight = 14;
    std::strcpy(lf.lfFaceName, "Arial");
    auto font = reg.CreateFont(lf);
    ASSERT_TRUE(font);
    EXPECT_EQ(FontRegistry::kFixedFile, font->File());
    EXPECT_EQ(font->TextWidth("ii"), font->TextWidth("MM"));
    // Puts the shared registry back to the files that other tests expect.
    reg.MapFace("Arial", FontRegistry::kDefaultFile);
    reg.SetFixedFile(FontRegistry::kFixedFile);
    std::remove(ini.c_str());
}
