#pragma once
// The game's sound: short effects loaded into memory once and started on demand on two sample
// channels, the master volume as the sound on/off switch, and the music as the tracks of a
// "CD" (music files of a folder, track n the n-th file). One object for the whole program; a
// 1000 ms timer on the main window keeps the music going and takes the digital output back
// after the application regains the focus.
#include <cstdint>
#include <memory>
#include <string>

class CAudioDriver;
class CMusicTracks;
class CSoundSample;
class CWindow;

class CSoundSystem {
public:
    virtual ~CSoundSystem() = default;
    // Null when no digital output could be opened.
    virtual CAudioDriver* GetDigitalDriver() = 0;
    virtual void PlaySample(const CSoundSample* sample) = 0;
    virtual void StopSamples() = 0;
    virtual void SetSoundOn(bool on) = 0;
    virtual bool IsSoundOn() = 0;
    // A loaded sample that the caller gives back with FreeSample; null without a driver or when
    // the file is no usable sound.
    virtual CSoundSample* LoadSample(const std::string& fileName) = 0;
    virtual void FreeSample(CSoundSample* sample) = 0;
    virtual bool CDOpen() = 0;
    virtual void CDPlayTrack(int track) = 0;
    virtual void CDStop() = 0;
    virtual void CDPause(bool pause) = 0;
    virtual int CDGetVolume() = 0;
    virtual int CDSetVolume(int volume) = 0;
    virtual void CDPlayRandomTrack() = 0;
    virtual void CDPlayTrackRange(int track) = 0;
    virtual int CDStatus() = 0;
    virtual int CDCurrentTrack() = 0;
    virtual int CDTrackCount() = 0;
    // The application became active (true) or went to the background (false).
    virtual void SuspendDigital(bool active) = 0;
};

class CSoundSystemImpl : public CSoundSystem {
public:
    static constexpr uint32_t kTimerId = 1;
    static constexpr uint32_t kTimerMs = 1000;
    static constexpr int kSampleVolume = 100;
    enum CDMode { kCDNone = 0, kCDRandom = 1, kCDRange = 2 };

    // Throws "CSoundSystemImpl ctor" when a sound system already lives or there is no main
    // window. The music comes from the folder (none when empty).
    explicit CSoundSystemImpl(const std::string& musicFolder);
    ~CSoundSystemImpl() override;
    CSoundSystemImpl(const CSoundSystemImpl&) = delete;
    CSoundSystemImpl& operator=(const CSoundSystemImpl&) = delete;

    CAudioDriver* GetDigitalDriver() override { return m_digitalDriver.get(); }
    void PlaySample(const CSoundSample* sample) override;
    void StopSamples() override;
    void SetSoundOn(bool on) override;
    bool IsSoundOn() override;
    CSoundSample* LoadSample(const std::string& fileName) override;
    void FreeSample(CSoundSample* sample) override;
    bool CDOpen() override;
    void CDPlayTrack(int track) override;
    void CDStop() override;
    void CDPause(bool pause) override;
    int CDGetVolume() override;
    int CDSetVolume(int volume) override;
    void CDPlayRandomTrack() override;
    void CDPlayTrackRange(int track) override;
    int CDStatus() override;
    int CDCurrentTrack() override;
    int CDTrackCount() override;
    void SuspendDigital(bool active) override;

    // One tick of the 1000 ms timer (the timer routine calls it through the instance).
    void OnTimer();
    bool IsTimerRunning() const { return m_timerId != 0; }
    int GetCDPauseCount() const { return m_cdPauseCount; }
    int GetCDMode() const { return m_cdMode; }
    bool IsReacquirePending() const { return m_reacquirePending; }
    int GetSampleHandleCount() const { return m_sampleHandleCount; }

    // The live sound system, or null.
    static CSoundSystemImpl* GetInstance();

private:
    void StartTimer();
    void KillTimer();
    void PlayRange();

    std::unique_ptr<CAudioDriver> m_digitalDriver;
    int m_storedVolume = 0;
    int m_sampleVolume = kSampleVolume;
    bool m_reacquirePending = false;
    int m_sampleHandles[2] = {0, 1};
    int m_sampleHandleCount = 0;
    std::unique_ptr<CMusicTracks> m_cdHandle;
    int m_cdMode = kCDNone;
    uint32_t m_cdRangeStart = 0;
    uint32_t m_cdRangeEnd = 0;
    uint32_t m_timerId = 0;
    int m_cdPauseCount = 0;
    std::string m_musicFolder;
    CWindow* m_timerWindow = nullptr;
};

// The caller owns the sound system; throws "CSoundSystemImpl ctor" as the constructor does.
std::unique_ptr<CSoundSystem> CreateSoundSystem(const std::string& musicFolder = std::string());
