/*
 * Drives the sound system through its two halves, samples on the digital driver and music tracks
 * standing in for a CD. The fixture opens a window first, as the constructor throws without a main
 * window, and writes short square-wave files into a temporary folder. One instance may live at a
 * time, so a test releases the old one before it makes the next. The CD tests replace the clock by
 * a manual one and call the timer handler themselves, so track ends and restarts come without real
 * waiting.
 */
#include "engine/sound/SoundSystem.h"

#include "platform/sound/AudioDriver.h"
#include "platform/sound/MusicTracks.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Error.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// An 8-bit mono PCM WAV file of the given length: a square wave.
std::vector<uint8_t> Wav(uint32_t ms)
{
    // One byte per sample, so n is also the data size: 200 ms give 4410 bytes. The product is 32
    // bits wide, which limits ms to 194783.
    const uint32_t rate = 22050, n = rate * ms / 1000;
    std::vector<uint8_t> w;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(uint8_t(v));
        w.push_back(uint8_t(v >> 8));
    };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The outer size counts everything after itself: 36 bytes of headers, the data, and a pad byte
    // when n is odd. For 500 ms n is 11025, so the field holds 11062 while the data chunk below
    // still says 11025.
    u32(36 + n + (n & 1));
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(n);
    // The level changes every 25 samples, which makes a 441 Hz tone. 160 and 96 lie 32 above and
    // below 128, the silence of unsigned 8-bit sound.
    for (uint32_t i = 0; i < n; ++i)
        w.push_back((i / 25) % 2 ? 160 : 96);
    if (n & 1)
        w.push_back(128);
    return w;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be loaded right after.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window must be registered as the main window before Make is called.
        window = CWindow::Create("sound test", 64, 64, false);
        ASSERT_TRUE(window);
        SetMainWindow(window.get());
    }
    void TearDown() override
    {
        // The sound system goes first, while the main window it was built on is still registered.
        sound.reset();
        SetMainWindow(nullptr);
    }
    // A "CD" of tracks of the given length each.
    std::string MakeCD(int tracks, uint32_t ms)
    {
        const std::string folder = dir.file("music") + "/";
        std::filesystem::create_directories(folder);
        // Tracks count from 1, giving track01.wav, track02.wav and so on, which matches the
        // numbers the CD calls take.
        for (int i = 1; i <= tracks; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "track%02d.wav", i);
            WriteFile(folder + name, Wav(ms));
        }
        return folder;
    }
    CSoundSystemImpl& Make(const std::string& music = std::string())
    {
        // The new object is constructed before the old pointer is replaced. With an instance still
        // held here, the constructor would throw, so call reset first.
        sound = std::make_unique<CSoundSystemImpl>(music);
        return *sound;
    }
    // Stands in for the window's timer message, since no message loop runs in these tests.
    void Tick() { sound->OnTimer(); }

    TempDir dir;
    std::unique_ptr<CWindow> window;
    std::unique_ptr<CSoundSystemImpl> sound;
};

TEST_F(SoundSystemTest, OnlyOneLivesAndOnlyWithAMainWindow)
{
    Make();
    EXPECT_EQ(CSoundSystemImpl::GetInstance(), sound.get());
    // The second construction must throw while the first instance lives. The text is compared as
    // well, so another CStringError would not pass.
    try {
        CreateSoundSystem();
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CSoundSystemImpl ctor");
    }
    sound.reset();
    EXPECT_EQ(CSoundSystemImpl::GetInstance(), nullptr);
    EXPECT_NO_THROW(Make());
    sound.reset();
    SetMainWindow(nullptr);
    EXPECT_THROW(Make(), CStringError);
}

