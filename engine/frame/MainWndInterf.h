#pragma once
// The program's only top-level window: turns window messages into calls on the application
// frame, which hands them to the screen on top of the stack, and keeps the interface timers
// that screens and widgets start (each calls back a function with its owner). While a text
// field has the keyboard, keys and typed characters go to it alone.
#include "engine/interface/InterfaceHost.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CInterface;

struct tagINTERFACETIMER {
    CInterface* owner = nullptr;
    InterfaceTimerCallback callback = nullptr;
    uint32_t started = 0;
};

class CMainWndInterf {
public:
    static constexpr uint32_t kMainTimerId = 100;
    static constexpr uint32_t kMainTimerMs = 500;
    static constexpr uint32_t kFirstInterfaceTimerId = 102;

    CMainWndInterf();
    virtual ~CMainWndInterf();
    CMainWndInterf(const CMainWndInterf&) = delete;
    CMainWndInterf& operator=(const CMainWndInterf&) = delete;

    // Opens the window ("InterfLibWnd": borderless, black, at the logical display size) and
    // starts the main timer. False when the window cannot be made; it becomes the process's
    // main window otherwise.
    bool Create(const std::string& title);
    // Closes and forgets the window (no messages any more).
    void Destroy();
    CWindow* GetWindow() const { return m_window.get(); }
    bool HasWindow() const { return m_window != nullptr; }

    // A null owner or callback throws "CMainWndInterf::SetInterfaceTimer: invalid parm". The id
    // is used up also when the timer cannot start (0 is returned then); ids are never reused.
    uint32_t SetInterfaceTimer(CInterface* owner, InterfaceTimerCallback callback, uint32_t intervalMs);
    // Stops the timer when it runs; an id that was never started changes nothing.
    bool KillInterfaceTimer(uint32_t id);
    bool HasInterfaceTimer(uint32_t id) const { return m_interfaceTimers.count(id) != 0; }
    void PostQuickMouseMove();

    // Handles one message as the window procedure does.
    virtual void WindowProc(const WindowMsg& msg);

protected:
    virtual void OnPaint();
    virtual void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags);
    // A typed character (a Unicode code point).
    virtual void OnChar(uint32_t codePoint);
    virtual void OnSysKeyDown(const WindowMsg& msg);
    virtual void OnMouse(const WindowMsg& msg);
    virtual void OnSetCursor();
    virtual void OnActivateApp(bool active);
    virtual void OnTimer(uint32_t id);
    virtual void OnClose();

private:
    static void MainTimerProc(const void* owner, uint32_t id, void* context);

    std::unique_ptr<CWindow> m_window;
    uint32_t m_mainTimerId = kMainTimerId;
    uint32_t m_lastInterfaceTimerId = kFirstInterfaceTimerId - 1;
    std::map<uint32_t, tagINTERFACETIMER> m_interfaceTimers;
};
