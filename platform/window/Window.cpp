/*
 * Turns SDL2 events into window messages and hands them out from one deque, together with posted
 * messages and due timers. Fetch is called only when that deque is empty; it polls SDL and passes
 * each event to Translate, which returns one message and may queue more. Timers are asked last,
 * when neither the deque nor SDL has anything. Windows are made through Create, which starts the
 * SDL subsystems that the destructor ends.
 */
#include "platform/window/Window.h"

#include "platform/window/Utf8.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace {

// This number is fixed, while the SDL event type that carries it is known only at run time;
// Translate maps the one to the other.
constexpr uint32_t kQuickMouseMove = 0xC001;

// The SDL event type that carries "QuickMouseMove" across threads.
uint32_t QuickMouseMoveEventType()
{
    // The first caller registers the type and other threads wait for it, so they all see one
    // number. SDL answers uint32_t(-1) when it has none left; that becomes 0, which the callers
    // read as no type.
    static std::once_flag once;
    static uint32_t type = 0;
    std::call_once(once, [] {
        const uint32_t t = SDL_RegisterEvents(1);
        type = t == uint32_t(-1) ? 0 : t;
    });
    return type;
}

// The buttons come from the caller's mask, but Shift and Ctrl from the keyboard state at the time
// of the call, because SDL's mouse events carry no modifiers. Left button with Ctrl gives 0x0001 |
// 0x0008 = 0x0009.
uint32_t MouseFlags(uint32_t buttons)
{
    uint32_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mod & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

}  // namespace

// The ranges work because SDL's letter and digit codes are their ASCII values and F1 to F12 are
// consecutive. SDLK_c gives 65 + 2 = 67, and SDLK_F10 gives 112 + 9 = 121, which is VK_F10.
uint32_t VirtualKeyFromSDL(int32_t key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return uint32_t('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return uint32_t('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + uint32_t(key - SDLK_F1);
    // Left and right modifiers share a code, as do the main and keypad Enter, plus and minus. Only
    // the scancode in the message's lParam still tells them apart.
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_PLUS:
    case SDLK_PLUS: return VK_ADD;
    case SDLK_KP_MINUS:
    case SDLK_MINUS: return VK_SUBTRACT;
    default: return 0;
    }
}

std::unique_ptr<CWindow> CWindow::Create(const std::string& title, int width, int height, bool fullScreen)
{
    // SDL counts the starts of a subsystem, so each successful start needs one quit: on failure
    // that happens below, otherwise in the destructor.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return nullptr;
    const uint32_t flags = SDL_WINDOW_BORDERLESS | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    QuickMouseMoveEventType();
    // SDL starts with text input on; no field has the keyboard yet.
    SDL_StopTextInput();
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<CWindow>(new CWindow(window));
}

