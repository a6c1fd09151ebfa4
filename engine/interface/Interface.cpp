/*
 * Implements the tree of interface elements, the stack of screens and the factories that build a
 * screen's widgets. Draw, Update, OnMouse, OnKey and Activate run from an element down through its
 * child slots, skipping cleared ones, while IsActive climbs the parents to find out whether the
 * branch hangs from the top screen. Push, Pop and Remove pair each change of the stack with
 * Activate calls, and those calls set the cursor, fill a screen's message table and make a dialog
 * take its background. Display, timers and cursor are reached through the installed host, which
 * must exist before a CTopInterface is constructed.
 */
#include "engine/interface/Interface.h"

#include "engine/anim/SmackSurfMoniker.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/interface/Button.h"
#include "engine/interface/InterfDialog.h"
#include "engine/interface/ListBox.h"
#include "platform/display/Surface.h"
#include "platform/sys/Error.h"

#include <algorithm>
#include <atomic>

// ---------------------------------------------------------------------------------------------
// ChildInterfIndex

ChildInterfIndex& ChildInterfIndex::operator=(int32_t index)
{
    // A fresh index accepts one value, say 0; assigning again throws even when the value is the
    // same, so an index cannot silently move to another child.
    if (m_index != -1)
        throw CStringError(std::string("ChildInterfIndex") + "\n" + "reinitialization is not allowed");
    // -1 is the unset mark, so storing it would leave the index looking as if it had not been
    // assigned.
    if (index == -1)
        throw CStringError(std::string("ChildInterfIndex") + "\n" + "initialization is not necessary");
    m_index = index;
    return *this;
}

