/*
 * Shows m_visible rows out of m_count elements, starting at m_top, and tracks one selection.
 * Clicks, paging keys and the two buttons all lead to Select, which asks the owner's callback,
 * scrolls the selection into view, sets the buttons' enabled state and repaints two rows. A moved
 * m_top leaves the other rows stale, so SetElementCount, paging and Step follow Select with a full
 * Draw. Element rows are composed one at a time in m_rowBuffer and then copied to the surface. A
 * new list has no elements until SetElementCount is called.
 */
#include "engine/interface/ListBox.h"

#include "engine/gfx/SurfMoniker.h"
#include "engine/interface/Button.h"
#include "platform/display/Surface.h"
#include "platform/sys/Error.h"
#include "platform/window/WindowMessages.h"

#include <algorithm>

namespace {
const char* const kCtorError = "CListBoxInterf ctor";
}

// Both constructors call this after their checks, since it reads element, and before working out
// m_area or calling MakeRowBuffer, which use the row size set here.
void CListBoxInterf::Init(const SIZE* element, ListDrawCallback draw, void* drawContext, ListSelectCallback select,
                          void* selectContext)
{
    m_draw = draw;
    m_drawContext = drawContext;
    m_select = select;
    m_selectContext = selectContext;
    m_elementWidth = element->cx;
    m_elementHeight = element->cy;
}

CListBoxInterf::CListBoxInterf(CInterface* parent, const RECT* area, const SIZE* element, const SIZE* button,
                               ListDrawCallback draw, void* drawContext, ListSelectCallback select,
                               void* selectContext, CSurfMoniker* const upPictures[4],
                               CSurfMoniker* const downPictures[4], CInterface* upButton, CInterface* downButton)
    : CInterface(parent, area)
{
    if (!area || !element || !button || !draw || element->cx < 1 || element->cy < 1 || button->cx < 0 ||
        button->cy < 0)
        throw CStringError(kCtorError);
    const int32_t areaWidth = area->right - area->left;
    // Two buttons side by side have to fit in the width of a row as well as in the given area.
    if (element->cx < 2 * button->cx || areaWidth < 2 * button->cx)
        throw CStringError(kCtorError);
    // The button strip comes off the height before rows are counted, and m_area then shrinks to
    // whole rows plus the strip. An area 200 high with buttons 20 high and rows of 16 gives 180 /
    // 16 = 11 rows and an m_area 11 * 16 + 20 = 196 high.
    const int32_t visible = (area->bottom - area->top - button->cy) / element->cy;
    if (visible < 1)
        throw CStringError(kCtorError);
    // AdoptButtons uses static_cast, so a given button of another type has to be turned down here.
    if ((upButton && !dynamic_cast<CButtonInterf*>(upButton)) ||
        (downButton && !dynamic_cast<CButtonInterf*>(downButton)))
        throw CStringError(kCtorError);
    Init(element, draw, drawContext, select, selectContext);
    m_visible = visible;
    m_area = RECT{area->left, area->top, area->left + m_elementWidth,
                  area->top + visible * m_elementHeight + button->cy};

    // Buttons made here are the list's at once; adopted ones only once AddChild takes them.
    std::unique_ptr<CInterface> up, down;
    if (!upButton || !downButton) {
        CSurfMoniker* const* sets[2] = {upPictures, downPictures};
        for (int which = 0; which < 2; ++which) {
            if ((which == 0 && upButton) || (which == 1 && downButton))
                continue;
            CSurfMoniker* const* pictures = sets[which];
            if (!pictures || !pictures[0])
                throw CStringError(kCtorError);
            // A made button takes its size from its first picture; the button argument just
            // reserves the strip.
            const SIZE size = pictures[0]->GetSize();
            const RECT rect = which == 0
                ? RECT{m_area.left, m_area.bottom - size.cy, m_area.left + size.cx, m_area.bottom}
                : RECT{m_area.right - size.cx, m_area.bottom - size.cy, m_area.right, m_area.bottom};
            auto made = std::make_unique<CPictureButton>(this, &rect, 0, nullptr, nullptr, nullptr, pictures);
            (which == 0 ? up : down) = std::move(made);
        }
    }
    MakeRowBuffer();
    AdoptButtons(upButton ? upButton : up.release(), downButton ? downButton : down.release());
}

