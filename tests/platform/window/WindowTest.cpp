/*
 * Checks how a window turns SDL events into Windows-style messages. Events are either handed
 * straight to Translate, which gives at most one message per call, or pushed on SDL's queue and
 * read back through GetMessage, which may give several messages for one event. Both ways need the
 * window's own id in the event, so the fixture builds events from the live window. The tests also
 * cover the order of posted messages and timers, the text input switch, and the activity state
 * that follows focus and minimising.
 */
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = CWindow::Create("window test", 64, 48, false);
        ASSERT_TRUE(window);
        // Creating a window can queue events of its own; they are drained so that the first
        // message a test reads comes from what the test did.
        while (window->GetMessage(drop)) {
        }
    }
    // Builds a key press without touching SDL's queue. The event starts zeroed, so fields not set
    // here, such as the scan code, stay 0.
    SDL_Event Key(SDL_Keycode key, uint16_t mod = 0, bool repeat = false)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = window->GetWindowId();
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    }
    SDL_Event WindowEvent(uint8_t what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window->GetWindowId();
        e.window.event = what;
        return e;
    }
    std::unique_ptr<CWindow> window;
    WindowMsg drop;
};

TEST_F(WindowTest, KeysBecomeVirtualKeyMessages)
{
    // The keys are chosen for their differences: F10 gives the system message even without Alt,
    // while X needs Alt for it. Letters and digits use their upper-case character code as the
    // virtual key.
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        uint32_t message, vk;
    } cases[] = {
        {SDLK_RETURN, 0, WM_KEYDOWN, VK_RETURN},  {SDLK_ESCAPE, 0, WM_KEYDOWN, VK_ESCAPE},
        {SDLK_PAGEUP, 0, WM_KEYDOWN, VK_PRIOR},   {SDLK_PAGEDOWN, 0, WM_KEYDOWN, VK_NEXT},
        {SDLK_END, 0, WM_KEYDOWN, VK_END},        {SDLK_HOME, 0, WM_KEYDOWN, VK_HOME},
        {SDLK_LEFT, 0, WM_KEYDOWN, VK_LEFT},      {SDLK_DOWN, 0, WM_KEYDOWN, VK_DOWN},
        {SDLK_INSERT, 0, WM_KEYDOWN, VK_INSERT},  {SDLK_DELETE, 0, WM_KEYDOWN, VK_DELETE},
        {SDLK_KP_PLUS, 0, WM_KEYDOWN, VK_ADD},    {SDLK_KP_MINUS, 0, WM_KEYDOWN, VK_SUBTRACT},
        {SDLK_a, 0, WM_KEYDOWN, 'A'},             {SDLK_7, 0, WM_KEYDOWN, '7'},
        {SDLK_F10, 0, WM_SYSKEYDOWN, VK_F10},     {SDLK_F10, KMOD_LALT, WM_SYSKEYDOWN, VK_F10},
        {SDLK_x, KMOD_LALT, WM_SYSKEYDOWN, 'X'},
    };
    for (const Case& c : cases) {
        WindowMsg msg;
        ASSERT_TRUE(window->Translate(Key(c.key, c.mod), msg)) << c.key;
        EXPECT_EQ(msg.message, c.message) << c.key;
        EXPECT_EQ(msg.wParam, c.vk) << c.key;
        // Left Alt is the one modifier in the table, so a non-zero mod stands for Alt being down.
        EXPECT_EQ((uint32_t(msg.lParam) & KF_ALTDOWN_BIT) != 0, c.mod != 0) << c.key;
        // The low 16 bits of lParam hold the repeat count, which is 1 for a single event.
        EXPECT_EQ(uint32_t(msg.lParam) & 0xFFFF, 1u);
    }
    WindowMsg msg;
    // A held key is still delivered and is told apart by the repeat bit alone.
    ASSERT_TRUE(window->Translate(Key(SDLK_UP, 0, true), msg));
    EXPECT_NE(uint32_t(msg.lParam) & KF_REPEAT_BIT, 0u);
    // A key without a mapping yields no message at all.
    EXPECT_FALSE(window->Translate(Key(SDLK_CAPSLOCK), msg));
}

TEST_F(WindowTest, MouseButtonsAndMovesWithoutDoubleClicks)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window->GetWindowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 2;  // a double click still arrives as a plain press
    e.button.x = 12;
    e.button.y = 34;
    WindowMsg msg;
    ASSERT_TRUE(window->Translate(e, msg));
    EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
    EXPECT_EQ(GetMouseX(msg.lParam), 12);
    EXPECT_EQ(GetMouseY(msg.lParam), 34);
    // The same event is reused with a new type and button; its window id and position carry over.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_RIGHT;
    ASSERT_TRUE(window->Translate(e, msg));
    EXPECT_EQ(msg.message, WM_RBUTTONUP);
    e.button.button = SDL_BUTTON_MIDDLE;
    // The middle button has no message here, so Translate refuses it.
    EXPECT_FALSE(window->Translate(e, msg));

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = window->GetWindowId();
    move.motion.x = 5;
    move.motion.y = 6;
    // The move goes through the queue because one motion yields two messages, and Translate can
    // hand back just one.
    SDL_PushEvent(&move);
    ASSERT_TRUE(window->GetMessage(msg));
    EXPECT_EQ(msg.message, WM_SETCURSOR);  // asked before the move, as Windows does
    ASSERT_TRUE(window->GetMessage(msg));
    EXPECT_EQ(msg.message, WM_MOUSEMOVE);
    EXPECT_EQ(GetMouseX(msg.lParam), 5);
}

