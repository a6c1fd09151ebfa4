/*
 * Holds the running application together: one global object owns the main window, display,
 * screens, network, sound and animation, and the App functions reach it from anywhere. Run handles
 * a window message or an idle step in each pass, then the network, the animation and the display.
 * Input and drawing go to the top screen of the interface stack. Setup has an order: the window
 * before the display and palette cycling, and the sound system before the animation engine.
 * ExitInstance takes the services down once, whether it is called from the loop or from the
 * destructor.
 */
#include "engine/frame/AppInterf.h"

#include "engine/anim/AnimEngine.h"
#include "engine/frame/PaletteCycling.h"
#include "engine/gfx/DIB.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "engine/net/NetObj.h"
#include "engine/sound/SoundSystem.h"
#include "model/core/NetMsgDispatch.h"
#include "model/util/ProgramDirectory.h"
#include "platform/display/Display.h"
#include "platform/display/Palette.h"
#include "platform/sys/Error.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Set by the constructor and cleared by the destructor; it does not own the object.
CAppInterf* g_theApp = nullptr;

// The entries a windowed display takes from the system: 0..9 and 246..255.
bool IsStaticEntry(int i) { return i < 10 || i >= 246; }

// The windowed rule: the twenty static colours come from the system (flags 0), the 236 others
// from the given colours, kept from collapsing onto them.
void ApplyWindowedRule(PALETTEENTRY* entries)
{
    // The entries are changed in place, so the colours the caller had at 0..9 and 246..255 are
    // lost.
    PALETTEENTRY system[256];
    GetSystemPaletteEntries(0, 256, system);
    for (int i = 0; i < 256; ++i) {
        if (IsStaticEntry(i)) {
            entries[i] = system[i];
            entries[i].peFlags = 0;
        } else {
            entries[i].peFlags = PC_NOCOLLAPSE;
        }
    }
}

}  // namespace

CAppInterf* AppInterface()
{
    if (!g_theApp)
        throw CStringError("AppInterface( ): invalid 'theApp;");
    return g_theApp;
}

Display* AppDirectDraw() { return AppInterface()->GetDirectDraw(); }

Palette* AppDDPalette() { return AppInterface()->GetDDPalette(); }

Surface* AppPrimarySurface()
{
    CAppInterf* app = AppInterface();
    // Null while the window is inactive, so code that draws through this function must accept a
    // null surface.
    return app->IsActive() ? app->GetPrimarySurface() : nullptr;
}

// Unlike the functions around it, this one gives false instead of throwing when no application
// exists.
bool IsAppActive() { return g_theApp && g_theApp->IsActive(); }

CInterface* AppTopInterface() { return AppInterface()->GetTopInterface(); }

void AppPushInterface(CInterface* screen) { AppInterface()->PushInterface(screen); }

CInterface* AppPopInterface() { return AppInterface()->PopInterface(); }

void AppPostQuickMouseMove()
{
    if (CMainWndInterf* wnd = AppInterface()->GetMainWnd())
        wnd->PostQuickMouseMove();
}

CAppInterf::CAppInterf()
    : m_interfaceHost(&m_interfaceStack, [this](uint32_t id, std::string& text) { return LoadString(id, text); })
{
    // The check comes before the global is set. A refused second object never reaches its
    // destructor, so the first one stays registered.
    if (g_theApp)
        throw CStringError("CAppInterf ctor: an application is already running");
    g_theApp = this;
    SetInterfaceHost(&m_interfaceHost);
}

CAppInterf::~CAppInterf()
{
    // The services go before the window, because palette cycling was given a pointer to the
    // window's timers.
    if (!m_exited)
        ExitInstance();
    if (m_mainWnd)
        m_mainWnd->Destroy();
    m_mainWnd.reset();
    // Another host installed in the meantime is left in place.
    if (GetInterfaceHost() == &m_interfaceHost)
        SetInterfaceHost(nullptr);
    g_theApp = nullptr;
}

