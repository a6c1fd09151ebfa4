/*
 * Builds events and a timed mutex from the same parts: a flag, the mutex that guards it and a
 * condition variable. Waiters sleep until the flag suits them and change it under that same lock,
 * so two threads cannot both take one auto-reset signal or one free mutex.
 */
#include "platform/sys/Sync.h"

CEvent::CEvent(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet) {}

void CEvent::Set()
{
    // Notified under the lock: a waiter that wakes may destroy the event at once.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    // An auto-reset event lets one waiter through; the first one to take the flag clears it.
    if (m_manual)
        m_cond.notify_all();
    else
        m_cond.notify_one();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool CEvent::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto isSet = [this] { return m_set; };
    if (timeoutMs == WAIT_INFINITE) {
        m_cond.wait(lock, isSet);
    } else {
        // The deadline is fixed once, so early wake-ups do not lengthen the wait; a time-out of 0
        // just tests the flag.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!m_cond.wait_until(lock, deadline, isSet))
            return false;
    }
    if (!m_manual)
        m_set = false;
    return true;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

bool CTimedMutex::Lock(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto isFree = [this] { return !m_locked; };
    if (timeoutMs == WAIT_INFINITE) {
        m_cond.wait(lock, isFree);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!m_cond.wait_until(lock, deadline, isFree))
            return false;
    }
    m_locked = true;
    return true;
}

// No owner is recorded, so call this only after a Lock that returned true.
void CTimedMutex::Unlock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_locked = false;
    m_cond.notify_one();
}
