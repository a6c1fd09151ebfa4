#pragma once
// A vertical list of equal rows that its owner draws through a callback, with two scroll
// buttons (Insert and Delete are their hot keys) and paging by the numeric-pad plus and minus.
#include "engine/interface/Interface.h"

#include <cstdint>
#include <memory>

class CBufferSurfMoniker;
class CSurfMoniker;

class CListBoxInterf : public CInterface {
public:
    static constexpr int32_t kNoSelection = INT32_MIN;

    // Scroll buttons made from the pictures (normal, hovered, pressed, disabled) at the bottom
    // corners, or adopted when given.
    CListBoxInterf(CInterface* parent, const RECT* area, const SIZE* element, const SIZE* button,
                   ListDrawCallback draw, void* drawContext, ListSelectCallback select, void* selectContext,
                   CSurfMoniker* const upPictures[4], CSurfMoniker* const downPictures[4],
                   CInterface* upButton = nullptr, CInterface* downButton = nullptr);
    // Scroll buttons placed elsewhere by the owner; both are required.
    CListBoxInterf(CInterface* parent, const RECT* area, const SIZE* element, ListDrawCallback draw,
                   void* drawContext, ListSelectCallback select, void* selectContext, CInterface* upButton,
                   CInterface* downButton);
    ~CListBoxInterf() override;

    int SetElementCount(int32_t count, Surface* surface);
    void SetSelection(int32_t index, Surface* surface) { Select(index, nullptr, surface); }
    // Whether the selection was accepted.
    int Select(int32_t index, const POINT* point, Surface* surface);

    int32_t GetSelected() const { return m_selected; }
    int32_t GetCount() const { return m_count; }
    int32_t GetVisibleCount() const { return m_visible; }
    int32_t GetTopIndex() const { return m_top; }
    RECT GetElementsRect() const;

    void Draw(Surface* surface) override;
    void DrawElement(int32_t index, Surface* surface);
    int OnMouse(uint32_t message, const POINT* point) override;
    int OnKey(uint32_t key, uint32_t flags) override;
    RECT SetArea(const RECT& area) override;

    CInterface* GetUpButton() const { return GetChild(m_upButton); }
    CInterface* GetDownButton() const { return GetChild(m_downButton); }

private:
    void Init(const SIZE* element, ListDrawCallback draw, void* drawContext, ListSelectCallback select,
              void* selectContext);
    void AdoptButtons(CInterface* up, CInterface* down);
    void MakeRowBuffer();
    bool IsValid(int32_t index) const { return index >= 0 && index < m_count; }
    static void Previous(void* self);
    static void Next(void* self);
    void Step(int64_t to);

    ChildInterfIndex m_upButton;
    ChildInterfIndex m_downButton;
    ListDrawCallback m_draw = nullptr;
    void* m_drawContext = nullptr;
    ListSelectCallback m_select = nullptr;
    void* m_selectContext = nullptr;
    int32_t m_elementWidth = 0;
    int32_t m_elementHeight = 0;
    int32_t m_visible = 0;
    int32_t m_top = 0;
    int32_t m_count = 0;
    int32_t m_selected = kNoSelection;
    std::unique_ptr<CBufferSurfMoniker> m_rowBuffer;
};