TEST_F(SoundSystemTest, SwitchingSoundOffSilencesAndOnRestoresTheVolume)
{
    CSoundSystemImpl& s = Make();
    ASSERT_NE(s.GetDigitalDriver(), nullptr) << "the dummy audio device opens";
    EXPECT_EQ(s.GetSampleHandleCount(), 2);
    // The volume is read before switching off, so the later check shows that the old value returns
    // and not some default.
    const int stored = s.GetDigitalDriver()->GetMasterVolume();
    EXPECT_TRUE(s.IsSoundOn());
    s.SetSoundOn(false);
    EXPECT_FALSE(s.IsSoundOn());
    // Two seconds of sound, long enough that the sample is still playing when the channel is
    // checked after the restart.
    WriteFile(dir.file("a.wav"), Wav(2000));
    CSoundSample* sample = s.LoadSample(dir.file("a.wav"));
    ASSERT_NE(sample, nullptr);
    // With the sound off, the request is dropped rather than played silently, which is why channel
    // 0 stays done.
    s.PlaySample(sample);
    EXPECT_TRUE(s.GetDigitalDriver()->IsChannelDone(0));
    s.SetSoundOn(true);
    EXPECT_EQ(s.GetDigitalDriver()->GetMasterVolume(), stored);
    s.PlaySample(sample);
    EXPECT_FALSE(s.GetDigitalDriver()->IsChannelDone(0));
    s.StopSamples();
    EXPECT_TRUE(s.GetDigitalDriver()->IsChannelDone(0));
    s.FreeSample(sample);
    EXPECT_EQ(s.LoadSample(dir.file("missing.wav")), nullptr);
    // A failed load gives null, and passing that on must be harmless.
    s.PlaySample(nullptr);
}

TEST_F(SoundSystemTest, ThirdSampleWhileTwoPlayIsDropped)
{
    CSoundSystemImpl& s = Make();
    ASSERT_NE(s.GetDigitalDriver(), nullptr);
    CSoundSample* samples[3];
    for (int i = 0; i < 3; ++i) {
        const std::string f = dir.file("s" + std::to_string(i) + ".wav");
        // Three seconds keep the first two samples playing while the third is requested, so both
        // channels are busy.
        WriteFile(f, Wav(3000));
        samples[i] = s.LoadSample(f);
        ASSERT_NE(samples[i], nullptr);
    }
    for (CSoundSample* x : samples)
        s.PlaySample(x);
    // SDL_mixer tells which chunk a channel holds. This shows that the first two samples kept
    // their channels and the third replaced neither.
    EXPECT_EQ(Mix_GetChunk(0), samples[0]->GetChunk());
    EXPECT_EQ(Mix_GetChunk(1), samples[1]->GetChunk());
    // Starts at 2 to cover the remaining sample and movie channels, in case the third sample had
    // slipped into one of them.
    for (int c = 2; c < CAudioDriver::kSampleChannels + CAudioDriver::kMovieChannels; ++c)
        EXPECT_FALSE(Mix_Playing(c)) << c;
    s.StopSamples();
    for (CSoundSample* x : samples)
        s.FreeSample(x);
}

TEST_F(SoundSystemTest, NothingOfTheCDWithoutTracks)
{
    // The folder is never created. Opening fails, and every later call must be a quiet no-op that
    // returns 0 and starts no timer.
    CSoundSystemImpl& s = Make(dir.file("no-music"));
    EXPECT_FALSE(s.CDOpen());
    s.CDPlayRandomTrack();
    s.CDPlayTrack(1);
    s.CDPlayTrackRange(0);
    EXPECT_EQ(s.CDTrackCount(), 0);
    EXPECT_EQ(s.CDStatus(), 0);
    EXPECT_EQ(s.CDCurrentTrack(), 0);
    EXPECT_EQ(s.CDGetVolume(), 0);
    EXPECT_EQ(s.CDSetVolume(50), 0);
    EXPECT_FALSE(s.IsTimerRunning());
}

class SoundCDTest : public SoundSystemTest {
protected:
    CManualClock clock{10000};
    // Installs the manual clock for the life of the fixture. It is declared after the clock it
    // points to, so it is destroyed before it.
    CScopedClock scoped{&clock};
};

