#pragma once
// Threads that can be joined with a time-out (the client waits 60000 ms for the server thread).
#include "platform/sys/Sync.h"

#include <functional>
#include <memory>
#include <thread>

enum class ThreadPriority { BelowNormal, Normal, AboveNormal };

class CThread {
public:
    CThread() = default;
    ~CThread();  // joins a thread that is still running
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts the body on a new thread; false when a thread is already running or cannot start.
    // A priority off Normal moves the thread's nice value by 2; a refused raise is ignored.
    bool Start(std::function<void()> body, ThreadPriority priority = ThreadPriority::Normal);
    // Waits until the body has returned; true when it did within the time-out. After a true
    // answer the thread is joined and Start may be called again.
    bool Join(uint32_t timeoutMs = WAIT_INFINITE);
    bool IsRunning() const;
    // True when called from the thread this object started.
    bool IsCurrent() const;

private:
    std::thread m_thread;
    std::shared_ptr<CEvent> m_finished;
};

// Gives up the rest of the time slice.
void YieldThread();
// Sleeps for the given milliseconds.
void SleepMs(uint32_t ms);
