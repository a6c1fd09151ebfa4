#pragma once
// The digital sound driver in place of the Miles Sound System: SDL2_mixer opened for 22050 Hz,
// unsigned 8-bit, mono (SDL converts when the device wants another format). Channels 0 and 1
// play the effect samples; the channels after them carry movie sound.
//
// When no audio device can be opened the driver is the null backend: IsOpen() is false, samples
// do not load and nothing plays, so the game runs silent instead of failing.
//
// One real driver exists at a time (the mixer is process-wide); a second Open throws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;
class CMovieAudio;
class CMusicTracks;

// The file's bytes behind a 4-byte little-endian length, as the game's file read hands them
// out; empty when the file cannot be read or is larger than a sound can be.
std::vector<uint8_t> ReadSoundFile(const std::string& path);

// A wave sample decoded into the mixer's format, ready to start.
class CSoundSample {
public:
    explicit CSoundSample(Mix_Chunk* chunk) : m_chunk(chunk) {}
    ~CSoundSample();
    CSoundSample(const CSoundSample&) = delete;
    CSoundSample& operator=(const CSoundSample&) = delete;
    Mix_Chunk* GetChunk() const { return m_chunk; }

private:
    Mix_Chunk* m_chunk;
};

class CAudioDriver {
public:
    static constexpr int kSampleChannels = 2;
    static constexpr int kMovieChannels = 4;
    static constexpr int kRate = 22050;
    static constexpr int kMaxVolume = 127;

    // The device, or the null backend when it cannot be opened.
    static std::unique_ptr<CAudioDriver> Open();
    // The null backend, whatever the device could do.
    static std::unique_ptr<CAudioDriver> OpenNull();
    ~CAudioDriver();
    CAudioDriver(const CAudioDriver&) = delete;
    CAudioDriver& operator=(const CAudioDriver&) = delete;

    bool IsOpen() const { return m_open; }

    // Master volume of the digital channels on 0..127 (127 after opening); values outside are
    // clamped.
    int GetMasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(int volume);

    // A sample from the bytes ReadSoundFile gives (length prefix, then a WAV file); null on the
    // null backend or when the bytes are no usable sound.
    std::unique_ptr<CSoundSample> LoadSample(const std::vector<uint8_t>& prefixed) const;
    // Starts the sample on effect channel 0 or 1 at a volume of 0..127; false when it cannot.
    bool PlaySample(int channel, const CSoundSample& sample, int volume);
    // The channel is idle or has finished (always, on the null backend).
    bool IsChannelDone(int channel) const;
    void EndChannel(int channel);

    // The application lost or regained the focus: the digital channels pause and go on.
    void Release();
    bool Reacquire();
    bool IsReleased() const { return m_released; }

    // A free movie channel for a movie's sound; null on the null backend or when all are taken.
    // It must be deleted before the driver.
    std::unique_ptr<CMovieAudio> OpenMovieAudio();

private:
    explicit CAudioDriver(bool open);
    friend class CMovieAudio;

    bool m_open;
    int m_masterVolume = kMaxVolume;
    bool m_released = false;
    bool m_movieChannelUsed[kMovieChannels] = {};
};

// Sound streamed into one movie channel: frames hand their samples over as they are shown.
class CMovieAudio {
public:
    ~CMovieAudio();
    CMovieAudio(const CMovieAudio&) = delete;
    CMovieAudio& operator=(const CMovieAudio&) = delete;

    // Unsigned 8-bit mono samples at the given rate, played after those already queued. At
    // most a second of sound waits; beyond that the queue starts again from the new samples.
    void Queue(const uint8_t* samples, size_t count, uint32_t rate);
    // Bytes converted for the device and not yet played.
    size_t Queued() const;
    void Clear();
    int GetChannel() const { return m_channel; }

    struct State;

private:
    friend class CAudioDriver;
    CMovieAudio(CAudioDriver& driver, int channel);

    CAudioDriver& m_driver;
    int m_channel;
    std::unique_ptr<State> m_state;
};
