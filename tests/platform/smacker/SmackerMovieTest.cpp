/*
 * Tests the Smacker movie player by encoding small made-up movies, writing them to a temporary
 * directory and playing them back through CSmackerMovie. The pixel values encode the frame number,
 * so a decoded buffer shows which frame it came from. Time comes from a hand-driven clock, so
 * checks on due and skipped frames give the same result on each run. Playback tests follow one
 * path: open, pick a frame with SetCurrentFrame or NextFrame, decode into a buffer, then read back
 * pixels, changed rectangles, sound or totals. Others damage the encoded bytes first and expect a
 * CStringError in place of a crash.
 */
#include "platform/smacker/SmackerMovie.h"

#include "platform/sys/Clock.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"
#include "tools/smkenc/SmackerWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using ::testing::HasSubstr;

SmkPalette Grey()
{
    SmkPalette p{};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int c = 0; c < 256; ++c)
        p[c] = SmkColor{uint8_t(c), uint8_t(c), uint8_t(c)};
    return p;
}

// Frame i is filled with index i, with a small square of index 200 + i at (i, i) so that
// consecutive frames differ everywhere; `still` frames repeat the previous picture.
SmkMovie Numbered(uint32_t w, uint32_t h, int frames, int32_t rate = 100)
{
    SmkMovie m;
    m.width = w;
    m.height = h;
    m.frameRate = rate;
    for (int i = 0; i < frames; ++i) {
        SmkFrame f;
        f.pixels.assign(size_t(w) * h, uint8_t(i));
        // The square is clipped at the right and bottom edges, and is gone once i reaches the
        // width or height. In an 8 x 8 movie frame 6 keeps only a 2 x 2 corner of it.
        for (uint32_t y = 0; y < 4 && y + i < h; ++y)
            for (uint32_t x = 0; x < 4 && x + i < w; ++x)
                f.pixels[size_t(y + i) * w + x + i] = uint8_t(200 + i);
        // Only frame 0 is flagged as carrying a palette, so later frames must inherit it. The grey
        // palette is still filled in for the others, so a test can set hasPalette alone and have
        // valid colours to write.
        f.hasPalette = i == 0;
        f.palette = Grey();
        m.frames.push_back(std::move(f));
    }
    return m;
}

// Appends the bytes of successive calls to one vector, so a comparison with the expected run of
// bytes catches missing, repeated and reordered sound. The bytes are copied, so nothing depends on
// how long the caller's pointer stays valid.
struct AudioSink : ISmackAudioOut {
    void PlayMovieAudio(const uint8_t* s, size_t n, uint32_t rate) override
    {
        got.insert(got.end(), s, s + n);
        lastRate = rate;
    }
    std::vector<uint8_t> got;
    uint32_t lastRate = 0;
};

// Gives each test its own directory and its own clock starting at 1000 ms. The clock is declared
// before the guard that points to it: members are destroyed in reverse order, so the guard goes
// first and never refers to a dead clock.
class SmackerMovieTest : public ::testing::Test {
protected:
    std::string Write(const SmkMovie& movie, const std::string& name = "m.smk")
    {
        const std::string path = dir.file(name);
        WriteSmackerFile(path, movie);
        return path;
    }
    std::vector<uint8_t> Decode(CSmackerMovie& m)
    {
        // Filled with 0xEE rather than 0, so a pixel the decoder leaves alone is not mistaken for
        // the background of frame 0. The check below is an EXPECT because a fatal ASSERT cannot
        // return from a function that has a result.
        std::vector<uint8_t> buf(size_t(m.GetWidth()) * m.GetHeight(), 0xEE);
        EXPECT_TRUE(m.DecodeFrame(buf.data(), m.GetWidth(), m.GetHeight()));
        return buf;
    }
    TempDir dir;
    CManualClock clock{1000};
    CScopedClock scoped{&clock};
};

