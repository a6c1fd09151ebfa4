/*
 * Opens the main window and routes its messages and timer ticks. Create makes the window and
 * starts the main timer, and Destroy stops the timers before closing it. WindowProc sorts what
 * arrives and calls the matching handler, which passes it to the application, the focused edit box
 * or a stored timer callback. Window timers come back through WindowProc as WM_TIMER messages, so
 * a tick takes the same path as other input. Most handlers call AppInterface, which throws when no
 * application is running.
 */
#include "engine/frame/MainWndInterf.h"

#include "engine/frame/AppInterf.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "engine/interface/EditBox.h"
#include "engine/interface/Interface.h"
#include "engine/sound/SoundSystem.h"
#include "platform/display/Palette.h"
#include "platform/display/Resources.h"
#include "platform/sys/Error.h"
#include "platform/window/Utf8.h"

namespace {

// Wraps the tick as WM_TIMER with the window itself as timer owner, which makes WindowProc choose
// OnTimer instead of firing the timer's routine again.
void InterfaceTimerProc(const void* owner, uint32_t id, void*)
{
    // The owner of every timer of the main window is the window object itself.
    auto* wnd = const_cast<CMainWndInterf*>(static_cast<const CMainWndInterf*>(owner));
    wnd->WindowProc(WindowMsg{WM_TIMER, id, 0, owner});
}

}  // namespace

CMainWndInterf::CMainWndInterf() = default;

CMainWndInterf::~CMainWndInterf() { Destroy(); }

bool CMainWndInterf::Create(const std::string& title)
{
    // A second call keeps the open window and ignores the new title.
    if (m_window)
        return true;
    const CAppInterf::DisplayMode mode = CAppInterf::kDisplayModes[0];
    m_window = CWindow::Create(title, mode.width, mode.height, false);
    if (!m_window)
        return false;
    const std::string icon = FindBitmapResource(128);
    if (!icon.empty())
        m_window->SetIcon(icon);
    m_window->SetCursor(CWindow::Cursor::Arrow);
    // An edit box may already have the keyboard before the window exists, so the text input state
    // is taken from the current focus.
    m_window->SetTextInput(CEditBoxInterf::GetFocus() != nullptr);
    SetMainWindow(m_window.get());
    m_window->GetTimers().SetTimer(this, m_mainTimerId, kMainTimerMs, MainTimerProc, nullptr);
    return true;
}

void CMainWndInterf::Destroy()
{
    if (!m_window)
        return;
    // The timers belong to the window and carry a pointer to this object, so they are stopped
    // while both exist. The process-wide pointer is cleared before the window is deleted and would
    // dangle otherwise.
    m_window->GetTimers().KillTimers(this);
    if (GetMainWindow() == m_window.get())
        SetMainWindow(nullptr);
    m_window.reset();
    // The id counter is not reset, so an id kept from before cannot match a timer of a window
    // created later.
    m_interfaceTimers.clear();
}

void CMainWndInterf::MainTimerProc(const void* owner, uint32_t id, void*)
{
    InterfaceTimerProc(owner, id, nullptr);
}

uint32_t CMainWndInterf::SetInterfaceTimer(CInterface* owner, InterfaceTimerCallback callback, uint32_t intervalMs)
{
    if (!owner || !callback)
        throw CStringError("CMainWndInterf::SetInterfaceTimer: invalid parm");
    // The counter starts at 101 and is raised before use: the first id is 102, clear of the main
    // timer's 100.
    const uint32_t id = ++m_lastInterfaceTimerId;
    if (!m_window || !m_window->GetTimers().SetTimer(this, id, intervalMs, InterfaceTimerProc, nullptr))
        return 0;
    // Recorded only once the window timer runs. The third field holds the id, and
    // KillInterfaceTimer refuses an entry where it is 0.
    m_interfaceTimers[id] = tagINTERFACETIMER{owner, callback, id};
    return id;
}

bool CMainWndInterf::KillInterfaceTimer(uint32_t id)
{
    const auto it = m_interfaceTimers.find(id);
    if (it == m_interfaceTimers.end() || !it->second.owner || !it->second.callback || !it->second.started)
        return false;
    // The entry is erased whatever KillTimer answers; the result only tells whether a window timer
    // was stopped.
    bool killed = m_window && m_window->GetTimers().KillTimer(this, id);
    m_interfaceTimers.erase(it);
    return killed;
}

void CMainWndInterf::PostQuickMouseMove()
{
    if (m_window)
        m_window->PostQuickMouseMove();
}

