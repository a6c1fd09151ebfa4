#include "platform/sys/Thread.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The nice step for a priority one level off normal (Windows' THREAD_PRIORITY_BELOW_NORMAL and
// ABOVE_NORMAL). On Linux setpriority on a thread id changes that thread alone.
constexpr int kNiceStep = 2;

void ApplyPriority(ThreadPriority priority)
{
    if (priority == ThreadPriority::Normal)
        return;
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (current == -1 && errno != 0)
        return;
    int wanted = priority == ThreadPriority::BelowNormal ? current + kNiceStep : current - kNiceStep;
    if (wanted > 19)
        wanted = 19;
    if (wanted < -20)
        wanted = -20;
    // Raising the priority needs a privilege the program usually lacks: a failure is ignored.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted);
}

}  // namespace

CThread::~CThread()
{
    if (!m_thread.joinable())
        return;
    if (IsCurrent())
        m_thread.detach();  // a thread cannot join itself
    else
        m_thread.join();
}

bool CThread::Start(std::function<void()> body, ThreadPriority priority)
{
    if (!body)
        return false;
    if (m_thread.joinable()) {
        if (IsRunning() || IsCurrent())
            return false;
        m_thread.join();  // the last body has returned but was never joined
    }
    auto finished = std::make_shared<CEvent>(true, false);
    // The body waits until m_thread holds the new thread, so that IsCurrent works inside it.
    auto started = std::make_shared<CEvent>(true, false);
    try {
        m_thread = std::thread([body = std::move(body), priority, finished, started]() {
            started->Wait();
            ApplyPriority(priority);
            try {
                body();
            } catch (...) {
                finished->Set();
                throw;  // an exception that leaves a thread body ends the program, as it would have
            }
            finished->Set();
        });
    } catch (const std::system_error&) {
        return false;
    }
    m_finished = finished;
    started->Set();
    return true;
}

bool CThread::Join(uint32_t timeoutMs)
{
    if (!m_thread.joinable())
        return true;
    if (IsCurrent())
        return false;
    if (!m_finished->Wait(timeoutMs))
        return false;
    m_thread.join();
    return true;
}

bool CThread::IsRunning() const
{
    return m_thread.joinable() && m_finished && !m_finished->IsSet();
}

bool CThread::IsCurrent() const
{
    return m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id();
}

void YieldThread()
{
    std::this_thread::yield();
}

void SleepMs(uint32_t ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
