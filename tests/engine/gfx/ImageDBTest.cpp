/*
 * Checks sprite databases and the cache above them, using ".dbi" files that DbiBuilder assembles
 * in memory. A test adds sprites, takes the bytes, may damage them, writes them to a temporary
 * folder and opens the result with CImageDB. Faults in the header or index must stop the opening
 * with an exception, while a bad sprite slot shows up later, as a null image from GetImage.
 * CImageStore then keeps sprites read from a database, and CImageDBSet opens a whole folder of
 * databases.
 */
#include "engine/gfx/ImageDB.h"

#include "GfxFixtures.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace gfxtest;

namespace {

// Builds ".dbi" bytes from sprites packed by CCompressedImage, so that each test can damage them.
struct DbiBuilder {
    int width, height;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;  // index id, slot bytes

    DbiBuilder(int w, int h) : width(w), height(h) {}

    // A sprite whose pixels are the id's first letter except a transparent top-left corner.
    void Add(const std::string& indexId, const std::string& spriteId = "", int w = -1, int h = -1)
    {
        w = w < 0 ? width : w;
        h = h < 0 ? height : h;
        std::vector<uint8_t> pixels(size_t(w) * h, uint8_t(indexId[0]));
        pixels[0] = 0;
        CDIB dib;
        Fill(dib, w, h, pixels);
        CCompressedImage sprite;
        EXPECT_TRUE(sprite.CreateFromDIB(dib, spriteId.empty() ? indexId : spriteId));
        // A slot has a fixed size and starts with the 20-byte sprite header, followed by the
        // packed rows; the remainder stays zero. Header and rows must fit in it together, so test
        // sprites are small.
        std::vector<uint8_t> slot(kDbiSlotSize, 0);
        std::memcpy(slot.data(), &sprite.GetHeader(), 20);
        std::memcpy(slot.data() + 20, sprite.GetData(), size_t(sprite.GetSize()));
        images.emplace_back(indexId, slot);
    }

    std::vector<uint8_t> Bytes() const
    {
        const size_t n = images.size();
        // The layout is a header, a colour table from byte 32, n slots from kDbiSlotsOffset, and
        // then n index entries of 12 bytes: an id of up to 8 bytes padded with zeros and a 32-bit
        // slot number. The last four bytes of the file are thus the slot number of the last entry,
        // which some damage cases rely on.
        std::vector<uint8_t> b(kDbiSlotsOffset + n * (kDbiSlotSize + 12), 0);
        std::memcpy(b.data(), "dbi", 4);
        Put32(b, 4, 3);
        Put32(b, 8, uint32_t(n));
        Put32(b, 12, uint32_t(width));
        Put32(b, 16, uint32_t(height));
        b[20] = 1;
        for (int i = 0; i < 256; ++i)
            b[32 + 4 * i + 2] = uint8_t(i);  // red ramp
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(&b[kDbiSlotsOffset + i * kDbiSlotSize], images[i].second.data(), kDbiSlotSize);
            const size_t at = kDbiSlotsOffset + n * kDbiSlotSize + i * 12;
            std::memcpy(&b[at], images[i].first.data(), std::min<size_t>(8, images[i].first.size()));
            Put32(b, at + 8, uint32_t(i));
        }
        return b;
    }
};

std::string Write(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::string OpenError(const std::string& path)
{
    try {
        CImageDB db(path);
    } catch (const CStringError& e) {
        return e.text();
    }
    // This text matches no expected error, so a damaged file that opens after all fails the
    // comparison.
    return "(opened)";
}

}  // namespace

TEST(ImageDBErrorText, PartsAndCodes)
{
    EXPECT_EQ("a.dbi\nfile error", ImageDBErrorText("a.dbi", dbiFileError));
    // The parts are joined without separators, so the file name runs straight into the next
    // phrase; callers see exactly this text.
    EXPECT_EQ("a.dbi\nerror in processing file x.bmperror in id ABCid already in list",
              ImageDBErrorText("a.dbi", dbiDuplicateId, "x.bmp", "ABC"));
    EXPECT_EQ("a.dbi\n", ImageDBErrorText("a.dbi", 8));
}

