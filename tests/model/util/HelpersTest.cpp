/*
 * Checks the small helpers for folder paths, player colours and palettes against worked values.
 * The palette tests share TestPalette, whose channels are formulas of the index, so an expected
 * number can be derived by hand. Its flags are i & 3, non-zero for three entries in four, which
 * makes a cleared flag visible.
 */
#include "model/util/ColorPlayerTable.h"
#include "model/util/Palette.h"
#include "model/util/ProgramDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(GetModuleDirectory, KeepsDriveFolderAndClosingSeparator)
{
    EXPECT_EQ(GetModuleDirectory("C:\\Games\\Run\\start.exe"), "C:\\Games\\Run\\");
    EXPECT_EQ(GetModuleDirectory("/opt/marzol/bin/Marzol"), "/opt/marzol/bin/");
    // A drive colon ends the folder part just as a slash does.
    EXPECT_EQ(GetModuleDirectory("C:start.exe"), "C:");
    EXPECT_EQ(GetModuleDirectory("start.exe"), "");
}

TEST(GetProgramDirectory, IsTheRunningProgramsFolder)
{
    const std::string dir = GetProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(ColorPlayerTable, StartsWithColourOfEachNumberAndFindsFirst)
{
    ColorPlayerTable table;
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(table.get(i), static_cast<colorplayer>(i));
    EXPECT_EQ(table.find(static_cast<colorplayer>(3)), 3);
    // 5, one past the last number, is the answer for a colour that no player has.
    EXPECT_EQ(table.find(static_cast<colorplayer>(5)), 5);

    table.set(0, static_cast<colorplayer>(3));
    EXPECT_EQ(table.find(static_cast<colorplayer>(3)), 0);
    // Number 0 now has colour 3, so nobody has colour 0 any more.
    EXPECT_EQ(table.find(static_cast<colorplayer>(0)), 5);
}

TEST(ColorPlayerTable, NumbersOutsideTheTableTouchNothing)
{
    ColorPlayerTable table;
    for (int32_t player : {-1, 5, 6, 1000}) {
        table.set(player, static_cast<colorplayer>(4));
        // Reading outside 0 to 4 gives colour 0, not the 4 just passed to set.
        EXPECT_EQ(table.get(player), static_cast<colorplayer>(0));
    }
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(table.get(i), static_cast<colorplayer>(i));
}

namespace {

PaletteEntries256 TestPalette()
{
    PaletteEntries256 p{};
    for (int i = 0; i < 256; ++i)
        p[i] = PALETTEENTRY{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                            static_cast<uint8_t>(i / 2), static_cast<uint8_t>(i & 3)};
    return p;
}

} // namespace

TEST(Palette, RoundTripThroughRgbQuadsClearsFlags)
{
    const PaletteEntries256 in = TestPalette();
    RgbQuads256 quads{};
    // A non-zero start value proves that the conversion writes this byte rather than skipping it.
    quads[9].rgbReserved = 77;
    PaletteToRgbQuads(quads, in);
    // Entry 200 is red 200, green 255 - 200 = 55, blue 200 / 2 = 100.
    EXPECT_EQ(quads[200].rgbRed, 200);
    EXPECT_EQ(quads[200].rgbGreen, 55);
    EXPECT_EQ(quads[200].rgbBlue, 100);
    EXPECT_EQ(quads[9].rgbReserved, 0);

    PaletteEntries256 out{};
    RgbQuadsToPalette(out, quads);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(out[i].peRed, in[i].peRed);
        EXPECT_EQ(out[i].peGreen, in[i].peGreen);
        EXPECT_EQ(out[i].peBlue, in[i].peBlue);
        EXPECT_EQ(out[i].peFlags, 0);
    }
}

TEST(Palette, LogPaletteRecord)
{
    const LogPalette256 empty;
    EXPECT_EQ(empty.palVersion, 0x300);
    EXPECT_EQ(empty.palNumEntries, 256);
    EXPECT_EQ(empty.palPalEntry[17].peRed, 0);

    const PaletteEntries256 entries = TestPalette();
    const LogPalette256 copy(entries.data());
    // Entry 17 has green 255 - 17 = 238 and flags 17 & 3 = 1; unlike the quads, this record keeps
    // the flags.
    EXPECT_EQ(copy.palPalEntry[17].peGreen, 238);
    EXPECT_EQ(copy.palPalEntry[17].peFlags, 1);
}

TEST(NearestPaletteIndex, ExactNearestAndTies)
{
    // Entry 120 is (120, 135, 60) and entry 121 is (121, 134, 60). The second query, (121, 135,
    // 60), is at squared distance 1 from both, so it also depends on the lower index winning.
    PaletteEntries256 p = TestPalette();
    const LogPalette256 log(p);
    // An exact colour maps to its own entry.
    EXPECT_EQ(log.GetNearestPaletteIndex(RGB(120, 135, 60)), 120);
    // Nearest by squared distance.
    EXPECT_EQ(log.GetNearestPaletteIndex(RGB(121, 135, 60)), 120);

    // Two equal entries: the lower index wins.
    PaletteEntries256 ties{};
    ties[5] = PALETTEENTRY{10, 20, 30, 0};
    ties[9] = PALETTEENTRY{10, 20, 30, 0};
    EXPECT_EQ(NearestPaletteIndex(ties, RGB(10, 20, 30)), 5);
    EXPECT_EQ(NearestPaletteIndex(ties, RGB(12, 20, 30)), 5);
    // Everything else is black; white is nearest to the coloured entry.
    EXPECT_EQ(NearestPaletteIndex(ties, RGB(255, 255, 255)), 5);
    // Black matches 254 entries exactly, and the first of them is 0.
    EXPECT_EQ(NearestPaletteIndex(ties, RGB(0, 0, 0)), 0);
}
