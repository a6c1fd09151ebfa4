// Under SDL's dummy audio driver (CTest sets SDL_AUDIODRIVER=dummy).
#include "platform/sound/AudioDriver.h"
#include "platform/sound/MusicTracks.h"

#include "platform/sys/Clock.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>

namespace {

// A PCM WAV file: unsigned 8-bit mono at 22050 Hz, a square wave of the given length.
std::vector<uint8_t> MakeWav(uint32_t samples)
{
    std::vector<uint8_t> w;
    // RIFF numbers are stored low byte first, so the bytes are shifted out by hand and the result
    // does not depend on the host's byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(uint8_t(v));
        w.push_back(uint8_t(v >> 8));
    };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows it: 4 for "WAVE", 8 + 16 for the fmt chunk and 8 for the
    // data chunk's header, then the samples. The whole file is therefore 44 + samples bytes.
    u32(36 + samples);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    // Format tag 1 is PCM, followed by one channel. With one byte per frame the byte rate equals
    // the sample rate and the block size is 1.
    u16(1);
    u16(1);
    u32(22050);
    u32(22050);
    u16(1);
    u16(8);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(samples);
    // The level flips after 25 samples, so a period is 50 samples and the tone is 22050 / 50 = 441
    // Hz. Both levels lie 0x40 from 0x80, the midpoint of unsigned 8-bit sound.
    for (uint32_t i = 0; i < samples; ++i)
        w.push_back((i / 25) % 2 ? 0xC0 : 0x40);
    return w;
}

// Puts the byte count in front as four bytes, low byte first, which is the form LoadSample takes
// and ReadSoundFile returns. MakeWav(200) has 244 bytes, so its prefix is F4 00 00 00.
std::vector<uint8_t> Prefixed(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> p(4);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(bytes.size() >> (8 * i));
    p.insert(p.end(), bytes.begin(), bytes.end());
    return p;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the caller reads it back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives a test its own driver. Since a second Open throws while one is alive, the fixture must own
// it: the pointer is destroyed with the fixture and leaves the way free for the next test.
class AudioDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a value that is already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        driver = CAudioDriver::Open();
        ASSERT_TRUE(driver->IsOpen()) << "the dummy driver opens";
    }
    std::unique_ptr<CAudioDriver> driver;
};

TEST_F(AudioDriverTest, OnlyOneDriverAtATime)
{
    EXPECT_THROW(CAudioDriver::Open(), CStringError);
    // The assignment below runs Open before it drops the old pointer's object, so the old driver
    // has to be gone by then.
    driver.reset();
    EXPECT_NO_THROW(driver = CAudioDriver::Open());
}

TEST_F(AudioDriverTest, MasterVolumeKeepsTheGameScale)
{
    EXPECT_EQ(driver->GetMasterVolume(), 127);
    // Both ends and their neighbours must come back exactly. A conversion to another scale and
    // back that loses a step would show here.
    for (int v : {0, 1, 63, 100, 126, 127}) {
        driver->SetMasterVolume(v);
        EXPECT_EQ(driver->GetMasterVolume(), v);
    }
    // Values outside 0 to 127 are held at the nearer end, not refused.
    driver->SetMasterVolume(500);
    EXPECT_EQ(driver->GetMasterVolume(), 127);
    driver->SetMasterVolume(-3);
    EXPECT_EQ(driver->GetMasterVolume(), 0);
}

TEST_F(AudioDriverTest, SampleFromPrefixedBytesPlaysUntilEnded)
{
    // Five seconds of sound, so that the channel is still busy when it is looked at just after the
    // start.
    auto sample = driver->LoadSample(Prefixed(MakeWav(22050 * 5)));
    ASSERT_NE(sample, nullptr);
    // A channel on which nothing was played counts as done.
    EXPECT_TRUE(driver->IsChannelDone(0));
    ASSERT_TRUE(driver->PlaySample(0, *sample, 100));
    EXPECT_FALSE(driver->IsChannelDone(0));
    EXPECT_TRUE(driver->IsChannelDone(1));
    driver->EndChannel(0);
    EXPECT_TRUE(driver->IsChannelDone(0));
    EXPECT_FALSE(driver->PlaySample(2, *sample, 100)) << "only the two effect channels";
    EXPECT_FALSE(driver->PlaySample(-1, *sample, 100));
}