TEST(CImageDB, FaultsOfTheFileGiveThePathAndTheReason)
{
    TempDir dir;
    DbiBuilder base(6, 4);
    base.Add("ABC");
    base.Add("DEF");
    // The undamaged file has two sprites, so slot numbers 0 and 1 are valid and 2 is the first one
    // outside. A count of 3 asks for one more slot and index entry than the file holds. The
    // negative and huge counts must be caught as a wrong file size too, before they can serve as a
    // length.
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
        const char* reason;
    } cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[2] = 'x'; }, "file error"},
        {"magic without its NUL", [](std::vector<uint8_t>& b) { b[3] = 'x'; }, "file error"},
        {"short header", [](std::vector<uint8_t>& b) { b.resize(20); }, "file error"},
        {"version 2", [](std::vector<uint8_t>& b) { Put32(b, 4, 2); }, "invalid version"},
        {"count beyond the file", [](std::vector<uint8_t>& b) { Put32(b, 8, 3); }, "file size is invalid"},
        {"negative count", [](std::vector<uint8_t>& b) { Put32(b, 8, uint32_t(-1)); }, "file size is invalid"},
        {"huge count", [](std::vector<uint8_t>& b) { Put32(b, 8, 0x7FFFFFFF); }, "file size is invalid"},
        {"index cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, "file size is invalid"},
        {"slot outside", [](std::vector<uint8_t>& b) { Put32(b, b.size() - 4, 2); }, "file format is invalid"},
        {"negative slot", [](std::vector<uint8_t>& b) { Put32(b, b.size() - 4, uint32_t(-1)); }, "file format is invalid"},
        {"width", [](std::vector<uint8_t>& b) { Put32(b, 12, 70000); }, "file format is invalid"},
    };
    for (const Case& c : cases) {
        auto bytes = base.Bytes();
        c.damage(bytes);
        const std::string path = Write(dir, "bad.dbi", bytes);
        EXPECT_EQ(path + "\n" + c.reason, OpenError(path)) << c.what;
    }
    // A missing file gives the same reason as a wrong magic, so the text alone does not tell them
    // apart.
    EXPECT_EQ(dir.file("none.dbi") + "\nfile error", OpenError(dir.file("none.dbi")));
}

TEST(CImageDB, OpensAndReadsSprites)
{
    TempDir dir;
    DbiBuilder b(6, 4);
    b.Add("ABC");
    b.Add("XY12");
    const std::string path = Write(dir, "Good.dbi", b.Bytes());
    CImageDB db(dir.file("good.dbi"));  // found without regard to case
    // The name is kept as the caller spelled it, not as it is written on disk.
    EXPECT_EQ(dir.file("good.dbi"), db.GetFileName());
    EXPECT_EQ(2, db.GetCount());
    EXPECT_EQ(6, db.GetImageSize().cx);
    EXPECT_EQ(4, db.GetImageSize().cy);
    EXPECT_TRUE(db.IsPacked());
    PALETTEENTRY e;
    db.GetPalette()->GetPalette()->GetPaletteEntries(9, 1, &e);
    EXPECT_EQ(9, e.peRed);
    // The caller owns the sprite that GetImage returns, hence the unique_ptr.
    std::unique_ptr<CCompressedImage> image(db.GetImage("xy12"));  // lower case is upper-cased
    ASSERT_TRUE(image);
    EXPECT_EQ("XY12", image->GetName());
    EXPECT_EQ(6, image->GetWidth());
    EXPECT_EQ(nullptr, db.GetImage(""));
    EXPECT_EQ(nullptr, db.GetImage("NOPE"));
    // Reads in any order from the one open file.
    std::unique_ptr<CCompressedImage> first(db.GetImage("ABC"));
    ASSERT_TRUE(first);
    // XY12 was read just before and is filled with 'X', so an 'A' here shows that the read went
    // back to the first slot.
    EXPECT_EQ('A', first->GetData()[4 + 4 + 4 + 4]);
}

TEST(CImageDB, EmptyDatabaseOpens)
{
    TempDir dir;
    DbiBuilder b(8, 8);
    CImageDB db(Write(dir, "e.dbi", b.Bytes()));
    EXPECT_EQ(0, db.GetCount());
    EXPECT_EQ(nullptr, db.GetImage("ABC"));
    CStringList2 ids{"old"};
    // ListIds empties the caller's list first, so "old" must be gone even though there is nothing
    // to add.
    EXPECT_EQ(0, db.ListIds(ids));
    EXPECT_TRUE(ids.empty());
}

