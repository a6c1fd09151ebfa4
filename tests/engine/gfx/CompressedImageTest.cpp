/*
 * Tests sprites packed as rows of transparent and opaque runs, from packing through reading and
 * clipping to drawing. Each packed row starts with a 4-byte header whose length counts the header
 * itself, followed by runs of a 2-byte pixel count and a 2-byte kind (1 transparent, 2 opaque),
 * with the pixels after an opaque run. The packing tests compare bytes and sizes worked out by
 * hand. The larger drawing tests keep the unpacked picture beside the sprite, let a plain
 * per-pixel loop compute the wanted destination, and compare the whole buffer, so a stray write
 * inside it shows up too.
 */
#include "engine/gfx/CompressedImage.h"

#include "GfxFixtures.h"
#include "engine/gfx/DIB.h"
#include "platform/display/Resources.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace gfxtest;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> b;
    for (int x : v)
        b.push_back(uint8_t(x));
    return b;
}

// A sprite and the picture it was made from (0 is transparent: the top-left pixel).
struct TestSprite {
    int w, h;
    std::vector<uint8_t> pixels;
    CCompressedImage image;

    // The function must give 0 at (0, 0). Packing takes its transparent colour from that pixel,
    // while the picture kept here treats 0 as the hole.
    TestSprite(int width, int height, uint8_t (*f)(int, int)) : w(width), h(height)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(f(x, y));
        CDIB dib;
        Fill(dib, w, h, pixels);
        // A constructor cannot use the ASSERT macros, because they return from the function, so a
        // failed packing is reported and the test goes on.
        EXPECT_TRUE(image.CreateFromDIB(dib, "test"));
    }
    // There is no range check here; Expected tests the sprite bounds before it asks. The rows are
    // stored without padding, so the row step is w.
    uint8_t At(int x, int y) const { return pixels[size_t(y) * w + x]; }
};

// Transparent holes of several widths, the top-left pixel transparent.
uint8_t Holes(int x, int y)
{
    // The modulus gives single holes five columns apart, moving from row to row. In row 2 the last
    // condition adds columns 4 and 5 next to the regular hole at 6, which makes one hole three
    // pixels wide.
    if ((x == 0 && y == 0) || (x + 2 * y) % 5 == 0 || (x > 3 && x < 6 && y == 2))
        return 0;
    // Across the 9 x 6 sprite the values run up to 1 + 8 + 50 = 59 and no two opaque pixels share
    // one, so a picture shifted by a single pixel cannot match by chance. They also stay clear of
    // the background 200 and the shade 77.
    return uint8_t(1 + x + 10 * y);
}

enum class Kind { Opaque, Half, Shaded };

// What a blit must leave: sprite pixel (sx + dx - x, sy + dy - y) wherever that lies inside the
// sprite and the destination; the checkerboard is that of the sprite position.
std::vector<uint8_t> Expected(const TestSprite& s, int dw, int dh, uint8_t bg, Kind kind, int x, int y, int w,
                              int h, int sx, int sy, uint8_t shade)
{
    std::vector<uint8_t> d(size_t(dw) * dh, bg);
    for (int dy = y; dy < y + h; ++dy)
        for (int dx = x; dx < x + w; ++dx) {
            const int px = sx + dx - x, py = sy + dy - y;
            // The loop walks the unclipped request and drops pixels one at a time, so it shares no
            // clipping arithmetic with the code under test. With x = 4 and sx = -2, columns 4 and
            // 5 are skipped and sprite column 0 lands on 6.
            if (dx < 0 || dy < 0 || dx >= dw || dy >= dh || px < 0 || py < 0 || px >= s.w || py >= s.h)
                continue;
            const uint8_t v = s.At(px, py);
            if (v == 0)
                continue;
            const bool even = (px + py) % 2 == 0;
            uint8_t& out = d[size_t(dy) * dw + dx];
            // Odd positions differ by kind: opaque writes the sprite's pixel, shaded writes the
            // shade, and half leaves the background as it was.
            if (kind == Kind::Opaque || even)
                out = v;
            else if (kind == Kind::Shaded)
                out = shade;
        }
    return d;
}

