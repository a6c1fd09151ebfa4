/*
 * Checks drawing surfaces and the monikers that hold them. A moniker creates its surface in the
 * constructor, which throws on failure; GetSurface later returns that surface and, if it was
 * marked lost, restores and refills it first. The refill depends on the kind: zeros for a plain
 * buffer, the image for a bitmap, the resource file for a numbered resource. The remaining tests
 * cover the helpers for locking, copying, loading and greying surfaces and for naming error codes.
 */
#include "engine/gfx/SurfMoniker.h"

#include "GfxFixtures.h"
#include "engine/gfx/DIB.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "platform/display/Resources.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace gfxtest;

namespace {

// Rows are Pitch() bytes apart, which need not equal the width.
uint8_t At(const Surface* s, int x, int y) { return s->Pixels()[size_t(y) * s->Pitch() + x]; }

// Takes a plain function pointer, so the lambdas passed in cannot capture and get the display as
// an argument.
std::string ThrownText(void (*f)(Display*), Display* d)
{
    try {
        f(d);
    } catch (const CStringError& e) {
        return e.text();
    }
    return "(no error)";
}

// Points the resource folder at a temporary directory holding 128.bmp, for as long as the object
// lives. The destructor body runs before its members are destroyed, so the setting is cleared
// while the directory still exists. The pixels run from 1 at the top left to 1 + 4 + 5 * 2 = 15 at
// the bottom right, so none equals the 0 of a cleared surface.
struct ResourceFolder {
    TempDir dir;
    ResourceFolder()
    {
        SetResourceFolder(dir.path().string());
        const auto bytes = BmpFile(5, 3, 256, [](int x, int y) { return uint8_t(1 + x + 5 * y); });
        std::ofstream(dir.file("128.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~ResourceFolder() { SetResourceFolder(""); }

    // The display shows the bitmap's own colours, so its indices stay as they are.
    static void UseColours(Display& display)
    {
        // The factors 7, 5 and 3 for red, green and blue are those of BmpFile's table. Entry i
        // then equals the bitmap's entry i, and matching by colour returns the same index.
        PALETTEENTRY e[256];
        for (int i = 0; i < 256; ++i)
            e[i] = PALETTEENTRY{uint8_t(i * 7), uint8_t(i * 5), uint8_t(i * 3), 0};
        display.GetPalette().SetEntries(0, 256, e);
    }
};

}  // namespace

TEST(CSurfMoniker, NullDisplayIsRefused)
{
    EXPECT_EQ("CSurfMoniker ctor: DDraw ptr is NULL",
              ThrownText([](Display*) { CBufferSurfMoniker m(nullptr, SIZE{4, 4}); }, nullptr));
}

TEST(CSurfMoniker, CopiesShareOneSurfaceUntilTheLastGoes)
{
    Display display;
    // Plain new and delete let the test end the first moniker while its clone is still in use.
    auto* first = new CBufferSurfMoniker(&display, SIZE{8, 6});
    CSurfMoniker* second = first->Clone();
    Surface* s = first->GetSurface();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(s, second->GetSurface());
    ASSERT_TRUE(FillSurface(s, 9, nullptr));
    delete first;
    // Still usable through the copy.
    ASSERT_EQ(s, second->GetSurface());
    EXPECT_EQ(9, At(s, 7, 5));
    EXPECT_EQ(8, second->GetSize().cx);
    EXPECT_EQ(6, second->GetSize().cy);
    delete second;
}

TEST(CBufferSurfMoniker, LostSurfaceComesBackClearedToZero)
{
    Display display;
    CBufferSurfMoniker m(&display, SIZE{10, 4});
    Surface* s = m.GetSurface();
    ASSERT_TRUE(FillSurface(s, 7, nullptr));
    s->MarkLost();
    // The same Surface object comes back after the loss, so pointers held by callers stay valid;
    // its old 7s are replaced by zeros.
    ASSERT_EQ(s, m.GetSurface());
    EXPECT_EQ(DD_OK, s->IsLost());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(0, At(s, x, y));
    EXPECT_EQ("CBufferSurfMoniker ctor\nunable to create surface",
              ThrownText([](Display* d) { CBufferSurfMoniker bad(d, SIZE{0, 4}); }, &display));
}

TEST(CDIBSurfMoniker, CopiesTheImageAndRefillsItAfterALoss)
{
    Display display;
    CDIB dib;
    Fill(dib, 3, 2, {1, 2, 3, 4, 5, 6});
    CDIBSurfMoniker m(&display, &dib);
    Surface* s = m.GetSurface();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1, At(s, 0, 0));  // the image's top row on the surface's top row
    EXPECT_EQ(6, At(s, 2, 1));
    s->MarkLost();
    ASSERT_EQ(s, m.GetSurface());
    EXPECT_EQ(1, At(s, 0, 0));
    EXPECT_EQ(6, At(s, 2, 1));
}

TEST(CResSurfMoniker, LoadsTheResourceAndRefillsItAfterALoss)
{
    ResourceFolder res;
    Display display;
    ResourceFolder::UseColours(display);
    CResSurfMoniker m(&display, 128);
    Surface* s = m.GetSurface();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(5, s->Width());
    EXPECT_EQ(1, At(s, 0, 0));
    EXPECT_EQ(15, At(s, 4, 2));
    s->MarkLost();
    ASSERT_EQ(s, m.GetSurface());
    EXPECT_EQ(15, At(s, 4, 2));
    // When the resource has gone, the moniker reports the failure and gives no surface.
    std::filesystem::remove(res.dir.file("128.bmp"));
    s->MarkLost();
    // A failed refill gives null here, whereas a failed load in the constructor throws.
    EXPECT_EQ(nullptr, m.GetSurface());
}

TEST(CResSurfMoniker, MissingResourceThrowsOneText)
{
    ResourceFolder res;
    Display display;
    EXPECT_EQ("CResSurfMoniker ctor\nunable to create/load surface",
              ThrownText([](Display* d) { CResSurfMoniker m(d, 4711); }, &display));
}

TEST(SurfaceHelpers, LockDCAndBounds)
{
    Display display;
    Surface* raw = nullptr;
    ASSERT_TRUE(CreateOffscreenSurface(&raw, &display, SIZE{6, 3}));
    std::unique_ptr<Surface> s(raw);
    EXPECT_FALSE(CreateOffscreenSurface(&raw, &display, SIZE{0, 3}));
    EXPECT_FALSE(CreateOffscreenSurface(nullptr, &display, SIZE{2, 3}));
    {
        CSurfaceLock lock;
        EXPECT_FALSE(lock.Lock(nullptr));
        ASSERT_TRUE(lock.Lock(s.get()));
        EXPECT_EQ(6, lock.GetPitch());
        EXPECT_EQ(3, lock.GetHeight());
        // With a pitch of 6, byte 7 is 1 * 6 + 1, the pixel at (1, 1).
        lock.GetBits()[7] = 4;
    }  // unlocked by the destructor
    EXPECT_EQ(4, At(s.get(), 1, 1));
    EXPECT_THROW(CDDrawDC(nullptr), CStringError);
    {
        CDDrawDC dc(s.get());
        ASSERT_NE(nullptr, dc.GetDC());
        // The context must be released before other drawing; the same fill succeeds once dc has
        // left its scope.
        EXPECT_FALSE(FillSurface(s.get(), 1, nullptr));  // busy while the context is held
    }
    EXPECT_TRUE(FillSurface(s.get(), 1, nullptr));
    EXPECT_TRUE(IsPointInSurface(POINT{5, 2}, s.get()));
    EXPECT_FALSE(IsPointInSurface(POINT{6, 2}, s.get()));
    EXPECT_FALSE(IsPointInSurface(POINT{0, 3}, s.get()));
    EXPECT_FALSE(IsPointInSurface(POINT{-1, 0}, s.get()));
    EXPECT_FALSE(IsPointInSurface(POINT{0, 0}, nullptr));
}

TEST(SurfaceHelpers, BltFastSurfaceCopiesFromThePoint)
{
    Display display;
    auto src = display.CreateSurface(4, 4);
    auto dst = display.CreateSurface(4, 4);
    RECT cell{2, 3, 3, 4};
    ASSERT_TRUE(FillSurface(src.get(), 8, &cell));
    // The 2 by 2 target reads from source point (1, 2), so target pixel (1, 1) comes from (2, 3),
    // the one pixel filled with 8.
    ASSERT_TRUE(BltFastSurface(dst.get(), src.get(), RECT{0, 0, 2, 2}, POINT{1, 2}, 0));
    EXPECT_EQ(8, At(dst.get(), 1, 1));
    EXPECT_EQ(0, At(dst.get(), 0, 0));
    // From (3, 3) a 2 by 2 block would reach column and row 4 of a 4 by 4 source, so the copy is
    // refused, not clipped.
    EXPECT_FALSE(BltFastSurface(dst.get(), src.get(), RECT{0, 0, 2, 2}, POINT{3, 3}, 0));
}

TEST(SurfaceHelpers, LoadBitmapSurfaceFromAFileAndScaled)
{
    ResourceFolder res;
    Display display;
    ResourceFolder::UseColours(display);
    std::unique_ptr<Surface> s(LoadBitmapSurface(&display, res.dir.file("128.bmp")));
    ASSERT_TRUE(s);
    EXPECT_EQ(3, s->Height());
    std::unique_ptr<Surface> big(LoadBitmapSurface(&display, 128, 10, 6));
    ASSERT_TRUE(big);
    EXPECT_EQ(10, big->Width());
    // Doubling 5 by 3 to 10 by 6 keeps the bottom right pixel, 15, in the corner.
    EXPECT_EQ(15, At(big.get(), 9, 5));
    EXPECT_EQ(nullptr, LoadBitmapSurface(&display, 999));
    EXPECT_EQ(E_FAIL, ReloadBitmapSurface(s.get(), 999));
    EXPECT_EQ(E_FAIL, CopyBitmapToSurface(nullptr, nullptr, 0, 0, 0, 0));
    // Another palette on the display: colours are matched, as GDI does.
    PALETTEENTRY white{255, 255, 255, 0};
    // Making the palette white first leaves entry 33 as the exact match for the bitmap's entry 1,
    // so the top left pixel must change from 1 to 33.
    for (int i = 0; i < 256; ++i)
        display.GetPalette().SetEntries(i, 1, &white);
    PALETTEENTRY colour{7, 5, 3, 0};  // the bitmap's entry 1
    display.GetPalette().SetEntries(33, 1, &colour);
    std::unique_ptr<Surface> mapped(LoadBitmapSurface(&display, 128));
    ASSERT_TRUE(mapped);
    EXPECT_EQ(33, At(mapped.get(), 0, 0));
}

TEST(GreySurface, GreyPaletteMapsEveryPixelToAnEntryOfItsColour)
{
    Display display;
    Palette& pal = display.GetPalette();  // a grey ramp, entry i = (i, i, i)
    PALETTEENTRY e{30, 60, 90, 0};        // grey level 60
    pal.SetEntries(200, 1, &e);
    auto s = display.CreateSurface(16, 16);
    {
        CSurfaceLock lock;
        ASSERT_TRUE(lock.Lock(s.get()));
        // The 16 by 16 surface holds the 256 indices once each. Entry 200 is now (30, 60, 90),
        // whose average is 60, so that pixel moves to entry 60, while the grey entries map to
        // themselves.
        for (int i = 0; i < 256; ++i)
            lock.GetBits()[i] = uint8_t(i);
    }
    GreySurface(s.get(), &pal);
    for (int i = 0; i < 256; ++i) {
        const int want = i == 200 ? 60 : i;
        EXPECT_EQ(want, s->Pixels()[i]) << i;
    }
}

TEST(GetDDErrorName, NamesAndTruncation)
{
    // At most size - 2 characters are copied and the rest of the given size is filled with zeros:
    // size 6 turns "DD_OK" into "DD_O", size 3 leaves one letter, and sizes 2 and 1 leave none.
    // E_FAIL and DDERR_GENERIC are the same value, so the DirectDraw name is reported.
    struct Case {
        HRESULT code;
        int size;
        const char* want;
    } cases[] = {
        {DD_OK, 6, "DD_O"},
        {DD_OK, 64, "DD_OK"},
        {DDERR_SURFACELOST, 64, "DDERR_SURFACELOST"},
        {E_FAIL, 64, "DDERR_GENERIC"},
        {DDERR_NOBLTHW, 64, "DDERR_NOBLTHW"},
        {MakeResult(0x12345678u), 64, "Unkown error"},
        {MakeResult(0x12345678u), 3, "U"},
        {DD_OK, 2, ""},
        {DD_OK, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof(buffer));
        GetDDErrorName(c.code, buffer, c.size);
        EXPECT_STREQ(c.want, buffer) << c.size;
        for (int i = int(std::strlen(c.want)); i < c.size; ++i) {
            EXPECT_EQ('\0', buffer[i]);
        }
        // At size 64 the byte after the end would lie outside the array, so the check is limited
        // to smaller sizes.
        if (c.size < 64) {
            EXPECT_EQ('x', buffer[c.size]);  // nothing written past the buffer
        }
    }
}