TEST(CImageDB, DamagedOrMisfitSlotsGiveNoSprite)
{
    TempDir dir;
    DbiBuilder b(6, 4);
    b.Add("ABC");
    b.Add("SMALL", "", 5, 4);  // another size than the file's
    b.Add("ROWS");
    b.Add("BIG");
    auto bytes = b.Bytes();
    // ROWS is the third sprite, so its slot starts two slot sizes in, and its rows begin 20 bytes
    // later, behind the sprite header.
    bytes[kDbiSlotsOffset + 2 * kDbiSlotSize + 20] = 0;  // first row of ROWS: length 0
    Put16(bytes, kDbiSlotsOffset + 3 * kDbiSlotSize + 12, 8180);  // BIG: rows past its slot
    // Opening succeeds despite the bad slots, because their contents are judged when a sprite is
    // requested; the intact ABC stays readable.
    CImageDB db(Write(dir, "d.dbi", bytes));
    std::unique_ptr<CCompressedImage> ok(db.GetImage("ABC"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(nullptr, db.GetImage("SMALL"));
    EXPECT_EQ(nullptr, db.GetImage("ROWS"));
    EXPECT_EQ(nullptr, db.GetImage("BIG"));
    CImageStore store;
    try {
        // The store turns the database's null into an exception that names both the id and the
        // database.
        store.CheckAndAdd("SMALL", &db);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ("CImageStore::CheckAndAdd\nID [SMALL] not found\nImageDB " + db.GetFileName(), e.text());
    }
}

TEST(CImageDB, DuplicateIdsFindTheFirstAndListInBucketOrder)
{
    TempDir dir;
    DbiBuilder b(4, 4);
    b.Add("ABC");
    b.Add("QQQ");
    // The differing sprite name reveals which entry a lookup took: finding ZZZ would mean the
    // second one won.
    b.Add("ABC", "ZZZ");  // a second entry under ABC pointing at a sprite named ZZZ
    CImageDB db(Write(dir, "dup.dbi", b.Bytes()));
    std::unique_ptr<CCompressedImage> image(db.GetImage("abc"));
    ASSERT_TRUE(image);
    EXPECT_EQ("ABC", image->GetName());
    CStringList2 ids;
    EXPECT_EQ(3, db.ListIds(ids));
    // 17 buckets: "ABC" hashes to 2083 % 17 = 9, "QQQ" to a later or earlier bucket.
    std::vector<std::string> expected{"ABC", "ABC", "QQQ"};
    // The list follows the hash buckets rather than the order of adding, so the expected order is
    // worked out with the same hash function.
    if (HashString("QQQ", 17) < HashString("ABC", 17))
        expected = {"QQQ", "ABC", "ABC"};
    EXPECT_EQ(expected, std::vector<std::string>(ids.begin(), ids.end()));
}

TEST(CImageStore, CachesByTheExactIdAndOwnsTheSprites)
{
    TempDir dir;
    DbiBuilder b(4, 4);
    b.Add("UNIT1");
    b.Add("UNIT2");
    b.Add("BLDG1");
    CImageDB db(Write(dir, "ub.dbi", b.Bytes()));
    CImageStore store;
    EXPECT_EQ(nullptr, store.GetImage("UNIT1"));
    const CCompressedImage* a = store.CheckAndAdd("UNIT1", &db);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, store.CheckAndAdd("UNIT1", &db));  // read once
    EXPECT_EQ(a, store.GetImage("UNIT1"));
    EXPECT_EQ(nullptr, store.GetImage("unit1"));  // the store does not upper-case
    // A lower-case request is read (upper-cased by the database) but not cached twice.
    EXPECT_EQ(a, store.CheckAndAdd("unit1", &db));
    EXPECT_EQ(nullptr, store.GetImage("unit1"));
    EXPECT_EQ(nullptr, store.GetImage(""));
    try {
        store.CheckAndAdd("NONE", &db);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ("CImageStore::CheckAndAdd\nID [NONE] not found\nImageDB " + db.GetFileName(), e.text());
    }
}

TEST(CImageStore, AddImagesFromDBByPrefix)
{
    TempDir dir;
    DbiBuilder b(4, 4);
    b.Add("UNIT1");
    b.Add("UNIT2");
    b.Add("BLDG1");
    CImageDB db(Write(dir, "ub.dbi", b.Bytes()));
    CImageStore store;
    EXPECT_EQ(2, store.AddImagesFromDB("unit", &db));
    EXPECT_NE(nullptr, store.GetImage("UNIT1"));
    EXPECT_NE(nullptr, store.GetImage("UNIT2"));
    EXPECT_EQ(nullptr, store.GetImage("BLDG1"));
    // The result counts matching ids, not new sprites: it is 3 although two of them are already in
    // the store.
    EXPECT_EQ(3, store.AddImagesFromDB("", &db));
    EXPECT_NE(nullptr, store.GetImage("BLDG1"));
}

TEST(CImageDBSet, OpensTheNineDatabasesOrFailsWithTheFirstMissing)
{
    TempDir dir;
    DbiBuilder b(4, 4);
    b.Add("ABC");
    const auto bytes = b.Bytes();
    // Mines.dbi is left out, so the first attempt must fail on exactly that name.
    for (const char* name : {"ListBox.dbi", "Symbols.dbi", "Terrains.dbi", "UB.dbi", "Walls.dbi", "Roads.dbi", "Ruins.dbi"})
        Write(dir, name, bytes);
    const std::string folder = dir.path().string() + "/";
    try {
        CImageDBSet set(folder);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(folder + "Mines.dbi\nfile error", e.text());
    }
    Write(dir, "mines.dbi", bytes);  // any letter case
    CImageDBSet set(folder);
    EXPECT_EQ(folder + "UB.dbi", set.m_ub2.GetFileName());
    // The two members read the same id separately, and each result is a sprite that the test must
    // free.
    std::unique_ptr<CCompressedImage> one(set.m_ub.GetImage("ABC"));
    std::unique_ptr<CCompressedImage> two(set.m_ub2.GetImage("ABC"));
    EXPECT_TRUE(one && two);
}
