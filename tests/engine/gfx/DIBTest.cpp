/*
 * Checks 8-bit bitmap images by making small ones, passing them through files, streams, database
 * fields, drawing and palette changes, and reading single pixels back. Images come from
 * CreateBlank, from Fill or from the bytes of BmpFile, which lets a test spoil a header field and
 * see which reading step refuses it. Pixels are addressed from the top row down, although rows lie
 * bottom first in memory. The resource folder is a program-wide setting, so the test that changes
 * it resets it at the end.
 */
#include "engine/gfx/DIB.h"

#include "GfxFixtures.h"
#include "platform/db/Dao.h"
#include "platform/display/Resources.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace gfxtest;

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives distinct values while x and y are below 16, so swapped axes or flipped rows show up: (1,
// 2) is 18 and (2, 1) is 33.
uint8_t Pattern(int x, int y) { return uint8_t(x * 16 + y); }

}  // namespace

TEST(CDIB, NewImageIsBlank16By16GreyRamp)
{
    CDIB dib;
    EXPECT_EQ(16, dib.GetWidth());
    EXPECT_EQ(16, dib.GetHeight());
    EXPECT_EQ(256, dib.GetNumColors());
    EXPECT_EQ(200, dib.GetInfo()->bmiColors[200].rgbRed);
    EXPECT_EQ(0, *dib.GetPixelAddress(15, 15));
    // Coordinates run from 0 to 15; one outside them gives null instead of an address in a
    // neighbouring row.
    EXPECT_EQ(nullptr, dib.GetPixelAddress(16, 0));
    EXPECT_EQ(nullptr, dib.GetPixelAddress(0, -1));
    const RECT r = dib.GetRect();
    EXPECT_EQ(16, r.right);
}

TEST(CDIB, StrideAndRectOfANonSquareImage)
{
    CDIB dib;
    ASSERT_TRUE(dib.CreateBlank(5, 3));
    // Rows are padded to a multiple of 4 bytes: (5 + 3) & ~3 = 8, so the last three bytes of a row
    // carry no pixel.
    EXPECT_EQ(8, dib.GetStride());
    const RECT r = dib.GetRect();
    EXPECT_EQ(5, r.right);
    EXPECT_EQ(3, r.bottom);
    // Rows are stored bottom first: the top row is the last in memory.
    EXPECT_EQ(dib.GetBits() + 2 * 8, dib.GetPixelAddress(0, 0));
}

TEST(CDIB, CreateBlankTakesThePaletteAndItsCount)
{
    PALETTEENTRY e[16];
    for (int i = 0; i < 16; ++i)
        e[i] = PALETTEENTRY{uint8_t(i * 10), 1, 2, 0};
    CPalette pal(e, 16);
    CDIB dib;
    ASSERT_TRUE(dib.CreateBlank(4, 4, &pal));
    EXPECT_EQ(16u, dib.GetInfo()->bmiHeader.biClrUsed);
    EXPECT_EQ(16, dib.GetNumColors());
    // PALETTEENTRY is ordered red, green, blue but RGBQUAD blue, green, red, so the copy must go
    // by field: 15 * 10 = 150 lands in rgbRed and 2 in rgbBlue.
    EXPECT_EQ(150, dib.GetInfo()->bmiColors[15].rgbRed);
    EXPECT_EQ(2, dib.GetInfo()->bmiColors[15].rgbBlue);
    CPalette empty;
    EXPECT_FALSE(dib.CreateBlank(4, 4, &empty));
}

TEST(CDIB, CreateWithNullArgumentsThrows)
{
    CDIB dib;
    BITMAPINFO info{};
    try {
        dib.Create(&info, nullptr, false);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ("CDIB::Create: invalid parameters", e.text());
    }
}

