#pragma once
// The interface element that shows a visual map on the display and scrolls it. It keeps two
// off-screen buffers a little larger than the visible area: a scroll step copies the kept part
// from one into the other and draws only the exposed strip. It scrolls when the cursor rests at
// the display's edge or an arrow key is pressed, places the iso cursor's marks on the map, can
// lay a grid over every cell, and converts between view pixels and cells. Several elements may
// share one map; each puts its marks and grid into it only while its screen is active.
#include "engine/interface/Interface.h"
#include "model/util/Rect.h"
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <list>
#include <memory>

class CBufferSurfMoniker;
class CCompressedImage;
class CVisualMap;
class Surface;

// One mark of the iso cursor: a sprite laid on a cell with its feature flags.
struct isocursor_point {
    const CCompressedImage* image = nullptr;
    uint32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
};

class CIsoInterface : public CInterface {
public:
    // Non-zero lets a scroll in the given directions happen.
    using ScrollCallback = int (*)(void* context, uint32_t directions);

    // The map's feature keys used here.
    static constexpr uint32_t kMarkKey = 7;
    static constexpr uint32_t kGridKey = 11;
    static constexpr uint32_t kCursorTimerMs = 600;
    // The buffer pixel shown at the view's top-left corner.
    static constexpr int32_t kViewOffsetX = 27;
    static constexpr int32_t kViewOffsetY = 56;

    // The view is the largest area of whole 56 x 28 cells that leaves the margins free; a grid
    // bitmap resource id of 0 means no grid sprite.
    CIsoInterface(CInterface* parent, CVisualMap* map, int32_t screenWidth, int32_t screenHeight, int gridResourceId,
                  int32_t heightMargin, int32_t widthMargin, ScrollCallback callback, void* context);
    ~CIsoInterface() override;

    void Draw(Surface* surface) override;
    // Edge scrolling; 1 while the cursor is at an edge.
    int Update(const POINT* cursor) override;
    int OnMouse(uint32_t message, const POINT* point) override;
    int OnKey(uint32_t key, uint32_t flags) override;
    void Activate(int active, int appSwitch) override;

    // The pause between two scroll steps, shared by every iso element of the process.
    static void SetScrollDelay(uint32_t ms);
    static uint32_t GetScrollDelay();

    bool Scroll(uint32_t directions);
    // With asCentre the cell becomes the view's centre, else its origin; a change that would
    // take the view's centre off the map is not made.
    void CenterOn(int32_t x, int32_t y, bool asCentre, bool redraw);
    void CopyOrigin(const CIsoInterface& other);

    CPoint GetOrigin() const { return m_origin; }
    CVisualMap* GetMap() const { return m_map; }
    POINT GetViewOffset() const { return POINT{kViewOffsetX, kViewOffsetY}; }
    SIZE GetBufferSize() const { return SIZE{m_bufferWidth, m_bufferHeight}; }
    SIZE GetViewSize() const { return SIZE{m_viewWidth, m_viewHeight}; }
    // The buffer that is shown; animations compose on it.
    Surface* GetFrontSurface();

    // The cell under a point of the view; false, with the cell (-1, -1), when no cell of the
    // map lies there.
    bool ViewToCell(CPoint* cell, const POINT& point) const;
    // The top-left of the cell's picture in the view; false when the cell is off the map or
    // its picture's corner is outside the view.
    bool CellToView(POINT* point, const CPoint& cell) const;

    void SetGrid(bool on);
    bool IsGridShown() const { return m_gridShown != 0; }
    const CCompressedImage* GetGridImage() const { return m_gridImage.get(); }

    // Replaces the marks (none: no marks); with present, the changed cells are shown at once.
    void UpdateMarks(const std::list<isocursor_point>* marks, bool present);
    const std::list<isocursor_point>& GetMarks() const { return m_marks; }
    // An animated cursor sprite drawn over the map at the cell's picture plus the offset.
    void SetIsoCursor(const CCompressedImage* const* sprites, int32_t count, CPoint cell, POINT offset);
    int32_t GetCursorFrame() const { return m_cursorFrame; }

    void RedrawAll();
    bool RedrawCellInBuffer(RECT* rect, CPoint cell);
    void RedrawCellAndPresent(CPoint cell, bool present);
    void Present(Surface* surface);
    // A rectangle in buffer pixels, clipped to the element's area.
    void PresentRect(Surface* surface, const RECT& rect);

    // The scroll directions of a cursor position at the edges of a screen of that size.
    static uint32_t EdgeDirections(const POINT& cursor, int32_t screenWidth, int32_t screenHeight);

private:
    void ScrollStep(uint32_t directions);
    // A front buffer that lost its memory comes back empty: it is drawn again before use.
    void EnsureFront();
    void DrawCursorSprite();
    void OnCursorTimer();
    static void CursorTimerProc(CInterface* owner);

    int32_t m_screenWidth;
    int32_t m_screenHeight;
    int32_t m_viewWidth = 0;
    int32_t m_bufferWidth = 0;
    int32_t m_viewHeight = 0;
    int32_t m_bufferHeight = 0;
    CVisualMap* m_map;
    CPoint m_origin;
    std::unique_ptr<CBufferSurfMoniker> m_backBuffer;
    std::unique_ptr<CBufferSurfMoniker> m_frontBuffer;
    // The surface of the front buffer, to see a loss before the moniker restores it.
    Surface* m_frontSurface = nullptr;
    Surface* m_backSurface = nullptr;
    uint8_t m_gridShown = 0;
    std::unique_ptr<CCompressedImage> m_gridImage;
    const CCompressedImage* const* m_cursorSprites = nullptr;
    int32_t m_cursorCount = 0;
    int32_t m_cursorFrame = 0;
    uint32_t m_cursorTimer = 0;
    CPoint m_cursorCell;
    POINT m_cursorOffset{};
    std::list<isocursor_point> m_marks;
    ScrollCallback m_scrollCallback;
    void* m_scrollContext;
};