TEST_F(AudioDriverTest, ShortSampleIsDoneOnceFinished)
{
    auto sample = driver->LoadSample(Prefixed(MakeWav(200)));
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(driver->PlaySample(0, *sample, 100));
    // The dummy device takes its data as fast as the mixer gives it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The time limit turns a channel that does not finish into a failed check instead of an
    // endless loop. 200 samples last about 9 ms.
    while (!driver->IsChannelDone(0) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(driver->IsChannelDone(0));
}

TEST_F(AudioDriverTest, FocusLossPausesAndReacquireGoesOn)
{
    auto sample = driver->LoadSample(Prefixed(MakeWav(22050 * 5)));
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(driver->PlaySample(1, *sample, 127));
    driver->Release();
    EXPECT_TRUE(driver->IsReleased());
    EXPECT_FALSE(driver->IsChannelDone(1)) << "paused, not finished";
    EXPECT_TRUE(driver->Reacquire());
    EXPECT_FALSE(driver->IsReleased());
}

TEST_F(AudioDriverTest, BadSampleBytesGiveNoSample)
{
    const std::vector<uint8_t> wav = MakeWav(100);
    std::vector<uint8_t> longPrefix = Prefixed(wav);
    // The file has 144 bytes, so the low prefix byte goes from 0x90 to 0x91 without a carry.
    longPrefix[0] = uint8_t(longPrefix[0] + 1);  // claims one byte more than there is
    std::vector<uint8_t> garbage = Prefixed(std::vector<uint8_t>(64, 0x5A));
    // Here the prefix agrees with the 30 bytes, but they end inside the fmt chunk, whose body
    // covers bytes 20 to 35. The length check passes and the WAV reading has to refuse it.
    std::vector<uint8_t> cut = Prefixed(std::vector<uint8_t>(wav.begin(), wav.begin() + 30));
    // The first two inputs are shorter than the four-byte prefix itself.
    for (const auto& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 0}, longPrefix, garbage, cut})
        EXPECT_EQ(driver->LoadSample(bytes), nullptr);
}

TEST_F(AudioDriverTest, ReadSoundFilePutsTheLengthInFront)
{
    TempDir dir;
    const std::vector<uint8_t> wav = MakeWav(300);
    WriteFile(dir.file("click.wav"), wav);
    EXPECT_EQ(ReadSoundFile(dir.file("click.wav")), Prefixed(wav));
    EXPECT_TRUE(ReadSoundFile(dir.file("none.wav")).empty());
    EXPECT_NE(driver->LoadSample(ReadSoundFile(dir.file("click.wav"))), nullptr);
}

TEST_F(AudioDriverTest, MovieAudioTakesTheMovieChannels)
{
    // A local of the test body, so the streams are destroyed before the fixture's driver.
    std::vector<std::unique_ptr<CMovieAudio>> streams;
    for (int i = 0; i < CAudioDriver::kMovieChannels; ++i) {
        streams.push_back(driver->OpenMovieAudio());
        ASSERT_NE(streams.back(), nullptr);
        // Movie channels are numbered on from the sample channels, in the order of opening.
        EXPECT_EQ(streams.back()->GetChannel(), CAudioDriver::kSampleChannels + i);
    }
    EXPECT_EQ(driver->OpenMovieAudio(), nullptr) << "all taken";
    // Destroying a stream gives its channel back, which lets the next open succeed.
    streams.pop_back();
    auto again = driver->OpenMovieAudio();
    ASSERT_NE(again, nullptr);
    const std::vector<uint8_t> samples(2205, 0x90);
    again->Queue(samples.data(), samples.size(), 22050);
    again->Clear();
    EXPECT_EQ(again->Queued(), 0u);
}

TEST(AudioDriverNull, NullBackendIsSilentButWorks)
{
    // Without a device the calls still answer: the volume is remembered and channels count as
    // done, while the loading and opening calls return null, which callers must expect.
    auto driver = CAudioDriver::OpenNull();
    EXPECT_FALSE(driver->IsOpen());
    driver->SetMasterVolume(50);
    EXPECT_EQ(driver->GetMasterVolume(), 50);
    EXPECT_EQ(driver->LoadSample(Prefixed(MakeWav(100))), nullptr);
    EXPECT_TRUE(driver->IsChannelDone(0));
    EXPECT_EQ(driver->OpenMovieAudio(), nullptr);
    EXPECT_EQ(CMusicTracks::Open(*driver, "."), nullptr);
    driver->Release();
    EXPECT_TRUE(driver->Reacquire());
}

TEST(AudioDriverNull, DeviceThatCannotOpenGivesTheNullBackend)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* was = std::getenv("SDL_AUDIODRIVER");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = was != nullptr ? was : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto driver = CAudioDriver::Open();
    // Restored before the checks, since a failing ASSERT leaves the test at once and would pass
    // the bad name on to later tests in the process.
    if (was != nullptr)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(driver, nullptr);
    EXPECT_FALSE(driver->IsOpen());
    driver.reset();
    auto real = CAudioDriver::Open();
    EXPECT_TRUE(real->IsOpen()) << "a failed open leaves the device free";
}