CListBoxInterf::CListBoxInterf(CInterface* parent, const RECT* area, const SIZE* element, ListDrawCallback draw,
                               void* drawContext, ListSelectCallback select, void* selectContext,
                               CInterface* upButton, CInterface* downButton)
    : CInterface(parent, area)
{
    if (!area || !element || !draw || element->cx < 1 || element->cy < 1 || !upButton || !downButton ||
        !dynamic_cast<CButtonInterf*>(upButton) || !dynamic_cast<CButtonInterf*>(downButton))
        throw CStringError(kCtorError);
    const int32_t visible = (area->bottom - area->top) / element->cy;
    if (visible < 1)
        throw CStringError(kCtorError);
    Init(element, draw, drawContext, select, selectContext);
    m_visible = visible;
    m_area = RECT{area->left, area->top, area->left + m_elementWidth, area->top + visible * m_elementHeight};
    MakeRowBuffer();
    AdoptButtons(upButton, downButton);
}

CListBoxInterf::~CListBoxInterf() = default;

// The buffer holds a single row, reused by DrawElement. A CStringError from its creation is
// replaced by one with the constructor's text; other exceptions pass unchanged.
void CListBoxInterf::MakeRowBuffer()
{
    Display* display = GetInterfaceHost() ? GetInterfaceHost()->GetDisplay() : nullptr;
    try {
        m_rowBuffer = std::make_unique<CBufferSurfMoniker>(display, SIZE{m_elementWidth, m_elementHeight});
    } catch (const CStringError&) {
        throw CStringError(kCtorError);
    }
}

void CListBoxInterf::AdoptButtons(CInterface* up, CInterface* down)
{
    struct Setup {
        CInterface* button;
        uint32_t hotKey;
        ButtonCallback callback;
        ChildInterfIndex* slot;
    } setups[2] = {{up, VK_INSERT, &CListBoxInterf::Previous, &m_upButton},
                   {down, VK_DELETE, &CListBoxInterf::Next, &m_downButton}};
    for (Setup& s : setups) {
        auto* button = static_cast<CButtonInterf*>(s.button);
        button->SetHotKey(s.hotKey);
        button->SetCallback(s.callback, this);
        // There is nothing to step through yet; Select sets the real state once there are
        // elements.
        button->Enable(0);
        AddChild(s.slot, button);
    }
}

RECT CListBoxInterf::GetElementsRect() const
{
    return RECT{m_area.left, m_area.top, m_area.left + m_elementWidth, m_area.top + m_visible * m_elementHeight};
}

// m_visible, m_area and the row buffer are fixed at construction, so a later change of area is
// refused.
RECT CListBoxInterf::SetArea(const RECT&) { throw CStringError("CListBoxInterf::SetArea: disallowed"); }

// The selection returns to 0 even if the callback refuses it, because m_selected is set before
// Select asks. Select also brings a scrolled m_top back to 0. With a count of 0 it stops at its
// index test: the callback is not called and m_selected is 0 with no element behind it.
int CListBoxInterf::SetElementCount(int32_t count, Surface* surface)
{
    if (count < 0)
        throw CStringError("CListBoxInterf::SetElementCount: invalid element count");
    m_selected = 0;
    m_count = count;
    Select(0, nullptr, nullptr);
    Draw(surface);
    return 1;
}

// The callback may refuse: m_selected then keeps its value, but the scroll, button and repaint
// steps still run for it. The callback's third argument is false when kNoSelection clears the
// selection. Any other invalid index returns 0 before the callback hears of it.
int CListBoxInterf::Select(int32_t index, const POINT* point, Surface* surface)
{
    if (!IsValid(index) && index != kNoSelection)
        return 0;
    int accepted = 1;
    if (m_select)
        accepted = m_select(m_selectContext, index, index != kNoSelection, point);
    const int32_t old = m_selected;
    if (accepted)
        m_selected = index;
    // Scrolls by the least that shows the selection. With 5 visible rows and m_top 0, selecting 7
    // gives m_top 7 - 5 + 1 = 3, so rows 3 to 7 show; selecting 1 next gives m_top 1.
    if (IsValid(m_selected) && (m_selected < m_top || m_selected >= m_top + m_visible))
        m_top = m_selected < m_top ? m_selected : m_selected - m_visible + 1;
    CInterface* up = GetChild(m_upButton);
    CInterface* down = GetChild(m_downButton);
    if (up) {
        up->Enable(m_selected != 0 ? 1 : 0);
        up->Draw(surface);
    }
    if (down) {
        down->Enable(m_selected != m_count - 1 ? 1 : 0);
        down->Draw(surface);
    }
    // The old row is drawn again because its selected flag for the draw callback may have changed.
    DrawElement(old, surface);
    DrawElement(m_selected, surface);
    return accepted;
}