TEST_F(SmackerMovieTest, OpenReportsSizeFramesAndRate)
{
    // A negative rate counts in units of 10 microseconds: 6667 x 10 = 66670 us a frame, about 15
    // frames a second. The helper's default of 100 is positive and means 100 ms.
    auto m = CSmackerMovie::Open(Write(Numbered(16, 8, 5, -6667)));
    EXPECT_EQ(m->GetWidth(), 16u);
    EXPECT_EQ(m->GetHeight(), 8u);
    EXPECT_EQ(m->GetFrameCount(), 5u);
    EXPECT_EQ(m->GetFrameDurationUs(), 66670u);
    EXPECT_NEAR(m->GetFrameRate(), 15.0, 0.01);
    EXPECT_FALSE(m->HasAudio());
    EXPECT_EQ(m->GetCurrentFrame(), 0u);
    EXPECT_FALSE(m->IsPastEnd());
}

TEST_F(SmackerMovieTest, RefusesBrokenFilesWithTheirName)
{
    const std::string good = Write(Numbered(16, 8, 4));
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* what;
        size_t keep;            // bytes kept from the good file
        // Since 0 means no patch, offset 0 itself cannot be patched. The signature case therefore
        // starts at offset 1, which is enough to spoil it. Patched cases keep the whole file, so
        // the four bytes written always lie inside it.
        size_t patchAt;         // 0 = no patch
        uint32_t patchValue;
        const char* reason;
    } cases[] = {
        {"empty", 0, 0, 0, "too short"},
        {"header only", 0x68, 0, 0, "truncated"},
        {"half the frame table", 0x68 + 8, 0, 0, "truncated"},
        {"frame data cut", bytes.size() - 5, 0, 0, "truncated"},
        {"not smacker", bytes.size(), 0x01, 0x41414141, "not a Smacker"},
        {"zero frames", bytes.size(), 0x0C, 0, "frame count"},
        {"huge width", bytes.size(), 0x04, 0x7FFFFFFF, "picture size"},
        {"frame size beyond the file", bytes.size(), 0x68 + 4, 0x7FFFFFF0, "truncated"},
    };
    for (const Case& c : cases) {
        std::vector<char> b(bytes.begin(), bytes.begin() + c.keep);
        // The value goes in low byte first, so 0x7FFFFFFF at 0x04 becomes FF FF FF 7F. With 4-byte
        // entries in the size table at 0x68, the patch at 0x68 + 4 hits the size of frame 1.
        if (c.patchAt != 0)
            for (int i = 0; i < 4; ++i)
                b[c.patchAt + i] = char(c.patchValue >> (8 * i));
        const std::string path = dir.file(std::string(c.what) + ".smk");
        // The stream is a temporary, closed and flushed at the end of this statement, so Open
        // below sees the complete file.
        std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
        try {
            CSmackerMovie::Open(path);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const CStringError& e) {
            EXPECT_THAT(e.text(), HasSubstr(path)) << c.what;
            EXPECT_THAT(e.text(), HasSubstr(c.reason)) << c.what;
        }
    }
    EXPECT_THROW(CSmackerMovie::Open(dir.file("missing.smk")), CStringError);
}

TEST_F(SmackerMovieTest, DamagedFrameThrowsWhenDecoded)
{
    const std::string path = Write(Numbered(16, 8, 3));
    // Frame 2's chunk is the last 4 bytes: a palette flag with a record longer than the chunk.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // The flag bytes follow the 0x68-byte header and three 4-byte frame sizes, so frame 2's flag
    // is at 0x68 + 12 + 2 = 0x76.
    f.seekp(0x68 + 4 * 3 + 2);
    f.put(1);
    f.seekp(-4, std::ios::end);
    f.put(char(0xFF));
    f.close();
    auto m = CSmackerMovie::Open(path);
    // Open must accept the file and frame 0 must still decode: the damage only shows when frame 2
    // itself is reached.
    Decode(*m);
    ASSERT_TRUE(m->SetCurrentFrame(2));
    std::vector<uint8_t> buf(16 * 8);
    EXPECT_THROW(m->DecodeFrame(buf.data(), 16, 8), CStringError);
}