TEST(CDIB, FileRoundTripKeepsHeaderTableAndPixels)
{
    TempDir dir;
    const CPalette pal = RampPalette();
    CDIB dib;
    ASSERT_TRUE(dib.CreateBlank(7, 5, &pal));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            *dib.GetPixelAddress(x, y) = Pattern(x, y);
    ASSERT_TRUE(dib.WriteToFile(dir.file("a.bmp")));
    // The pixels start at 14 + 40 + 256 * 4 = 1078, and the five rows of 7 pixels take 8 bytes
    // each with padding, which makes 1118.
    EXPECT_EQ(1078 + 8 * 5, std::filesystem::file_size(dir.file("a.bmp")));
    CDIB back;
    ASSERT_TRUE(back.ReadFromFile(dir.file("A.BMP")));  // found without regard to case
    EXPECT_EQ(7, back.GetWidth());
    EXPECT_EQ(5, back.GetHeight());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(Pattern(x, y), *back.GetPixelAddress(x, y));
    EXPECT_EQ(0, std::memcmp(dib.GetInfo()->bmiColors, back.GetInfo()->bmiColors, 1024));

    std::vector<uint8_t> fromFile(std::filesystem::file_size(dir.file("a.bmp")));
    std::ifstream(dir.file("a.bmp"), std::ios::binary).read(reinterpret_cast<char*>(fromFile.data()), std::streamsize(fromFile.size()));
    std::vector<uint8_t> variant;
    // The database form must equal the file byte for byte, so the two outputs have to change
    // together.
    ASSERT_TRUE(dib.WriteToVariant(variant));
    EXPECT_EQ(fromFile, variant);
}

TEST(CDIB, DatabasePictureFieldRoundTrip)
{
    CDIB dib;
    ASSERT_TRUE(dib.CreateBlank(3, 2));
    *dib.GetPixelAddress(2, 1) = 99;
    CDaoValue field;
    ASSERT_TRUE(dib.WriteToVariant(field));
    ASSERT_EQ(CDaoValue::Kind::Binary, field.kind());
    CDIB back;
    ASSERT_TRUE(back.ReadFromVariant(field));
    EXPECT_EQ(99, *back.GetPixelAddress(2, 1));
    // The right first letters are not enough: a text value is refused because the picture must be
    // binary data.
    EXPECT_FALSE(back.ReadFromVariant(CDaoValue::Text("BM")));
    EXPECT_FALSE(back.ReadFromVariant(CDaoValue()));
}

TEST(CDIB, SixteenColourFileReadsItsShortTableAndKeeps256)
{
    // The table takes 16 * 4 = 64 bytes, so the pixels start at 118 instead of 1078. Once read,
    // the header counts 256 colours although the file said 16.
    const auto bytes = BmpFile(4, 2, 16, [](int x, int y) { return uint8_t(x + 4 * y); });
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    CDIB dib;
    ASSERT_TRUE(dib.ReadFromHandle(&in)) << dib.GetReadError();
    EXPECT_EQ(256u, dib.GetInfo()->bmiHeader.biClrUsed);
    EXPECT_EQ(0u, dib.GetInfo()->bmiHeader.biClrImportant);
    EXPECT_EQ(15 * 7, dib.GetInfo()->bmiColors[15].rgbRed);
    EXPECT_EQ(5, *dib.GetPixelAddress(1, 1));
}

TEST(CDIB, DamagedFilesAreRefusedAndTheImageKept)
{
    // An entry spoils a valid 4 by 3 file of 1078 + 12 = 1090 bytes and names the step that must
    // refuse it. Header fields are hit by offset: 2 file size, 10 pixel offset, 14 header size, 18
    // width, 22 height, 26 planes, 28 bits per pixel, 30 compression.
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* step;
    } cases[] = {
        {"type", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "BITMAPFILEHEADER"},
        {"short file header", [](std::vector<uint8_t>& b) { b.resize(10); }, "BITMAPFILEHEADER"},
        {"24 bits", [](std::vector<uint8_t>& b) { Put16(b, 28, 24); }, "BITMAPINFOHEADER"},
        {"compressed", [](std::vector<uint8_t>& b) { Put32(b, 30, 1); }, "BITMAPINFOHEADER"},
        {"two planes", [](std::vector<uint8_t>& b) { Put16(b, 26, 2); }, "BITMAPINFOHEADER"},
        {"core header", [](std::vector<uint8_t>& b) { Put32(b, 14, 12); }, "BITMAPINFOHEADER"},
        {"negative height", [](std::vector<uint8_t>& b) { Put32(b, 22, uint32_t(-2)); }, "BITMAPINFOHEADER"},
        {"huge width", [](std::vector<uint8_t>& b) { Put32(b, 18, 0x7FFFFFFF); }, "BITMAPINFOHEADER"},
        {"short table", [](std::vector<uint8_t>& b) { b.resize(54 + 100); }, "RGBQUAD"},
        {"file size short of the rows", [](std::vector<uint8_t>& b) { Put32(b, 2, uint32_t(b.size() - 1)); }, "ReadFile( BITS )"},
        {"rows cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }, "ReadFile( BITS )"},
        {"offset past the file size", [](std::vector<uint8_t>& b) { Put32(b, 10, uint32_t(b.size() + 10)); }, "ReadFile( BITS )"},
    };
    for (const Case& c : cases) {
        auto bytes = BmpFile(4, 3, 256, [](int x, int y) { return uint8_t(x + y); });
        c.damage(bytes);
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        // The new 16 by 16 image gets a marked pixel; if a failed read had already replaced the
        // size or the buffer, the checks below would see it.
        CDIB dib;
        *dib.GetPixelAddress(3, 3) = 42;
        EXPECT_FALSE(dib.ReadFromHandle(&in)) << c.what;
        EXPECT_EQ(c.step, dib.GetReadError()) << c.what;
        EXPECT_EQ(16, dib.GetWidth()) << c.what;
        EXPECT_EQ(42, *dib.GetPixelAddress(3, 3)) << c.what;
    }
    CDIB dib;
    EXPECT_FALSE(dib.ReadFromHandle(nullptr));
    EXPECT_FALSE(dib.ReadFromFile("/nonexistent/x.bmp"));
}

