/*
 * Checks a thread wrapper through its public calls: starting a body, waiting for it with and
 * without a limit, restarting it, and the effect of a requested priority. Bodies capture locals by
 * reference and pass results out through atomics, so the thread has to be joined, by call or by
 * destructor, before a test reads them. Where a test must hold a thread in its running state, the
 * body waits on an event that the test sets later.
 */
#include "platform/sys/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int NiceOfThisThread()
{
    errno = 0;
    // On Linux PRIO_PROCESS with a thread id reads the nice value of that one thread, which lets
    // the priority test compare the body with its caller.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

}  // namespace

TEST(ThreadTest, JoinWithTimeOutWaitsForTheBody)
{
    CEvent go(true);
    CThread thread;
    // The body blocks until go is set, so the thread is sure to be unfinished while the short join
    // times out.
    ASSERT_TRUE(thread.Start([&] { go.Wait(); }));
    EXPECT_TRUE(thread.IsRunning());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread.Join(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_TRUE(thread.IsRunning());
    go.Set();
    EXPECT_TRUE(thread.Join(5000));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Join(0));  // nothing left to join
}

TEST(ThreadTest, JoinWithoutLimit)
{
    std::atomic<bool> ran{false};
    CThread thread;
    ASSERT_TRUE(thread.Start([&] {
        SleepMs(10);
        ran = true;
    }));
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(ran.load());
}

TEST(ThreadTest, JoinOfANeverStartedThread)
{
    CThread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsCurrent());
    EXPECT_TRUE(thread.Join(0));
}

TEST(ThreadTest, StartRefusedWhileRunningAndAllowedAfterJoin)
{
    CEvent go(true);
    CThread thread;
    ASSERT_TRUE(thread.Start([&] { go.Wait(); }));
    EXPECT_FALSE(thread.Start([] {}));
    go.Set();
    ASSERT_TRUE(thread.Join(5000));
    std::atomic<int> second{0};
    ASSERT_TRUE(thread.Start([&] { second = 2; }));
    ASSERT_TRUE(thread.Join(5000));
    EXPECT_EQ(second.load(), 2);
}

TEST(ThreadTest, StartAgainAfterTheBodyReturnedWithoutJoin)
{
    CThread thread;
    ASSERT_TRUE(thread.Start([] {}));
    // Polls up to 2000 times with 1 ms sleeps, because a join here would take away the case under
    // test: a body that has ended but was not joined.
    for (int i = 0; i < 2000 && thread.IsRunning(); ++i)
        SleepMs(1);
    ASSERT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Start([] {}));
    EXPECT_TRUE(thread.Join(5000));
}

TEST(ThreadTest, EmptyBodyIsRefused)
{
    CThread thread;
    EXPECT_FALSE(thread.Start(std::function<void()>()));
}

TEST(ThreadTest, IsCurrentInsideTheBodyOnly)
{
    CThread thread;
    std::atomic<bool> inside{false};
    ASSERT_TRUE(thread.Start([&] { inside = thread.IsCurrent(); }));
    EXPECT_FALSE(thread.IsCurrent());
    ASSERT_TRUE(thread.Join(5000));
    EXPECT_TRUE(inside.load());
}

TEST(ThreadTest, DestructorJoins)
{
    std::atomic<bool> done{false};
    {
        // The inner scope destroys the thread before done is read, so the destructor has to wait
        // out the 20 ms sleep.
        CThread thread;
        ASSERT_TRUE(thread.Start([&] {
            SleepMs(20);
            done = true;
        }));
    }
    EXPECT_TRUE(done.load());
}

TEST(ThreadTest, BelowNormalLowersTheThreadOnly)
{
    const int base = NiceOfThisThread();
    // -100 lies outside the nice range of -20 to 19, so a body that never stored its value cannot
    // pass.
    std::atomic<int> inside{-100};
    CThread thread;
    ASSERT_TRUE(thread.Start([&] { inside = NiceOfThisThread(); }, ThreadPriority::BelowNormal));
    ASSERT_TRUE(thread.Join(5000));
    // A higher nice value means a lower priority and 19 is the ceiling, so from there the value
    // can only stay equal.
    if (base < 19) {
        EXPECT_GT(inside.load(), base);
    } else {
        EXPECT_EQ(inside.load(), base);
    }
    EXPECT_EQ(NiceOfThisThread(), base);  // the caller's priority is untouched
}

TEST(ThreadTest, AboveNormalRunsEvenWhenTheRaiseIsRefused)
{
    std::atomic<bool> ran{false};
    CThread thread;
    ASSERT_TRUE(thread.Start([&] { ran = true; }, ThreadPriority::AboveNormal));
    ASSERT_TRUE(thread.Join(5000));
    EXPECT_TRUE(ran.load());
}

TEST(ThreadTest, SleepAndYield)
{
    const auto start = std::chrono::steady_clock::now();
    SleepMs(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    YieldThread();
    SleepMs(0);
}
