/*
 * Writes small image databases with CDbiWriter and reads them back through CImageDB, comparing the
 * drawn pixels with the ones put in, both packed and unpacked. A second test collects the error
 * texts for refused ids, sizes and pictures. Picture makes the input, Draw the output to compare,
 * and Error turns a thrown CStringError into text.
 */
#include "tools/dbi/DbiWriter.h"

#include "engine/gfx/ImageDB.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

RGBQUAD kPalette[256];

std::vector<uint8_t> Picture(int w, int h, uint8_t seed)
{
    std::vector<uint8_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * w + x] = (x + y) % 3 == 0 ? 0 : uint8_t(seed + x);
    return p;
}

// Draws a sprite opaquely onto a background of 255 and returns the pixels.
std::vector<uint8_t> Draw(const CCompressedImage& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<uint8_t> d(size_t(w) * h, 255);
    SpriteBlitRecord r;
    r.dest = d.data();
    r.destPitch = w;
    r.destHeight = h;
    r.width = w;
    r.height = h;
    r.sprite = image.GetData();
    r.spriteWidth = w;
    r.spriteHeight = h;
    BlitCompressedImage(r);
    return d;
}

// f is a plain function pointer, so a lambda passed here cannot capture; the writer therefore
// comes in as an argument.
std::string Error(void (*f)(CDbiWriter&), CDbiWriter& w)
{
    try {
        f(w);
    } catch (const CStringError& e) {
        return e.text();
    }
    return "(no error)";
}

}  // namespace

TEST(CDbiWriter, WrittenDatabasesReadBackPackedAndUnpacked)
{
    TempDir dir;
    for (bool packed : {true, false}) {
        kPalette[7] = RGBQUAD{1, 2, 3, 0};
        CDbiWriter writer("t.dbi", 9, 5, packed, kPalette);
        writer.AddPixels("UNIT1", Picture(9, 5, 10));
        writer.AddPixels("B2X", Picture(9, 5, 40));
        const std::string path = dir.file(packed ? "p.dbi" : "u.dbi");
        writer.Write(path);
        // Two pictures give 1056 + 16384 + 24 = 17464 bytes in both forms, so packing does not
        // change the file's size.
        EXPECT_EQ(1056u + 2 * 8192 + 2 * 12, std::filesystem::file_size(path));
        CImageDB db(path);
        EXPECT_EQ(packed, db.IsPacked());
        EXPECT_EQ(2, db.GetCount());
        PALETTEENTRY e;
        db.GetPalette()->GetPalette()->GetPaletteEntries(7, 1, &e);
        // RGBQUAD lists blue, green, red, so the 3 in entry 7 is the red part.
        EXPECT_EQ(3, e.peRed);
        std::unique_ptr<CCompressedImage> image(db.GetImage("B2X"));
        ASSERT_TRUE(image);
        // The picture's top-left pixel is 0, so 0 is the transparent index of the packed image,
        // and those pixels keep the 255 that Draw fills in first.
        std::vector<uint8_t> want = Picture(9, 5, 40);
        if (packed)
            for (auto& v : want)
                if (v == 0)
                    v = 255;  // the top-left index is transparent when packed
        EXPECT_EQ(want, Draw(*image)) << packed;
    }
}

TEST(CDbiWriter, RefusalsGiveTheDatabaseTexts)
{
    CDbiWriter w("x.dbi", 4, 4, true, kPalette);
    w.AddPixels("ABC", Picture(4, 4, 1), "abc.bmp");
    EXPECT_EQ("x.dbi\nerror in processing file abc.bmperror in id ABCid already in list",
              Error([](CDbiWriter& w) { w.AddPixels("ABC", Picture(4, 4, 1), "abc.bmp"); }, w));
    EXPECT_EQ("x.dbi\nerror in id abcinvalid id", Error([](CDbiWriter& w) { w.AddPixels("abc", Picture(4, 4, 1)); }, w));
    EXPECT_EQ("x.dbi\nerror in id ABinvalid id", Error([](CDbiWriter& w) { w.AddPixels("AB", Picture(4, 4, 1)); }, w));
    EXPECT_EQ("x.dbi\nerror in id ABCDEFGHIinvalid id",
              Error([](CDbiWriter& w) { w.AddPixels("ABCDEFGHI", Picture(4, 4, 1)); }, w));
    EXPECT_EQ("x.dbi\nerror in id WIDEfile size is invalid", Error([](CDbiWriter& w) { w.AddPixels("WIDE", Picture(5, 4, 1)); }, w));
    // The picture has the size this writer expects, so it passes the size check and is refused at
    // compression instead.
    CDbiWriter big("y.dbi", 100, 100, true, kPalette);
    EXPECT_EQ("y.dbi\nerror in id HUGEerror compressing file",
              Error([](CDbiWriter& w) { w.AddPixels("HUGE", Picture(100, 100, 1)); }, big));
    // Only the first ABC was stored; the refused calls left the count as it was.
    EXPECT_EQ(1, w.Count());
    EXPECT_TRUE(CDbiWriter::IsValidId("A1B2C3D4"));
    EXPECT_FALSE(CDbiWriter::IsValidId("A_B"));
}
