#pragma once
// The millisecond clock (the game's timeGetTime): monotonic, wraps at 2^32. Tests put a clock of
// their own in its place to run timers faster than real time.
#include <atomic>
#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t NowMs() = 0;
};

// The process-wide clock: the steady clock unless a test has installed another.
uint32_t GetTickMs();
// Installs a clock (nullptr restores the steady clock). The caller keeps ownership.
void SetClock(IClock* clock);

// A clock that only moves when told to. It may be moved by one thread while others read it.
class CManualClock : public IClock {
public:
    explicit CManualClock(uint32_t start = 0) : m_now(start) {}
    uint32_t NowMs() override { return m_now.load(); }
    void Advance(uint32_t ms) { m_now.fetch_add(ms); }
    void Set(uint32_t ms) { m_now.store(ms); }

private:
    std::atomic<uint32_t> m_now;
};

// Installs a clock for the life of a scope.
class CScopedClock {
public:
    explicit CScopedClock(IClock* clock) { SetClock(clock); }
    ~CScopedClock() { SetClock(nullptr); }
    CScopedClock(const CScopedClock&) = delete;
    CScopedClock& operator=(const CScopedClock&) = delete;
};