TEST_F(SmackerMovieTest, PositionRunsFromZeroToPastTheEndAndWraps)
{
    auto m = CSmackerMovie::Open(Write(Numbered(8, 8, 4)));
    // With 4 frames the valid positions are 0 to 4, where 4 means past the end. A refused move
    // leaves the position as it was.
    EXPECT_FALSE(m->SetCurrentFrame(5));
    EXPECT_EQ(m->GetCurrentFrame(), 0u);
    ASSERT_TRUE(m->SetCurrentFrame(4));
    EXPECT_TRUE(m->IsPastEnd());
    std::vector<uint8_t> buf(64);
    EXPECT_FALSE(m->DecodeFrame(buf.data(), 8, 8));
    // NextFrame goes to 0 both from past the end and from the last frame, so plain stepping never
    // stops at position 4. Only SetCurrentFrame gets there.
    m->NextFrame();
    EXPECT_EQ(m->GetCurrentFrame(), 0u);
    ASSERT_TRUE(m->SetCurrentFrame(3));
    m->NextFrame();
    EXPECT_EQ(m->GetCurrentFrame(), 0u);
}

TEST_F(SmackerMovieTest, DecodeWithoutBufferStillPlaysTheFrame)
{
    SmkMovie movie = Numbered(8, 8, 2);
    movie.audioRate = 11025;
    movie.frames[1].audio.assign(50, 0x99);
    auto m = CSmackerMovie::Open(Write(movie));
    AudioSink sink;
    m->SetAudioOut(&sink);
    m->NextFrame();
    // A null buffer still counts as a decode: the sound of frame 1 goes out and the frame total
    // rises, although no pixels are stored.
    ASSERT_TRUE(m->DecodeFrame(nullptr, 0, 0));
    EXPECT_EQ(sink.got, std::vector<uint8_t>(50, 0x99));
    EXPECT_EQ(m->GetSummary().totalFrames, 1u);
    std::vector<uint8_t> buf(64);
    // Same frame again, but this buffer has received nothing so far, so the whole picture must be
    // reported as changed.
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 8, 8));
    EXPECT_EQ(m->GetChangedRects(), (std::vector<SmackRect>{{0, 0, 8, 8}})) << "a buffer it has not drawn";
}

// Random access in both directions, for a file whose frames are kept and for one too large
// to keep (which decodes again from the start when it goes back).
TEST_F(SmackerMovieTest, FramesInAnyOrder)
{
    for (uint32_t side : {16u, 1024u}) {
        const int frames = side == 16 ? 12 : 24;  // 1024 x 1024 x 24 is beyond what is kept
        auto m = CSmackerMovie::Open(Write(Numbered(side, side, frames), "r" + std::to_string(side) + ".smk"));
        // The order covers steps back, jumps ahead, a repeat of 7 and a return to 0. Frame 11 is
        // also the last one of the 12-frame file.
        for (uint32_t n : {5u, 2u, 7u, 7u, 0u, 11u, 3u}) {
            ASSERT_TRUE(m->SetCurrentFrame(n));
            const std::vector<uint8_t> px = Decode(*m);
            // The last pixel shows the background index. Even for frame 11 the square ends at
            // column and row 14, so it does not reach pixel (15, 15) of the small picture.
            EXPECT_EQ(px[side * side - 1], n) << side << " frame " << n;
            EXPECT_EQ(px[size_t(n) * side + n], 200 + n) << side << " frame " << n;
        }
    }
}

