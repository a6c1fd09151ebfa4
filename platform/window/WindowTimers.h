#pragma once
// Window timers as the game starts them: keyed by (owner, id), each with a period and a routine,
// coming due from the millisecond clock (GetTickMs). A timer that is late comes due once, not
// once per lost period, and its next time is counted from when it was dispatched.
#include <cstddef>
#include <cstdint>
#include <vector>

using WindowTimerProc = void (*)(const void* owner, uint32_t id, void* context);

class CWindowTimers {
public:
    // The shortest period; shorter requests (0 included) get it, as Windows gives them.
    static constexpr uint32_t kMinimumMs = 10;

    // Starts the timer, or starts an existing (owner, id) again with the new period and routine.
    // A null owner or routine is refused.
    bool SetTimer(const void* owner, uint32_t id, uint32_t elapseMs, WindowTimerProc proc, void* context);
    // False when no such timer runs.
    bool KillTimer(const void* owner, uint32_t id);
    // Kills every timer of the owner.
    void KillTimers(const void* owner);
    bool IsTimerSet(const void* owner, uint32_t id) const;
    size_t GetCount() const { return m_timers.size(); }

    // A timer is due now.
    bool HasDue() const;
    // The timer due first (earliest time, then the one set first); it is moved on by its
    // period before the caller dispatches it. False when none is due.
    bool TakeDue(const void*& owner, uint32_t& id);
    // Calls the routine of a running timer; false when it no longer runs (killed meanwhile).
    bool Fire(const void* owner, uint32_t id);
    // Takes and fires every timer that is due now, each once; the number fired.
    int DispatchDue();

private:
    struct Timer {
        const void* owner;
        uint32_t id;
        uint32_t elapseMs;
        uint32_t dueMs;
        uint64_t order;
        WindowTimerProc proc;
        void* context;
    };
    const Timer* Find(const void* owner, uint32_t id) const;

    std::vector<Timer> m_timers;
    uint64_t m_nextOrder = 0;
};