TEST_F(SoundCDTest, NestedPausesNeedAsManyResumesAndHoldTheMusic)
{
    CSoundSystemImpl& s = Make(MakeCD(3, 500));
    ASSERT_TRUE(s.CDOpen());
    ASSERT_EQ(s.CDTrackCount(), 3);
    s.CDPlayTrack(2);
    EXPECT_TRUE(s.IsTimerRunning());
    EXPECT_TRUE(window->GetTimers().IsTimerSet(window.get(), CSoundSystemImpl::kTimerId));
    EXPECT_EQ(s.CDCurrentTrack(), 2);
    s.CDPause(true);
    s.CDPause(true);
    // The count runs downwards: two pauses give -2, the first resume gives -1, and music plays
    // again only at 0.
    EXPECT_EQ(s.GetCDPauseCount(), -2);
    EXPECT_EQ(s.CDStatus(), CMusicTracks::kPaused);
    s.CDPause(false);
    EXPECT_EQ(s.CDStatus(), CMusicTracks::kPaused);
    // While paused the timer does not restart the music, however long it waits.
    clock.Advance(5000);
    // The 5000 ms are ten times the track length, so a clock that ran on during the pause would
    // have ended the track by now.
    Tick();
    EXPECT_EQ(s.CDStatus(), CMusicTracks::kPaused);
    s.CDPause(false);
    EXPECT_EQ(s.CDStatus(), CMusicTracks::kPlaying);
    EXPECT_EQ(s.CDCurrentTrack(), 2);
    s.CDStop();
    EXPECT_FALSE(s.IsTimerRunning());
    // Stopping must also remove the window's own timer and not just clear the flag.
    EXPECT_FALSE(window->GetTimers().IsTimerSet(window.get(), CSoundSystemImpl::kTimerId));
    EXPECT_EQ(s.CDStatus(), CMusicTracks::kStopped);
}

TEST_F(SoundCDTest, WholeCDRangeRepeatsFromTheFirstTrack)
{
    CSoundSystemImpl& s = Make(MakeCD(12, 200));
    s.CDPlayTrackRange(0);
    EXPECT_EQ(s.CDStatus(), 0) << "a range needs an open CD";
    ASSERT_TRUE(s.CDOpen());
    s.CDPlayTrackRange(0);
    EXPECT_EQ(s.GetCDMode(), CSoundSystemImpl::kCDRange);
    EXPECT_EQ(s.CDCurrentTrack(), 1);
    // 2300 ms in all: eleven tracks end at 2200, which leaves the music 100 ms into track 12.
    clock.Advance(200 * 11 + 100);
    EXPECT_EQ(s.CDCurrentTrack(), 12);
    Tick();
    EXPECT_EQ(s.CDCurrentTrack(), 12);  // still playing: the tick leaves it
    // Now 2500 ms have passed and the last track ended at 2400. The music stays stopped until the
    // next tick starts the range again at track 1.
    clock.Advance(200);
    EXPECT_EQ(s.CDStatus(), CMusicTracks::kStopped);
    Tick();
    EXPECT_EQ(s.CDStatus(), CMusicTracks::kPlaying);
    EXPECT_EQ(s.CDCurrentTrack(), 1);
}

TEST_F(SoundCDTest, RandomModePlaysAnotherTrackWhenOneEnds)
{
    CSoundSystemImpl& s = Make(MakeCD(4, 300));
    ASSERT_TRUE(s.CDOpen());
    s.CDPlayRandomTrack();
    EXPECT_EQ(s.GetCDMode(), CSoundSystemImpl::kCDRandom);
    const int first = s.CDCurrentTrack();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 4);
    // 400 ms is past the end of a 300 ms track, so the tick has to choose a new one.
    clock.Advance(400);
    Tick();
    EXPECT_EQ(s.CDStatus(), CMusicTracks::kPlaying);
    // The choice is random, so only the lower bound is checked and a repeat of the first track
    // would pass.
    EXPECT_GE(s.CDCurrentTrack(), 1);
    // Volumes are limited to 127, and the call returns the value actually set.
    EXPECT_EQ(s.CDSetVolume(200), 127);
    EXPECT_EQ(s.CDGetVolume(), 127);
}

TEST_F(SoundSystemTest, FocusLossReleasesAndRegainTakesTheOutputBack)
{
    CSoundSystemImpl& s = Make();
    ASSERT_NE(s.GetDigitalDriver(), nullptr);
    // The argument tells whether the output is wanted: false releases the device, true takes it
    // back. The pending flag stays clear because taking it back works at the first try.
    s.SuspendDigital(false);
    EXPECT_TRUE(s.GetDigitalDriver()->IsReleased());
    EXPECT_FALSE(s.IsReacquirePending());
    s.SuspendDigital(true);
    EXPECT_FALSE(s.GetDigitalDriver()->IsReleased());
    EXPECT_FALSE(s.IsReacquirePending());
}

}  // namespace