CWindow::CWindow(SDL_Window* window) : m_window(window), m_windowId(SDL_GetWindowID(window))
{
    SDL_RaiseWindow(window);
    const uint32_t flags = SDL_GetWindowFlags(window);
    m_minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
    // Drivers without a window manager (offscreen, dummy) never hand out the focus: a shown
    // window counts as focused until SDL says otherwise.
    m_focus = (flags & SDL_WINDOW_INPUT_FOCUS) != 0 || SDL_GetKeyboardFocus() == window ||
              SDL_GetKeyboardFocus() == nullptr;
    // The order matches the index SetCursor uses: 0 for the arrow, 1 for waiting. Either may be
    // null when the driver has no such cursor, hence the tests before use.
    m_cursors[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    m_cursors[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
}

CWindow::~CWindow()
{
    for (SDL_Cursor*& c : m_cursors)
        if (c)
            SDL_FreeCursor(c);
    SDL_DestroyWindow(m_window);
    // Comes last, because freeing the cursors and the window still needs the video subsystem.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Compares the state before and after, so only a real change is queued. Losing the focus and then
// being minimised gives a single WM_ACTIVATEAPP with wParam 0, as the second call finds the window
// inactive already.
void CWindow::SetActivity(bool focus, bool minimised)
{
    const bool was = IsActive();
    m_focus = focus;
    m_minimised = minimised;
    if (was != IsActive())
        m_queue.push_back(WindowMsg{WM_ACTIVATEAPP, IsActive() ? 1u : 0u, 0, nullptr});
}

// Returns the event's first message in msg and appends further ones to m_queue. A false result
// leaves msg at its defaults, yet an activity change may still have been queued.
bool CWindow::Translate(const SDL_Event& e, WindowMsg& msg)
{
    msg = WindowMsg{};
    switch (e.type) {
    case SDL_QUIT:
        msg.message = WM_CLOSE;
        return true;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != m_windowId)
            return false;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            msg.message = WM_CLOSE;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            msg.message = WM_PAINT;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: SetActivity(true, m_minimised); return false;
        case SDL_WINDOWEVENT_FOCUS_LOST: SetActivity(false, m_minimised); return false;
        case SDL_WINDOWEVENT_MINIMIZED: SetActivity(m_focus, true); return false;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: SetActivity(m_focus, false); return false;
        default: return false;
        }
    case SDL_KEYDOWN: {
        const uint32_t vk = VirtualKeyFromSDL(e.key.keysym.sym);
        if (vk == 0)
            return false;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        // As on Windows: keys with Alt held, F10 and Alt itself are system keys.
        msg.message = (alt || vk == VK_F10 || vk == VK_MENU) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        msg.wParam = vk;
        // The low word is a repeat count of 1, and bits 16 to 23 hold the low byte of SDL's own
        // scancode. Scancode 4 without flags gives 0x00040001; Alt adds 0x20000000.
        msg.lParam = static_cast<int32_t>(1u | (uint32_t(e.key.keysym.scancode & 0xFF) << 16) |
                                          (alt ? KF_ALTDOWN_BIT : 0u) | (e.key.repeat ? KF_REPEAT_BIT : 0u));
        return true;
    }
    case SDL_TEXTINPUT: {
        // The text is UTF-8 in a fixed array that need not end in a zero.
        const std::string_view text(e.text.text, strnlen(e.text.text, sizeof(e.text.text)));
        const std::vector<uint32_t> chars = DecodeUtf8(text);
        if (chars.empty())
            return false;
        msg.message = WM_CHAR;
        msg.wParam = chars.front();
        msg.lParam = 1;
        // One text event may hold several characters: for "é!" the message returned carries 0xE9
        // and 0x21 is queued behind it.
        for (size_t i = 1; i < chars.size(); ++i)
            m_queue.push_back(WindowMsg{WM_CHAR, chars[i], 1, nullptr});
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT)
            msg.message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            msg.message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            return false;
        // The event names only the button that changed, so the held ones are asked from SDL.
        msg.wParam = MouseFlags(SDL_GetMouseState(nullptr, nullptr));
        // Each coordinate keeps its low 16 bits, sign included: (-1, 5) becomes 0x0005FFFF, and
        // GetMouseX reads -1 back.
        msg.lParam = MakeMouseData(e.button.x, e.button.y);
        return true;
    }
    case SDL_MOUSEMOTION:
        // Windows asks for the cursor before it reports the move.
        msg.message = WM_SETCURSOR;
        m_queue.push_back(WindowMsg{WM_MOUSEMOVE, MouseFlags(e.motion.state), MakeMouseData(e.motion.x, e.motion.y),
                                    nullptr});
        return true;
    default:
        // Without the test against 0, an event of type 0 would pass for a mouse move when no type
        // could be registered.
        if (e.type != 0 && e.type == QuickMouseMoveEventType()) {
            msg.message = kQuickMouseMove;
            return true;
        }
        return false;
    }
}

