#pragma once
// The program's top-level window over SDL2. SDL's events come out as the game's window messages
// (WindowMessages.h); timers and posted messages join them in one queue, so the owner's loop
// reads everything through HasMessage and GetMessage.
//
// Activity: the window is active while it has the input focus and is not minimised; each
// change is reported once as WM_ACTIVATEAPP. Mouse positions are logical display pixels when a
// renderer with a logical size draws into the window. No double-click message is made: the
// game's window never asks for them.
//
// Typed text arrives as WM_CHAR, one message per character, and only while text input is on;
// it starts off, and the owner turns it on while a text field has the keyboard.
#include "platform/window/WindowMessages.h"
#include "platform/window/WindowTimers.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

class CWindow {
public:
    enum class Cursor { Arrow, Wait };

    // A borderless window of the size (full screen covers the desktop); null when SDL refuses.
    static std::unique_ptr<CWindow> Create(const std::string& title, int width, int height, bool fullScreen);
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    SDL_Window* GetSDLWindow() const { return m_window; }
    uint32_t GetWindowId() const { return m_windowId; }
    bool IsActive() const { return m_focus && !m_minimised; }
    bool IsMinimised() const { return m_minimised; }

    CWindowTimers& GetTimers() { return m_timers; }

    // A message is waiting (posted, from SDL, or a due timer); nothing is taken.
    bool HasMessage();
    // Takes the next message; false when none waits. Posted messages come first, then SDL's
    // events, then the first due timer (as WM_TIMER with its owner).
    bool GetMessage(WindowMsg& msg);
    void PostMessage(const WindowMsg& msg);
    // WM_QUIT with the exit code.
    void PostQuitMessage(int code);
    // The registered message "QuickMouseMove"; may be posted from any thread.
    static uint32_t GetQuickMouseMoveMessage();
    void PostQuickMouseMove();

    // SDL's text input (and with it the WM_CHAR messages) on or off.
    void SetTextInput(bool on);
    bool IsTextInput() const;

    void SetCursor(Cursor cursor);
    Cursor GetCursor() const { return m_cursor; }
    // The mouse position in logical display pixels.
    void GetCursorPos(int& x, int& y) const;
    void SetTitle(const std::string& title);
    // The window's icon from a BMP file; false when it cannot be read.
    bool SetIcon(const std::string& bmpFile);

    // Turns one SDL event into a message; false for events the game does not see. Public for
    // the window tests, which feed events of their own.
    bool Translate(const SDL_Event& event, WindowMsg& msg);

private:
    explicit CWindow(SDL_Window* window);
    bool Fetch();
    void SetActivity(bool focus, bool minimised);

    SDL_Window* m_window;
    uint32_t m_windowId;
    bool m_focus = false;
    bool m_minimised = false;
    std::deque<WindowMsg> m_queue;
    CWindowTimers m_timers;
    Cursor m_cursor = Cursor::Arrow;
    SDL_Cursor* m_cursors[2] = {nullptr, nullptr};
};

// The SDL key code as a Windows virtual-key code; 0 for keys the game has no code for.
uint32_t VirtualKeyFromSDL(int32_t sdlKey);

// The application's main window (the one the game's services put their timers on); null while
// there is none. The owner of the window sets it and clears it before deleting it.
CWindow* GetMainWindow();
void SetMainWindow(CWindow* window);
