/*
 * Keeps timers in a vector, at most one per owner and id, and works out from the millisecond clock
 * which is due. TakeDue picks a timer and sets its next time, and Fire looks it up again and runs
 * its routine. DispatchDue does both in a loop, while CWindow uses TakeDue alone and passes the
 * timer on as a message.
 */
#include "platform/window/WindowTimers.h"

#include "platform/sys/Clock.h"

#include <algorithm>

namespace {
// Due times wrap with the clock; compare them by their distance from now.
int32_t Until(uint32_t dueMs, uint32_t nowMs) { return static_cast<int32_t>(dueMs - nowMs); }
}  // namespace

// The pointer holds only until m_timers next changes, as adding or erasing may move the entries.
const CWindowTimers::Timer* CWindowTimers::Find(const void* owner, uint32_t id) const
{
    for (const Timer& t : m_timers)
        if (t.owner == owner && t.id == id)
            return &t;
    return nullptr;
}

bool CWindowTimers::SetTimer(const void* owner, uint32_t id, uint32_t elapseMs, WindowTimerProc proc, void* context)
{
    if (!owner || !proc)
        return false;
    elapseMs = std::max(elapseMs, kMinimumMs);
    const uint32_t due = GetTickMs() + elapseMs;
    for (Timer& t : m_timers)
        if (t.owner == owner && t.id == id) {
            // The new value is built before it is assigned, so t.order is still the old one and a
            // restarted timer keeps its rank in ties.
            t = Timer{owner, id, elapseMs, due, t.order, proc, context};
            return true;
        }
    m_timers.push_back(Timer{owner, id, elapseMs, due, m_nextOrder++, proc, context});
    return true;
}

bool CWindowTimers::KillTimer(const void* owner, uint32_t id)
{
    const auto it = std::find_if(m_timers.begin(), m_timers.end(),
                                 [&](const Timer& t) { return t.owner == owner && t.id == id; });
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

void CWindowTimers::KillTimers(const void* owner)
{
    std::erase_if(m_timers, [&](const Timer& t) { return t.owner == owner; });
}

bool CWindowTimers::IsTimerSet(const void* owner, uint32_t id) const { return Find(owner, id) != nullptr; }

bool CWindowTimers::HasDue() const
{
    const uint32_t now = GetTickMs();
    // The signed distance survives the clock's wrap: due 5 at now 0xFFFFFFF0 is 21 ms ahead, not
    // long past.
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return Until(t.dueMs, now) <= 0; });
}

bool CWindowTimers::TakeDue(const void*& owner, uint32_t& id)
{
    const uint32_t now = GetTickMs();
    Timer* first = nullptr;
    for (Timer& t : m_timers) {
        if (Until(t.dueMs, now) > 0)
            continue;
        // At now = 1000, due times 990 and 995 give -10 and -5, so 990 wins.
        if (!first || Until(t.dueMs, now) < Until(first->dueMs, now) ||
            (t.dueMs == first->dueMs && t.order < first->order))
            first = &t;
    }
    if (!first)
        return false;
    // A 100 ms timer due at 1000 but taken at 1350 is next due at 1450.
    first->dueMs = now + first->elapseMs;
    owner = first->owner;
    id = first->id;
    return true;
}

bool CWindowTimers::Fire(const void* owner, uint32_t id)
{
    const Timer* t = Find(owner, id);
    if (!t)
        return false;
    // The routine may kill or set timers: call it with copies.
    const WindowTimerProc proc = t->proc;
    void* const context = t->context;
    proc(owner, id, context);
    return true;
}

int CWindowTimers::DispatchDue()
{
    // Each timer fires at most once per call, also when its routine takes longer than its period.
    std::vector<std::pair<const void*, uint32_t>> fired;
    const void* owner = nullptr;
    uint32_t id = 0;
    int count = 0;
    while (TakeDue(owner, id)) {
        // A pair seen again came due a second time while routines ran; stopping here keeps slow
        // routines from holding the loop forever.
        if (std::find(fired.begin(), fired.end(), std::make_pair(owner, id)) != fired.end())
            break;
        fired.emplace_back(owner, id);
        if (Fire(owner, id))
            ++count;
    }
    return count;
}