// Adds three tracks of known length and a clock moved by hand, so positions can be checked to the
// millisecond without waiting for real playback.
class MusicTracksTest : public AudioDriverTest {
protected:
    void SetUp() override
    {
        AudioDriverTest::SetUp();
        // Files in name order: 1 s, 0.5 s, 2 s; a file that is no music is not a track.
        WriteFile(dir.file("01 first.wav"), MakeWav(22050));
        WriteFile(dir.file("02 second.wav"), MakeWav(11025));
        WriteFile(dir.file("03 third.wav"), MakeWav(44100));
        WriteFile(dir.file("readme.txt"), {'h', 'i'});
        tracks = CMusicTracks::Open(*driver, dir.path().string());
        ASSERT_NE(tracks, nullptr);
    }
    TempDir dir;
    // With a start other than 0, a position taken straight from the clock would come out wrong.
    CManualClock clock{5000};
    CScopedClock scoped{&clock};
    // Declared last and so destroyed first, while the clock, the folder and the base class's
    // driver still exist.
    std::unique_ptr<CMusicTracks> tracks;
};

TEST_F(MusicTracksTest, TracksFollowEachOtherInNameOrder)
{
    ASSERT_EQ(tracks->GetTrackCount(), 3);
    // Start and end in milliseconds on one time line: a track starts where the one before it ends.
    const uint32_t want[][2] = {{0, 1000}, {1000, 1500}, {1500, 3500}};
    for (int t = 1; t <= 3; ++t) {
        uint32_t start = 0, end = 0;
        ASSERT_TRUE(tracks->GetTrackInfo(t, start, end));
        EXPECT_EQ(start, want[t - 1][0]) << t;
        EXPECT_EQ(end, want[t - 1][1]) << t;
    }
    uint32_t s, e;
    // Track numbers start at 1, so 0 and 4 lie just outside the three tracks.
    EXPECT_FALSE(tracks->GetTrackInfo(0, s, e));
    EXPECT_FALSE(tracks->GetTrackInfo(4, s, e));
}

TEST_F(MusicTracksTest, PlayRunsAcrossTracksToItsEnd)
{
    EXPECT_EQ(tracks->GetStatus(), CMusicTracks::kStopped);
    EXPECT_EQ(tracks->GetPosition(), 0u);
    // Position 0 is what a stopped player reports, so the first playable millisecond is 1. After
    // 1200 ms the position is 1 + 1200 = 1201, past track 1's end at 1000.
    tracks->Play(1, 3500);
    EXPECT_EQ(tracks->GetStatus(), CMusicTracks::kPlaying);
    EXPECT_EQ(tracks->GetCurrentTrack(), 1);
    clock.Advance(1200);
    EXPECT_EQ(tracks->GetPosition(), 1201u);
    EXPECT_EQ(tracks->GetCurrentTrack(), 2);
    clock.Advance(1000);
    EXPECT_EQ(tracks->GetCurrentTrack(), 3);
    // 3500 ms in all would make the position 3501, past the end given to Play, so playback stops.
    clock.Advance(1300);
    EXPECT_EQ(tracks->GetPosition(), 0u) << "ended";
    EXPECT_EQ(tracks->GetCurrentTrack(), 0);
    EXPECT_EQ(tracks->GetStatus(), CMusicTracks::kStopped);
}

TEST_F(MusicTracksTest, PauseHoldsThePosition)
{
    tracks->Play(1001, 1500);
    clock.Advance(100);
    tracks->Pause();
    EXPECT_EQ(tracks->GetStatus(), CMusicTracks::kPaused);
    // Time that passes during a pause is not counted: the position stays at 1001 + 100.
    clock.Advance(5000);
    EXPECT_EQ(tracks->GetPosition(), 1101u);
    tracks->Resume();
    clock.Advance(300);
    EXPECT_EQ(tracks->GetPosition(), 1401u);
    EXPECT_EQ(tracks->GetCurrentTrack(), 2);
    // 1401 + 100 = 1501 is past the end at 1500, so position 0 means that playback has ended.
    clock.Advance(100);
    EXPECT_EQ(tracks->GetPosition(), 0u);
    tracks->Play(1, 1000);
    tracks->Stop();
    EXPECT_EQ(tracks->GetStatus(), CMusicTracks::kStopped);
}

TEST_F(MusicTracksTest, VolumeKeepsTheGameScale)
{
    EXPECT_EQ(tracks->GetVolume(), 127);
    tracks->SetVolume(40);
    EXPECT_EQ(tracks->GetVolume(), 40);
    tracks->SetVolume(1000);
    EXPECT_EQ(tracks->GetVolume(), 127);
}

TEST_F(AudioDriverTest, FolderWithoutMusicIsNoCd)
{
    TempDir dir;
    EXPECT_EQ(CMusicTracks::Open(*driver, dir.path().string()), nullptr);
    // This folder was not created; a missing folder gives null just as an empty one does.
    EXPECT_EQ(CMusicTracks::Open(*driver, dir.file("absent")), nullptr);
}

}  // namespace