TEST_F(SmackerMovieTest, DecodeHonoursPitchAndRows)
{
    auto m = CSmackerMovie::Open(Write(Numbered(8, 4, 1)));
    // The buffer is wider and taller than the request: 12 bytes a row for an 8-pixel picture, and
    // 5 rows when 3 are asked for. Columns 8 to 11 and rows 3 and 4 must keep 0xEE, which proves
    // nothing is written past the width or the row count.
    std::vector<uint8_t> buf(12 * 5, 0xEE);
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 12, 3));
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 12; ++x)
            EXPECT_EQ(buf[y * 12 + x], x < 8 && y < 3 ? (x < 4 && y < 4 ? 200 : 0) : 0xEE) << x << "," << y;
}

TEST_F(SmackerMovieTest, FrameDueFollowsTheRate)
{
    auto m = CSmackerMovie::Open(Write(Numbered(8, 8, 10)));  // 100 ms a frame
    EXPECT_TRUE(m->IsFrameDue());
    m->NextFrame();
    EXPECT_FALSE(m->IsFrameDue());
    // Checks the exact boundary: at 99 ms frame 1 is not yet due, and at 100 ms it is.
    clock.Advance(99);
    EXPECT_FALSE(m->IsFrameDue());
    clock.Advance(1);
    EXPECT_TRUE(m->IsFrameDue());
    // Moving starts the schedule again: due at once.
    m->NextFrame();
    ASSERT_TRUE(m->SetCurrentFrame(6));
    EXPECT_TRUE(m->IsFrameDue());
}

TEST_F(SmackerMovieTest, LatePlaybackSkipsTimeButNoSkipCatchesUp)
{
    const std::string path = Write(Numbered(8, 8, 20));
    auto skipping = CSmackerMovie::Open(path);
    auto noSkip = CSmackerMovie::Open(path, kSmackNoSkip);
    clock.Advance(450);  // four and a half frames late
    // Both movies take one step at 450 ms, when frames 1 to 4 have come due. The skipping one uses
    // one of those four for its step and counts the other 3 as skipped.
    skipping->NextFrame();
    noSkip->NextFrame();
    EXPECT_TRUE(skipping->IsFrameDue());
    EXPECT_EQ(skipping->GetSummary().skippedFrames, 3u);
    skipping->NextFrame();
    EXPECT_FALSE(skipping->IsFrameDue()) << "the schedule starts again from now";
    int due = 0;
    // Frames 1 to 4 are due at 100, 200, 300 and 400 ms, so the loop steps four times and stops at
    // frame 5, due at 500 ms.
    while (noSkip->IsFrameDue()) {
        noSkip->NextFrame();
        ++due;
    }
    EXPECT_EQ(due, 4) << "frames 1 to 4 were due by 450 ms";
    EXPECT_EQ(noSkip->GetSummary().skippedFrames, 0u);
}

TEST_F(SmackerMovieTest, ChangedRectanglesCoverWhatChanged)
{
    SmkMovie movie = Numbered(64, 48, 4);
    movie.frames[1].pixels = movie.frames[0].pixels;
    // Frame 1 differs from frame 0 only in columns 36 to 43 and rows 20 to 23. The expected
    // rectangle is wider because changes are reported in whole 16 x 16 blocks: the one at (32, 16)
    // contains all of it.
    for (uint32_t y = 20; y < 24; ++y)
        for (uint32_t x = 36; x < 44; ++x)
            movie.frames[1].pixels[y * 64 + x] = 9;
    movie.frames[2].pixels = movie.frames[1].pixels;
    auto m = CSmackerMovie::Open(Write(movie));
    std::vector<uint8_t> buf(64 * 48);
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 64, 48));
    EXPECT_EQ(m->GetChangedRects(), (std::vector<SmackRect>{{0, 0, 64, 48}})) << "first decode";
    m->NextFrame();
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 64, 48));
    EXPECT_EQ(m->GetChangedRects(), (std::vector<SmackRect>{{32, 16, 16, 16}}));
    m->NextFrame();
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 64, 48));
    EXPECT_TRUE(m->GetChangedRects().empty());
    // The position is already 2 and the pixels are the same, yet an explicit move drops the
    // knowledge of what the buffer holds, so the full picture is reported again.
    ASSERT_TRUE(m->SetCurrentFrame(2));
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 64, 48));
    EXPECT_EQ(m->GetChangedRects(), (std::vector<SmackRect>{{0, 0, 64, 48}})) << "after a move";
}