int Blit(const TestSprite& s, std::vector<uint8_t>& d, int dw, int dh, Kind kind, int x, int y, int w, int h,
         int sx, int sy, uint8_t shade)
{
    SpriteBlitRecord r;
    r.dest = d.data();
    // The test buffers have no row padding, so the pitch equals the width and the result can be
    // compared directly with Expected.
    r.destPitch = dw;
    r.destHeight = dh;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    r.sprite = s.image.GetData();
    r.spriteWidth = s.image.GetWidth();
    r.spriteHeight = s.image.GetHeight();
    r.srcX = sx;
    r.srcY = sy;
    switch (kind) {
    case Kind::Opaque: return BlitCompressedImage(r);
    case Kind::Half: return BlitCompressedImageHalf(r);
    case Kind::Shaded: return BlitCompressedImageShaded(r, shade);
    }
    // Reached only for a value outside the enum. Zero is also the result for nothing drawn, so a
    // test that expects drawing would fail.
    return 0;
}

}  // namespace

TEST(CompressSprite, PacksRowsByteForByte)
{
    CDIB dib;
    Fill(dib, 5, 3, {0, 0, 0, 0, 0, 0, 7, 7, 0, 9, 3, 3, 3, 3, 3});
    CCompressedImage image;
    ASSERT_TRUE(image.CreateFromDIB(dib, "abc"));
    // The middle row has four runs and three opaque pixels: 4 + 4 * 4 + 3 = 23 bytes. The opaque
    // row is 4 + 4 + 5 = 13.
    const std::vector<uint8_t> want = Bytes({
        8, 0, 0, 0, 5, 0, 1, 0,                                                       // wholly transparent: 8 bytes
        23, 0, 0, 0, 1, 0, 1, 0, 2, 0, 2, 0, 7, 7, 1, 0, 1, 0, 1, 0, 2, 0, 9,         // T OO T O
        13, 0, 0, 0, 5, 0, 2, 0, 3, 3, 3, 3, 3,                                       // opaque row
    });
    ASSERT_EQ(int(want.size()), image.GetSize());
    EXPECT_EQ(want, std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetSize()));
    EXPECT_EQ(5, image.GetWidth());
    EXPECT_EQ(3, image.GetHeight());
    EXPECT_TRUE(image.IsValid());
    // Compares all eight bytes of the id, so the zero padding after the upper-case name is checked
    // as well.
    EXPECT_EQ(0, std::memcmp(image.GetHeader().id, "ABC\0\0\0\0\0", 8));
    EXPECT_EQ("ABC", image.GetName());
}

TEST(CompressSprite, WorstRowFitsAndCountersAddUp)
{
    // Alternating transparent and opaque pixels need 4.5 bytes a pixel: more than the 4 bytes
    // a pixel of the image size.
    const int w = 33, h = 4;
    // Rows are padded to a multiple of four bytes: 33 pixels take 36, the step used when the
    // pixels are set below.
    std::vector<uint8_t> rows(size_t((w + 3) & ~3) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[size_t(y) * 36 + x] = uint8_t((x + y) % 2 ? 5 : 0);
    BITMAPINFOHEADER header{};
    header.biWidth = w;
    header.biHeight = h;
    const std::vector<uint8_t> out = CompressSprite(header, rows.data(), 0);
    EXPECT_EQ(out.size(), header.biSizeImage);
    size_t pos = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t length = out[pos] | (out[pos + 1] << 8);
        // Row header, a run header per pixel, one byte per opaque pixel.
        const int opaque = (y % 2) ? 17 : 16;
        EXPECT_EQ(4u + 4u * w + uint32_t(opaque), length) << y;
        pos += length;
    }
    EXPECT_EQ(out.size(), pos);
    EXPECT_TRUE(CCompressedImage::CheckRows(out.data(), out.size(), w, h));
    // A height of zero gives no data and a stored size of 0.
    BITMAPINFOHEADER empty{};
    empty.biWidth = 4;
    EXPECT_TRUE(CompressSprite(empty, rows.data(), 0).empty());
    EXPECT_EQ(0u, empty.biSizeImage);
}

TEST(CCompressedImage, TopLeftColourIsTransparentWherePresentAndNamesAreCut)
{
    CDIB dib;
    Fill(dib, 3, 1, {4, 6, 4});
    CCompressedImage image;
    ASSERT_TRUE(image.CreateFromDIB(dib, "longername"));
    EXPECT_EQ("LONGERNA", image.GetName());
    // Colour 4 is the hole here and 6 the only opaque pixel: 4 + 3 * 4 + 1 = 17 bytes.
    EXPECT_EQ(Bytes({17, 0, 0, 0, 1, 0, 1, 0, 1, 0, 2, 0, 6, 1, 0, 1, 0}),
              std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetSize()));
    PALETTEENTRY e[16] = {};
    CPalette pal(e, 16);
    CDIB few;
    few.CreateBlank(2, 2, &pal);
    // A 16-entry palette is refused, and the failed call also drops the name and data of the
    // sprite packed just before.
    EXPECT_FALSE(image.CreateFromDIB(few, "x"));
    EXPECT_EQ("", image.GetName());
    EXPECT_FALSE(image.IsValid());
}

