/*
 * Plays effects and music through one digital driver and keeps the live object in g_soundSystem,
 * where the timer routine finds it. Effects depend on m_digitalDriver and music on m_cdHandle;
 * while the one needed is null, the calls do nothing or return 0, null or false. Starting music
 * stores a position range and plays it, and a later tick that finds position 0 goes on according
 * to m_cdMode. CDPlayTrack opens the music itself, but the random and range calls need an earlier
 * successful CDOpen.
 */
#include "engine/sound/SoundSystem.h"

#include "engine/anim/SmackSound.h"
#include "platform/sound/AudioDriver.h"
#include "platform/sound/MusicTracks.h"
#include "platform/sys/Error.h"
#include "platform/window/Window.h"

#include <cstdlib>

namespace {

CSoundSystemImpl* g_soundSystem = nullptr;

void SoundTimerProc(const void*, uint32_t, void*)
{
    if (g_soundSystem)
        g_soundSystem->OnTimer();
}

}  // namespace

CSoundSystemImpl* CSoundSystemImpl::GetInstance() { return g_soundSystem; }

CSoundSystemImpl::CSoundSystemImpl(const std::string& musicFolder) : m_musicFolder(musicFolder)
{
    if (g_soundSystem || !GetMainWindow())
        throw CStringError("CSoundSystemImpl ctor");
    try {
        m_digitalDriver = CAudioDriver::Open();
        // A device that refused the first time is asked once more.
        if (!m_digitalDriver->IsOpen()) {
            // Destroys the refused driver before the second Open; a plain assignment would keep it
            // alive until the new one exists.
            m_digitalDriver.reset();
            m_digitalDriver = CAudioDriver::Open();
        }
    } catch (const CStringError&) {
        throw CStringError("CSoundSystemImpl ctor");
    }
    if (!m_digitalDriver->IsOpen())
        m_digitalDriver.reset();  // no driver: every digital operation does nothing
    // Set only after both throws above: a constructor that throws runs no destructor, so the
    // pointer would be left dangling.
    g_soundSystem = this;
    if (m_digitalDriver) {
        m_storedVolume = m_digitalDriver->GetMasterVolume();
        // The smaller of the driver's channel count and 2, the size of m_sampleHandles: 1 channel
        // gives 1, 8 give 2.
        m_sampleHandleCount = CAudioDriver::kSampleChannels < 2 ? CAudioDriver::kSampleChannels : 2;
    }
}

CSoundSystemImpl::~CSoundSystemImpl()
{
    KillTimer();
    StopSamples();
    if (m_cdHandle) {
        CDStop();
        // The tracks were opened on this driver, so they go before it does.
        m_cdHandle.reset();
    }
    m_sampleHandleCount = 0;
    // Detaches the Smack sound only if it uses this very driver; another driver stays set.
    if (SmackSoundDriver() == m_digitalDriver.get())
        SmackSoundUseMSS(nullptr);
    m_digitalDriver.reset();
    g_soundSystem = nullptr;
}

void CSoundSystemImpl::PlaySample(const CSoundSample* sample)
{
    // IsSoundOn is also false without a driver, so the loop can use m_digitalDriver directly.
    if (!sample || !IsSoundOn())
        return;
    for (int i = 0; i < m_sampleHandleCount; ++i) {
        const int channel = m_sampleHandles[i];
        if (m_digitalDriver->IsChannelDone(channel)) {
            m_digitalDriver->PlaySample(channel, *sample, m_sampleVolume);
            return;
        }
    }
    // Both channels busy: the sample is not played.
}

void CSoundSystemImpl::StopSamples()
{
    if (!m_digitalDriver)
        return;
    for (int i = 0; i < m_sampleHandleCount; ++i)
        m_digitalDriver->EndChannel(m_sampleHandles[i]);
}

void CSoundSystemImpl::SetSoundOn(bool on)
{
    if (m_digitalDriver)
        m_digitalDriver->SetMasterVolume(on ? m_storedVolume : 0);
}

bool CSoundSystemImpl::IsSoundOn() { return m_digitalDriver && m_digitalDriver->GetMasterVolume() != 0; }

CSoundSample* CSoundSystemImpl::LoadSample(const std::string& fileName)
{
    if (!m_digitalDriver)
        return nullptr;
    const std::vector<uint8_t> bytes = ReadSoundFile(fileName);
    if (bytes.empty())
        return nullptr;
    // Ownership passes to the caller as a plain pointer, which FreeSample deletes.
    return m_digitalDriver->LoadSample(bytes).release();
}

void CSoundSystemImpl::FreeSample(CSoundSample* sample) { delete sample; }

bool CSoundSystemImpl::CDOpen()
{
    if (!m_cdHandle && m_digitalDriver && !m_musicFolder.empty())
        m_cdHandle = CMusicTracks::Open(*m_digitalDriver, m_musicFolder);
    return m_cdHandle != nullptr;
}