TEST_F(SmackerMovieTest, NearestIndexTakesTheLowestOnTies)
{
    SmackPalette p{};
    p[3] = {10, 10, 10};
    p[7] = {14, 10, 10};
    p[9] = {10, 10, 10};
    EXPECT_EQ(SmackNearestIndex(p, {12, 10, 10}), 3);  // 3 and 7 both at distance 4
    // Distances are squared: 13 is 1 away from entry 7 and 9 away from entry 3. Black then matches
    // entry 0, the first of the many entries left at zero.
    EXPECT_EQ(SmackNearestIndex(p, {13, 10, 10}), 7);
    EXPECT_EQ(SmackNearestIndex(p, {0, 0, 0}), 0);
}

TEST_F(SmackerMovieTest, ColourRemapFollowsPaletteChanges)
{
    SmkMovie movie = Numbered(8, 8, 3);
    for (SmkFrame& f : movie.frames)
        f.pixels.assign(64, 5);
    movie.frames[0].palette[5] = {255, 0, 0};
    movie.frames[2].hasPalette = true;
    movie.frames[2].palette = movie.frames[0].palette;
    movie.frames[2].palette[5] = {0, 0, 255};
    auto m = CSmackerMovie::Open(Write(movie));
    EXPECT_TRUE(m->HasNewPalette());
    SmackPalette target{};
    target[17] = {250, 0, 0};
    target[18] = {0, 0, 250};
    m->ColorRemap(&target);
    std::vector<uint8_t> buf(64);
    // The pixels hold index 5 throughout. Frames 0 and 1 show it as red, nearest to target 17, and
    // frame 2 turns it blue, nearest to 18, so the remap table must be rebuilt when the palette
    // changes.
    const uint8_t want[] = {17, 17, 18};
    const bool newPalette[] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m->DecodeFrame(buf.data(), 8, 8));
        EXPECT_EQ(buf[0], want[i]) << "frame " << i;
        EXPECT_EQ(m->HasNewPalette(), newPalette[i]) << "frame " << i;
        m->NextFrame();
    }
    m->ColorRemap(nullptr);
    // The loop's last NextFrame wrapped to 0 after the blue palette was in force. Frame 1 must get
    // back the red palette of frame 0, and with remapping off the raw index 5 comes through.
    ASSERT_TRUE(m->SetCurrentFrame(1));
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 8, 8));
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(m->GetPalette()[5], (SmackColor{255, 0, 0}));
}


TEST_F(SmackerMovieTest, SoundGoesOutOnlyWhileOn)
{
    SmkMovie movie = Numbered(8, 8, 3);
    movie.audioRate = 22050;
    for (int i = 0; i < 3; ++i)
        movie.frames[i].audio.assign(100, uint8_t(0x70 + i));
    auto m = CSmackerMovie::Open(Write(movie));
    AudioSink sink;
    m->SetAudioOut(&sink);
    std::vector<uint8_t> buf(64);
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 8, 8));
    m->SetSound(false);
    EXPECT_FALSE(m->IsSoundOn());
    m->NextFrame();
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 8, 8));
    // Turning sound off stops delivery to the sink only: the frame's samples are still decoded and
    // can be read here. They are not sent later, so the sink ends up with frames 0 and 2 alone.
    EXPECT_EQ(m->GetFrameAudio(), std::vector<uint8_t>(100, 0x71));
    m->SetSound(true);
    m->NextFrame();
    ASSERT_TRUE(m->DecodeFrame(buf.data(), 8, 8));
    std::vector<uint8_t> want(100, 0x70);
    want.insert(want.end(), 100, 0x72);
    EXPECT_EQ(sink.got, want);
    EXPECT_EQ(sink.lastRate, 22050u);
}

