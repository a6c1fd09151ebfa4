#pragma once
// The interface tree and the screen stack. Every element has an absolute rectangle in display
// pixels and owns its children; a screen is a top element covering the display. The top screen
// of the stack gets the mouse, the keys, the timer ticks and the game messages; the whole stack
// is drawn bottom first.
#include "engine/interface/InterfaceHost.h"
#include "model/core/NetMsgInterfHandler.h"
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CMsgObject;
class CSmackAnim;
class CSurfMoniker;
class Surface;

// An index into a parent's children, set exactly once; -1 is unset.
class ChildInterfIndex {
public:
    ChildInterfIndex() = default;
    ChildInterfIndex(const ChildInterfIndex& other) = default;
    ChildInterfIndex& operator=(int32_t index);
    ChildInterfIndex& operator=(const ChildInterfIndex& other);

    operator int32_t() const { return m_index; }
    bool IsSet() const { return m_index != -1; }

private:
    int32_t m_index = -1;
};

class CInterface {
public:
    CInterface(CInterface* parent, const RECT* area);
    virtual ~CInterface();
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    virtual void Draw(Surface* surface);
    // Repaints the part of this element under the rectangle; nothing in the base.
    virtual void DrawRect(Surface* surface, const RECT* rect);
    virtual int Update(const POINT* cursor);
    virtual int OnMouse(uint32_t message, const POINT* point);
    virtual int OnKey(uint32_t key, uint32_t flags);
    virtual int IsActive();
    virtual void Activate(int active, int appSwitch);
    virtual RECT SetArea(const RECT& area);
    virtual HCURSOR GetCursor(const POINT* point);
    virtual void Enable(int state);

    ChildInterfIndex* AddChild(ChildInterfIndex* out, CInterface* child);
    void KillChild(ChildInterfIndex index);
    CInterface* GetChild(ChildInterfIndex index) const;
    // The number of slots, cleared ones included.
    int32_t GetChildCount() const { return int32_t(m_children.size()); }

    uint32_t SetInterfaceTimer(InterfaceTimerCallback callback, uint32_t elapseMs);
    void KillInterfaceTimer(uint32_t* id);
    const std::list<uint32_t>& GetTimers() const { return m_timers; }

    int SetCursorFor(const POINT* point);
    void SetNoChildCursor(bool flag) { m_noChildCursor = flag; }

    CInterface* GetParent() const { return m_parent; }
    uint32_t GetId() const { return m_id; }
    const RECT& GetArea() const { return m_area; }
    int32_t GetState() const { return m_state; }

protected:
    static bool PtInRect(const RECT& rect, const POINT& point);

    CInterface* m_parent;
    uint32_t m_id;
    RECT m_area;
    int32_t m_state = 1;
    // A child keeps its slot for life: removing one clears the slot.
    std::vector<CInterface*> m_children;
    std::list<uint32_t> m_timers;
    HCURSOR m_cursor = HCURSOR::Arrow;
    bool m_noChildCursor = false;
};

// The screens, top first. It does not own them: whoever pushes a screen deletes it after
// taking it off (only DeleteAll deletes).
class CInterfaceStack {
public:
    CInterfaceStack() = default;
    CInterfaceStack(const CInterfaceStack&) = delete;
    CInterfaceStack& operator=(const CInterfaceStack&) = delete;

    void Push(CInterface* screen);
    CInterface* Pop();
    bool Remove(CInterface* screen);
    CInterface* Top() const { return m_screens.empty() ? nullptr : m_screens.front(); }
    bool Contains(const CInterface* screen) const;
    size_t GetCount() const { return m_screens.size(); }
    void Draw(Surface* surface, const RECT* rect);
    void DeleteAll();

private:
    std::list<CInterface*> m_screens;  // front is the top
};

// Where the pictures of a factory-made widget come from: consecutive frames of a Smacker
// animation, drawn onto the palette.
struct CSmackImageSource {
    std::string fileName;
    std::string folder;
    const PALETTEENTRY* palette = nullptr;  // 256 entries, or none
    CSmackAnim* anim = nullptr;             // an open animation to draw from, or none
};

