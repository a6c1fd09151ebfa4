/*
 * Keeps one of several toggle buttons checked. A click reaches OnToggle with the button's own
 * record, which names the group and index; Select then moves the check mark, redraws and calls the
 * handler. Update, OnMouse and OnKey pass over the selected button's child slot. SetSelected
 * changes the selection without calling the handler.
 */
#include "engine/interface/RadioButton.h"

#include "platform/sys/Error.h"

namespace {
const RECT kNoArea{0, 0, 0, 0};
}

CRadioButtonInterf::CRadioButtonInterf(CInterface* parent, CRadioButtonHandler* handler)
    : CInterface(parent, &kNoArea), m_handler(handler)
{
    if (!m_handler)
        throw CStringError("CRadioButtonInterf ctor");
}

CRadioButtonInterf::~CRadioButtonInterf() = default;

int32_t CRadioButtonInterf::AddButton(const RECT* area, CSurfMoniker* const pictures[6])
{
    const int32_t index = GetCount();
    // The button keeps the address of this record as its callback context. A std::list leaves its
    // elements in place as more are added, where a vector could move them.
    m_toggleHandlers.push_back(ToggleHandler{this, index});
    std::unique_ptr<CToggleButton> button;
    try {
        button = std::make_unique<CToggleButton>(this, area, 0, &CRadioButtonInterf::OnToggle,
                                                 &m_toggleHandlers.back(), pictures);
    } catch (...) {
        m_toggleHandlers.pop_back();
        throw;
    }
    ChildInterfIndex slot;
    AddChild(&slot, button.get());
    button.release();
    m_buttons.push_back(slot);
    // The first button is selected without telling the handler.
    if (m_selected == -1)
        SetSelected(0);
    return index;
}

CToggleButton* CRadioButtonInterf::GetButton(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        throw CStringError("ChildInterfList operator [ ]");
    return static_cast<CToggleButton*>(GetChild(m_buttons[size_t(index)]));
}

// An index out of range leaves the selection alone. The selected button is checked again in any
// case, so choosing it twice cannot leave the group without a check mark.
void CRadioButtonInterf::SetSelected(int32_t index)
{
    if (index >= 0 && index < GetCount()) {
        if (m_selected != -1 && m_selected != index)
            GetButton(m_selected)->SetChecked(0);
        m_selected = index;
    }
    if (m_selected != -1)
        GetButton(m_selected)->SetChecked(1);
}

int CRadioButtonInterf::Select(int32_t index)
{
    SetSelected(index);
    CInterfaceHost* host = GetInterfaceHost();
    if (host && host->IsAppActive() && IsActive())
        Draw(host->GetDisplaySurface());
    // The handler gets m_selected, which differs from index when index was out of range, and runs
    // after the redraw.
    return m_handler->Handle(this, m_selected);
}

void CRadioButtonInterf::OnToggle(void* record, int)
{
    auto* handler = static_cast<ToggleHandler*>(record);
    handler->group->Select(handler->index);
}

int32_t CRadioButtonInterf::SelectedSlot() const
{
    // Buttons are numbered by m_buttons but the loops below walk m_children, so the index is
    // turned into a slot; -1 matches none.
    return m_selected == -1 ? -1 : int32_t(m_buttons[size_t(m_selected)]);
}

int CRadioButtonInterf::Update(const POINT* cursor)
{
    const int32_t skip = SelectedSlot();
    int result = 0;
    // Results are combined without an early exit, so one button's answer does not keep the cursor
    // from the rest.
    for (int32_t i = 0; i < int32_t(m_children.size()); ++i)
        if (i != skip && m_children[size_t(i)])
            result |= m_children[size_t(i)]->Update(cursor);
    return result;
}

int CRadioButtonInterf::OnMouse(uint32_t message, const POINT* point)
{
    if (m_state == 0)
        return 0;
    // Read once before the loop: if a click changes the selection, the button selected until then
    // still does not get that same click.
    const int32_t skip = SelectedSlot();
    for (int32_t i = 0; i < int32_t(m_children.size()); ++i)
        if (i != skip && m_children[size_t(i)])
            if (int r = m_children[size_t(i)]->OnMouse(message, point))
                return r;
    return 0;
}

int CRadioButtonInterf::OnKey(uint32_t key, uint32_t flags)
{
    if (m_state == 0)
        return 0;
    const int32_t skip = SelectedSlot();
    for (int32_t i = 0; i < int32_t(m_children.size()); ++i)
        if (i != skip && m_children[size_t(i)])
            if (int r = m_children[size_t(i)]->OnKey(key, flags))
                return r;
    return 0;
}
