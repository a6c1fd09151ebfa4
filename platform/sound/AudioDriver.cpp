/*
 * Plays effect samples and streamed movie sound through SDL_mixer, with a silent driver as the
 * fallback when no device opens. ReadSoundFile yields length-prefixed bytes, LoadSample decodes
 * them into a chunk and PlaySample starts that chunk on an effect channel. Movie sound takes
 * another path: Queue puts samples into an SDL audio stream, and FillFromStream, called while the
 * mixer mixes, draws them out under the same lock. A CMovieAudio marks its channel free in the
 * driver when it is destroyed, so the driver must outlive it.
 */
#include "platform/sound/AudioDriver.h"

#include "platform/sys/Error.h"
#include "platform/sys/FileNames.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

// A sound file larger than this is no sound of the game.
constexpr uint64_t kMaxSoundFile = 64ull << 20;

// Set while a real device is open. The null backend leaves it alone, so null drivers can exist
// beside a real one.
std::atomic<bool> g_driverOpen{false};

// The mixer's volume scale is 0..128, the game's 0..127.
int ToMixVolume(int volume) { return (std::clamp(volume, 0, 127) * MIX_MAX_VOLUME + 63) / 127; }

}  // namespace

std::vector<uint8_t> ReadSoundFile(const std::string& path)
{
    std::ifstream in(ResolvePath(path), std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxSoundFile)
        return {};
    in.seekg(0);
    std::vector<uint8_t> bytes(4 + static_cast<size_t>(size));
    // The length goes in lowest byte first: 300 bytes give 2C 01 00 00. An empty file yields four
    // zero bytes, which LoadSample refuses.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data() + 4), size))
        return {};
    return bytes;
}

CSoundSample::~CSoundSample()
{
    if (m_chunk != nullptr)
        Mix_FreeChunk(m_chunk);
}

CAudioDriver::CAudioDriver(bool open) : m_open(open) {}

