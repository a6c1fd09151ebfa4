#pragma once
// Events, mutexes and critical sections with the waits the game relies on.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A wait without limit.
constexpr uint32_t WAIT_INFINITE = 0xFFFFFFFFu;

// An event that is either auto-reset (a successful wait clears it, waking one waiter) or
// manual-reset (stays set until reset, waking every waiter).
class CEvent {
public:
    explicit CEvent(bool manualReset = false, bool initiallySet = false);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // True when the event was set within the time-out (milliseconds; WAIT_INFINITE waits for ever).
    bool Wait(uint32_t timeoutMs = WAIT_INFINITE);
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_manual;
    bool m_set;
};

// A mutex that can be waited for with a time-out (the session library's list locks wait 200 ms).
// It is not re-entrant: a thread that holds it and locks it again waits (and times out).
class CTimedMutex {
public:
    bool Lock(uint32_t timeoutMs = WAIT_INFINITE);
    void Unlock();

private:
    // A flag under a mutex and a condition variable rather than std::timed_mutex: its timed lock
    // (pthread_mutex_clocklock) is invisible to ThreadSanitizer, which then reports every unlock.
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_locked = false;
};

// A critical section may be entered again by the thread that holds it.
class CCriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    // For std::lock_guard / std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex m_mutex;
};

// Interlocked counters: both return the new value, as the game's reference counts expect.
inline int32_t InterlockedIncrement(std::atomic<int32_t>& v) { return v.fetch_add(1) + 1; }
inline int32_t InterlockedDecrement(std::atomic<int32_t>& v) { return v.fetch_sub(1) - 1; }
inline uint32_t InterlockedIncrement(std::atomic<uint32_t>& v) { return v.fetch_add(1) + 1; }
inline uint32_t InterlockedDecrement(std::atomic<uint32_t>& v) { return v.fetch_sub(1) - 1; }
