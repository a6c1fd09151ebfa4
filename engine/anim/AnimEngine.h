#pragma once
// The one clock of every animation: a Smacker file played only for its timing. Each pump asks
// whether the clock's next frame is due and tells every registered client.
#include "engine/anim/Anim.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CAudioDriver;
class CSmackSoundOut;
class CSmackerMovie;
class Surface;

class CAnimEngine {
public:
    virtual ~CAnimEngine() = default;
    // Always true; the surface is handed to every client unchanged.
    virtual bool Pump(Surface* surface) = 0;
    // Appends the client; a client added twice is called twice. The engine does not own it.
    virtual void AddAnim(CAnim* anim) = 0;
    // Removes the first entry, from the head, that holds the client; nothing when absent.
    virtual void RemoveAnim(CAnim* anim) = 0;
};

class CAnimEngineImpl : public CAnimEngine {
public:
    // Throws "CAnimEngineImpl ctor" when the clock file cannot be opened.
    CAnimEngineImpl(const std::string& fileName, CAudioDriver* driver);
    ~CAnimEngineImpl() override;

    bool Pump(Surface* surface) override;
    void AddAnim(CAnim* anim) override;
    void RemoveAnim(CAnim* anim) override;

    int GetMilesSound() const { return m_milesSound; }
    // The clock file's position (the number of frames it has advanced, modulo its length).
    uint32_t GetClockFrame() const;
    size_t GetAnimCount() const;

private:
    std::unique_ptr<CSmackerMovie> m_smack;
    std::unique_ptr<CSmackSoundOut> m_audio;
    int m_milesSound = 0;
    // Clients in registration order. An entry removed while a pump runs is cleared and taken
    // out after the pass, so that a client may remove (or delete) any other client, not only
    // itself, without disturbing the pass.
    std::list<CAnim*> m_animList;
    int m_pumpDepth = 0;
    bool m_hasCleared = false;
};

// The caller owns the engine. The driver may be null (no clock sound).
std::unique_ptr<CAnimEngine> CreateAnimEngine(const std::string& fileName, CAudioDriver* driver);
