/*
 * Checks the window timers on a clock that moves when a test advances it, so due times are exact
 * and nothing sleeps. Timers are set with an owner, an id, a period and a routine; DispatchDue
 * then calls the routines of those that are due and returns how many fired. The routines write to
 * a log or counter through the context pointer, and the tests compare the order and the number of
 * calls.
 */
#include "platform/window/WindowTimers.h"

#include "platform/sys/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Log {
    std::vector<std::pair<const void*, uint32_t>> fired;
};

void Record(const void* owner, uint32_t id, void* context)
{
    static_cast<Log*>(context)->fired.emplace_back(owner, id);
}

std::pair<const void*, uint32_t> Fired(const void* owner, uint32_t id) { return {owner, id}; }

class WindowTimersTest : public ::testing::Test {
protected:
    // The start is 256 ms before the 32-bit wrap: a timer of 500 ms falls due at 244, a smaller
    // number than the start, so plain comparison of times would go wrong.
    CManualClock clock{0xFFFFFF00u};  // close to the wrap of the millisecond clock
    // Declared after the clock and before the timers, so it is destroyed before the clock it
    // points to.
    CScopedClock scoped{&clock};
    CWindowTimers timers;
    Log log;
    int a = 0, b = 0;
};

TEST_F(WindowTimersTest, TimersAreKeyedByOwnerAndId)
{
    EXPECT_TRUE(timers.SetTimer(&a, 1, 100, Record, &log));
    EXPECT_TRUE(timers.SetTimer(&b, 1, 100, Record, &log));
    EXPECT_EQ(timers.GetCount(), 2u);
    // The same key again starts that timer anew.
    EXPECT_TRUE(timers.SetTimer(&a, 1, 300, Record, &log));
    EXPECT_EQ(timers.GetCount(), 2u);
    EXPECT_FALSE(timers.SetTimer(nullptr, 2, 100, Record, &log));
    EXPECT_FALSE(timers.SetTimer(&a, 2, 100, nullptr, &log));
    EXPECT_FALSE(timers.KillTimer(&a, 2));
    EXPECT_TRUE(timers.KillTimer(&b, 1));
    EXPECT_FALSE(timers.IsTimerSet(&b, 1));
    EXPECT_TRUE(timers.IsTimerSet(&a, 1));
}

TEST_F(WindowTimersTest, DueTimersFireInDueOrderOncePerLateness)
{
    timers.SetTimer(&a, 1, 500, Record, &log);
    timers.SetTimer(&b, 7, 100, Record, &log);
    timers.SetTimer(&a, 2, 100, Record, &log);
    // One millisecond short of the period nothing may fire; the next step reaches exactly 100,
    // which counts as due.
    clock.Advance(99);
    EXPECT_FALSE(timers.HasDue());
    EXPECT_EQ(timers.DispatchDue(), 0);
    clock.Advance(1);
    // Equal due times go in the order the timers were set.
    EXPECT_EQ(timers.DispatchDue(), 2);
    ASSERT_EQ(log.fired.size(), 2u);
    EXPECT_EQ(log.fired[0], Fired(&b, 7));
    EXPECT_EQ(log.fired[1], Fired(&a, 2));
    // Far behind (past the clock's wrap): each timer comes once, the earliest first.
    log.fired.clear();
    // The clock now stands at 1100 ms. The two 100 ms timers have missed many periods but fire
    // once each, and the 500 ms timer follows them as its due time was later.
    clock.Advance(1000);
    EXPECT_EQ(timers.DispatchDue(), 3);
    ASSERT_EQ(log.fired.size(), 3u);
    EXPECT_EQ(log.fired[2], Fired(&a, 1));
    EXPECT_FALSE(timers.HasDue());
}

TEST_F(WindowTimersTest, RoutineMayKillTimersAndShortPeriodsGetTheMinimum)
{
    struct Ctx {
        CWindowTimers* timers;
        int calls = 0;
    } ctx{&timers};
    // The routine kills its own timer and the next id while DispatchDue is still running, so
    // dispatch has to cope with its list changing under it.
    auto killer = [](const void* owner, uint32_t id, void* c) {
        auto* x = static_cast<Ctx*>(c);
        ++x->calls;
        x->timers->KillTimer(owner, id);
        x->timers->KillTimer(owner, id + 1);
    };
    // Both timers get the same due time; timer 1 was set first and so runs first and removes timer
    // 2.
    timers.SetTimer(&a, 1, 0, killer, &ctx);
    timers.SetTimer(&a, 2, 0, killer, &ctx);
    clock.Advance(CWindowTimers::kMinimumMs - 1);
    EXPECT_FALSE(timers.HasDue());
    clock.Advance(1);
    timers.DispatchDue();
    EXPECT_EQ(ctx.calls, 1);  // timer 2 was killed by timer 1's routine
    EXPECT_EQ(timers.GetCount(), 0u);
    // Firing by key a timer that has been killed reports failure and calls nothing.
    EXPECT_FALSE(timers.Fire(&a, 1));
}

}  // namespace
