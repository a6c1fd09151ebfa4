/*
 * Keeps an animation clock with a Smacker movie: each Pump asks the movie once whether a frame is
 * due, calls the registered clients with the answer, then moves the movie on if it was. Clients
 * are held as plain pointers and never deleted here, so one has to be removed before it is
 * destroyed.
 */
#include "engine/anim/AnimEngine.h"

#include "engine/anim/SmackSound.h"
#include "platform/smacker/SmackerMovie.h"
#include "platform/sound/AudioDriver.h"
#include "platform/sys/Error.h"

#include <algorithm>

CAnimEngineImpl::CAnimEngineImpl(const std::string& fileName, CAudioDriver* driver)
{
    if (driver)
        m_milesSound = SmackSoundUseMSS(driver) ? 1 : 0;
    try {
        m_smack = CSmackerMovie::Open(fileName, kSmackNoSkip);
    } catch (const CStringError&) {
        throw CStringError("CAnimEngineImpl ctor");
    }
    m_smack->SetSound(true);
    m_audio = AttachSmackSound(*m_smack);
}

CAnimEngineImpl::~CAnimEngineImpl()
{
    // The movie lets go of the audio output before that object is destroyed.
    if (m_smack)
        m_smack->SetAudioOut(nullptr);
    m_audio.reset();
    m_smack.reset();
    m_animList.clear();
}

bool CAnimEngineImpl::Pump(Surface* surface)
{
    const bool due = m_smack->IsFrameDue();
    if (!m_animList.empty()) {
        // Only the clients registered when the pass starts are called; one added during the
        // pass waits for the next.
        const auto last = std::prev(m_animList.end());
        ++m_pumpDepth;
        try {
            for (auto it = m_animList.begin();; ++it) {
                if (CAnim* anim = *it)
                    anim->AnimFrame(surface, due);
                if (it == last)
                    break;
            }
        } catch (...) {
            // After a throw m_hasCleared stays as it was, so emptied slots wait for the next
            // complete pass.
            --m_pumpDepth;
            throw;
        }
        // Only the outermost pass sweeps, since an outer one may still stand on an emptied slot.
        if (--m_pumpDepth == 0 && m_hasCleared) {
            m_animList.remove(nullptr);
            m_hasCleared = false;
        }
    }
    if (due) {
        m_smack->DecodeFrame(nullptr, 0, 0);
        m_smack->NextFrame();
    }
    return true;
}

void CAnimEngineImpl::AddAnim(CAnim* anim) { m_animList.push_back(anim); }

void CAnimEngineImpl::RemoveAnim(CAnim* anim)
{
    if (!anim)
        return;
    const auto it = std::find(m_animList.begin(), m_animList.end(), anim);
    if (it == m_animList.end())
        return;
    // Erasing here could invalidate the positions a running Pump holds.
    if (m_pumpDepth > 0) {
        *it = nullptr;
        m_hasCleared = true;
    } else {
        m_animList.erase(it);
    }
}

uint32_t CAnimEngineImpl::GetClockFrame() const { return m_smack->GetCurrentFrame(); }

size_t CAnimEngineImpl::GetAnimCount() const
{
    return size_t(std::count_if(m_animList.begin(), m_animList.end(), [](CAnim* a) { return a != nullptr; }));
}

std::unique_ptr<CAnimEngine> CreateAnimEngine(const std::string& fileName, CAudioDriver* driver)
{
    return std::make_unique<CAnimEngineImpl>(fileName, driver);
}