std::unique_ptr<CAudioDriver> CAudioDriver::Open()
{
    // The exchange tests and sets in one step, so two threads calling Open at once cannot both get
    // past it.
    if (g_driverOpen.exchange(true))
        throw CStringError("CAudioDriver::Open: a driver is already open");
    bool open = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (open && Mix_OpenAudio(kRate, AUDIO_U8, 1, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open = false;
    }
    if (!open) {
        // Cleared before falling back, so that a later Open may try the device again.
        g_driverOpen = false;
        return OpenNull();
    }
    Mix_AllocateChannels(kSampleChannels + kMovieChannels);
    Mix_ReserveChannels(kSampleChannels + kMovieChannels);
    std::unique_ptr<CAudioDriver> driver(new CAudioDriver(true));
    driver->SetMasterVolume(kMaxVolume);
    return driver;
}

std::unique_ptr<CAudioDriver> CAudioDriver::OpenNull()
{
    return std::unique_ptr<CAudioDriver>(new CAudioDriver(false));
}

CAudioDriver::~CAudioDriver()
{
    if (!m_open)
        return;
    // Playback stops before the mixer closes, and the flag is cleared last so that a new Open
    // cannot begin while this mixer is still shutting down.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_driverOpen = false;
}

void CAudioDriver::SetMasterVolume(int volume)
{
    m_masterVolume = std::clamp(volume, 0, kMaxVolume);
    if (m_open)
        Mix_MasterVolume(ToMixVolume(m_masterVolume));
}

std::unique_ptr<CSoundSample> CAudioDriver::LoadSample(const std::vector<uint8_t>& prefixed) const
{
    if (!m_open || prefixed.size() < 4)
        return nullptr;
    const uint32_t length = prefixed[0] | (prefixed[1] << 8) | (prefixed[2] << 16) | (uint32_t(prefixed[3]) << 24);
    // The subtraction cannot wrap because at least four bytes were checked above. Bytes beyond the
    // stated length are ignored.
    if (length == 0 || length > prefixed.size() - 4 || length > kMaxSoundFile)
        return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(prefixed.data() + 4, static_cast<int>(length));
    if (rw == nullptr)
        return nullptr;
    // The 1 makes the mixer free rw, on failure too. The chunk holds its own decoded data, so the
    // caller's bytes may go afterwards.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (chunk == nullptr)
        return nullptr;
    return std::make_unique<CSoundSample>(chunk);
}

bool CAudioDriver::PlaySample(int channel, const CSoundSample& sample, int volume)
{
    if (!m_open || channel < 0 || channel >= kSampleChannels || sample.GetChunk() == nullptr)
        return false;
    // The volume is set first so that the sample does not start at the channel's previous level.
    // The scaling rounds: 127 becomes 128, 64 becomes 65 and 0 stays 0.
    Mix_Volume(channel, ToMixVolume(volume));
    return Mix_PlayChannel(channel, sample.GetChunk(), 0) == channel;
}

bool CAudioDriver::IsChannelDone(int channel) const
{
    if (!m_open || channel < 0 || channel >= kSampleChannels)
        return true;
    return Mix_Playing(channel) == 0;
}

void CAudioDriver::EndChannel(int channel)
{
    if (m_open && channel >= 0 && channel < kSampleChannels)
        Mix_HaltChannel(channel);
}

void CAudioDriver::Release()
{
    // Channel -1 means all channels, so movie sound pauses along with the effects; music is paused
    // separately by the mixer and is not touched here.
    if (m_open && !m_released)
        Mix_Pause(-1);
    m_released = true;
}

bool CAudioDriver::Reacquire()
{
    if (m_open && m_released)
        Mix_Resume(-1);
    m_released = false;
    return true;
}


// The movie channel plays a silent chunk in a loop; an effect on the channel replaces its data
// with the queued movie sound, converted for the device by an SDL audio stream.
struct CMovieAudio::State {
    // Guards the stream, which the mixer's audio thread reads in FillFromStream while other
    // threads queue or clear.
    std::mutex lock;
    SDL_AudioStream* stream = nullptr;
    uint32_t rate = 0;
    int deviceRate = 0;
    Uint16 deviceFormat = 0;
    int deviceChannels = 0;
    // The loop chunk points into these bytes without copying them, so they must stay in place
    // until the chunk is freed.
    std::vector<uint8_t> silence;
    Mix_Chunk* loop = nullptr;
};

namespace {

// Unsigned formats rest at their midpoint, not at zero. For 16 bits that is 0x8000, so the 0x80
// falls on the odd bytes in little-endian order and on the even ones in big-endian order.
void FillSilence(uint8_t* out, size_t len, Uint16 format)
{
    if (format == AUDIO_U8) {
        std::memset(out, 0x80, len);
    } else if (format == AUDIO_U16LSB || format == AUDIO_U16MSB) {
        for (size_t i = 0; i < len; ++i)
            out[i] = ((i & 1) != 0) == (format == AUDIO_U16LSB) ? 0x80 : 0x00;
    } else {
        std::memset(out, 0, len);
    }
}

void FillFromStream(int, void* data, int len, void* udata)
{
    auto* state = static_cast<CMovieAudio::State*>(udata);
    auto* out = static_cast<uint8_t*>(data);
    std::lock_guard<std::mutex> guard(state->lock);
    int got = state->stream != nullptr ? SDL_AudioStreamGet(state->stream, out, len) : 0;
    // A stream error comes back negative; taken as 0, it turns the whole block into silence.
    got = std::max(got, 0);
    if (got < len)
        FillSilence(out + got, size_t(len - got), state->deviceFormat);
}

}  // namespace

std::unique_ptr<CMovieAudio> CAudioDriver::OpenMovieAudio()
{
    if (!m_open)
        return nullptr;
    for (int i = 0; i < kMovieChannels; ++i)
        if (!m_movieChannelUsed[i]) {
            std::unique_ptr<CMovieAudio> audio(new CMovieAudio(*this, kSampleChannels + i));
            if (audio->m_state->loop == nullptr)
                return nullptr;
            // Marked after the channel has started. The destructor clears the mark under the same
            // condition, a loop that is not null, so a failed start leaves the channel free.
            m_movieChannelUsed[i] = true;
            return audio;
        }
    return nullptr;
}

CMovieAudio::CMovieAudio(CAudioDriver& driver, int channel)
    : m_driver(driver), m_channel(channel), m_state(std::make_unique<State>())
{
    State& s = *m_state;
    // An early return leaves loop null, which OpenMovieAudio takes as failure and Queue as a
    // reason to do nothing.
    if (Mix_QuerySpec(&s.deviceRate, &s.deviceFormat, &s.deviceChannels) == 0)
        return;
    s.silence.resize(4096);
    FillSilence(s.silence.data(), s.silence.size(), s.deviceFormat);
    s.loop = Mix_QuickLoad_RAW(s.silence.data(), static_cast<Uint32>(s.silence.size()));
    if (s.loop == nullptr)
        return;
    // Registered before the channel starts, so the first block mixed already comes from the
    // stream. The mixer keeps the raw State pointer, which stays valid until the destructor has
    // halted the channel.
    Mix_RegisterEffect(channel, FillFromStream, nullptr, m_state.get());
    Mix_Volume(channel, MIX_MAX_VOLUME);
    if (Mix_PlayChannel(channel, s.loop, -1) != channel) {
        Mix_UnregisterAllEffects(channel);
        Mix_FreeChunk(s.loop);
        s.loop = nullptr;
    }
}

CMovieAudio::~CMovieAudio()
{
    State& s = *m_state;
    if (s.loop != nullptr) {
        // Halting comes first: after it the mixer no longer reads the chunk or calls the effect,
        // and both can be removed.
        Mix_HaltChannel(m_channel);
        Mix_UnregisterAllEffects(m_channel);
        Mix_FreeChunk(s.loop);
        m_driver.m_movieChannelUsed[m_channel - CAudioDriver::kSampleChannels] = false;
    }
    // The guard is released at the end of the body, before m_state and the mutex in it are
    // destroyed.
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.stream != nullptr)
        SDL_FreeAudioStream(s.stream);
}

