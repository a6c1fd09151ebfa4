/*
 * Turns cursor positions, mouse messages and hot keys into button states and callbacks. OnMouse
 * first runs Update, which enters or leaves the hovered state, and then acts on the message. A
 * click is a press and a release with the cursor still inside, since Update drops the pressed
 * state once the cursor has left. Draw picks the picture by state, and the toggle puts its own
 * static function in the click slot to flip its flag before it calls the user's callback.
 */
#include "engine/interface/Button.h"

#include "engine/gfx/SurfMoniker.h"
#include "platform/sys/Error.h"
#include "platform/window/WindowMessages.h"

// ---------------------------------------------------------------------------------------------
// CButtonInterf

CButtonInterf::CButtonInterf(CInterface* parent, const RECT* area, uint32_t hotKey, ButtonCallback click,
                             ButtonCallback doubleClick, void* context)
    : CInterface(parent, area), m_hotKey(hotKey), m_click(click), m_doubleClick(doubleClick), m_context(context)
{
}

// The double click uses the same context, so it gets the new one too. On a CToggleButton this
// replaces ToggleClick, and clicks no longer flip the flag.
void CButtonInterf::SetCallback(ButtonCallback click, void* context)
{
    m_click = click;
    m_context = context;
}

// Returns 1 while the cursor is inside, changed or not, but draws only when the state changes. A
// pressed button stays pressed as long as the cursor is inside.
int CButtonInterf::Update(const POINT* cursor)
{
    if (m_state == kDisabled || !cursor)
        return 0;
    if (PtInRect(m_area, *cursor)) {
        if (m_state == kNormal) {
            m_state = kHovered;
            Draw(InterfDisplaySurface());
        }
        return 1;
    }
    if (m_state == kHovered || m_state == kPressed) {
        m_state = kNormal;
        Draw(InterfDisplaySurface());
    }
    return 0;
}

int CButtonInterf::OnMouse(uint32_t message, const POINT* point)
{
    // A press can arrive with no move before it; this makes a normal button under the cursor
    // hovered, which the test for the press needs.
    Update(point);
    if (m_state == kHovered && message == WM_LBUTTONDOWN) {
        m_state = kPressed;
        Draw(InterfDisplaySurface());
        return 1;
    }
    // The state stays hovered, so the release that follows is no second click: down, up, double
    // click, up gives one click and one double click.
    if (m_state == kHovered && message == WM_LBUTTONDBLCLK) {
        if (m_doubleClick)
            m_doubleClick(m_context);
        return 1;
    }
    if (m_state == kPressed && message == WM_LBUTTONUP) {
        m_state = kNormal;
        // The callback may delete the screen that holds this button: nothing of it is used after.
        if (m_click)
            m_click(m_context);
        return 1;
    }
    return 0;
}

int CButtonInterf::OnKey(uint32_t key, uint32_t)
{
    // Hot key 0 means none, so a key code of 0 cannot trigger the button. The click runs without a
    // change of state.
    if (m_state == kDisabled || m_hotKey == 0 || key != m_hotKey)
        return 0;
    if (m_click)
        m_click(m_context);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// CPictureButton

CPictureButton::CPictureButton(CInterface* parent, const RECT* area, uint32_t hotKey, ButtonCallback click,
                               ButtonCallback doubleClick, void* context, CSurfMoniker* const pictures[4])
    : CButtonInterf(parent, area, hotKey, click, doubleClick, context)
{
    // Each clone shares the surface of its original and raises the count, so the caller may delete
    // its own monikers afterwards.
    for (int i = 0; i < 4; ++i) {
        if (pictures && pictures[i])
            m_pictures[size_t(i)].reset(pictures[i]->Clone());
        if (!m_pictures[size_t(i)])
            throw CStringError("CPictureButton ctor: invalid images");
    }
}

// Defined here because the header only declares CSurfMoniker, and unique_ptr needs the full type
// to delete it.
CPictureButton::~CPictureButton() = default;

CSurfMoniker* CPictureButton::PictureFor(int32_t state) const
{
    // State numbers are not picture indexes: state 0 takes picture 3, and states 1, 2 and 3 take
    // pictures 0, 1 and 2.
    switch (state) {
    case kDisabled: return m_pictures[3].get();
    case kHovered: return m_pictures[1].get();
    case kPressed: return m_pictures[2].get();
    default: return m_pictures[0].get();
    }
}

void CPictureButton::Draw(Surface* surface)
{
    const POINT corner{m_area.left, m_area.top};
    BlitMoniker(surface, PictureFor(m_state), &corner, nullptr);
}

// ---------------------------------------------------------------------------------------------
// CToggleButton

CToggleButton::CToggleButton(CInterface* parent, const RECT* area, uint32_t hotKey, ToggleCallback toggle,
                             void* context, CSurfMoniker* const pictures[6])
    : CPictureButton(parent, area, hotKey, &CToggleButton::ToggleClick, nullptr, this, pictures),
      m_toggle(toggle), m_toggleContext(context)
{
    // The array cannot be null here, as the base constructor has already thrown for that.
    if (pictures[4])
        m_checkedNormal.reset(pictures[4]->Clone());
    if (pictures[5])
        m_checkedHovered.reset(pictures[5]->Clone());
    if (!m_checkedNormal || !m_checkedHovered)
        throw CStringError("CToggleButton");
}

CToggleButton::~CToggleButton() = default;

// Reached by mouse and hot key alike. The flag flips first, so the callback gets the new value: 1
// for a button that was unchecked.
void CToggleButton::ToggleClick(void* self)
{
    auto* button = static_cast<CToggleButton*>(self);
    button->m_checked = !button->m_checked;
    if (button->m_toggle)
        button->m_toggle(button->m_toggleContext, button->m_checked ? 1 : 0);
}

void CToggleButton::Draw(Surface* surface)
{
    CSurfMoniker* picture = PictureFor(m_state);
    // Only the normal and hovered pictures have a checked version; a pressed or disabled toggle
    // looks the same either way.
    if (m_checked) {
        if (picture == m_pictures[0].get())
            picture = m_checkedNormal.get();
        else if (picture == m_pictures[1].get())
            picture = m_checkedHovered.get();
    }
    const POINT corner{m_area.left, m_area.top};
    BlitMoniker(surface, picture, &corner, nullptr);
}