void CListBoxInterf::Draw(Surface* surface)
{
    for (int32_t i = 0; i < m_visible; ++i)
        DrawElement(m_top + i, surface);
    CInterface::Draw(surface);
}

// Ignores a null surface, kNoSelection and rows out of view, so callers need not check. Rows past
// the last element go to the parent's DrawRect instead of the callback.
void CListBoxInterf::DrawElement(int32_t index, Surface* surface)
{
    if (!surface || index == kNoSelection)
        return;
    // 64 bits keep the difference from overflowing for an index far below zero, such as
    // -2147483647 with m_top 5.
    const int64_t row = int64_t(index) - m_top;
    if (row < 0 || row >= m_visible)
        return;
    const int32_t y = m_area.top + int32_t(row) * m_elementHeight;
    RECT rowRect{m_area.left, y, m_area.left + m_elementWidth, y + m_elementHeight};
    if (IsValid(index)) {
        Surface* buffer = m_rowBuffer ? m_rowBuffer->GetSurface() : nullptr;
        if (!buffer)
            return;
        const RECT cell{0, 0, m_elementWidth, m_elementHeight};
        // The callback draws at the buffer's origin and is not told where the row lands on the
        // surface.
        m_draw(m_drawContext, buffer, &cell, m_state, index, index == m_selected ? 1 : 0);
        const POINT at{rowRect.left, rowRect.top};
        BlitMoniker(surface, m_rowBuffer.get(), &at, nullptr);
    } else if (index >= m_count && m_parent) {
        m_parent->DrawRect(surface, &rowRect);
    }
}

int CListBoxInterf::OnMouse(uint32_t message, const POINT* point)
{
    if (m_state == 0 || !point)
        return 0;
    // The base class goes first; input it handles selects no row.
    if (CInterface::OnMouse(message, point))
        return 1;
    if (message == WM_LBUTTONUP && PtInRect(m_area, *point)) {
        const int32_t row = (point->y - m_area.top) / m_elementHeight;
        // m_area can include the button strip, whose points give a row past the last: 180 / 16 =
        // 11 with 11 visible rows. A click on an unused row passes here and is turned away by
        // Select.
        if (row < m_visible) {
            const POINT inside{point->x - m_area.left, point->y - m_area.top};
            Select(m_top + row, &inside, InterfDisplaySurface());
        }
    }
    // Siblings see the click too.
    return 0;
}

int CListBoxInterf::OnKey(uint32_t key, uint32_t flags)
{
    if (m_state == 0)
        return 0;
    if (key == VK_ADD || key == VK_SUBTRACT) {
        // Plus picks the last row of the next page, so that Select scrolls a whole page: with 5
        // visible rows, m_top 0 and 20 elements the target is 9 and m_top becomes 5. Minus picks
        // the first row of the page before. An empty list gives an index that Select rejects, yet
        // the key still counts as handled.
        const int32_t target = key == VK_ADD ? std::min(m_top + 2 * m_visible - 1, m_count - 1)
                                             : std::max(m_top - m_visible, 0);
        Select(target, nullptr, InterfDisplaySurface());
        Draw(InterfDisplaySurface());
        return 1;
    }
    return CInterface::OnKey(key, flags);
}

void CListBoxInterf::Step(int64_t to)
{
    // A step past either end selects nothing; the list is drawn all the same.
    if (to >= 0 && to < m_count)
        Select(int32_t(to), nullptr, nullptr);
    Draw(InterfDisplaySurface());
}

void CListBoxInterf::Previous(void* self)
{
    auto* list = static_cast<CListBoxInterf*>(self);
    if (list->m_selected != kNoSelection)
        list->Step(int64_t(list->m_selected) - 1);
}

void CListBoxInterf::Next(void* self)
{
    auto* list = static_cast<CListBoxInterf*>(self);
    if (list->m_selected != kNoSelection)
        list->Step(int64_t(list->m_selected) + 1);
}
