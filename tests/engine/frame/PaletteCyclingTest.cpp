/*
 * Tests the palette cycler by running its timer on a manual clock against a palette whose version
 * number shows whether anything has written to it. The cycler asks two callbacks for the palette
 * and the active state, so a test can take either away in mid-run by changing a flag. Each tick
 * moves the time by 100 ms and then dispatches the timers. The file tests write records in binary
 * and text form, read them back, and feed in damaged data that must leave the held records alone.
 */
#include "engine/frame/PaletteCycling.h"

#include "platform/display/Palette.h"
#include "platform/sys/Clock.h"
#include "platform/window/WindowTimers.h"
#include "support/TempDir.h"
#include "tools/gendata/GenPalette.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A display palette that counts the calls that change it.
class PaletteCyclingTest : public ::testing::Test {
protected:
    // The callbacks read the fixture's flags at each call, so later changes to them take effect.
    // They capture this, and the timers are passed by address, so the cycler must not outlive the
    // fixture.
    std::unique_ptr<CPaletteCycling> Make()
    {
        return std::make_unique<CPaletteCycling>([this] { return hasPalette ? &palette : nullptr; },
                                                 [this] { return active; }, &timers);
    }
    PALETTEENTRY Entry(int i) const
    {
        PALETTEENTRY e;
        palette.GetEntries(i, 1, &e);
        return e;
    }
    // Runs the cycler's timer for n ticks of 100 ms.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The time moves one period per dispatch instead of n periods at once, so each tick is
            // handled on its own.
            clock.Advance(100);
            timers.DispatchDue();
        }
    }
    void WriteBytes(const std::string& path, const std::vector<uint8_t>& b)
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a test loads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }

    CManualClock clock{1000};
    CScopedClock scoped{&clock};
    CWindowTimers timers;
    Palette palette;  // entry i is (i, i, i)
    bool hasPalette = true;
    bool active = true;
    TempDir dir;
};

TEST_F(PaletteCyclingTest, StepsShowTheBaseWithOnlyTheCurrentStepsChanges)
{
    auto cycling = Make();
    EXPECT_TRUE(cycling->IsTimerRunning());
    EXPECT_TRUE(timers.IsTimerSet(cycling.get(), CPaletteCycling::kTimerId));
    // The fields are index, red, green, blue and step: this record turns entry 20 red at step 0.
    cycling->Add(CPalIndex{20, 255, 0, 0, 0});
    cycling->Add(CPalIndex{21, 0, 255, 0, 2});
    cycling->Add(CPalIndex{20, 0, 0, 255, 2});
    cycling->Add(CPalIndex{20, 9, 9, 9, 2});  // the later record of one index and step wins
    cycling->Resume();
    const uint32_t before = palette.Version();
    Ticks(1);  // step 0
    EXPECT_EQ(Entry(20).peRed, 255);
    // Still its base value, since the record for entry 21 belongs to step 2.
    EXPECT_EQ(Entry(21).peGreen, 21);
    EXPECT_EQ(cycling->GetCurrentStep(), 1u);
    const uint32_t afterStep0 = palette.Version();
    EXPECT_NE(afterStep0, before);
    Ticks(1);  // step 1 has no records: no palette call at all
    EXPECT_EQ(palette.Version(), afterStep0);
    // A step without records still takes up its tick. With 2 as the largest step, one cycle lasts
    // three ticks.
    EXPECT_EQ(cycling->GetCurrentStep(), 2u);
    Ticks(1);  // step 2: step 0's change falls back to the base
    EXPECT_EQ(Entry(20).peRed, 9);
    EXPECT_EQ(Entry(20).peBlue, 9);
    EXPECT_EQ(Entry(21).peGreen, 255);
    EXPECT_EQ(cycling->GetCurrentStep(), 0u);  // past the largest step: back to 0
}

TEST_F(PaletteCyclingTest, SuspendCountsAndSkipDelayOneTick)
{
    auto cycling = Make();
    cycling->Add(CPalIndex{30, 1, 2, 3, 0});
    cycling->Add(CPalIndex{31, 1, 2, 3, 1});
    const uint32_t start = palette.Version();
    Ticks(3);  // created suspended
    EXPECT_EQ(palette.Version(), start);
    EXPECT_EQ(cycling->GetCurrentStep(), 0u);
    // A new cycler behaves as if suspended once. These four calls take that count from 1 to 0, 1,
    // 2 and back to 1, so the next tick still does nothing.
    cycling->Resume();
    cycling->Suspend();
    cycling->Suspend();
    cycling->Resume();
    Ticks(1);
    EXPECT_EQ(cycling->GetCurrentStep(), 0u) << "two suspends need two resumes";
    cycling->Resume();
    // The skip uses up one tick: the step stays 0 after the first and becomes 1 after the second.
    cycling->SkipNextStep();
    Ticks(1);
    EXPECT_EQ(cycling->GetCurrentStep(), 0u);
    Ticks(1);
    EXPECT_EQ(cycling->GetCurrentStep(), 1u);
    // Inactive application or no display palette: the tick does nothing.
    active = false;
    Ticks(2);
    EXPECT_EQ(cycling->GetCurrentStep(), 1u);
    active = true;
    hasPalette = false;
    Ticks(2);
    EXPECT_EQ(cycling->GetCurrentStep(), 1u);
}