bool CWindow::Fetch()
{
    // SDL ends a round of polling at a marker it queues, also when events were pushed after it;
    // a second round takes those.
    for (int round = 0; round < 2; ++round) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            WindowMsg msg;
            // Marks where this event's messages begin. A motion event queues WM_MOUSEMOVE at this
            // index, and WM_SETCURSOR is then inserted at the same index, ahead of it.
            const size_t before = m_queue.size();
            if (Translate(e, msg)) {
                // Messages that Translate queued follow the one it returned.
                m_queue.insert(m_queue.begin() + std::ptrdiff_t(before), msg);
            }
            // Tests the queue and not Translate's result, since a focus change queues a message
            // while Translate returns false. Later events stay with SDL until the next call.
            if (!m_queue.empty())
                return true;
        }
    }
    return false;
}

bool CWindow::HasMessage()
{
    // Fetch may move SDL events into m_queue, where they wait for GetMessage; HasDue leaves the
    // timers as they are.
    return !m_queue.empty() || Fetch() || m_timers.HasDue();
}

bool CWindow::GetMessage(WindowMsg& msg)
{
    if (m_queue.empty())
        Fetch();
    if (!m_queue.empty()) {
        msg = m_queue.front();
        m_queue.pop_front();
        return true;
    }
    const void* owner = nullptr;
    uint32_t id = 0;
    // TakeDue has already set the timer's next time. The routine is not run here: timerOwner and
    // wParam are the pair that CWindowTimers::Fire needs.
    if (m_timers.TakeDue(owner, id)) {
        msg = WindowMsg{WM_TIMER, id, 0, owner};
        return true;
    }
    return false;
}

void CWindow::PostMessage(const WindowMsg& msg) { m_queue.push_back(msg); }

void CWindow::PostQuitMessage(int code) { m_queue.push_back(WindowMsg{WM_QUIT, uint32_t(code), 0, nullptr}); }

uint32_t CWindow::GetQuickMouseMoveMessage() { return kQuickMouseMove; }

void CWindow::PostQuickMouseMove()
{
    // SDL's event queue accepts pushes from other threads; Fetch takes the event out again, so it
    // is ordered among SDL's events and not among posted messages.
    SDL_Event e{};
    e.type = QuickMouseMoveEventType();
    if (e.type == 0 || SDL_PushEvent(&e) < 0)
        m_queue.push_back(WindowMsg{kQuickMouseMove, 0, 0, nullptr});
}

void CWindow::SetTextInput(bool on)
{
    // SDL alone holds this state, so no member can get out of step with it.
    if (on == IsTextInput())
        return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool CWindow::IsTextInput() const { return SDL_IsTextInputActive() == SDL_TRUE; }

void CWindow::SetCursor(Cursor cursor)
{
    m_cursor = cursor;
    if (SDL_Cursor* c = m_cursors[cursor == Cursor::Wait ? 1 : 0])
        SDL_SetCursor(c);
}

void CWindow::GetCursorPos(int& x, int& y) const
{
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    x = wx;
    y = wy;
    // With a logical size of 800x600 in a 1600x1200 window, x = 401 becomes 200.5 and is cut to
    // 200. Without a renderer the window's own coordinates stand.
    if (SDL_Renderer* r = SDL_GetRenderer(m_window)) {
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(r, wx, wy, &lx, &ly);
        x = int(lx);
        y = int(ly);
    }
}

void CWindow::SetTitle(const std::string& title) { SDL_SetWindowTitle(m_window, title.c_str()); }

bool CWindow::SetIcon(const std::string& bmpFile)
{
    SDL_Surface* icon = SDL_LoadBMP(bmpFile.c_str());
    if (!icon)
        return false;
    SDL_SetWindowIcon(m_window, icon);
    // SDL keeps its own copy of the icon, so the surface can go at once.
    SDL_FreeSurface(icon);
    return true;
}

namespace {
// A plain pointer that owns nothing; SetMainWindow does not delete the window it replaces.
CWindow* g_mainWindow = nullptr;
}

CWindow* GetMainWindow() { return g_mainWindow; }

void SetMainWindow(CWindow* window) { g_mainWindow = window; }