TEST(CDIB, DamagedPictureFieldsAreRefusedWithTheirTexts)
{
    // The text depends on which check fails first, so a case must satisfy the earlier ones. The
    // offset case drops a byte and sets the size field to 1089; 1077 + 12 = 1089 still adds up,
    // which leaves the position itself as the fault. In the case of short rows, height 5 needs 20
    // bytes where 12 are present.
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* text;
    } cases[] = {
        {"type", [](std::vector<uint8_t>& b) { b[1] = 'N'; }, "Invalid BITMAPFILEHEADER"},
        {"one byte longer", [](std::vector<uint8_t>& b) { b.push_back(0); }, "Invalid file size"},
        {"header size", [](std::vector<uint8_t>& b) { Put32(b, 14, 108); }, "Invalid BITMAPINFOHEADER"},
        {"4 bits", [](std::vector<uint8_t>& b) { Put16(b, 28, 4); }, "Invalid color table size"},
        {"rows short", [](std::vector<uint8_t>& b) { Put32(b, 22, 5); }, "Invalid file size (bits)"},
        {"offset", [](std::vector<uint8_t>& b) { Put32(b, 10, 1077); b.pop_back(); Put32(b, 2, uint32_t(b.size())); }, "Invalid bits position"},
        {"huge", [](std::vector<uint8_t>& b) { Put32(b, 18, 0x40000000); }, "Invalid BITMAPINFOHEADER"},
        {"too short for the table", [](std::vector<uint8_t>& b) { b.resize(60); Put32(b, 2, 60); }, "Invalid color table size"},
    };
    for (const Case& c : cases) {
        auto bytes = BmpFile(4, 3, 256, [](int x, int) { return uint8_t(x); });
        c.damage(bytes);
        CDIB dib;
        EXPECT_FALSE(dib.ReadFromVariant(bytes)) << c.what;
        EXPECT_EQ(c.text, dib.GetReadError()) << c.what;
        EXPECT_EQ(16, dib.GetWidth()) << c.what;
    }
    // The bits must start right behind the full colour table.
    auto bytes = BmpFile(4, 3, 16, [](int x, int) { return uint8_t(x); });
    CDIB dib;
    // The offset here is 54 + 16 * 4 = 118, not 1078. ReadFromHandle accepts such a file, so the
    // two readers differ on short tables.
    EXPECT_FALSE(dib.ReadFromVariant(bytes));
}