TEST_F(SmackerMovieTest, SummaryCountsFromZero)
{
    auto m = CSmackerMovie::Open(Write(Numbered(8, 8, 3)));
    const SmackSummary before = m->GetSummary();
    EXPECT_EQ(before.totalFrames, 0u);
    EXPECT_EQ(before.totalTimeMs, 0u);
    std::vector<uint8_t> buf(64);
    // Three frames with 100 ms after each give 300 ms. The clock starts at 1000, so a total taken
    // from the absolute time would show up here.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m->DecodeFrame(buf.data(), 8, 8));
        m->NextFrame();
        clock.Advance(100);
    }
    const SmackSummary after = m->GetSummary();
    EXPECT_EQ(after.totalFrames, 3u);
    EXPECT_EQ(after.totalTimeMs, 300u);
    EXPECT_GT(after.totalExtraMemory, 0u) << "a small file keeps its frames";
}

}  // namespace

namespace {

// Delta-packed sound can make a frame's worth of samples from a few bytes: what is kept of a
// small picture must still stay bounded, and the frames still come back in any order.
TEST_F(SmackerMovieTest, LoudSmallFileStopsKeepingFrames)
{
    SmkMovie movie = Numbered(4, 4, 40);
    movie.audioRate = 22050;
    for (int i = 0; i < 40; ++i) {
        movie.frames[i].audio.assign(1u << 20, 0x80);
        // The first sample carries the frame number, so sound from the wrong frame is noticed as
        // well as a wrong picture.
        movie.frames[i].audio[0] = uint8_t(i);
    }
    auto m = CSmackerMovie::Open(Write(movie));
    std::vector<uint8_t> buf(16);
    for (uint32_t n : {39u, 3u, 38u}) {
        ASSERT_TRUE(m->SetCurrentFrame(n));
        ASSERT_TRUE(m->DecodeFrame(buf.data(), 4, 4));
        EXPECT_EQ(buf[0], n);
        ASSERT_EQ(m->GetFrameAudio().size(), 1u << 20);
        EXPECT_EQ(m->GetFrameAudio()[0], n);
    }
    // Keeping all 40 frames would need 40 MiB for the sound plus 640 bytes of pixels, just over
    // this limit.
    EXPECT_LE(m->GetSummary().highestMemAmount, 40u << 20);
}

}  // namespace

namespace {

// Damaged bytes anywhere give an error or some picture, never a crash or a read past the end.
TEST_F(SmackerMovieTest, DamagedBytesNeverCrash)
{
    SmkMovie movie = Numbered(32, 16, 6);
    movie.audioRate = 22050;
    for (SmkFrame& f : movie.frames)
        f.audio.assign(300, 0x42);
    movie.frames[3].hasPalette = true;
    const std::vector<uint8_t> good = EncodeSmacker(movie);
    // The fixed seed makes the same damage come up on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(11);
    std::vector<uint8_t> buf(32 * 16);
    for (int round = 0; round < 300; ++round) {
        // Each round overwrites one to four bytes of a fresh copy. The first 0x10 bytes are left
        // alone, which keeps the signature, picture size and frame count intact, so the damage
        // lands in the rest of the header, the tables or the frame data.
        std::vector<uint8_t> bad = good;
        for (int k = 0; k < 1 + round % 4; ++k)
            bad[0x10 + rng() % (bad.size() - 0x10)] = static_cast<uint8_t>(rng());
        const std::string path = dir.file("bad.smk");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
        // Only CStringError is an accepted failure. An exception of another type leaves the test
        // body and fails the test.
        try {
            auto m = CSmackerMovie::Open(path);
            buf.resize(size_t(m->GetWidth()) * m->GetHeight());
            for (uint32_t i = 0; i < m->GetFrameCount() && i < 10; ++i) {
                m->SetCurrentFrame(i);
                m->DecodeFrame(buf.data(), m->GetWidth(), m->GetHeight());
            }
        } catch (const CStringError&) {
        }
    }
}

}  // namespace
