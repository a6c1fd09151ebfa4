#include "engine/frame/MainWndInterf.h"

#include "engine/frame/AppInterf.h"
#include "engine/interface/EditBox.h"
#include "engine/interface/Interface.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The frame as the client has it: keys go on from the application to the top screen.
class PlainApp : public CAppInterf {};

// A screen that records the keys it gets, holding one edit box that records the keys its
// callback sees and keeps Return and Escape for itself, as the game's dialogs do.
class CTypingScreen : public CTopInterface {
public:
    explicit CTypingScreen(std::vector<std::string>* log, int32_t limit = 6) : m_log(log)
    {
        const RECT area{10, 10, 200, 30};
        AddChild(&m_slot, m_edit = new CEditBoxInterf(this, &area, limit, &CTypingScreen::EditKey, this,
                                                    RGB(255, 255, 255), RGB(0, 0, 0)));
    }
    int OnKey(uint32_t key, uint32_t flags) override
    {
        m_log->push_back("screen " + std::to_string(key));
        return CTopInterface::OnKey(key, flags);
    }
    CEditBoxInterf* Edit() const { return m_edit; }
    void KillEdit()
    {
        KillChild(m_slot);
        m_edit = nullptr;
    }

private:
    static int EditKey(void* context, uint32_t key)
    {
        static_cast<CTypingScreen*>(context)->m_log->push_back("edit " + std::to_string(key));
        return key == VK_RETURN || key == VK_ESCAPE;
    }

    std::vector<std::string>* m_log;
    ChildInterfIndex m_slot;
    CEditBoxInterf* m_edit = nullptr;
};

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<PlainApp>();
        ASSERT_TRUE(app->CreateMainWindow("text input test"));
        ASSERT_EQ(app->InitDirectDraw(0, false), 0);
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.windowID = Window().GetWindowId();
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&focus);
        Drain();
        ASSERT_TRUE(IsAppActive());
    }
    void TearDown() override
    {
        app->GetInterfaceStack().DeleteAll();
        app.reset();
    }
    CWindow& Window() { return *app->GetMainWnd()->GetWindow(); }
    void Drain()
    {
        WindowMsg msg;
        while (Window().GetMessage(msg))
            if (msg.message != WM_QUIT)
                app->GetMainWnd()->WindowProc(msg);
    }
    void Press(SDL_Keycode key)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = Window().GetWindowId();
        e.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        Drain();
    }
    // As SDL delivers typed text: UTF-8, some characters at a time.
    void Type(const std::string& utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Window().GetWindowId();
        std::memcpy(e.text.text, utf8.data(), std::min(utf8.size(), sizeof(e.text.text) - 1));
        SDL_PushEvent(&e);
        Drain();
    }
    CTypingScreen* PushScreen()
    {
        auto* screen = new CTypingScreen(&log);
        app->PushInterface(screen);
        return screen;
    }

    std::unique_ptr<PlainApp> app;
    std::vector<std::string> log;
};

TEST_F(TextInputTest, TheFocusedBoxTakesTypedTextAndEveryKey)
{
    CTypingScreen* screen = PushScreen();
    EXPECT_FALSE(Window().IsTextInput());
    screen->Edit()->Show(1);
    ASSERT_EQ(CEditBoxInterf::GetFocus(), screen->Edit());
    EXPECT_TRUE(Window().IsTextInput());

    // 8-bit text, limited to six characters: the tab is no text, the CJK character has no code.
    Type("a\tb\xc3\xa9");
    Type("\xe2\x82\xac\xe4\xb8\x80");
    Type("cdefgh");
    EXPECT_EQ(screen->Edit()->GetText(), std::string("ab\xe9\x80" "cd"));

    for (SDL_Keycode key : {SDLK_RETURN, SDLK_ESCAPE, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_BACKSPACE, SDLK_a})
        Press(key);
    EXPECT_EQ(log, (std::vector<std::string>{"edit 13", "edit 27", "edit 38", "edit 40", "edit 37", "edit 8",
                                             "edit 65"}));
    // Left and back space took out the "c"; the letter's key typed nothing by itself.
    EXPECT_EQ(screen->Edit()->GetText(), std::string("ab\xe9\x80" "d"));
    Type("Z");
    EXPECT_EQ(screen->Edit()->GetText(), std::string("ab\xe9\x80" "Zd"));
}

TEST_F(TextInputTest, WithoutAFocusedBoxKeysReachTheTopScreenAndTextIsNobodys)
{
    CTypingScreen* screen = PushScreen();
    Press(SDLK_RETURN);
    Press(SDLK_a);
    Type("x");
    EXPECT_EQ(log, (std::vector<std::string>{"screen 13", "screen 65"}));
    EXPECT_EQ(screen->Edit()->GetText(), "");

    // A screen pushed over the box takes the keyboard from it; popping it gives it back.
    screen->Edit()->Show(1);
    CTypingScreen* cover = PushScreen();
    EXPECT_EQ(CEditBoxInterf::GetFocus(), nullptr);
    EXPECT_FALSE(Window().IsTextInput());
    log.clear();
    Press(SDLK_ESCAPE);
    Type("y");
    EXPECT_EQ(log, (std::vector<std::string>{"screen 27"}));
    EXPECT_EQ(screen->Edit()->GetText(), "");
    EXPECT_EQ(app->PopInterface(), cover);
    delete cover;
    EXPECT_TRUE(screen->Edit()->HasFocus());
    EXPECT_TRUE(Window().IsTextInput());
    Type("w");
    EXPECT_EQ(screen->Edit()->GetText(), "w");

    // Hiding the box ends typing; the keys go to the screen again.
    screen->Edit()->Show(0);
    EXPECT_FALSE(Window().IsTextInput());
    log.clear();
    Press(SDLK_LEFT);
    EXPECT_EQ(log, (std::vector<std::string>{"screen 37"}));
}

TEST_F(TextInputTest, DeletingTheFocusedBoxEndsTyping)
{
    CTypingScreen* screen = PushScreen();
    screen->Edit()->Show(1);
    ASSERT_TRUE(Window().IsTextInput());
    screen->KillEdit();
    EXPECT_EQ(CEditBoxInterf::GetFocus(), nullptr);
    EXPECT_FALSE(Window().IsTextInput());
    Press(SDLK_RETURN);
    Type("q");
    EXPECT_EQ(log, (std::vector<std::string>{"screen 13"}));
}

}  // namespace