TEST(CDIB, WritingAnImageOfFewerColoursGivesNothing)
{
    PALETTEENTRY e[16] = {};
    CPalette pal(e, 16);
    CDIB dib;
    ASSERT_TRUE(dib.CreateBlank(4, 4, &pal));
    TempDir dir;
    // The refusal comes before the file is created and, further down, before a byte reaches the
    // stream, so a caller has nothing to remove.
    EXPECT_FALSE(dib.WriteToFile(dir.file("x.bmp")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.bmp")));
    std::vector<uint8_t> v;
    EXPECT_FALSE(dib.WriteToVariant(v));
    std::ostringstream out;
    EXPECT_FALSE(dib.WriteToHandle(&out));
    EXPECT_TRUE(out.str().empty());
}

TEST(CDIB, CopyBitsClipsAndSkipsTheTransparentIndex)
{
    CDIB src, dst;
    Fill(src, 3, 2, {0, 5, 0, 6, 0, 7});
    Fill(dst, 4, 3, std::vector<uint8_t>(12, 9));
    // Source row 0, 5 meets destination columns 2 and 3 of row 1: the 0 is skipped and the 5 lands
    // at (3, 1). Row 6, 0 puts the 6 at (2, 2) and skips its 0. The third source column would fall
    // on column 4, past the edge.
    src.CopyBits(&dst, 2, 1, 3, 2, 0, 0, 0);  // cut to 2 columns by the destination
    const std::vector<uint8_t> want = {9, 9, 9, 9, 9, 9, 9, 5, 9, 9, 6, 9};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(want[i], *dst.GetPixelAddress(i % 4, i / 4)) << i;
    // A transparent index of -1 matches no pixel, so zeros are copied too.
    src.CopyBits(&dst, 0, 0, 3, 2, 0, 0, -1);
    EXPECT_EQ(0, *dst.GetPixelAddress(0, 0));
    EXPECT_THROW(src.CopyBits(nullptr, 0, 0, 1, 1, 0, 0, -1), CStringError);
    try {
        // A negative source position is a caller's error and throws, while a destination past the
        // edge, tested below, just copies nothing.
        src.CopyBits(&dst, 0, 0, 1, 1, -1, 0, -1);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ("CDIB::CopyBits: invalid parameters", e.text());
    }
    // Outside the destination: nothing.
    Fill(dst, 4, 3, std::vector<uint8_t>(12, 9));
    src.CopyBits(&dst, 5, 0, 3, 2, 0, 0, -1);
    EXPECT_EQ(9, *dst.GetPixelAddress(3, 0));
}

TEST(CDIB, FillRectFlipAndFill)
{
    CDIB dib;
    Fill(dib, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    dib.FillRect(RECT{1, 0, 1, 3}, 0);  // right == left: nothing
    EXPECT_EQ(2, *dib.GetPixelAddress(1, 0));
    // The rectangle is cut to the 3 by 3 image and clears 5, 6, 8 and 9, leaving the top row and
    // left column.
    dib.FillRect(RECT{1, 1, 10, 10}, 0);
    EXPECT_EQ(0, *dib.GetPixelAddress(2, 2));
    EXPECT_EQ(4, *dib.GetPixelAddress(0, 1));
    dib.FillRect(RECT{4, 0, 6, 1}, 0);  // left beyond the width
    dib.FlipVertical();
    // The old bottom row 7, 0, 0 is now on top. The 3 at (2, 2) also shows that the fill starting
    // at column 4 left the old top row alone.
    EXPECT_EQ(7, *dib.GetPixelAddress(0, 0));
    EXPECT_EQ(1, *dib.GetPixelAddress(0, 2));
    EXPECT_EQ(3, *dib.GetPixelAddress(2, 2));
    dib.Fill(4);
    EXPECT_EQ(4, *dib.GetPixelAddress(2, 0));
}

TEST(CDIB, MapToPaletteRemapsPixelsAndTable)
{
    CDIB dib;
    Fill(dib, 2, 1, {10, 200});  // grey ramp colours (10,10,10) and (200,200,200)
    PALETTEENTRY e[3] = {{255, 255, 255, 0}, {0, 0, 0, 0}, {190, 190, 190, 0}};
    CPalette pal(e, 3);
    // The nearest colour wins: (10, 10, 10) goes to black at index 1, and (200, 200, 200) to (190,
    // 190, 190) at index 2 instead of white. The table then takes the new colours, and entry 3,
    // past their end, reads zero.
    ASSERT_EQ(1, dib.MapToPalette(&pal));
    EXPECT_EQ(1, *dib.GetPixelAddress(0, 0));
    EXPECT_EQ(2, *dib.GetPixelAddress(1, 0));
    EXPECT_EQ(3u, dib.GetInfo()->bmiHeader.biClrUsed);
    EXPECT_EQ(190, dib.GetInfo()->bmiColors[2].rgbRed);
    EXPECT_EQ(0, dib.GetInfo()->bmiColors[3].rgbRed);
    EXPECT_EQ(0, dib.MapToPalette(nullptr));
    EXPECT_TRUE(dib.SetPaletteColors(&pal));
    const CPalette ramp = RampPalette();
    EXPECT_FALSE(dib.SetPaletteColors(&ramp));  // 256 entries against 3 colours
}

TEST(CDIB, LoadResourceReadsTheNumberedFile)
{
    TempDir dir;
    SetResourceFolder(dir.path().string());
    const auto bytes = BmpFile(6, 4, 256, [](int x, int y) { return uint8_t(10 * y + x); });
    WriteFile(dir.file("147.bmp"), bytes);
    CDIB dib;
    ASSERT_TRUE(dib.LoadResource(147));
    EXPECT_EQ(6, dib.GetWidth());
    EXPECT_EQ(32, *dib.GetPixelAddress(2, 3));
    // BmpFile stores a colour count of 0 for a full table; loading turns it into an explicit 256.
    EXPECT_EQ(256u, dib.GetInfo()->bmiHeader.biClrUsed);
    EXPECT_EQ(3 * 7, dib.GetInfo()->bmiColors[3].rgbRed);
    EXPECT_FALSE(dib.LoadResource(148));
    EXPECT_EQ("hDIB == NULL", dib.GetReadError());
    SetResourceFolder("");
}

TEST(CDIBSurface, DrawingThroughItsContextReachesThePixels)
{
    const CPalette pal = RampPalette();
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(8, 4, &pal));
    // A refused size leaves the 8 by 4 image and its context usable for the steps that follow.
    EXPECT_FALSE(surface.Create(0, 4, &pal));
    ASSERT_NE(nullptr, surface.GetDC());
    surface.GetDC()->FillRect(RECT{0, 0, 2, 1}, RGB(100, 155, 50));  // entry 100 exactly
    EXPECT_EQ(100, *surface.GetPixelAddress(0, 0));
    EXPECT_EQ(100, *surface.GetPixelAddress(1, 0));
    EXPECT_EQ(0, *surface.GetPixelAddress(0, 1));
    // StretchDraw of another bitmap into it; its source origin is the lower-left corner.
    CDIB small;
    Fill(small, 2, 2, {7, 9, 3, 4}, &pal);
    ASSERT_TRUE(small.StretchDraw(surface.GetDC(), 0, 2, 2, 2, 0, 0));
    EXPECT_EQ(7, *surface.GetPixelAddress(0, 2));
    EXPECT_EQ(4, *surface.GetPixelAddress(1, 3));
    // Source row 0 is the bottom row 3, 4, so column 1 gives 4; counted from the top it would give
    // 9.
    ASSERT_TRUE(small.StretchDraw(surface.GetDC(), 5, 0, 1, 1, 1, 0));
    EXPECT_EQ(4, *surface.GetPixelAddress(5, 0));
    // A new palette reaches the table and the context.
    PALETTEENTRY e[256] = {};
    e[5] = PALETTEENTRY{100, 155, 50, 0};
    CPalette other(e, 256);
    surface.SetPalette(&other);
    EXPECT_EQ(100, surface.GetInfo()->bmiColors[5].rgbRed);
    // This colour was entry 100 before and is entry 5 now, so a 100 here would mean the context
    // still matched against the old palette.
    surface.GetDC()->FillRect(RECT{7, 3, 8, 4}, RGB(100, 155, 50));
    EXPECT_EQ(5, *surface.GetPixelAddress(7, 3));
}

TEST(CDIBPal, CreateRefusesEmptyTables)
{
    RGBQUAD table[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    CDIBPal pal;
    EXPECT_FALSE(pal.Create(nullptr, 2));
    EXPECT_FALSE(pal.Create(table, 0));
    ASSERT_TRUE(pal.Create(table, 2));
    EXPECT_EQ(2, pal.GetPalette()->GetEntryCount());
    PALETTEENTRY e;
    pal.GetPalette()->GetPaletteEntries(1, 1, &e);
    // RGBQUAD lists blue first, so {4, 5, 6} means red 6, green 5, blue 4.
    EXPECT_EQ(6, e.peRed);
    EXPECT_EQ(4, e.peBlue);
}

TEST(DibNumColors, HeaderRules)
{
    // One header is changed step by step and keeps its earlier values, so the order of the lines
    // matters. The bit depth sets a limit of 256, 16 or 2 colours; a used count of 0 means that
    // limit, and a larger count is cut to it. A count of 20 therefore stays 20 at 8 bits but
    // becomes 16 at 4 bits.
    BITMAPINFOHEADER h{};
    EXPECT_EQ(0, DibNumColors(nullptr));
    h.biSize = 12;
    h.biBitCount = 8;
    EXPECT_EQ(0, DibNumColors(&h));
    h.biSize = 40;
    EXPECT_EQ(256, DibNumColors(&h));
    h.biClrUsed = 300;
    EXPECT_EQ(256, DibNumColors(&h));
    h.biClrUsed = 20;
    EXPECT_EQ(20, DibNumColors(&h));
    h.biBitCount = 4;
    EXPECT_EQ(16, DibNumColors(&h));
    h.biBitCount = 1;
    h.biClrUsed = 0;
    EXPECT_EQ(2, DibNumColors(&h));
    h.biBitCount = 24;
    EXPECT_EQ(0, DibNumColors(&h));
}
