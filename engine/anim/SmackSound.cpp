/*
 * Routes a movie's sound into a channel of one shared driver: SmackSoundUseMSS sets the driver,
 * and AttachSmackSound later links a movie to a channel of it.
 */
#include "engine/anim/SmackSound.h"

#include "platform/sound/AudioDriver.h"

namespace {
CAudioDriver* g_smackDriver = nullptr;
}

bool SmackSoundUseMSS(CAudioDriver* driver)
{
    g_smackDriver = (driver && driver->IsOpen()) ? driver : nullptr;
    return g_smackDriver != nullptr;
}

CAudioDriver* SmackSoundDriver() { return g_smackDriver; }

CSmackSoundOut::CSmackSoundOut(std::unique_ptr<CMovieAudio> channel) : m_channel(std::move(channel)) {}

CSmackSoundOut::~CSmackSoundOut() = default;

void CSmackSoundOut::PlayMovieAudio(const uint8_t* samples, size_t count, uint32_t rate)
{
    m_channel->Queue(samples, count, rate);
}

std::unique_ptr<CSmackSoundOut> AttachSmackSound(CSmackerMovie& movie)
{
    if (!g_smackDriver || !movie.HasAudio())
        return nullptr;
    std::unique_ptr<CMovieAudio> channel = g_smackDriver->OpenMovieAudio();
    if (!channel)
        return nullptr;
    auto out = std::make_unique<CSmackSoundOut>(std::move(channel));
    // The movie gets a plain pointer; the caller owns the output and must detach it before freeing
    // it.
    movie.SetAudioOut(out.get());
    return out;
}
