#pragma once
// A group of toggle buttons of which exactly one is selected. The group has no area of its own;
// the selected button never shows hover or press and cannot be clicked again.
#include "engine/interface/Button.h"

#include <list>
#include <memory>
#include <vector>

class CRadioButtonInterf;

// Told of every selection made by a click.
class CRadioButtonHandler {
public:
    virtual ~CRadioButtonHandler() = default;
    virtual int Handle(CRadioButtonInterf* group, int32_t index) = 0;
};

// Binds the handler to a member function of the screen that owns the group.
template <typename Owner>
class CRButtonHandlerTempl : public CRadioButtonHandler {
public:
    using Member = int (Owner::*)(CRadioButtonInterf* group, int32_t index);
    CRButtonHandlerTempl(Owner* owner, Member member) : m_owner(owner), m_member(member) {}
    int Handle(CRadioButtonInterf* group, int32_t index) override { return (m_owner->*m_member)(group, index); }

private:
    Owner* m_owner;
    Member m_member;
};

class CRadioButtonInterf : public CInterface {
public:
    struct ToggleHandler {
        CRadioButtonInterf* group;
        int32_t index;
    };

    // The group owns the handler from here on (also when the construction fails).
    CRadioButtonInterf(CInterface* parent, CRadioButtonHandler* handler);
    ~CRadioButtonInterf() override;

    // The new button's index; the first button becomes the selection.
    int32_t AddButton(const RECT* area, CSurfMoniker* const pictures[6]);
    int32_t GetCount() const { return int32_t(m_buttons.size()); }
    int32_t GetSelected() const { return m_selected; }
    CToggleButton* GetButton(int32_t index) const;

    void SetSelected(int32_t index);
    int Select(int32_t index);

    int Update(const POINT* cursor) override;
    int OnMouse(uint32_t message, const POINT* point) override;
    int OnKey(uint32_t key, uint32_t flags) override;

private:
    static void OnToggle(void* record, int checked);
    // The child slot of the selected button, -1 when none.
    int32_t SelectedSlot() const;

    std::unique_ptr<CRadioButtonHandler> m_handler;
    int32_t m_selected = -1;
    std::vector<ChildInterfIndex> m_buttons;
    std::list<ToggleHandler> m_toggleHandlers;
};