TEST_F(WindowTest, TypedTextBecomesOneCharacterMessageEach)
{
    // Sends one text event and collects the characters until the queue is empty. Reading
    // everything also keeps one call's leftovers out of the next.
    auto typed = [&](const std::string& bytes) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window->GetWindowId();
        // The copy stops at the size of SDL's fixed array. Shorter texts end in a zero because the
        // event was zeroed; a text that fills the array has none, which the 40-byte case below
        // relies on.
        std::memcpy(e.text.text, bytes.data(), std::min(bytes.size(), sizeof(e.text.text)));
        EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        std::vector<uint32_t> chars;
        WindowMsg msg;
        while (window->GetMessage(msg)) {
            EXPECT_EQ(msg.message, WM_CHAR);
            chars.push_back(msg.wParam);
        }
        return chars;
    };
    // A letter, e acute, the euro sign and a character outside the 8-bit code page all arrive
    // as code points, in order.
    EXPECT_EQ(typed("a\xc3\xa9\xe2\x82\xac\xe4\xb8\x80"), (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x4E00}));
    // Malformed bytes are left out, the rest still comes.
    EXPECT_EQ(typed("\xff" "b\xc0\xaf" "c\xe2\x82"), (std::vector<uint32_t>{'b', 'c'}));
    // Text made of stray continuation bytes alone gives no message, not an empty or zero
    // character.
    EXPECT_TRUE(typed("\x80\x80").empty());
    // A full text array without an ending zero is read no further than the array.
    EXPECT_EQ(typed(std::string(40, 'x')).size(), sizeof(SDL_TextInputEvent::text));
}

TEST_F(WindowTest, TextInputIsOffUntilAsked)
{
    EXPECT_FALSE(window->IsTextInput());
    window->SetTextInput(true);
    EXPECT_TRUE(window->IsTextInput());
    EXPECT_TRUE(SDL_IsTextInputActive());
    // Asking twice must not need two switches off: a single false below ends the input.
    window->SetTextInput(true);
    EXPECT_TRUE(window->IsTextInput());
    window->SetTextInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(WindowTest, ActivityFollowsFocusAndMinimising)
{
    WindowMsg msg;
    // Focus is given by hand so the test starts from an active window whatever the desktop did,
    // and messages caused by that are drained.
    window->Translate(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), msg);
    while (window->GetMessage(msg)) {
    }
    ASSERT_TRUE(window->IsActive());
    SDL_Event lost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_PushEvent(&lost);
    ASSERT_TRUE(window->GetMessage(msg));
    EXPECT_EQ(msg.message, WM_ACTIVATEAPP);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(window->IsActive());
    SDL_Event gained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event minimised = WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // Both events are queued before either is read, so activation and deactivation must come out
    // as two separate messages in order, with wParam 1 and then 0.
    ASSERT_EQ(SDL_PushEvent(&gained), 1) << SDL_GetError();
    ASSERT_EQ(SDL_PushEvent(&minimised), 1);
    ASSERT_TRUE(window->GetMessage(msg));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(window->GetMessage(msg));
    EXPECT_EQ(msg.message, WM_ACTIVATEAPP);
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_FALSE(window->IsActive());
    // Minimising ends activity even though no focus loss was sent.
    EXPECT_TRUE(window->IsMinimised());
}

TEST_F(WindowTest, PostedMessagesComeFirstThenTimers)
{
    struct Counter {
        int n = 0;
    } counter;
    // The period of 0 is raised to the minimum, so the timer is not yet due when the posted
    // messages are read. The counter's address serves purely as the owner key.
    window->GetTimers().SetTimer(&counter, 3, 0, [](const void*, uint32_t, void*) {}, nullptr);
    window->PostQuickMouseMove();
    window->PostQuitMessage(7);
    WindowMsg msg;
    ASSERT_TRUE(window->GetMessage(msg));
    // The quit message was posted after the mouse move and still comes first.
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    ASSERT_TRUE(window->GetMessage(msg));
    EXPECT_EQ(msg.message, CWindow::GetQuickMouseMoveMessage());
    // Waits the shortest period plus 2 ms of margin on the real clock.
    SDL_Delay(CWindowTimers::kMinimumMs + 2);
    ASSERT_TRUE(window->HasMessage());
    ASSERT_TRUE(window->GetMessage(msg));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(msg.timerOwner, &counter);
}

TEST_F(WindowTest, MainWindowIsKeptForTheProcess)
{
    EXPECT_EQ(GetMainWindow(), nullptr);
    // The process-wide pointer is set to the fixture's window, so it is cleared again before the
    // window is destroyed and the next test expects null.
    SetMainWindow(window.get());
    EXPECT_EQ(GetMainWindow(), window.get());
    SetMainWindow(nullptr);
}

}  // namespace