TEST(CCompressedImage, NewSpriteIsEmpty)
{
    CCompressedImage image;
    EXPECT_EQ("EMPT", image.GetName());
    EXPECT_EQ(nullptr, image.GetData());
    EXPECT_EQ(0, image.GetWidth());
}

TEST(CCompressedImage, ReadRefusesRowsThatDoNotDescribeTheSprite)
{
    // 3 x 2: row 0 opaque 3, row 1 transparent 1 + opaque 2.
    const std::vector<uint8_t> good = Bytes({11, 0, 0, 0, 3, 0, 2, 0, 1, 2, 3, 14, 0, 0, 0, 1, 0, 1, 0, 2, 0, 2, 0, 4, 5});
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"row of length 0", [](std::vector<uint8_t>& b) { b[0] = 0; }},
        {"row longer than the data", [](std::vector<uint8_t>& b) { b[11] = 40; }},
        {"run past the width", [](std::vector<uint8_t>& b) { b[4] = 4; }},
        {"run of 0 pixels", [](std::vector<uint8_t>& b) { b[15] = 0; }},
        {"opaque run past the row", [](std::vector<uint8_t>& b) { b[0] = 10; b[11] = 0; }},
        {"runs short of the width", [](std::vector<uint8_t>& b) { b[4] = 2; b[0] = 10; b.erase(b.begin() + 10); }},
        {"data cut", [](std::vector<uint8_t>& b) { b.resize(20); }},
    };
    // Builds a 20-byte header with the name first, the width at 8, the height at 10 and the data
    // size at 12, low byte first. The pair returned shows that a refused read must also leave the
    // sprite without data.
    auto read = [](const std::vector<uint8_t>& rows, uint16_t size) {
        std::string bytes(20, '\0');
        bytes.replace(0, 2, "AB");
        bytes[8] = 3;
        bytes[10] = 2;
        bytes[12] = char(size & 0xFF);
        bytes[13] = char(size >> 8);
        bytes[14] = 1;
        bytes.append(rows.begin(), rows.end());
        std::istringstream in(bytes);
        CCompressedImage image;
        const bool ok = image.Read(in);
        return std::make_pair(ok, image.GetData() != nullptr);
    };
    EXPECT_EQ(std::make_pair(true, true), read(good, uint16_t(good.size())));
    for (const Case& c : cases) {
        auto rows = good;
        c.damage(rows);
        EXPECT_EQ(std::make_pair(false, false), read(rows, uint16_t(good.size()))) << c.what;
    }
    // A header claiming more bytes than the file holds.
    EXPECT_EQ(std::make_pair(false, false), read(good, uint16_t(good.size() + 10)));
}

TEST(SpriteBlit, EveryVariantMatchesThePictureUnderClipping)
{
    const TestSprite s(9, 6, Holes);
    const int dw = 12, dh = 8;
    struct Case {
        int x, y, w, h, sx, sy;
    } cases[] = {
        {1, 1, 9, 6, 0, 0},    // whole, inside
        {-3, 2, 9, 6, 0, 0},   // partly off the left edge
        {7, 1, 9, 6, 0, 0},    // off the right edge
        {2, -4, 9, 6, 0, 0},   // off the top
        {2, 5, 9, 6, 0, 0},    // off the bottom
        {-2, -2, 20, 20, 0, 0},
        {3, 3, 4, 2, 2, 1},    // a part starting inside a run
        {0, 0, 3, 6, 6, 0},    // the right columns only
        {0, 0, 9, 6, 8, 5},    // the last pixel
        {5, 5, 4, 3, 7, 4},    // wider than what is left of the sprite
        {4, 4, 9, 6, -2, -3},  // negative source: starts at the sprite's edge
    };
    for (Kind kind : {Kind::Opaque, Kind::Half, Kind::Shaded})
        for (const Case& c : cases) {
            std::vector<uint8_t> d(size_t(dw) * dh, 200);
            const int r = Blit(s, d, dw, dh, kind, c.x, c.y, c.w, c.h, c.sx, c.sy, 77);
            // Nonzero means the areas overlap, not that a pixel changed: the last-pixel case shows
            // only (8, 5), an odd position that the half variant leaves alone.
            EXPECT_NE(0, r);
            EXPECT_EQ(Expected(s, dw, dh, 200, kind, c.x, c.y, c.w, c.h, c.sx, c.sy, 77), d)
                << int(kind) << ": " << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx << "," << c.sy;
        }
}

