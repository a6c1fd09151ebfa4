/*
 * Tests the main window's message handling and the application's main loop. The window tests
 * install a manual clock, so timers come due only when a test advances the time and drains the
 * messages. The loop tests run the real loop and steer it from the idle hook, which posts the
 * close message or throws. Results are read from the recording application, the timer callback's
 * static list and the objects the frame owns.
 */
#include "engine/frame/MainWndInterf.h"

#include "FrameFixtures.h"
#include "engine/anim/AnimEngine.h"
#include "engine/sound/SoundSystem.h"
#include "platform/sound/AudioDriver.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Error.h"
#include "tools/gendata/GenMedia.h"

namespace {

using frametest::FrameTest;

// The window's timers run on a clock that the test moves.
class MainWndTest : public FrameTest {
protected:
    CMainWndInterf& Wnd() { return *app->GetMainWnd(); }
    void Advance(uint32_t ms)
    {
        clock.Advance(ms);
        Drain();
    }
    CManualClock clock{100000};
    // Declared after the clock whose address it takes, so it is destroyed first. Both exist before
    // SetUp creates the window.
    CScopedClock scoped{&clock};
};

struct TimerLog {
    static void Callback(CInterface* owner) { calls.push_back(owner); }
    // Static, so entries stay from one test to the next; a test that counts calls has to clear it
    // first.
    static inline std::vector<CInterface*> calls;
};

// The made-up address is only an identity to compare. The callback stores the pointer and does not
// dereference it.
CInterface* FakeOwner(uintptr_t n) { return reinterpret_cast<CInterface*>(n); }

TEST_F(MainWndTest, InterfaceTimerIdsStartAt102AndAreNeverReused)
{
    const uint32_t first = Wnd().SetInterfaceTimer(FakeOwner(0x10), TimerLog::Callback, 100);
    EXPECT_EQ(first, 102u);
    EXPECT_TRUE(Wnd().KillInterfaceTimer(first));
    EXPECT_EQ(Wnd().SetInterfaceTimer(FakeOwner(0x20), TimerLog::Callback, 100), 103u);
    EXPECT_FALSE(Wnd().KillInterfaceTimer(first)) << "already stopped";
    EXPECT_FALSE(Wnd().KillInterfaceTimer(555));
    EXPECT_TRUE(Wnd().HasInterfaceTimer(103));
    // Caught by hand because the message text is checked as well as the type.
    try {
        Wnd().SetInterfaceTimer(nullptr, TimerLog::Callback, 100);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CMainWndInterf::SetInterfaceTimer: invalid parm");
    }
    EXPECT_THROW(Wnd().SetInterfaceTimer(FakeOwner(0x30), nullptr, 100), CStringError);
    // The last id given out was 103, and the two refused calls used up none, so this one gets 104.
    EXPECT_EQ(Wnd().SetInterfaceTimer(FakeOwner(0x30), TimerLog::Callback, 100), 104u);
}

TEST_F(MainWndTest, TimersCallTheirOwnersAndTheMainTimerUpdatesTheScreen)
{
    TimerLog::calls.clear();
    const uint32_t id = Wnd().SetInterfaceTimer(FakeOwner(0x40), TimerLog::Callback, 200);
    // One millisecond short of the 200 ms period; the next step lands exactly on it, which is
    // enough for the call.
    Advance(199);
    EXPECT_TRUE(TimerLog::calls.empty());
    Advance(1);
    ASSERT_EQ(TimerLog::calls.size(), 1u);
    EXPECT_EQ(TimerLog::calls[0], FakeOwner(0x40));
    Wnd().KillInterfaceTimer(id);
    // Two full periods of the stopped timer pass without adding a call.
    Advance(400);
    EXPECT_EQ(TimerLog::calls.size(), 1u);
    // 100 + 200 + 400 ms have passed: the 500 ms main timer came once.
    EXPECT_EQ(app->updates, 1);
}

TEST_F(MainWndTest, KeysMiceAndQuickMouseMoveReachTheApplication)
{
    Wnd().WindowProc(WindowMsg{WM_KEYDOWN, VK_RETURN, 1, nullptr});
    // F10 is a system key: it comes back as an ordinary key, the Alt bit with it.
    Wnd().WindowProc(WindowMsg{WM_SYSKEYDOWN, VK_F10, int32_t(1 | KF_ALTDOWN_BIT), nullptr});
    // Other system keys stay out.
    Wnd().WindowProc(WindowMsg{WM_SYSKEYDOWN, 'X', int32_t(1 | KF_ALTDOWN_BIT), nullptr});
    Drain();
    ASSERT_EQ(app->keys.size(), 2u);
    EXPECT_EQ(app->keys[0].key, VK_RETURN);
    EXPECT_EQ(app->keys[0].repeat, 1u);
    EXPECT_EQ(app->keys[1].key, VK_F10);
    EXPECT_NE(app->keys[1].flags & KF_ALTDOWN_BIT, 0u);

    Wnd().WindowProc(WindowMsg{WM_RBUTTONDOWN, MK_RBUTTON, MakeMouseData(30, 40), nullptr});
    ASSERT_EQ(app->mice.size(), 1u);
    EXPECT_EQ(app->mice[0], (std::vector<uint32_t>{WM_RBUTTONDOWN, MK_RBUTTON, 30, 40}));

    const int before = app->updates;
    AppPostQuickMouseMove();
    Drain();
    Wnd().WindowProc(WindowMsg{WM_MOUSEMOVE, 0, MakeMouseData(1, 1), nullptr});
    // The posted quick move and the direct WM_MOUSEMOVE together account for the two updates.
    EXPECT_EQ(app->updates, before + 2);
}

TEST_F(MainWndTest, ActivationGivesTheSoundBackAndTakesItAgain)
{
    ASSERT_TRUE(app->CreateSoundSystem());
    auto* sound = static_cast<CSoundSystemImpl*>(app->GetSoundSystem());
    ASSERT_NE(sound->GetDigitalDriver(), nullptr);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(sound->GetDigitalDriver()->IsReleased());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(sound->GetDigitalDriver()->IsReleased());
}

// The main loop, run headless until the window is closed.
class MainLoopTest : public FrameTest {};

struct CountingAnim : CAnim {
    // Reports no frame as due, so each true counted in dues was decided outside this class.
    bool IsFrameDue() override { return false; }
    void AnimFrame(Surface*, bool due) override
    {
        ++calls;
        dues += due ? 1 : 0;
    }
    int calls = 0;
    int dues = 0;
};

TEST_F(MainLoopTest, PassesPumpTheClockAndCloseEndsTheLoopCleanly)
{
    const std::string tick = dir.file("Tick.smk");
    WriteTickSmk(tick);
    ASSERT_TRUE(app->CreateSoundSystem());
    ASSERT_TRUE(app->CreateAnimEngine(tick));
    ASSERT_EQ(app->InitDirectDraw(0, true), 0);
    CountingAnim anim;
    // The engine gets the address of a local object, so the idle action takes it out again before
    // the close ends the loop and the engine is destroyed.
    app->GetAnimEngine()->AddAnim(&anim);
    CWindow* window = &Window();
    app->idleAction = [&](long) {
        if (app->idles == 50) {
            app->GetAnimEngine()->RemoveAnim(&anim);
            // Posted to the window's queue, so the running loop itself has to pick up the close.
            window->PostMessage(WindowMsg{WM_CLOSE, 0, 0, nullptr});
        }
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(app->closes, 1);
    // The removal happens in the 50th idle call, so the 49 passes before it must have reached the
    // animation. The bound leaves open whether the 50th did.
    EXPECT_GE(anim.calls, 49);
    EXPECT_GE(anim.dues, 1);
    EXPECT_GE(app->GetPassCount(), 50u);
    // Everything the frame owned is gone, the window still is.
    EXPECT_EQ(app->GetAnimEngine(), nullptr);
    EXPECT_EQ(app->GetSoundSystem(), nullptr);
    EXPECT_EQ(app->GetDirectDraw(), nullptr);
    EXPECT_NE(app->GetMainWnd(), nullptr);
}

TEST_F(MainLoopTest, AnErrorEscapingAPassEndsTheProgramWithMinusOne)
{
    ASSERT_TRUE(app->CreateSoundSystem());
    // The exception leaves the idle hook when its count is 3. Run turns it into the result -1 and
    // still frees the sound system.
    app->idleAction = [](long count) {
        if (count == 3)
            throw CStringError("test: failed pass");
    };
    EXPECT_EQ(app->Run(), -1);
    EXPECT_EQ(app->GetSoundSystem(), nullptr);
}

}  // namespace
