/*
 * Checks the tick source behind GetTickMs, which is a steady real-time clock until SetClock or a
 * scoped guard puts a hand-moved one in its place. The tests leave the steady clock installed for
 * the next one. Real-time checks use loose limits, manual ones exact values.
 */
#include "platform/sys/Clock.h"
#include "platform/sys/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ClockTest, SteadyClockMovesWithRealTime)
{
    SetClock(nullptr);
    const uint32_t before = GetTickMs();
    SleepMs(20);
    const uint32_t elapsed = GetTickMs() - before;  // unsigned: right across the wrap too
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(ClockTest, ManualClockInstallAndRestore)
{
    CManualClock manual(1000);
    SetClock(&manual);
    EXPECT_EQ(GetTickMs(), 1000u);
    manual.Advance(5);
    EXPECT_EQ(GetTickMs(), 1005u);
    manual.Set(42);
    EXPECT_EQ(GetTickMs(), 42u);
    SetClock(nullptr);
    const uint32_t before = GetTickMs();
    SleepMs(15);
    EXPECT_GE(GetTickMs() - before, 14u);  // the steady clock is back
}

TEST(ClockTest, ScopedClockRestoresAtTheEndOfTheScope)
{
    CManualClock manual(7);
    {
        CScopedClock scoped(&manual);
        EXPECT_EQ(GetTickMs(), 7u);
        SleepMs(5);
        EXPECT_EQ(GetTickMs(), 7u);
    }
    // Moved after the scope has ended: reading this value would mean that the manual clock is
    // still installed.
    manual.Set(0x12345678u);
    EXPECT_NE(GetTickMs(), 0x12345678u);
}

TEST(ClockTest, ManualClockWraps)
{
    CManualClock manual(0xFFFFFFF0u);
    CScopedClock scoped(&manual);
    const uint32_t before = GetTickMs();
    manual.Advance(0x20);
    // 0xFFFFFFF0 + 0x20 passes 2^32 and leaves 0x10, yet the unsigned difference is still 0x20.
    EXPECT_EQ(GetTickMs(), 0x10u);
    EXPECT_EQ(GetTickMs() - before, 0x20u);
}

TEST(ClockTest, ReadWhileAnotherThreadInstalls)
{
    CManualClock a(100);
    CManualClock b(200);
    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::thread reader([&] {
        while (!stop.load()) {
            const uint32_t t = GetTickMs();
            (void)t;
        }
    });
    std::thread mover([&] {
        while (!stop.load())
            a.Advance(1);
    });
    for (int i = 0; i < 2000; ++i) {
        // Even rounds install b, which no thread moves, so it must read 200. The other thread
        // advances a, so its value is not checked.
        SetClock(i % 2 ? &a : &b);
        const uint32_t t = GetTickMs();
        if (i % 2 == 0 && t != 200u)
            bad = true;
        SetClock(nullptr);
    }
    stop = true;
    reader.join();
    mover.join();
    EXPECT_FALSE(bad.load());
}