TEST(SpriteBlit, NothingVisibleWritesNothing)
{
    const TestSprite s(9, 6, Holes);
    const int dw = 12, dh = 8;
    struct Case {
        // The cases sit right on the limits: x = 12 is the first column past the destination, -9 +
        // 9 ends at column 0, and a source of 9 or 6 starts just past the sprite.
        int x, y, w, h, sx, sy;
    } cases[] = {
        {12, 0, 9, 6, 0, 0}, {-9, 0, 9, 6, 0, 0}, {0, 8, 9, 6, 0, 0}, {0, -6, 9, 6, 0, 0},
        {0, 0, 9, 6, 9, 0},  {0, 0, 9, 6, 0, 6},  {0, 0, 0, 6, 0, 0}, {0, 0, 9, 6, -9, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> d(size_t(dw) * dh, 200);
        EXPECT_EQ(0, Blit(s, d, dw, dh, Kind::Opaque, c.x, c.y, c.w, c.h, c.sx, c.sy, 0)) << c.x << "," << c.y;
        EXPECT_EQ(std::vector<uint8_t>(size_t(dw) * dh, 200), d);
    }
}

TEST(SpriteBlit, CheckerboardStaysWithTheSprite)
{
    const TestSprite s(4, 4, [](int, int) -> uint8_t { return 9; });
    // Drawn at an odd and an even position: the same pixels of the sprite are shaded. (The top
    // left of this sprite is opaque, so its transparent index is 9: pack by hand instead.)
    std::vector<uint8_t> rows;
    for (int y = 0; y < 4; ++y) {
        const uint8_t r[] = {12, 0, 0, 0, 4, 0, 2, 0, 9, 9, 9, 9};
        rows.insert(rows.end(), r, r + 12);
    }
    // Moving by one column flips the parity of every destination pixel, so a pattern tied to the
    // screen would fail at one of the two positions.
    for (int pos : {0, 1}) {
        std::vector<uint8_t> d(36, 0);
        SpriteBlitRecord r;
        r.dest = d.data();
        r.destPitch = 6;
        r.destHeight = 6;
        r.x = pos;
        r.y = 1;
        r.width = 4;
        r.height = 4;
        r.sprite = rows.data();
        r.spriteWidth = 4;
        r.spriteHeight = 4;
        ASSERT_NE(0, BlitCompressedImageShaded(r, 5));
        for (int py = 0; py < 4; ++py)
            for (int px = 0; px < 4; ++px)
                EXPECT_EQ((px + py) % 2 ? 5 : 9, d[size_t(1 + py) * 6 + pos + px]) << pos << ":" << px << "," << py;
    }
}

TEST(ClipBlitToRect, ShiftsIntoTheRectangle)
{
    int32_t sx = 0, sy = 0, x = 2, y = -3, w = 10, h = 10;
    // The left edge moves x from 2 to 4, takes sx along by 2 and leaves 8 of the width; the right
    // edge at 8 then cuts it to 4. Vertically, 3 rows go at the top and 2 at the bottom.
    ASSERT_TRUE(ClipBlitToRect(sx, sy, x, y, w, h, RECT{4, 0, 8, 5}));
    EXPECT_EQ(2, sx);
    EXPECT_EQ(3, sy);
    EXPECT_EQ(4, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(4, w);
    EXPECT_EQ(5, h);
    // A start at 9 lies past the exclusive right edge 8, so nothing is left.
    x = 9;
    w = 3;
    EXPECT_FALSE(ClipBlitToRect(sx, sy, x, y, w, h, RECT{4, 0, 8, 5}));
}

TEST(CreateCompressedImage, FromAResourceMappedToThePalette)
{
    TempDir dir;
    SetResourceFolder(dir.path().string());
    const auto bytes = BmpFile(4, 2, 256, [](int x, int) { return uint8_t(x == 0 ? 0 : 3); });
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the sprite is created from it.
    std::ofstream(dir.file("147.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The file's entry 3 is (21, 15, 9); the palette has it at 200.
    PALETTEENTRY e[256] = {};
    e[200] = PALETTEENTRY{21, 15, 9, 0};
    CPalette pal(e, 256);
    std::unique_ptr<CCompressedImage> image(CreateCompressedImage(147, "isogrid", &pal));
    ASSERT_TRUE(image);
    EXPECT_EQ("ISOGRID", image->GetName());
    EXPECT_EQ(200, image->GetData()[12]);  // row header, transparent run, opaque run header
    EXPECT_EQ(nullptr, CreateCompressedImage(999, "none", &pal));
    // The folder setting outlives the test, so it is cleared before the temporary directory goes
    // away.
    SetResourceFolder("");
}
