#pragma once
// Clickable widgets: a rectangle with four states (0 disabled, 1 normal, 2 hovered, 3 pressed),
// a hot key and callbacks; one picture per state; a toggle with a checked state.
#include "engine/interface/Interface.h"

#include <array>
#include <cstdint>
#include <memory>

class CSurfMoniker;

using ButtonCallback = void (*)(void* context);
using ToggleCallback = void (*)(void* context, int checked);

class CButtonInterf : public CInterface {
public:
    enum State { kDisabled = 0, kNormal = 1, kHovered = 2, kPressed = 3 };

    CButtonInterf(CInterface* parent, const RECT* area, uint32_t hotKey, ButtonCallback click,
                  ButtonCallback doubleClick, void* context);

    void SetCallback(ButtonCallback click, void* context);
    void SetHotKey(uint32_t key) { m_hotKey = key; }
    uint32_t GetHotKey() const { return m_hotKey; }

    int Update(const POINT* cursor) override;
    int OnMouse(uint32_t message, const POINT* point) override;
    int OnKey(uint32_t key, uint32_t flags) override;

protected:
    uint32_t m_hotKey;
    ButtonCallback m_click;
    ButtonCallback m_doubleClick;
    void* m_context;
};

class CPictureButton : public CButtonInterf {
public:
    // pictures: normal, hovered, pressed, disabled; each is cloned.
    CPictureButton(CInterface* parent, const RECT* area, uint32_t hotKey, ButtonCallback click,
                   ButtonCallback doubleClick, void* context, CSurfMoniker* const pictures[4]);
    ~CPictureButton() override;

    void Draw(Surface* surface) override;

protected:
    // The picture of the state (a state outside 0 to 3 shows as normal).
    CSurfMoniker* PictureFor(int32_t state) const;

    std::array<std::unique_ptr<CSurfMoniker>, 4> m_pictures;
};

class CToggleButton : public CPictureButton {
public:
    // pictures: the four of a picture button, then checked-normal and checked-hovered.
    CToggleButton(CInterface* parent, const RECT* area, uint32_t hotKey, ToggleCallback toggle, void* context,
                  CSurfMoniker* const pictures[6]);
    ~CToggleButton() override;

    bool IsChecked() const { return m_checked; }
    void SetChecked(int flag) { m_checked = flag != 0; }
    void Draw(Surface* surface) override;

private:
    static void ToggleClick(void* self);

    std::unique_ptr<CSurfMoniker> m_checkedNormal;
    std::unique_ptr<CSurfMoniker> m_checkedHovered;
    bool m_checked = false;
    ToggleCallback m_toggle;
    void* m_toggleContext;
};
