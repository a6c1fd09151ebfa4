#pragma once
// The receive events of the session layer's players. A player's event is set whenever a message
// for it is queued; the events of one session object share one wake-up, so a thread can wait for
// any of them at once.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct CDPlayEventHub {
    std::mutex mutex;
    std::condition_variable cond;
};

class CDPlayEvent {
public:
    explicit CDPlayEvent(std::shared_ptr<CDPlayEventHub> hub) : m_hub(std::move(hub)) {}
    CDPlayEvent(const CDPlayEvent&) = delete;
    CDPlayEvent& operator=(const CDPlayEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

private:
    friend int DPlayWaitForAny(const std::vector<CDPlayEvent*>& events, uint32_t timeoutMs);
    std::shared_ptr<CDPlayEventHub> m_hub;
    bool m_set = false;  // guarded by the hub's mutex
};

// Waits up to the time until one of the events (all of one session object) is set; the index of
// the first set event, or -1 on time-out or for an empty list. The event stays set.
int DPlayWaitForAny(const std::vector<CDPlayEvent*>& events, uint32_t timeoutMs);