bool CAppInterf::CreateMainWindow(const std::string& title)
{
    if (m_mainWnd)
        return m_mainWnd->HasWindow();
    // The window is stored only once it has been created, so a failed attempt can be repeated.
    auto wnd = std::make_unique<CMainWndInterf>();
    if (!wnd->Create(title))
        return false;
    m_mainWnd = std::move(wnd);
    return true;
}

bool CAppInterf::IsActive() const { return m_mainWnd && m_mainWnd->HasWindow() && m_mainWnd->GetWindow()->IsActive(); }

Palette* CAppInterf::GetDDPalette() const
{
    return (m_directDraw && m_hasDDPalette) ? &m_directDraw->GetPalette() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Main loop

int CAppInterf::Run()
{
    long idleCount = 0;
    try {
        for (;;) {
            m_passWorked = false;
            // Fetched anew in each pass, so that no window pointer is kept across message
            // handling.
            CWindow* window = m_mainWnd ? m_mainWnd->GetWindow() : nullptr;
            if (window && window->HasMessage()) {
                idleCount = 0;
                WindowMsg msg;
                if (window->GetMessage(msg)) {
                    if (msg.message == WM_QUIT)
                        return ExitInstance();
                    m_mainWnd->WindowProc(msg);
                    m_passWorked = true;
                }
            } else {
                // The count tells OnIdle how many idle passes have gone by since the last message:
                // 0, 1, 2 and so on.
                if (OnIdle(idleCount))
                    m_passWorked = true;
                ++idleCount;
                if (!window)
                    return ExitInstance();  // nothing can ever end the loop without a window
            }
            if (m_netObj && m_netObj->Receive())
                m_passWorked = true;
            // Pumping does not count as work here, so a pass that just animates can still reach
            // the sleep below.
            if (m_animEngine)
                m_animEngine->Pump(AppPrimarySurface());
            PresentDisplay();
            ++m_passCount;
            // A pass with nothing to do gives the processor back for a moment; the animation
            // clock runs at frame rates far below the pass rate.
            if (!m_passWorked)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    } catch (const CStringError&) {
        // A CStringError that reaches the loop ends the run with a full teardown and -1;
        // exceptions of unrelated types pass through.
        ExitInstance();
        return -1;
    }
}

bool CAppInterf::OnIdle(long) { return false; }

void CAppInterf::PresentDisplay()
{
    if (m_directDraw && m_primarySurface)
        m_directDraw->Present();
}

int CAppInterf::ExitInstance()
{
    if (m_exited)
        return 0;
    // Set first, so a nested call during the teardown returns at once. Users go before what they
    // use: the network object before the dispatcher its messages are handed to, the animation
    // engine before the sound system whose driver it was given, and the screens while the display
    // still exists.
    m_exited = true;
    m_netObj.reset();
    m_dispatcher.reset();
    m_animEngine.reset();
    m_paletteCycling.reset();
    m_soundSystem.reset();
    m_interfaceStack.DeleteAll();
    m_hasDDPalette = false;
    if (m_directDraw)
        m_directDraw->ReleasePrimarySurface();
    // This pointer does not own the surface; clearing it keeps PresentDisplay and the drawing code
    // from using one the display has released.
    m_primarySurface = nullptr;
    m_directDraw.reset();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Input and drawing, handed to the top screen

namespace {
POINT CursorPos()
{
    POINT p;
    if (CWindow* window = GetMainWindow())
        window->GetCursorPos(p.x, p.y);
    return p;
}
}  // namespace

bool CAppInterf::RegisterHandlers() { return true; }

void CAppInterf::CloseHook() {}

void CAppInterf::UpdateTopInterface()
{
    CInterface* top = m_interfaceStack.Top();
    if (!top || !IsActive())
        return;
    const POINT cursor = CursorPos();
    top->Update(&cursor);
}

void CAppInterf::OnKey(uint32_t key, uint32_t, uint32_t flags)
{
    CInterface* top = m_interfaceStack.Top();
    if (!top)
        return;
    // The dump is taken before the screen sees the key, and the key is still passed on afterwards.
    if (key == VK_F10 && (flags & KF_ALTDOWN_BIT))
        ScreenDump("");
    top->OnKey(key, flags);
}

void CAppInterf::OnMouse(uint32_t, int x, int y, uint32_t message)
{
    if (CInterface* top = m_interfaceStack.Top()) {
        const POINT point{x, y};
        top->OnMouse(message, &point);
    }
}

bool CAppInterf::UpdateCursor()
{
    CInterface* top = m_interfaceStack.Top();
    if (!top || !IsActive())
        return false;
    const POINT cursor = CursorPos();
    return top->SetCursorFor(&cursor) != 0;
}

void CAppInterf::DrawTopInterface()
{
    if (CInterface* top = m_interfaceStack.Top())
        top->Draw(AppPrimarySurface());
}

void CAppInterf::OnMainWndClose() { CloseHook(); }

bool CAppInterf::DispatchMessage(MSG_net& stream, uint32_t sender)
{
    // Also false before StartNetwork and after ExitInstance, when there is no dispatcher.
    return m_dispatcher && m_dispatcher->Dispatch(stream, sender);
}

bool CAppInterf::OnSystemMessage(const QyMServer_Struct&) { return false; }

bool CAppInterf::LoadString(uint32_t, std::string&) { return false; }

void CAppInterf::PushInterface(CInterface* screen)
{
    m_interfaceStack.Push(screen);
    RedrawScreen();
}

CInterface* CAppInterf::PopInterface()
{
    CInterface* screen = m_interfaceStack.Pop();
    RedrawScreen();
    return screen;
}

bool CAppInterf::RemoveInterface(CInterface* screen, bool redraw)
{
    const bool removed = m_interfaceStack.Remove(screen);
    // With redraw off, a caller can remove several screens and draw once at the end.
    if (removed && redraw)
        RedrawScreen();
    return removed;
}

void CAppInterf::RedrawScreen()
{
    if (CInterface* top = m_interfaceStack.Top()) {
        top->Draw(AppPrimarySurface());
        return;
    }
    // An empty stack: the window is repainted, which erases it black.
    if (m_mainWnd && m_mainWnd->HasWindow())
        m_mainWnd->WindowProc(WindowMsg{WM_PAINT, 0, 0, nullptr});
}

std::unique_ptr<CBufferSurfMoniker> CAppInterf::CaptureScreen()
{
    const SIZE size = GetScreenSize();
    if (!m_directDraw || size.cx < 1 || size.cy < 1)
        return nullptr;
    auto shot = std::make_unique<CBufferSurfMoniker>(m_directDraw.get(), size);
    // The picture is made by drawing the stack again, not by reading the primary surface, so no
    // active window is needed.
    m_interfaceStack.Draw(shot->GetSurface(), nullptr);
    return shot;
}

void CAppInterf::DispatchToTopInterface(const CMsgObject& message, uint32_t sender)
{
    // The cast gives null for an empty stack and for a screen that is no CNetMsgInterface; the
    // message is then dropped.
    if (auto* screen = dynamic_cast<CNetMsgInterface*>(m_interfaceStack.Top()))
        screen->Dispatch(message, sender);
}

// ---------------------------------------------------------------------------------------------
// Display

int CAppInterf::InitDirectDraw(int resolution, bool windowed)
{
    if (resolution != 0 && resolution != 1)
        return kInitBadMode;
    if (!m_mainWnd || !m_mainWnd->HasWindow())
        return kInitNoWindow;
    auto display = std::make_unique<Display>();
    if (!display)
        return kInitNoDirectDraw;
    if (m_desktopMode.cx > 0)
        display->SetDesktopMode(m_desktopMode.cx, m_desktopMode.cy);
    if (display->Init(m_mainWnd->GetWindow()->GetSDLWindow(), windowed) != DD_OK)
        return kInitNoCooperativeLevel;
    // The display is kept only after Init has succeeded, so a failure above leaves the member as
    // it was. A failure of SetResolution below leaves the new display in place.
    m_directDraw = std::move(display);
    m_windowed = windowed;
    return SetResolution(resolution) ? kInitOk : kInitBadMode;
}

bool CAppInterf::SetResolution(int resolution)
{
    if (resolution != 0 && resolution != 1)
        return false;
    if (resolution != m_resolution && m_directDraw && !m_windowed)
        m_directDraw->SetDisplayMode(kDisplayModes[resolution].width, kDisplayModes[resolution].height, 8);
    int width = 0, height = 0;
    if (m_directDraw) {
        // A window shows the desktop's mode, which the game does not change.
        if (m_windowed)
            m_directDraw->GetDesktopMode(&width, &height);
        else
            m_directDraw->GetDisplayMode(&width, &height);
    }
    // The index follows the width the display reports, not the one asked for: 640 gives 0, 1024
    // gives 1, and a window on a desktop 1920 wide gives 2. Asking for 0 there still stores 2.
    const int index = width == 640 ? 0 : width == 1024 ? 1 : 2;
    // The surfaces stay when the mode did not change; but a display that has none yet gets
    // them also then (a window on a desktop of another size keeps index 2 from the start).
    if (index == m_resolution && (m_primarySurface || !m_directDraw))
        return true;
    m_resolution = index;
    if (!m_directDraw)
        return false;
    if (!RebuildDDPalette())
        return false;
    m_primarySurface = m_directDraw->CreatePrimarySurface();
    return m_primarySurface != nullptr;
}

bool CAppInterf::RebuildDDPalette()
{
    // Cleared first, so GetDDPalette gives null if the entries are refused.
    m_hasDDPalette = false;
    if (m_windowed)
        ApplyWindowedRule(m_paletteEntries.data());
    if (!m_directDraw->GetPalette().SetEntries(0, 256, m_paletteEntries.data()))
        return false;
    m_hasDDPalette = true;
    return true;
}

void CAppInterf::SetDesktopMode(int width, int height)
{
    // Remembered even without a display, so that InitDirectDraw can pass it on to the one it
    // creates.
    m_desktopMode = SIZE{width, height};
    if (m_directDraw)
        m_directDraw->SetDesktopMode(width, height);
}

SIZE CAppInterf::GetScreenSize() const
{
    if (!m_directDraw)
        return SIZE{0, 0};
    int w = 0, h = 0;
    m_directDraw->GetDisplayMode(&w, &h);
    return SIZE{w, h};
}

bool CAppInterf::LoadPalette(const std::string& bitmapFile)
{
    CDIB dib;
    if (!dib.ReadFromFile(bitmapFile) || dib.GetNumColors() != 256)
        return false;
    CDIBPal pal;
    if (!pal.Create(dib.GetInfo()->bmiColors, 256) || !pal.GetPalette())
        return false;
    std::array<PALETTEENTRY, 256> entries{};
    if (pal.GetPalette()->GetPaletteEntries(0, 256, entries.data()) != 256)
        return false;
    // Both members change only here, after the checks, so a bad file leaves the old palette in
    // use. The display does not get the new entries until RebuildDDPalette runs.
    m_appPalette = *pal.GetPalette();
    m_paletteEntries = entries;
    return true;
}

uint8_t CAppInterf::GetNearestColor(COLORREF colour) const { return m_appPalette.GetNearestPaletteIndex(colour); }

bool CAppInterf::InstallPalette(PALETTEENTRY* entries)
{
    Palette* palette = GetDDPalette();
    if (!palette || !entries || !IsActive())
        return false;
    std::array<PALETTEENTRY, 256> result;
    for (int i = 0; i < 256; ++i) {
        result[i] = entries[i];
        result[i].peFlags = PC_NOCOLLAPSE;
    }
    if (m_windowed)
        ApplyWindowedRule(result.data());
    if (!palette->SetEntries(0, 256, result.data()))
        return false;
    // The caller gets back what was installed: in a window, entry 5 now has the system's colour
    // and flags 0, while entry 100 keeps its colour with PC_NOCOLLAPSE. On failure the array is
    // unchanged.
    std::copy(result.begin(), result.end(), entries);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Services

bool CAppInterf::StartNetwork(const std::string& applicationId, uint32_t playerLimit)
{
    try {
        m_netObj = CreateClientNetObj(applicationId, playerLimit);
    } catch (const CStringError&) {
        m_netObj.reset();
    }
    if (!m_netObj)
        return false;
    // This object is the context that the static callbacks cast back, so it must outlive the
    // network object; ExitInstance drops that object before the other services.
    m_netObj->SetDeliveryCallback(&CAppInterf::DeliverNetMsg, this);
    m_dispatcher = std::make_unique<CNetMsgDispatch>();
    m_netObj->SetSystemCallback(&CAppInterf::DeliverSystemMsg, this);
    return true;
}

void CAppInterf::DeliverNetMsg(uint32_t sender, MSG_net& stream, void* context)
{
    static_cast<CAppInterf*>(context)->DispatchMessage(stream, sender);
}

void CAppInterf::DeliverSystemMsg(uint32_t, uint32_t, const QyMServer_Struct& record, void* context)
{
    static_cast<CAppInterf*>(context)->OnSystemMessage(record);
}

int CAppInterf::SendNetMsg(const CMsgObject& message, uint32_t destination)
{
    return m_netObj ? int(m_netObj->Send(message, destination, false)) : 0;
}

bool CAppInterf::CreateSoundSystem()
{
    if (m_soundSystem)
        return false;
    try {
        // The leading :: picks the free function; without it the member of the same name would be
        // found, which takes no argument.
        m_soundSystem = ::CreateSoundSystem(m_musicFolder);
    } catch (const CStringError&) {
        return false;
    }
    return m_soundSystem != nullptr;
}

bool CAppInterf::CreateAnimEngine(const std::string& animationFile)
{
    // The engine is given the sound system's driver, so CreateSoundSystem has to succeed first. A
    // second call gives false and keeps the running engine.
    if (m_animEngine || !m_soundSystem)
        return false;
    try {
        m_animEngine = ::CreateAnimEngine(animationFile, m_soundSystem->GetDigitalDriver());
    } catch (const CStringError&) {
        return false;
    }
    return m_animEngine != nullptr;
}

bool CAppInterf::StartPaletteCycling()
{
    if (m_paletteCycling)
        return false;
    if (!m_mainWnd || !m_mainWnd->HasWindow())
        return false;
    try {
        // Palette and activity are asked for through callbacks instead of being passed as values,
        // because both can change while cycling runs.
        m_paletteCycling = std::make_unique<CPaletteCycling>([this] { return GetDDPalette(); },
                                                             [this] { return IsActive(); },
                                                             &m_mainWnd->GetWindow()->GetTimers());
    } catch (const CStringError&) {
        m_paletteCycling.reset();
    }
    return m_paletteCycling != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Screen dump

void ScreenDump(const std::string& fileName)
{
    // This check also keeps AppInterface below from throwing when no application exists.
    if (!IsAppActive())
        return;
    CAppInterf* app = AppInterface();
    Palette* ddPalette = app->GetDDPalette();
    Surface* primary = app->GetPrimarySurface();
    if (!ddPalette || !primary)
        return;
    const std::string name = fileName.empty() ? GetProgramDirectory() + "SCRDUMP.BMP" : fileName;
    PALETTEENTRY entries[256];
    if (!ddPalette->GetEntries(0, 256, entries))
        return;
    const CPalette palette(entries, 256);
    CDIBSurface dib;
    if (!dib.Create(primary->Width(), primary->Height(), &palette))
        return;
    // The indices are copied as they stand: a blit through colours could fold entries of the
    // same colour onto one index.
    CSurfaceLock lock;
    if (!lock.Lock(primary, DDLOCK_READONLY))
        return;
    // Rows are copied one at a time because the surface's pitch can be larger than its width: with
    // a width of 640 and a pitch of 1024, row 2 starts at byte 2048.
    for (int y = 0; y < primary->Height(); ++y)
        std::memcpy(dib.GetPixelAddress(0, y), lock.GetBits() + size_t(y) * size_t(lock.GetPitch()),
                    size_t(primary->Width()));
    lock.Unlock();
    dib.WriteToFile(name);
}