ChildInterfIndex& ChildInterfIndex::operator=(const ChildInterfIndex& other)
{
    // Only the target is checked. Copying from an unset index is accepted and leaves the target
    // unset, so it can still be assigned later.
    if (m_index != -1)
        throw CStringError(std::string("ChildInterfIndex") + "\n" + "reinitialization is not allowed");
    m_index = other.m_index;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// CInterface

namespace {
// Atomic, so elements constructed on different threads still draw different ids.
std::atomic<uint32_t> g_nextInterfaceId{1};
}

CInterface::CInterface(CInterface* parent, const RECT* area)
    : m_parent(parent), m_id(g_nextInterfaceId.fetch_add(1)), m_area(area ? *area : RECT{})
{
}

// Timers are stopped before the children are deleted, because a timer calls back with its owner
// and must not fire for an element being torn down. Each child stops its own timers in the same
// way when its turn comes.
CInterface::~CInterface()
{
    // A host gone first (the application's end) has no timers left to stop.
    if (CInterfaceHost* host = GetInterfaceHost())
        for (uint32_t id : m_timers)
            host->KillInterfaceTimer(id);
    m_timers.clear();
    // Slots cleared by KillChild are null, and deleting null does nothing.
    for (CInterface*& child : m_children) {
        delete child;
        child = nullptr;
    }
    m_children.clear();
}

bool CInterface::PtInRect(const RECT& rect, const POINT& point)
{
    // Right and bottom are exclusive: a rectangle from 0 to 10 holds 9 but not 10, so two elements
    // that share an edge never both claim a point.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

void CInterface::Draw(Surface* surface)
{
    // Walks by index and reads the size again on each pass, so a child that adds a sibling while
    // it runs does not invalidate the loop as it would an iterator. The other walks over the
    // children rely on this too.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (CInterface* child = m_children[i])
            child->Draw(surface);
}

void CInterface::DrawRect(Surface*, const RECT*) {}

// Results are OR-ed together without stopping early, so every child is updated even after one has
// reported non-zero.
int CInterface::Update(const POINT* cursor)
{
    int result = 0;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (CInterface* child = m_children[i])
            result |= child->Update(cursor);
    return result;
}

// A state of 0 shuts out the whole subtree. Otherwise children are asked in slot order and the
// first non-zero answer ends the search, so where two would take the same event, the one added
// earlier gets it. OnKey follows the same rule.
int CInterface::OnMouse(uint32_t message, const POINT* point)
{
    if (m_state == 0)
        return 0;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (CInterface* child = m_children[i])
            if (int r = child->OnMouse(message, point))
                return r;
    return 0;
}

int CInterface::OnKey(uint32_t key, uint32_t flags)
{
    if (m_state == 0)
        return 0;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (CInterface* child = m_children[i])
            if (int r = child->OnKey(key, flags))
                return r;
    return 0;
}

// Climbs the parents until one of them is the top of the stack, so a nested widget counts as
// active exactly when its screen does. Without a host or a stack the answer is 0.
int CInterface::IsActive()
{
    CInterfaceHost* host = GetInterfaceHost();
    CInterfaceStack* stack = host ? host->GetInterfaceStack() : nullptr;
    if (stack && stack->Top() == this)
        return 1;
    return m_parent ? m_parent->IsActive() : 0;
}

void CInterface::Activate(int active, int appSwitch)
{
    CInterfaceHost* host = GetInterfaceHost();
    CInterfaceStack* stack = host ? host->GetInterfaceStack() : nullptr;
    // Only the top screen sets the cursor. Elements below it get here through the loop that
    // follows and would otherwise each repeat the search.
    if (active && stack && stack->Top() == this) {
        const POINT cursor = host->GetCursorPos();
        SetCursorFor(&cursor);
    }
    for (size_t i = 0; i < m_children.size(); ++i)
        if (CInterface* child = m_children[i])
            child->Activate(active, appSwitch);
}

// Rectangles are absolute, so moving an element this way leaves its children where they were.
RECT CInterface::SetArea(const RECT& area)
{
    m_area = area;
    return m_area;
}

HCURSOR CInterface::GetCursor(const POINT*) { return m_cursor; }

void CInterface::Enable(int state) { m_state = state; }

ChildInterfIndex* CInterface::AddChild(ChildInterfIndex* out, CInterface* child)
{
    if (!child)
        throw CStringError("CInterface::AddChild: Child is NULL");
    // Goes through a ChildInterfIndex so that the assignment to the caller's index is the checked
    // one: it throws if that index was already set.
    ChildInterfIndex index;
    index = int32_t(m_children.size());
    // The index is written before the slot is taken, so a refused index leaves the child the
    // caller's to delete.
    if (out)
        *out = index;
    // New children go at the end and cleared slots are not reused: with three slots of which the
    // second is cleared, the next child gets index 3. Indices handed out earlier stay valid.
    m_children.push_back(child);
    // Replaces whatever parent the child was constructed with.
    child->m_parent = this;
    return out;
}

// An unset index (-1) or one past the end throws, but the slot of a killed child is in range and
// gives null, which callers must expect.
CInterface* CInterface::GetChild(ChildInterfIndex index) const
{
    const int32_t i = index;
    if (i < 0 || i >= int32_t(m_children.size()))
        throw CStringError("ChildInterfList operator [ ]");
    return m_children[size_t(i)];
}

void CInterface::KillChild(ChildInterfIndex index)
{
    CInterface* child = GetChild(index);
    if (!child)
        throw CStringError("CInterface::KillChild");
    // The slot is cleared before the delete, so nothing that walks the children during the child's
    // destructor can reach it. Killing the same index twice throws above.
    m_children[size_t(int32_t(index))] = nullptr;
    delete child;
}

// Starting a timer needs a host and throws without one, unlike stopping one. The id is remembered
// so that the destructor can stop the timer.
uint32_t CInterface::SetInterfaceTimer(InterfaceTimerCallback callback, uint32_t elapseMs)
{
    const uint32_t id = InterfaceHost().SetInterfaceTimer(this, callback, elapseMs);
    if (id != 0)
        m_timers.push_back(id);
    return id;
}

// Takes the id by pointer and zeroes it, so a second call with the same variable returns at once.
void CInterface::KillInterfaceTimer(uint32_t* id)
{
    if (!id || *id == 0)
        return;
    if (CInterfaceHost* host = GetInterfaceHost())
        host->KillInterfaceTimer(*id);
    m_timers.remove(*id);
    *id = 0;
}

// Depth first: a child that contains the point sets its cursor and the parents leave it alone.
// Returns 1 once some element has claimed the point. Children are asked even when the point is
// outside this element's own area.
int CInterface::SetCursorFor(const POINT* point)
{
    if (!point)
        return 0;
    if (!m_noChildCursor)
        for (size_t i = 0; i < m_children.size(); ++i)
            if (CInterface* child = m_children[i])
                if (child->SetCursorFor(point) == 1)
                    return 1;
    if (PtInRect(m_area, *point)) {
        const HCURSOR cursor = GetCursor(point);
        if (CInterfaceHost* host = GetInterfaceHost())
            host->SetCursor(cursor);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CInterfaceStack

void CInterfaceStack::Push(CInterface* screen)
{
    if (!screen)
        throw CStringError("CInterfaceStack::Push: interface is null");
    // A screen twice on the stack would be deleted twice by DeleteAll.
    if (Contains(screen))
        throw CStringError("CInterfaceStack::Push: interface is already on the stack");
    // The old top is told while it is still the top, and the new screen only once it is in front.
    // CInterface::Activate compares itself with Top() to set the cursor, and a dialog's snapshot
    // of the stack has to include the dialog itself.
    if (CInterface* top = Top())
        top->Activate(0, 0);
    m_screens.push_front(screen);
    screen->Activate(1, 0);
}

CInterface* CInterfaceStack::Pop()
{
    if (m_screens.empty())
        return nullptr;
    CInterface* removed = m_screens.front();
    m_screens.pop_front();
    // Already off the stack here, so the screen no longer passes for the top one. The screen
    // uncovered is activated next, and the caller receives the removed one to delete.
    removed->Activate(0, 0);
    if (CInterface* top = Top())
        top->Activate(1, 0);
    return removed;
}

bool CInterfaceStack::Remove(CInterface* screen)
{
    if (!screen)
        return false;
    // The top goes through Pop so that the screen beneath is activated. Taking out a lower screen
    // leaves the top one undisturbed.
    if (Top() == screen) {
        Pop();
        return true;
    }
    auto it = std::find(m_screens.begin(), m_screens.end(), screen);
    if (it == m_screens.end())
        return false;
    m_screens.erase(it);
    screen->Activate(0, 0);
    return true;
}

bool CInterfaceStack::Contains(const CInterface* screen) const
{
    return std::find(m_screens.begin(), m_screens.end(), screen) != m_screens.end();
}

void CInterfaceStack::Draw(Surface* surface, const RECT* rect)
{
    // A screen drawn may not change the stack; walk a copy so that one that does stays safe.
    const std::vector<CInterface*> screens(m_screens.rbegin(), m_screens.rend());
    for (CInterface* screen : screens) {
        // With a rectangle only DrawRect runs, which paints nothing for a screen that does not
        // override it; without one each screen draws in full.
        if (rect) {
            const RECT copy = *rect;
            screen->DrawRect(surface, &copy);
        } else {
            screen->Draw(surface);
        }
    }
}

// Pop activates the next screen before the removed one is deleted, so every lower screen is
// briefly activated on its way out and must cope with that during shutdown.
void CInterfaceStack::DeleteAll()
{
    while (CInterface* screen = Pop())
        delete screen;
    m_screens.clear();
}

// ---------------------------------------------------------------------------------------------
// CTopInterface

namespace {

RECT ScreenArea()
{
    const SIZE size = InterfaceHost().GetScreenSize();
    return RECT{0, 0, size.cx, size.cy};
}

// The frames first, first + 1, ... of the source as surfaces; released once the widget has
// cloned them.
struct SmackPictureSet {
    // The objects live on the heap, so the raw pointers, passed to widgets as a plain array, hold
    // for as long as this set does.
    SmackPictureSet(const CSmackImageSource& source, int32_t first, int count, const SIZE& size)
    {
        Display* display = InterfaceHost().GetDisplay();
        for (int i = 0; i < count; ++i)
            pictures.push_back(std::make_unique<CSmackSurfMoniker>(display, source.fileName, source.folder,
                                                                   source.palette, first + i, size, source.anim));
        for (auto& p : pictures)
            raw.push_back(p.get());
    }
    std::vector<std::unique_ptr<CSurfMoniker>> pictures;
    std::vector<CSurfMoniker*> raw;
};

void CallButtonHandler(void* context)
{
    auto* record = static_cast<tagBUTTONHANDLER*>(context);
    if (record && record->owner && record->handler)
        (record->owner->*record->handler)();
}

void CallToggleHandler(void* context, int checked)
{
    auto* record = static_cast<tagTOGGLEHANDLER*>(context);
    if (record && record->owner && record->handler)
        (record->owner->*record->handler)(checked);
}

// A child made for the screen is the screen's once AddChild took it; until then it is deleted
// here when anything throws.
template <typename Widget>
ChildInterfIndex* AdoptChild(CInterface* parent, ChildInterfIndex* out, std::unique_ptr<Widget> child)
{
    Widget* raw = child.get();
    parent->AddChild(out, raw);
    child.release();
    return out;
}

}  // namespace

CTopInterface::CTopInterface() : CInterface(nullptr, nullptr) { m_area = ScreenArea(); }

CTopInterface::~CTopInterface() = default;

int CTopInterface::IsActive()
{
    CInterfaceHost* host = GetInterfaceHost();
    CInterfaceStack* stack = host ? host->GetInterfaceStack() : nullptr;
    if (stack && stack->Top() == this)
        return 1;
    return m_parent ? m_parent->IsActive() : 0;
}

// With origin (100, 50), position (10, 20) and size 80 x 30 the result is left 110, top 70, right
// 190, bottom 100.
RECT CTopInterface::PlacedRect(const POINT* pos, const SIZE* size, int32_t originX, int32_t originY) const
{
    if (!pos || !size)
        throw CStringError("CTopInterface: invalid widget position");
    // An origin of (0, 0) is the screen's own corner, which is the display's.
    const int32_t left = originX + pos->x;
    const int32_t top = originY + pos->y;
    return RECT{left, top, left + size->cx, top + size->cy};
}

ChildInterfIndex* CTopInterface::AddButton(ChildInterfIndex* out, const POINT* pos, const SIZE* size,
                                           const CSmackImageSource& source, int32_t firstFrame, uint32_t hotKey,
                                           ButtonHandler handler, int32_t originX, int32_t originY)
{
    // Must come first: it rejects a null position or size before the next line dereferences the
    // size.
    const RECT rect = PlacedRect(pos, size, originX, originY);
    SmackPictureSet set(source, firstFrame, 4, *size);
    // The widget keeps the record's address as its callback context. A std::list never moves its
    // elements, so later additions leave earlier records in place.
    m_buttonHandlers.push_back(tagBUTTONHANDLER{this, handler});
    tagBUTTONHANDLER* record = &m_buttonHandlers.back();
    auto button = std::make_unique<CPictureButton>(this, &rect, hotKey, &CallButtonHandler, nullptr, record,
                                                   set.raw.data());
    return AdoptChild(this, out, std::move(button));
}

ChildInterfIndex* CTopInterface::AddToggleButton(ChildInterfIndex* out, const POINT* pos, const SIZE* size,
                                                 const CSmackImageSource& source, int32_t firstFrame,
                                                 uint32_t hotKey, ToggleHandler handler, int32_t originX,
                                                 int32_t originY)
{
    const RECT rect = PlacedRect(pos, size, originX, originY);
    // A toggle button takes six consecutive frames where a plain button takes four: from first
    // frame 10 these are 10 to 15.
    SmackPictureSet set(source, firstFrame, 6, *size);
    m_toggleHandlers.push_back(tagTOGGLEHANDLER{this, handler});
    tagTOGGLEHANDLER* record = &m_toggleHandlers.back();
    auto button = std::make_unique<CToggleButton>(this, &rect, hotKey, &CallToggleHandler, record, set.raw.data());
    return AdoptChild(this, out, std::move(button));
}

ChildInterfIndex* CTopInterface::AddListBox(ChildInterfIndex* out, const POINT* pos, const SIZE* element,
                                            int32_t count, const SIZE* button, const CSmackImageSource& source,
                                            int32_t upFirstFrame, int32_t downFirstFrame,
                                            ListDrawCallback drawElement, ListSelectCallback selectElement,
                                            int32_t originX, int32_t originY, CInterface* upButton,
                                            CInterface* downButton)
{
    if (!pos || !element || !button)
        throw CStringError("CListBoxInterf ctor");
    const int32_t left = originX + pos->x;
    const int32_t top = originY + pos->y;
    // The height is all the elements plus one button row: top 40, ten elements of height 16 and a
    // button of height 20 give a bottom of 220. The product is formed in 64 bits so that it cannot
    // overflow on the way.
    const RECT rect{left, top, left + element->cx, int32_t(top + int64_t(element->cy) * count + button->cy)};
    // Pictures are only made for buttons that are not adopted.
    std::unique_ptr<SmackPictureSet> up, down;
    if (!upButton)
        up = std::make_unique<SmackPictureSet>(source, upFirstFrame, 4, *button);
    if (!downButton)
        down = std::make_unique<SmackPictureSet>(source, downFirstFrame, 4, *button);
    CSurfMoniker* const none[4] = {nullptr, nullptr, nullptr, nullptr};
    // The screen itself is the context of both callbacks. An adopted button comes with no
    // pictures, so its set stays empty and the null array is passed instead.
    auto list = std::make_unique<CListBoxInterf>(this, &rect, element, button, drawElement, this, selectElement,
                                                 this, up ? up->raw.data() : none, down ? down->raw.data() : none,
                                                 upButton, downButton);
    return AdoptChild(this, out, std::move(list));
}

// ---------------------------------------------------------------------------------------------
// CNetMsgInterface

void CNetMsgInterface::Activate(int active, int appSwitch)
{
    // RegisterHandlers is virtual, and a call from a constructor would not reach the derived
    // screen; by the time of an activation it does. A screen that registers nothing is asked again
    // on each call, deactivations included.
    CTopInterface::Activate(active, appSwitch);
    if (m_handlers.count() == 0)
        RegisterHandlers();
}

bool CNetMsgInterface::Dispatch(const CMsgObject& message, uint32_t sender)
{
    return m_handlers.Dispatch(message, sender);
}

// ---------------------------------------------------------------------------------------------
// CInterfDialog

CInterfDialog::~CInterfDialog() = default;

void CInterfDialog::Activate(int active, int appSwitch)
{
    CNetMsgInterface::Activate(active, appSwitch);
    // Captured once, and not when the application is merely switched back to. The capture draws
    // this dialog too, while its background is still null, so that picture is skipped and only the
    // children are painted. If no picture could be made, the next such activation tries again.
    if (active && !appSwitch && !m_background)
        CaptureBackground();
}

void CInterfDialog::CaptureBackground()
{
    m_background = InterfaceHost().CaptureScreen();
}

void CInterfDialog::Draw(Surface* surface)
{
    if (!surface)
        return;
    const POINT corner{m_area.left, m_area.top};
    BlitMoniker(surface, m_background.get(), &corner, nullptr);
    CInterface::Draw(surface);
}

// ---------------------------------------------------------------------------------------------
// BlitMoniker

void BlitMoniker(Surface* target, CSurfMoniker* picture, const POINT* at, const RECT* part)
{
    if (!target || !picture || !at)
        return;
    Surface* source = picture->GetSurface();
    if (!source)
        return;
    RECT whole{0, 0, source->Width(), source->Height()};
    RECT copy = whole;
    // A part of all zeros means the whole picture. One that reaches outside is refused rather than
    // clipped: for a 640 x 480 source a bottom of 481 draws nothing.
    if (part && (part->left || part->top || part->right || part->bottom)) {
        if (part->left < 0 || part->top < 0 || part->right > whole.right || part->bottom > whole.bottom)
            return;
        copy = *part;
    }
    if (copy.right <= copy.left || copy.bottom <= copy.top)
        return;
    const HRESULT r = target->BltFast(at->x, at->y, source, &copy, DDBLTFAST_WAIT);
    // The lost surface is restored for later drawing; this copy is not repeated.
    if (r == DDERR_SURFACELOST)
        target->Restore();
}
