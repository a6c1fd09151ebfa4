/*
 * Holds the one installed host pointer and implements the host that forwards the widgets' requests
 * to the running application. Display, timers and redraws go to the application frame, the cursor
 * and text input to the main window, and screen removal and capture work on the stack it was
 * given. Stack and window may be missing, and the calls that use them then do nothing or report
 * failure.
 */
#include "engine/interface/InterfaceHost.h"

#include "engine/frame/AppInterf.h"
#include "engine/frame/MainWndInterf.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/interface/Interface.h"
#include "platform/sys/Error.h"

namespace {
CInterfaceHost* g_host = nullptr;
}

void SetInterfaceHost(CInterfaceHost* host) { g_host = host; }

CInterfaceHost* GetInterfaceHost() { return g_host; }

CInterfaceHost& InterfaceHost()
{
    if (!g_host)
        throw CStringError("InterfaceHost( ): no interface host");
    return *g_host;
}

Surface* InterfDisplaySurface() { return g_host ? g_host->GetDisplaySurface() : nullptr; }

CAppInterfaceHost::CAppInterfaceHost(CInterfaceStack* stack, StringLoader loader)
    : m_stack(stack), m_loader(std::move(loader))
{
}

Display* CAppInterfaceHost::GetDisplay() { return AppDirectDraw(); }

SIZE CAppInterfaceHost::GetScreenSize() { return AppInterface()->GetScreenSize(); }

Surface* CAppInterfaceHost::GetDisplaySurface() { return AppPrimarySurface(); }

// The leading :: is needed: without it the member would call itself without end.
bool CAppInterfaceHost::IsAppActive() { return ::IsAppActive(); }

bool CAppInterfaceHost::RemoveInterface(CInterface* screen)
{
    if (!m_stack || !m_stack->Remove(screen))
        return false;
    // Redraws only after a real removal, so that the screens left over cover what the removed one
    // showed.
    AppInterface()->RedrawScreen();
    return true;
}

uint32_t CAppInterfaceHost::SetInterfaceTimer(CInterface* owner, InterfaceTimerCallback callback, uint32_t intervalMs)
{
    CMainWndInterf* wnd = AppInterface()->GetMainWnd();
    return wnd ? wnd->SetInterfaceTimer(owner, callback, intervalMs) : 0;
}

bool CAppInterfaceHost::KillInterfaceTimer(uint32_t id)
{
    // Elements stop their timers in their destructors, also after the application has gone.
    try {
        CMainWndInterf* wnd = AppInterface()->GetMainWnd();
        return wnd && wnd->KillInterfaceTimer(id);
    } catch (const CStringError&) {
        // An exception leaving a destructor would end the program, so a missing application counts
        // as nothing stopped.
        return false;
    }
}

std::unique_ptr<CSurfMoniker> CAppInterfaceHost::CaptureScreen()
{
    const SIZE size = GetScreenSize();
    Display* display = GetDisplay();
    if (!display || size.cx < 1 || size.cy < 1)
        return nullptr;
    auto shot = std::make_unique<CBufferSurfMoniker>(display, size);
    // A null rectangle makes every screen draw itself in full, bottom first.
    if (m_stack)
        m_stack->Draw(shot->GetSurface(), nullptr);
    return shot;
}

POINT CAppInterfaceHost::GetCursorPos()
{
    POINT p;
    if (CWindow* window = GetMainWindow())
        window->GetCursorPos(p.x, p.y);
    return p;
}

void CAppInterfaceHost::SetCursor(HCURSOR cursor)
{
    if (CWindow* window = GetMainWindow())
        window->SetCursor(cursor);
}

// An empty loader, the default, finds no text and leaves the string untouched.
bool CAppInterfaceHost::LoadString(uint32_t id, std::string& text) { return m_loader && m_loader(id, text); }

void CAppInterfaceHost::SetTextInput(bool on)
{
    if (CWindow* window = GetMainWindow())
        window->SetTextInput(on);
}
