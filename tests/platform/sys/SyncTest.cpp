/*
 * Checks the thread primitives: events with automatic or manual reset, a mutex whose lock can time
 * out, a reentrant critical section and atomic counting. Helper threads report through atomics, or
 * through plain variables that are read after join. Long waits mostly have a time limit, so an
 * error tends to show as a failed check, not a hang. Short sleeps give other threads time to reach
 * a wait, as nothing here can observe that directly.
 */
#include "platform/sys/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The result is cut to whole milliseconds, so a value of 30 means that at least 30 ms have passed.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits (up to two seconds) until the counter reaches the value.
bool WaitForCount(const std::atomic<int>& counter, int value)
{
    const auto start = Clock::now();
    while (counter.load() < value) {
        if (MsSince(start) > 2000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(EventTest, AutoResetWaitClearsTheEvent)
{
    CEvent event;
    EXPECT_FALSE(event.IsSet());
    event.Set();
    EXPECT_TRUE(event.IsSet());
    // A wait of 0 only polls. On an auto-reset event a successful wait also clears it, so the next
    // poll fails.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, AutoResetSetTwiceReleasesOnce)
{
    // The first argument chooses manual reset, the second the starting state.
    CEvent event(false, false);
    event.Set();
    // An event holds a state and not a count, so the second Set adds nothing.
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, InitiallySet)
{
    CEvent autoEvent(false, true);
    EXPECT_TRUE(autoEvent.Wait(0));
    EXPECT_FALSE(autoEvent.Wait(0));
    CEvent manualEvent(true, true);
    EXPECT_TRUE(manualEvent.Wait(0));
    EXPECT_TRUE(manualEvent.Wait(0));
}

TEST(EventTest, ManualResetStaysSetUntilReset)
{
    CEvent event(true);
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    // Returns at once because the earlier wait did not clear the event.
    EXPECT_TRUE(event.Wait(WAIT_INFINITE));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, TimedWaitTimesOut)
{
    CEvent event;
    const auto start = Clock::now();
    EXPECT_FALSE(event.Wait(30));
    EXPECT_GE(MsSince(start), 30);
}

TEST(EventTest, ResetClearsAnAutoEvent)
{
    CEvent event;
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(20));
}

TEST(EventTest, AutoResetReleasesOneWaiterPerSet)
{
    CEvent event;
    std::atomic<int> waiting{0};
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            // Counted just before the wait, so a count of 3 does not yet prove that the threads
            // are blocked.
            ++waiting;
            if (event.Wait(5000))
                ++released;
        });
    }
    ASSERT_TRUE(WaitForCount(waiting, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let them reach the wait
    event.Set();
    ASSERT_TRUE(WaitForCount(released, 1));
    // Time for a second waiter, if one were wrongly released, to add itself to the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(released.load(), 1);
    EXPECT_FALSE(event.IsSet());
    event.Set();
    ASSERT_TRUE(WaitForCount(released, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(released.load(), 2);
    // Lets the last waiter go, so that the joins can finish without its timeout.
    event.Set();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, ManualResetReleasesEveryWaiter)
{
    CEvent event(true);
    std::atomic<int> waiting{0};
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            ++waiting;
            if (event.Wait(5000))
                ++released;
        });
    }
    ASSERT_TRUE(WaitForCount(waiting, 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One Set is enough for the four threads, and one that comes late to its wait still passes
    // because the event stays set.
    event.Set();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(released.load(), 4);
    EXPECT_TRUE(event.IsSet());
}

TEST(EventTest, WaiterWakesWhenSetFromAnotherThread)
{
    CEvent event;
    std::thread setter([&] {
        // The delay makes it likely that the main thread is already waiting when Set comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.Set();
    });
    const auto start = Clock::now();
    EXPECT_TRUE(event.Wait(WAIT_INFINITE));
    EXPECT_LT(MsSince(start), 2000);
    setter.join();
}

TEST(TimedMutexTest, LockTimesOutWhileHeldElsewhere)
{
    CTimedMutex mutex;
    ASSERT_TRUE(mutex.Lock());
    // Starts as true so that the check below passes only if the thread stored a failed lock. Plain
    // variables will do, since they are read after the join.
    bool gotIt = true;
    long long waited = 0;
    std::thread other([&] {
        const auto start = Clock::now();
        gotIt = mutex.Lock(30);
        waited = MsSince(start);
        if (gotIt)
            mutex.Unlock();
    });
    other.join();
    EXPECT_FALSE(gotIt);
    EXPECT_GE(waited, 29);  // a timed mutex may round its deadline to the clock's step
    mutex.Unlock();

    // The same thread function with the mutex now free, which shows that the timed-out attempt
    // left nothing locked.
    std::thread again([&] {
        gotIt = mutex.Lock(1000);
        if (gotIt)
            mutex.Unlock();
    });
    again.join();
    EXPECT_TRUE(gotIt);
}

TEST(TimedMutexTest, LockSucceedsWhenReleasedDuringTheWait)
{
    CTimedMutex mutex;
    ASSERT_TRUE(mutex.Lock(0));
    std::atomic<bool> gotIt{false};
    std::thread other([&] {
        gotIt = mutex.Lock(5000);
        if (gotIt)
            mutex.Unlock();
    });
    // Gives the other thread time to start its wait. If it comes later it finds the mutex free, so
    // the result is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(gotIt.load());
}

TEST(CriticalSectionTest, IsReentrantAndExcludesOtherThreads)
{
    CCriticalSection cs;
    cs.Enter();
    cs.Enter();
    // The third entry by this thread, so three calls to Leave must follow before another thread
    // can get in.
    EXPECT_TRUE(cs.TryEnter());
    bool otherGot = true;
    // The attempt has to come from another thread, as the owner would simply enter once more.
    std::thread([&] {
        otherGot = cs.TryEnter();
        if (otherGot)
            cs.Leave();
    }).join();
    EXPECT_FALSE(otherGot);
    cs.Leave();
    cs.Leave();
    cs.Leave();
    std::thread([&] {
        // lock_guard calls lock and unlock, so the class must offer these beside Enter and Leave.
        std::lock_guard<CCriticalSection> guard(cs);
        otherGot = true;
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(InterlockedTest, ReturnsTheNewValueAndCountsAcrossThreads)
{
    std::atomic<int32_t> count{0};
    EXPECT_EQ(InterlockedIncrement(count), 1);
    EXPECT_EQ(InterlockedDecrement(count), 0);
    EXPECT_EQ(InterlockedDecrement(count), -1);
    std::atomic<uint32_t> ucount{0};
    EXPECT_EQ(InterlockedIncrement(ucount), 1u);
    EXPECT_EQ(InterlockedDecrement(ucount), 0u);
    // The unsigned counter wraps from 0 to its highest value, where the signed one goes to -1.
    EXPECT_EQ(InterlockedDecrement(ucount), 0xFFFFFFFFu);

    count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
                InterlockedIncrement(count);
        });
    }
    for (auto& t : threads)
        t.join();
    // 4 threads times 10000 steps; a lost update would leave the count lower.
    EXPECT_EQ(count.load(), 40000);
}

TEST(TimedMutexTest, ExcludesAcrossThreads)
{
    CTimedMutex mutex;
    int shared = 0;  // guarded by the mutex only
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // A timeout just means another try, so a slow machine delays the count of 4 * 2000
                // without changing it.
                while (!mutex.Lock(200)) {
                }
                ++shared;
                mutex.Unlock();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared, 8000);
}

TEST(TimedMutexTest, IsNotReentrant)
{
    CTimedMutex mutex;
    ASSERT_TRUE(mutex.Lock(0));
    // The owner's second Lock waits and times out like a stranger's would. It took nothing, so one
    // Unlock frees the mutex.
    EXPECT_FALSE(mutex.Lock(20));
    mutex.Unlock();
    EXPECT_TRUE(mutex.Lock(0));
    mutex.Unlock();
}

TEST(EventTest, WaiterMayDestroyTheEventRightAfterTheWait)
{
    // Set and Wait race here with no sleep between them. Over 200 rounds Set may come before or
    // during the wait, and the event keeps the signal in both cases.
    for (int i = 0; i < 200; ++i) {
        auto* event = new CEvent;
        std::thread setter([event] { event->Set(); });
        EXPECT_TRUE(event->Wait(5000));
        setter.join();
        delete event;
    }
}
