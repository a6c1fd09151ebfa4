#pragma once
// Smacker's sound output: once the digital driver is given (SmackSoundUseMSS), every movie with
// sound that is opened afterwards plays it through a movie channel of that driver.
#include "platform/smacker/SmackerMovie.h"

#include <memory>

class CAudioDriver;
class CMovieAudio;

// True when the driver can play (an open device); null or the null backend gives false, and
// movies are silent from then on. The driver must outlive the movies that took a channel.
bool SmackSoundUseMSS(CAudioDriver* driver);
CAudioDriver* SmackSoundDriver();

// Carries one movie's frame sound into a movie channel of the driver.
class CSmackSoundOut : public ISmackAudioOut {
public:
    explicit CSmackSoundOut(std::unique_ptr<CMovieAudio> channel);
    ~CSmackSoundOut() override;
    void PlayMovieAudio(const uint8_t* samples, size_t count, uint32_t rate) override;

private:
    std::unique_ptr<CMovieAudio> m_channel;
};

// Connects the movie's sound to a free channel of the driver; null (the movie stays silent)
// when the movie has no sound, no driver is given or every channel is taken.
std::unique_ptr<CSmackSoundOut> AttachSmackSound(CSmackerMovie& movie);
