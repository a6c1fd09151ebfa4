/*
 * Lets tests drive the widgets without a window, a clock or a mouse. Constructing TestHost makes
 * it the current interface host; elements then ask it for the display, timers, cursor and stack,
 * while the test reads or changes the same public fields. Timers run just when Fire is called. The
 * recorders append to one log that the test owns, so the order of calls across a tree can be
 * compared as a list.
 */
#pragma once
// A host of our own for the widgets (a window-less display, a screen stack, timers fired by
// hand, a cursor and a string table), solid-colour pictures, and an element that records
// what is asked of it.
#include "engine/gfx/SurfMoniker.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "engine/interface/Interface.h"
#include "engine/interface/InterfaceHost.h"
#include "platform/display/Display.h"
#include "platform/display/Surface.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

class TestHost : public CInterfaceHost {
public:
    struct Timer {
        CInterface* owner;
        InterfaceTimerCallback callback;
        uint32_t intervalMs;
    };

    // display is declared before screen, which this initializer relies on. Use one host at a time:
    // the destructor clears the current host, whichever object set it.
    TestHost() : screen(display.CreateSurface(640, 480)) { SetInterfaceHost(this); }
    ~TestHost() override { SetInterfaceHost(nullptr); }

    Display* GetDisplay() override { return &display; }
    SIZE GetScreenSize() override { return SIZE{640, 480}; }
    Surface* GetDisplaySurface() override { return active ? screen.get() : nullptr; }
    bool IsAppActive() override { return active; }
    CInterfaceStack* GetInterfaceStack() override { return &stack; }
    bool RemoveInterface(CInterface* s) override
    {
        ++removeCalls;
        return stack.Remove(s);
    }
    uint32_t SetInterfaceTimer(CInterface* owner, InterfaceTimerCallback callback, uint32_t intervalMs) override
    {
        // Ids count up from 102 and are not handed out twice, so a killed timer's id stays dead.
        const uint32_t id = nextTimer++;
        timers[id] = Timer{owner, callback, intervalMs};
        return id;
    }
    bool KillInterfaceTimer(uint32_t id) override { return timers.erase(id) != 0; }
    std::unique_ptr<CSurfMoniker> CaptureScreen() override
    {
        ++captures;
        auto shot = std::make_unique<CBufferSurfMoniker>(&display, GetScreenSize());
        // Draws the screens on the stack into a new picture of the full size. What a test painted
        // straight onto screen is not in it.
        stack.Draw(shot->GetSurface(), nullptr);
        return shot;
    }
    POINT GetCursorPos() override { return cursor; }
    void SetCursor(HCURSOR c) override
    {
        shownCursor = c;
        ++cursorSets;
    }
    bool LoadString(uint32_t id, std::string& text) override
    {
        auto it = strings.find(id);
        if (it == strings.end())
            return false;
        text = it->second;
        return true;
    }

    // One tick of a running timer; false when it no longer runs.
    bool Fire(uint32_t id)
    {
        // The entry stays in the map, so a timer can be fired again until it is killed.
        auto it = timers.find(id);
        if (it == timers.end())
            return false;
        it->second.callback(it->second.owner);
        return true;
    }
    // One byte per pixel, with rows Pitch() apart, which need not be 640. Nothing checks the
    // range, so x must be in 0 to 639 and y in 0 to 479.
    uint8_t Pixel(int x, int y) const { return screen->Pixels()[size_t(y) * screen->Pitch() + size_t(x)]; }
    void Clear(uint8_t index = 0) { screen->ColorFill(nullptr, index); }

    Display display;
    std::unique_ptr<Surface> screen;
    CInterfaceStack stack;
    bool active = true;
    std::map<uint32_t, Timer> timers;
    uint32_t nextTimer = 102;
    POINT cursor{};
    HCURSOR shownCursor = HCURSOR::Arrow;
    int cursorSets = 0;
    int removeCalls = 0;
    int captures = 0;
    std::map<uint32_t, std::string> strings;
};