class CTopInterface;
class CListBoxInterf;

struct tagBUTTONHANDLER {
    CTopInterface* owner;
    void (CTopInterface::*handler)();
};

struct tagTOGGLEHANDLER {
    CTopInterface* owner;
    void (CTopInterface::*handler)(int checked);
};

using ListDrawCallback = void (*)(void* context, Surface* surface, const RECT* cell, int32_t state, int32_t index,
                                  int selected);
using ListSelectCallback = int (*)(void* context, int32_t index, int hasSelection, const POINT* point);

class CTopInterface : public CInterface {
public:
    using ButtonHandler = void (CTopInterface::*)();
    using ToggleHandler = void (CTopInterface::*)(int checked);

    CTopInterface();
    ~CTopInterface() override;

    int IsActive() override;

    ChildInterfIndex* AddButton(ChildInterfIndex* out, const POINT* pos, const SIZE* size,
                                const CSmackImageSource& source, int32_t firstFrame, uint32_t hotKey,
                                ButtonHandler handler, int32_t originX = 0, int32_t originY = 0);
    ChildInterfIndex* AddToggleButton(ChildInterfIndex* out, const POINT* pos, const SIZE* size,
                                      const CSmackImageSource& source, int32_t firstFrame, uint32_t hotKey,
                                      ToggleHandler handler, int32_t originX = 0, int32_t originY = 0);
    ChildInterfIndex* AddListBox(ChildInterfIndex* out, const POINT* pos, const SIZE* element, int32_t count,
                                 const SIZE* button, const CSmackImageSource& source, int32_t upFirstFrame,
                                 int32_t downFirstFrame, ListDrawCallback drawElement,
                                 ListSelectCallback selectElement, int32_t originX = 0, int32_t originY = 0,
                                 CInterface* upButton = nullptr, CInterface* downButton = nullptr);

    // The screens' own members, bound without a cast at the call.
    template <typename Screen>
    ChildInterfIndex* AddButton(ChildInterfIndex* out, const POINT* pos, const SIZE* size,
                                const CSmackImageSource& source, int32_t firstFrame, uint32_t hotKey,
                                void (Screen::*handler)(), int32_t originX = 0, int32_t originY = 0)
    {
        return AddButton(out, pos, size, source, firstFrame, hotKey, static_cast<ButtonHandler>(handler), originX,
                         originY);
    }
    template <typename Screen>
    ChildInterfIndex* AddToggleButton(ChildInterfIndex* out, const POINT* pos, const SIZE* size,
                                      const CSmackImageSource& source, int32_t firstFrame, uint32_t hotKey,
                                      void (Screen::*handler)(int), int32_t originX = 0, int32_t originY = 0)
    {
        return AddToggleButton(out, pos, size, source, firstFrame, hotKey, static_cast<ToggleHandler>(handler),
                               originX, originY);
    }

private:
    RECT PlacedRect(const POINT* pos, const SIZE* size, int32_t originX, int32_t originY) const;

    std::list<tagBUTTONHANDLER> m_buttonHandlers;
    std::list<tagTOGGLEHANDLER> m_toggleHandlers;
};

// A screen that receives game messages by class name. The table is filled by RegisterHandlers
// on the first activation that finds it empty.
class CNetMsgInterface : public CTopInterface {
public:
    CNetMsgInterface() = default;
    ~CNetMsgInterface() override = default;

    void Activate(int active, int appSwitch) override;
    virtual void RegisterHandlers() {}

    CNetMsgInterfHandlerTable& GetHandlerTable() { return m_handlers; }
    // True when a handler took the message; a CStringError it throws is dropped.
    bool Dispatch(const CMsgObject& message, uint32_t sender);

private:
    CNetMsgInterfHandlerTable m_handlers;
};

// The copy of a picture (all of it, or the part) to a point of the target, opaque. Drawing
// failures are silent; a lost target is restored.
void BlitMoniker(Surface* target, CSurfMoniker* picture, const POINT* at, const RECT* part);
