/*
 * Flags that threads set and wait on, all guarded by the mutex of a shared hub whose condition
 * variable wakes every waiter to recheck its own list.
 */
#include "platform/dplay/DPlayEvent.h"

#include <chrono>

void CDPlayEvent::Set()
{
    std::lock_guard<std::mutex> lock(m_hub->mutex);
    m_set = true;
    m_hub->cond.notify_all();
}

void CDPlayEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_hub->mutex);
    m_set = false;
}

bool CDPlayEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_hub->mutex);
    return m_set;
}

int DPlayWaitForAny(const std::vector<CDPlayEvent*>& events, uint32_t timeoutMs)
{
    if (events.empty() || events[0] == nullptr)
        return -1;
    const std::shared_ptr<CDPlayEventHub> hub = events[0]->m_hub;
    std::unique_lock<std::mutex> lock(hub->mutex);
    int fired = -1;
    const auto anySet = [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            // An event of another hub is skipped, as this lock doesn't guard its flag. The lowest
            // set index wins.
            if (events[i] != nullptr && events[i]->m_hub == hub && events[i]->m_set) {
                fired = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    // The flags are checked before sleeping, so an earlier Set is not missed.
    hub->cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), anySet);
    return fired;
}