void CMovieAudio::Queue(const uint8_t* samples, size_t count, uint32_t rate)
{
    State& s = *m_state;
    if (samples == nullptr || count == 0 || rate == 0 || rate > 0xFFFFFF || s.loop == nullptr)
        return;
    std::lock_guard<std::mutex> guard(s.lock);
    // A stream converts from one fixed rate, so a new rate needs a new stream, and sound still
    // waiting in the old one is dropped.
    if (s.stream == nullptr || s.rate != rate) {
        if (s.stream != nullptr)
            SDL_FreeAudioStream(s.stream);
        s.stream = SDL_NewAudioStream(AUDIO_U8, 1, static_cast<int>(rate), s.deviceFormat,
                                      static_cast<Uint8>(s.deviceChannels), s.deviceRate);
        s.rate = rate;
        if (s.stream == nullptr)
            return;
    }
    // One second in the device's format: 22050 bytes for 22050 Hz 8-bit mono, 176400 for 44100 Hz
    // 16-bit stereo. The backlog is measured before the new samples are added.
    const size_t bytesPerSecond =
        size_t(s.deviceRate) * s.deviceChannels * (SDL_AUDIO_BITSIZE(s.deviceFormat) / 8);
    if (static_cast<size_t>(SDL_AudioStreamAvailable(s.stream)) > bytesPerSecond)
        SDL_AudioStreamClear(s.stream);
    SDL_AudioStreamPut(s.stream, samples, static_cast<int>(std::min<size_t>(count, 1u << 24)));
}

size_t CMovieAudio::Queued() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->stream != nullptr ? static_cast<size_t>(std::max(SDL_AudioStreamAvailable(m_state->stream), 0)) : 0;
}

void CMovieAudio::Clear()
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (m_state->stream != nullptr)
        SDL_AudioStreamClear(m_state->stream);
}
