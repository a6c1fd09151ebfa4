#pragma once
// The application object the client is built on: it owns the display (primary surface and
// palette), the application palette and palette cycling, the animation engine, the sound
// system, the client's network object and message dispatcher, and runs the main loop. Free
// functions give every screen, view and widget access to the running application.
#include "engine/frame/MainWndInterf.h"
#include "engine/interface/Interface.h"
#include "model/core/MSG_net.h"
#include "platform/display/GdiPalette.h"
#include "platform/display/GdiTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CAnimEngine;
class CBufferSurfMoniker;
class CMsgObject;
class CNetMsgDispatch;
class CNetObj;
class CPaletteCycling;
class CSoundSystem;
class Display;
class Palette;
class Surface;
struct QyMServer_Struct;

class CAppInterf {
public:
    // Results of InitDirectDraw.
    enum InitResult {
        kInitOk = 0,
        kInitBadMode = 1,
        kInitNoWindow = 2,
        kInitNoDirectDraw = 3,
        kInitNoCooperativeLevel = 4,
    };
    struct DisplayMode {
        int width, height;
    };
    static constexpr DisplayMode kDisplayModes[2] = {{640, 480}, {1024, 768}};

    // Becomes the running application; a second live application throws.
    CAppInterf();
    virtual ~CAppInterf();
    CAppInterf(const CAppInterf&) = delete;
    CAppInterf& operator=(const CAppInterf&) = delete;

    // The main loop: a waiting message is dispatched, otherwise the idle handler runs; after
    // every pass one network step and one animation step. Returns the exit code.
    virtual int Run();
    virtual int ExitInstance();
    // Idle work of a pass without a message; false when there is nothing more to do.
    virtual bool OnIdle(long count);

    virtual bool RegisterHandlers();
    virtual void CloseHook();
    virtual void UpdateTopInterface();
    virtual void OnKey(uint32_t key, uint32_t repeat, uint32_t flags);
    virtual void OnMouse(uint32_t flags, int x, int y, uint32_t message);
    virtual bool UpdateCursor();
    virtual void DrawTopInterface();
    virtual void OnMainWndClose();
    virtual bool DispatchMessage(MSG_net& stream, uint32_t sender);
    virtual bool OnSystemMessage(const QyMServer_Struct& record);

    // The main window (the application owns it). Creating it makes it the process's main window.
    bool CreateMainWindow(const std::string& title);
    CMainWndInterf* GetMainWnd() const { return m_mainWnd.get(); }

    int InitDirectDraw(int resolution, bool windowed);
    bool SetResolution(int resolution);
    int GetResolution() const { return m_resolution; }
    SIZE GetScreenSize() const;
    bool IsWindowed() const { return m_windowed; }
    // The desktop mode a windowed display reports (by default its own mode); kept for displays
    // made later.
    void SetDesktopMode(int width, int height);

    // The screen stack: pushing deactivates the old top and activates the new one, then the
    // display is redrawn. The stack never owns its screens; whoever pushes deletes.
    void PushInterface(CInterface* screen);
    CInterface* PopInterface();
    bool RemoveInterface(CInterface* screen, bool redraw);
    CInterface* GetTopInterface() const { return m_interfaceStack.Top(); }
    CInterfaceStack& GetInterfaceStack() { return m_interfaceStack; }
    void RedrawScreen();
    // An off-screen copy of the display's size with every stacked screen drawn into it, bottom
    // first (the caller owns it); null without a display.
    std::unique_ptr<CBufferSurfMoniker> CaptureScreen();
    // Hands a decoded message to the top screen when that one receives messages.
    void DispatchToTopInterface(const CMsgObject& message, uint32_t sender);
    // The string-table text of the id, for the interface library; none here.
    virtual bool LoadString(uint32_t id, std::string& text);

    bool StartNetwork(const std::string& applicationId, uint32_t playerLimit);
    CNetObj* GetNetObj() const { return m_netObj.get(); }
    CNetMsgDispatch* GetDispatcher() const { return m_dispatcher.get(); }
    // The network object's Send result (without waiting); 0 without a network object.
    int SendNetMsg(const CMsgObject& message, uint32_t destination);

    bool CreateSoundSystem();
    bool CreateAnimEngine(const std::string& animationFile);
    bool StartPaletteCycling();
    CPaletteCycling* GetPaletteCycling() const { return m_paletteCycling.get(); }
    CAnimEngine* GetAnimEngine() const { return m_animEngine.get(); }
    CSoundSystem* GetSoundSystem() const { return m_soundSystem.get(); }
    // Where the music tracks are (the sound system's CD); set before CreateSoundSystem.
    void SetMusicFolder(const std::string& folder) { m_musicFolder = folder; }

    bool LoadPalette(const std::string& bitmapFile);
    PALETTEENTRY* GetPaletteEntries() { return m_paletteEntries.data(); }
    const CPalette& GetAppPalette() const { return m_appPalette; }
    uint8_t GetNearestColor(COLORREF colour) const;
    bool InstallPalette(PALETTEENTRY* entries);

    Display* GetDirectDraw() const { return m_directDraw.get(); }
    Surface* GetPrimarySurface() const { return m_primarySurface; }
    // The display's palette once it has been made from the palette entries, else null.
    Palette* GetDDPalette() const;
    bool IsActive() const;

    // Hands a pass's end to the display (what was drawn becomes visible).
    void PresentDisplay();
    // The passes the main loop has run.
    uint64_t GetPassCount() const { return m_passCount; }

protected:
    // Whether a pass found anything to do: used to give the processor back when idle.
    bool m_passWorked = false;

private:
    bool RebuildDDPalette();
    static void DeliverNetMsg(uint32_t sender, MSG_net& stream, void* context);
    static void DeliverSystemMsg(uint32_t sender, uint32_t ownId, const QyMServer_Struct& record, void* context);

    std::unique_ptr<CMainWndInterf> m_mainWnd;
    CInterfaceStack m_interfaceStack;
    CAppInterfaceHost m_interfaceHost;
    std::unique_ptr<Display> m_directDraw;
    Surface* m_primarySurface = nullptr;  // owned by the display
    bool m_hasDDPalette = false;
    int m_resolution = 2;
    bool m_windowed = false;
    std::array<PALETTEENTRY, 256> m_paletteEntries{};
    CPalette m_appPalette;
    std::unique_ptr<CPaletteCycling> m_paletteCycling;
    std::unique_ptr<CAnimEngine> m_animEngine;
    std::unique_ptr<CSoundSystem> m_soundSystem;
    std::unique_ptr<CNetObj> m_netObj;
    std::unique_ptr<CNetMsgDispatch> m_dispatcher;
    std::string m_musicFolder;
    SIZE m_desktopMode{0, 0};
    uint64_t m_passCount = 0;
    bool m_exited = false;
};

// The running application; throws "AppInterface( ): invalid 'theApp;" when there is none.
CAppInterf* AppInterface();
Display* AppDirectDraw();
Palette* AppDDPalette();
// The primary surface, or null while the application is not active.
Surface* AppPrimarySurface();
CInterface* AppTopInterface();
void AppPushInterface(CInterface* screen);
CInterface* AppPopInterface();
bool IsAppActive();
void AppPostQuickMouseMove();

// Writes the primary surface as an 8-bit bitmap with the display's palette (an empty name:
// "SCRDUMP.BMP" in the program folder). Nothing while the application is not active; a failing
// step ends the dump silently.
void ScreenDump(const std::string& fileName);
