/*
 * A recording application and a gtest fixture that gives each test its own, with a main window
 * already created. Window events are pushed as SDL events, then pulled from the window's queue and
 * handed to the window procedure by hand. The recorder overrides the application's hooks without
 * calling the base versions, so tests read the results from its vectors and counters.
 */
#pragma once
// An application with its main window, headless, for the frame's tests.
#include "engine/frame/AppInterf.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace frametest {

// Records what the frame hands on to the client application.
class TestApp : public CAppInterf {
public:
    struct Key {
        uint32_t key, repeat, flags;
    };
    void OnKey(uint32_t key, uint32_t repeat, uint32_t flags) override { keys.push_back(Key{key, repeat, flags}); }
    void OnMouse(uint32_t flags, int x, int y, uint32_t message) override
    {
        // Stored as message, flags, x, y, which is not the parameter order.
        mice.push_back({message, flags, uint32_t(x), uint32_t(y)});
    }
    void UpdateTopInterface() override { ++updates; }
    void CloseHook() override { ++closes; }
    bool OnIdle(long count) override
    {
        ++idles;
        if (idleAction)
            idleAction(count);
        return false;
    }

    std::vector<Key> keys;
    std::vector<std::vector<uint32_t>> mice;
    int updates = 0;
    int closes = 0;
    int idles = 0;
    std::function<void(long)> idleAction;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<TestApp>();
        ASSERT_TRUE(app->CreateMainWindow("frame test"));
        Drain();
    }
    // Destroys the application while the members of derived fixtures, such as a manual clock,
    // still exist; left to the destructors, those would go first.
    void TearDown() override { app.reset(); }
    CWindow& Window() { return *app->GetMainWnd()->GetWindow(); }
    // Takes every waiting window message through the window procedure.
    void Drain()
    {
        WindowMsg msg;
        while (Window().GetMessage(msg))
            if (msg.message != WM_QUIT)
                app->GetMainWnd()->WindowProc(msg);
    }
    void PushWindowEvent(uint8_t what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = Window().GetWindowId();
        e.window.event = what;
        SDL_PushEvent(&e);
        Drain();
    }

    TempDir dir;
    std::unique_ptr<TestApp> app;
};

}  // namespace frametest