TEST_F(PaletteCyclingTest, EmptyListNeverTouchesThePalette)
{
    auto cycling = Make();
    // Resumed, so it is the empty list and not the suspension that keeps the five ticks from
    // changing the palette.
    cycling->Resume();
    const uint32_t start = palette.Version();
    Ticks(5);
    EXPECT_EQ(palette.Version(), start);
}

TEST_F(PaletteCyclingTest, BaseIsTakenAtCreationAndTheTimerDiesWithTheObject)
{
    auto cycling = Make();
    PALETTEENTRY red{200, 0, 0, 0};
    palette.SetEntries(40, 1, &red);
    // This record gives the tick something to write. Entry 40 has no record, so the write puts it
    // back from 200 to the 40 it had when the cycler was created.
    cycling->Add(CPalIndex{41, 1, 1, 1, 0});
    cycling->Resume();
    Ticks(1);
    EXPECT_EQ(Entry(40).peRed, 40) << "a palette set later is not picked up";
    // Serves only as the key for the timer lookup once the object is gone; it is not dereferenced
    // here.
    const CPaletteCycling* key = cycling.get();
    cycling.reset();
    EXPECT_FALSE(timers.IsTimerSet(key, CPaletteCycling::kTimerId));
}

TEST_F(PaletteCyclingTest, BinaryAndTextFormsRoundTrip)
{
    auto cycling = Make();
    for (const CPalIndex& r : DemoPaletteCycle())
        cycling->Add(r);
    ASSERT_TRUE(cycling->Save(dir.file("c.pal")));
    ASSERT_TRUE(cycling->SaveText(dir.file("c.txt")));
    auto binary = Make();
    auto text = Make();
    ASSERT_TRUE(binary->Load(dir.file("c.pal")));
    ASSERT_TRUE(text->LoadText(dir.file("c.txt")));
    ASSERT_EQ(binary->GetRecords().size(), DemoPaletteCycle().size());
    ASSERT_EQ(text->GetRecords().size(), binary->GetRecords().size());
    // The sizes are asserted first because this loop indexes all three lists by the length of one.
    for (size_t i = 0; i < binary->GetRecords().size(); ++i) {
        EXPECT_EQ(*binary->GetRecords()[i], DemoPaletteCycle()[i]);
        EXPECT_EQ(*text->GetRecords()[i], DemoPaletteCycle()[i]);
    }
    // A four-byte count, then five bytes for each record: two records would take 14 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.file("c.pal")), 4 + 5 * DemoPaletteCycle().size());
}

TEST_F(PaletteCyclingTest, TextLineReadsInStepIndexColourOrder)
{
    // The first line is the record count. The second gives step 3, index 10 and the colour 255,
    // 128, 0, with tabs and runs of spaces both accepted as separators; in CPalIndex the step
    // comes last.
    std::ofstream(dir.file("one.txt")) << "1\n  3\t10 255 128   0\n";
    auto cycling = Make();
    ASSERT_TRUE(cycling->LoadText(dir.file("one.txt")));
    ASSERT_EQ(cycling->GetRecords().size(), 1u);
    EXPECT_EQ(*cycling->GetRecords()[0], (CPalIndex{10, 255, 128, 0, 3}));
}

TEST_F(PaletteCyclingTest, ShortOrDamagedFilesAreRefusedAndKeepTheRecords)
{
    auto cycling = Make();
    cycling->Add(CPalIndex{1, 2, 3, 4, 5});
    // The third case claims three records, which need 15 bytes, but only 7 follow. The last claims
    // 4294967295 with the bytes of just one.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short count", {1, 0}},
        {"count beyond the file", {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.file(c.name), c.bytes);
        EXPECT_FALSE(cycling->Load(dir.file(c.name))) << c.name;
        ASSERT_EQ(cycling->GetRecords().size(), 1u) << c.name;
    }
    EXPECT_FALSE(cycling->Load(dir.file("missing.pal")));
    // In order: no count, fewer lines than counted, a record one number short, a value above 255,
    // a count that is no number, and a count too large for 32 bits.
    const char* texts[] = {"", "2\n1 2 3 4 5\n", "1\n1 2 3 4\n", "1\n1 2 3 4 256\n", "x\n", "99999999999\n"};
    for (const char* t : texts) {
        std::ofstream(dir.file("bad.txt"), std::ios::trunc) << t;
        EXPECT_FALSE(cycling->LoadText(dir.file("bad.txt"))) << t;
        ASSERT_EQ(cycling->GetRecords().size(), 1u) << t;
    }
    // Index 5 is out of range with one record held, and the call must get through without
    // throwing; index 0 then empties the list.
    cycling->RemoveAt(5);
    cycling->RemoveAt(0);
    EXPECT_TRUE(cycling->GetRecords().empty());
}

}  // namespace