void CSoundSystemImpl::StartTimer()
{
    if (m_timerId != 0)
        return;
    CWindow* window = GetMainWindow();
    // The fields are set only on success, so the next StartTimer tries again after a failure.
    if (window && window->GetTimers().SetTimer(window, kTimerId, kTimerMs, SoundTimerProc, nullptr)) {
        m_timerId = kTimerId;
        m_timerWindow = window;
    }
}

void CSoundSystemImpl::KillTimer()
{
    if (m_timerId == 0)
        return;
    // Only while the window it runs on still exists.
    if (m_timerWindow && GetMainWindow() == m_timerWindow)
        m_timerWindow->GetTimers().KillTimer(m_timerWindow, m_timerId);
    m_timerId = 0;
    m_timerWindow = nullptr;
}

// Needs an open m_cdHandle, which its callers check first. A stored range of 0 to 500 plays from 1
// to 500.
void CSoundSystemImpl::PlayRange() { m_cdHandle->Play(m_cdRangeStart + 1, m_cdRangeEnd); }

void CSoundSystemImpl::CDPlayTrack(int track)
{
    if (!CDOpen())
        return;
    StartTimer();
    uint32_t start = 0, end = 0;
    // The range is read into locals first, so an unknown track leaves the stored range as it was.
    if (!m_cdHandle->GetTrackInfo(track, start, end))
        return;  // no such track: nothing to play
    m_cdRangeStart = start;
    m_cdRangeEnd = end;
    PlayRange();
}

void CSoundSystemImpl::CDStop()
{
    if (!m_cdHandle)
        return;
    // Stopped first, or a tick that finds position 0 could start the music again.
    KillTimer();
    m_cdHandle->Stop();
}

void CSoundSystemImpl::CDPause(bool pause)
{
    // Counts nested pauses: the first goes from 0 to -1 and pauses, a second to -2 changes
    // nothing, and only the resume that gets back to 0 plays on.
    m_cdPauseCount += pause ? -1 : 1;
    if (!m_cdHandle)
        return;
    if (pause && m_cdPauseCount == -1)
        m_cdHandle->Pause();
    else if (!pause && m_cdPauseCount == 0)
        m_cdHandle->Resume();
}

int CSoundSystemImpl::CDGetVolume() { return m_cdHandle ? m_cdHandle->GetVolume() : 0; }

int CSoundSystemImpl::CDSetVolume(int volume)
{
    if (!m_cdHandle)
        return 0;
    m_cdHandle->SetVolume(volume);
    return m_cdHandle->GetVolume();
}

void CSoundSystemImpl::CDPlayRandomTrack()
{
    const int n = CDTrackCount();
    m_cdMode = kCDRandom;
    if (n <= 0)
        return;
    // With 5 tracks the remainder is 0 to 4, so the track is 1 to 5.
    CDPlayTrack(std::rand() % n + 1);
}

void CSoundSystemImpl::CDPlayTrackRange(int track)
{
    if (!m_cdHandle)
        return;
    m_cdMode = kCDRange;
    // A single track repeats, because in range mode OnTimer plays the stored range again.
    if (track > 0) {
        CDPlayTrack(track);
        return;
    }
    uint32_t start = 0, end = 0, lastStart = 0;
    // The second call overwrites end with the last track's end. Tracks at 0-100, 100-250 and
    // 250-400 give the range 0 to 400.
    if (!m_cdHandle->GetTrackInfo(1, start, end) ||
        !m_cdHandle->GetTrackInfo(m_cdHandle->GetTrackCount(), lastStart, end))
        return;
    StartTimer();
    m_cdRangeStart = start;
    m_cdRangeEnd = end;
    PlayRange();
}

int CSoundSystemImpl::CDStatus() { return m_cdHandle ? int(m_cdHandle->GetStatus()) : 0; }

int CSoundSystemImpl::CDCurrentTrack() { return m_cdHandle ? m_cdHandle->GetCurrentTrack() : 0; }

int CSoundSystemImpl::CDTrackCount() { return m_cdHandle ? m_cdHandle->GetTrackCount() : 0; }

void CSoundSystemImpl::SuspendDigital(bool active)
{
    // Going to the background also clears a pending request, so that no tick takes the output back
    // meanwhile. On activation a failed Reacquire leaves it set for OnTimer.
    m_reacquirePending = active;
    if (!m_digitalDriver)
        return;
    if (!active)
        m_digitalDriver->Release();
    if (m_reacquirePending && m_digitalDriver->Reacquire())
        m_reacquirePending = false;
}

void CSoundSystemImpl::OnTimer()
{
    if (m_reacquirePending && m_digitalDriver && m_digitalDriver->Reacquire())
        m_reacquirePending = false;
    // A negative pause count means paused music, which must not be restarted here. In mode kCDNone
    // nothing follows a finished track.
    if (m_cdHandle && m_cdPauseCount >= 0 && m_cdHandle->GetPosition() == 0) {
        if (m_cdMode == kCDRandom)
            CDPlayRandomTrack();
        else if (m_cdMode == kCDRange)
            PlayRange();
    }
}

std::unique_ptr<CSoundSystem> CreateSoundSystem(const std::string& musicFolder)
{
    return std::make_unique<CSoundSystemImpl>(musicFolder);
}