inline uint8_t PixelOf(Surface* s, int x, int y) { return s->Pixels()[size_t(y) * s->Pitch() + size_t(x)]; }

// A picture of one colour.
inline std::unique_ptr<CBufferSurfMoniker> Solid(Display* display, int w, int h, uint8_t index)
{
    auto p = std::make_unique<CBufferSurfMoniker>(display, SIZE{w, h});
    p->GetSurface()->ColorFill(nullptr, index);
    return p;
}

// n pictures of w x h in the colours first, first + 1, ...
struct PictureSet {
    PictureSet(Display* display, int n, int w, int h, uint8_t first)
    {
        for (int i = 0; i < n; ++i)
            owned.push_back(Solid(display, w, h, uint8_t(first + i)));
        // The pointers lead to the pictures themselves, not into the vector owned, and are valid
        // as long as the pictures in it live.
        for (auto& p : owned)
            raw.push_back(p.get());
    }
    CSurfMoniker* const* get() const { return raw.data(); }
    std::vector<std::unique_ptr<CBufferSurfMoniker>> owned;
    std::vector<CSurfMoniker*> raw;
};

// Writes every call into a log shared by a tree of recorders, under its name.
class Recorder : public CInterface {
public:
    // The two answers are what this element returns for mouse and key input when no child takes
    // it. The log must outlive the recorder, whose destructor still writes to it.
    Recorder(CInterface* parent, std::vector<std::string>* log, std::string name, const RECT* area = nullptr,
             int mouseAnswer = 0, int keyAnswer = 0)
        : CInterface(parent, area), m_log(log), m_name(std::move(name)), m_mouse(mouseAnswer), m_key(keyAnswer)
    {
    }
    ~Recorder() override { m_log->push_back(m_name + ".dtor"); }
    void Draw(Surface* s) override
    {
        m_log->push_back(m_name + ".draw");
        CInterface::Draw(s);
    }
    void DrawRect(Surface*, const RECT* r) override
    {
        // Stops here instead of calling the base class, and reads r, which must not be null.
        m_log->push_back(m_name + ".drawrect " + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
                         std::to_string(r->right) + "," + std::to_string(r->bottom));
    }
    int Update(const POINT* p) override
    {
        m_log->push_back(m_name + ".update");
        // Or-ed, not first-come as for mouse and keys: a child's 1 and an own answer of 4 give 5.
        return CInterface::Update(p) | m_mouse;
    }
    int OnMouse(uint32_t m, const POINT* p) override
    {
        m_log->push_back(m_name + ".mouse");
        // Tested after the log entry is written, so a disabled element still shows that it was
        // asked.
        if (m_state == 0)
            return 0;
        const int children = CInterface::OnMouse(m, p);
        return children ? children : m_mouse;
    }
    int OnKey(uint32_t k, uint32_t f) override
    {
        m_log->push_back(m_name + ".key");
        if (m_state == 0)
            return 0;
        const int children = CInterface::OnKey(k, f);
        return children ? children : m_key;
    }
    void Activate(int active, int appSwitch) override
    {
        m_log->push_back(m_name + ".activate " + std::to_string(active) + "," + std::to_string(appSwitch));
        CInterface::Activate(active, appSwitch);
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_mouse;
    int m_key;
};

// A recording screen.
class RecorderScreen : public CTopInterface {
public:
    RecorderScreen(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~RecorderScreen() override { m_log->push_back(m_name + ".dtor"); }
    void Activate(int active, int appSwitch) override
    {
        m_log->push_back(m_name + ".activate " + std::to_string(active) + "," + std::to_string(appSwitch));
        CTopInterface::Activate(active, appSwitch);
    }
    void Draw(Surface* s) override
    {
        m_log->push_back(m_name + ".draw");
        CTopInterface::Draw(s);
    }
    // Leaves out the coordinates that Recorder logs, and does not call the base class.
    void DrawRect(Surface*, const RECT*) override { m_log->push_back(m_name + ".drawrect"); }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

}  // namespace uitest