void CMainWndInterf::WindowProc(const WindowMsg& msg)
{
    // Handled exactly like WM_MOUSEMOVE below: the top screen is updated and no position is passed
    // on.
    if (msg.message == CWindow::GetQuickMouseMoveMessage()) {
        AppInterface()->UpdateTopInterface();
        return;
    }
    switch (msg.message) {
    case WM_PAINT: OnPaint(); break;
    // The low 16 bits of lParam are the repeat count, while the flags argument gets the whole
    // value: 0x00010003 gives repeat 3 and flags 0x00010003.
    case WM_KEYDOWN: OnKeyDown(msg.wParam, uint32_t(msg.lParam) & 0xFFFF, uint32_t(msg.lParam)); break;
    case WM_CHAR: OnChar(msg.wParam); break;
    case WM_SYSKEYDOWN: OnSysKeyDown(msg); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: OnMouse(msg); break;
    case WM_MOUSEMOVE: AppInterface()->UpdateTopInterface(); break;
    case WM_SETCURSOR: OnSetCursor(); break;
    case WM_ACTIVATEAPP: OnActivateApp(msg.wParam != 0); break;
    case WM_TIMER:
        if (msg.timerOwner == this)
            OnTimer(msg.wParam);
        else if (m_window)
            m_window->GetTimers().Fire(msg.timerOwner, msg.wParam);  // a timer with its own routine
        break;
    case WM_CLOSE: OnClose(); break;
    default: break;
    }
}

void CMainWndInterf::OnPaint()
{
    CAppInterf* app = AppInterface();
    // Erasing the background: the black brush, while no screen covers the window.
    Surface* primary = app->GetTopInterface() ? nullptr : AppPrimarySurface();
    // The primary surface is also null while the application is inactive, so nothing is filled
    // then. Without a display palette, index 0 is used.
    if (primary)
        FillSurface(primary, app->GetDDPalette() ? app->GetDDPalette()->Nearest(RGB(0, 0, 0)) : 0, nullptr);
    app->DrawTopInterface();
}

void CMainWndInterf::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags)
{
    // As with the native edit window it replaces: the field with the keyboard takes every key.
    if (CEditBoxInterf* edit = CEditBoxInterf::GetFocus()) {
        edit->KeyDown(key);
        return;
    }
    AppInterface()->OnKey(key, repeat, flags);
}

void CMainWndInterf::OnChar(uint32_t codePoint)
{
    // Characters typed while no field has the keyboard are nobody's.
    if (CEditBoxInterf* edit = CEditBoxInterf::GetFocus())
        edit->TextInput(EncodeUtf8(codePoint));
}

void CMainWndInterf::OnSysKeyDown(const WindowMsg& msg)
{
    // F10 opens no window menu: it comes back as an ordinary key, Alt state and all.
    if (msg.wParam == VK_F10 && m_window)
        m_window->PostMessage(WindowMsg{WM_KEYDOWN, VK_F10, msg.lParam, nullptr});
}

void CMainWndInterf::OnMouse(const WindowMsg& msg)
{
    AppInterface()->OnMouse(msg.wParam, GetMouseX(msg.lParam), GetMouseY(msg.lParam), msg.message);
}

void CMainWndInterf::OnSetCursor()
{
    // The arrow is only the fallback for when the application reports that it set no cursor.
    if (!AppInterface()->UpdateCursor() && m_window)
        m_window->SetCursor(CWindow::Cursor::Arrow);
}

void CMainWndInterf::OnActivateApp(bool active)
{
    CAppInterf* app = AppInterface();
    if (CInterface* top = app->GetTopInterface())
        top->Activate(active ? 1 : 0, 1);
    if (CSoundSystem* sound = app->GetSoundSystem())
        sound->SuspendDigital(active);
}

void CMainWndInterf::OnTimer(uint32_t id)
{
    // Updates the top screen every 500 ms even when the mouse does not move.
    if (id == m_mainTimerId) {
        AppInterface()->UpdateTopInterface();
        return;
    }
    // A tick that arrives after its timer was killed finds no entry and is dropped.
    const auto it = m_interfaceTimers.find(id);
    if (it != m_interfaceTimers.end() && it->second.owner && it->second.callback) {
        const tagINTERFACETIMER timer = it->second;  // the callback may kill its own timer
        timer.callback(timer.owner);
    }
}

void CMainWndInterf::OnClose()
{
    // The application's handler runs before the quit message is posted; the window is tested
    // afterwards because it may be gone by then.
    AppInterface()->OnMainWndClose();
    if (m_window)
        m_window->PostQuitMessage(0);
}
