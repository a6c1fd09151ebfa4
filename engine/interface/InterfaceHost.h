#pragma once
// What the interface library asks of the application that shows it: the display, the screen
// stack, interface timers, the cursor and the string table. The application installs one host
// for as long as it runs; tests install one of their own, so the widgets run without a window.
#include "platform/display/GdiTypes.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CInterface;
class CInterfaceStack;
class CSurfMoniker;
class Display;
class Surface;

using HCURSOR = CWindow::Cursor;
using InterfaceTimerCallback = void (*)(CInterface* owner);

class CInterfaceHost {
public:
    virtual ~CInterfaceHost() = default;

    // Makes the off-screen surfaces of the widgets; null when there is no display.
    virtual Display* GetDisplay() = 0;
    // The display's size in pixels: the area of every screen.
    virtual SIZE GetScreenSize() = 0;
    // The surface screens draw on at once; null while the application is inactive.
    virtual Surface* GetDisplaySurface() = 0;
    virtual bool IsAppActive() = 0;
    // The application's screen stack; null when there is none.
    virtual CInterfaceStack* GetInterfaceStack() = 0;
    // Takes the screen off the stack wherever it is and shows what is left; false when it was
    // not on the stack.
    virtual bool RemoveInterface(CInterface* screen) = 0;
    // A new timer calling back with the owner every interval; 0 when none was started.
    virtual uint32_t SetInterfaceTimer(CInterface* owner, InterfaceTimerCallback callback, uint32_t intervalMs) = 0;
    virtual bool KillInterfaceTimer(uint32_t id) = 0;
    // A new off-screen copy of the display's size with every stacked screen drawn into it,
    // bottom first; null when it cannot be made.
    virtual std::unique_ptr<CSurfMoniker> CaptureScreen() = 0;
    virtual POINT GetCursorPos() = 0;
    virtual void SetCursor(HCURSOR cursor) = 0;
    // The string-table text of the id; false when there is none.
    virtual bool LoadString(uint32_t id, std::string& text) = 0;
    // Whether typed text is wanted: a text field has the keyboard. A host without a keyboard
    // ignores it.
    virtual void SetTextInput(bool) {}
};

// The host the widgets use; null until one is installed. The caller keeps ownership and
// uninstalls (null) before deleting it.
void SetInterfaceHost(CInterfaceHost* host);
CInterfaceHost* GetInterfaceHost();
// The installed host; throws "InterfaceHost( ): no interface host" when there is none.
CInterfaceHost& InterfaceHost();
// The display surface, or null while inactive or without a host.
Surface* InterfDisplaySurface();

// The host of the running application frame: its display, main window, cursor and timers; the
// stack is the one the application owns, the string table the client's.
class CAppInterfaceHost : public CInterfaceHost {
public:
    using StringLoader = std::function<bool(uint32_t id, std::string& text)>;

    explicit CAppInterfaceHost(CInterfaceStack* stack, StringLoader loader = {});

    Display* GetDisplay() override;
    SIZE GetScreenSize() override;
    Surface* GetDisplaySurface() override;
    bool IsAppActive() override;
    CInterfaceStack* GetInterfaceStack() override { return m_stack; }
    bool RemoveInterface(CInterface* screen) override;
    uint32_t SetInterfaceTimer(CInterface* owner, InterfaceTimerCallback callback, uint32_t intervalMs) override;
    bool KillInterfaceTimer(uint32_t id) override;
    std::unique_ptr<CSurfMoniker> CaptureScreen() override;
    POINT GetCursorPos() override;
    void SetCursor(HCURSOR cursor) override;
    bool LoadString(uint32_t id, std::string& text) override;
    void SetTextInput(bool on) override;

private:
    CInterfaceStack* m_stack;
    StringLoader m_loader;
};
