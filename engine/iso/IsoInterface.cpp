/*
 * Shows part of a map through two off-screen buffers that are larger than the element's area.
 * m_origin decides which cells the front buffer holds; full redraws, single cells and scroll steps
 * draw there, and Present or PresentRect copies from it to the display. Whoever changes m_origin
 * must redraw or shift the buffer before it is shown. Grid and marks are features stored in the
 * map itself, while the animated cursor is drawn over the finished pictures. Edge scrolling and
 * the keys both end in Scroll, which may be refused by the callback.
 */
#include "engine/iso/IsoInterface.h"

#include "engine/frame/AppInterf.h"
#include "engine/gfx/CompressedImage.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "engine/interface/InterfaceHost.h"
#include "engine/iso/IsoCoords.h"
#include "engine/iso/VisualMap.h"
#include "platform/display/Display.h"
#include "platform/display/Surface.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Error.h"
#include "platform/window/WindowMessages.h"

#include <algorithm>
#include <vector>

using namespace iso;

namespace {

// Shared by every iso element: the pause between scroll steps and when the last one was made.
// The time since the last step is taken as an unsigned difference, which the wrap of the
// millisecond clock does not disturb.
uint32_t g_scrollDelayMs = 0;
uint32_t g_lastScrollMs = 0;
// Until the first step g_lastScrollMs holds no real time, and a clock still close to 0 would hold
// that step back.
bool g_scrolledOnce = false;

constexpr int32_t kEdge = 5;

// The palette the grid sprite is mapped to: the application's, or the display's when the
// element runs without an application frame.
CPalette GridPalette()
{
    // A CStringError here means going on to the display's palette; if there is no display either,
    // the default palette is used.
    try {
        return CPalette(AppInterface()->GetPaletteEntries(), 256);
    } catch (const CStringError&) {
    }
    if (Display* display = InterfaceHost().GetDisplay())
        return CPalette(display->GetPalette().Entries(), 256);
    return CPalette();
}

}  // namespace

CIsoInterface::CIsoInterface(CInterface* parent, CVisualMap* map, int32_t screenWidth, int32_t screenHeight,
                             int gridResourceId, int32_t heightMargin, int32_t widthMargin, ScrollCallback callback,
                             void* context)
    : CInterface(parent, nullptr),
      m_screenWidth(screenWidth),
      m_screenHeight(screenHeight),
      m_map(map),
      m_scrollCallback(callback),
      m_scrollContext(context)
{
    if (!map)
        throw CStringError("CIsoInterface ctor: invalid map");
    // The view is cut to whole columns and rows. A screen of 800 x 600 with margins 150 and 40
    // gives 11 columns and 20 rows: a view of 616 x 560 and a buffer of 672 x 644. A margin larger
    // than the screen gives 0, not a negative size.
    const int32_t columns = std::max((screenWidth - widthMargin) / kColumnWidth, 0);
    const int32_t rows = std::max((screenHeight - heightMargin) / kRowHeight, 0);
    m_viewWidth = columns * kColumnWidth;
    m_bufferWidth = m_viewWidth + kColumnWidth;
    m_viewHeight = rows * kRowHeight;
    m_bufferHeight = m_viewHeight + 3 * kRowHeight;
    SetArea(RECT{0, 0, m_viewWidth, m_viewHeight});

    Display* display = InterfaceHost().GetDisplay();
    const SIZE bufferSize{m_bufferWidth, m_bufferHeight};
    m_backBuffer = std::make_unique<CBufferSurfMoniker>(display, bufferSize);
    m_frontBuffer = std::make_unique<CBufferSurfMoniker>(display, bufferSize);
    // These pointers are kept beside the monikers for the check in EnsureFront, so they must
    // change places whenever the buffers do.
    m_backSurface = m_backBuffer->GetSurface();
    m_frontSurface = m_frontBuffer->GetSurface();
    if (gridResourceId != 0) {
        const CPalette palette = GridPalette();
        m_gridImage.reset(CreateCompressedImage(gridResourceId, "ISOGRID", &palette));
    }
    // This needs the map and the buffer sizes set above. Nothing is drawn yet; the picture is made
    // by a later RedrawAll, such as the one in Activate.
    CenterOn(m_map->get_width() / 2, m_map->get_height() / 2, true, false);
}

CIsoInterface::~CIsoInterface() = default;

Surface* CIsoInterface::GetFrontSurface()
{
    EnsureFront();
    return m_frontBuffer->GetSurface();
}

void CIsoInterface::EnsureFront()
{
    // RedrawAll and DrawCursorSprite must not call EnsureFront themselves: while the surface stays
    // lost, they would call each other without end.
    if (m_frontSurface && m_frontSurface->IsLost() != DD_OK)
        RedrawAll();
}

// ---- input

void CIsoInterface::Draw(Surface* surface)
{
    if (surface)
        Present(surface);
}

uint32_t CIsoInterface::EdgeDirections(const POINT& cursor, int32_t screenWidth, int32_t screenHeight)
{
    // Between the side bands only up or down is possible; past this test the cursor is at the left
    // or right, alone or in a corner. On an 800 x 600 screen x 0 to 4 is left and 796 to 799
    // right, so (798, 2) scrolls up and right.
    if (cursor.x >= kEdge && cursor.x <= screenWidth - kEdge) {
        if (cursor.y < kEdge)
            return ISO_SCROLL_UP;
        if (cursor.y > screenHeight - kEdge)
            return ISO_SCROLL_DOWN;
        return 0;
    }
    const bool left = cursor.x < kEdge;
    if (cursor.y < kEdge)
        return left ? ISO_SCROLL_UP_LEFT : ISO_SCROLL_UP_RIGHT;
    if (cursor.y > screenHeight - kEdge)
        return left ? ISO_SCROLL_DOWN_LEFT : ISO_SCROLL_DOWN_RIGHT;
    return left ? ISO_SCROLL_LEFT : ISO_SCROLL_RIGHT;
}

int CIsoInterface::Update(const POINT* cursor)
{
    if (!cursor)
        return 0;
    // The edges are those of the whole screen, not of the element's area. At an edge the answer is
    // 1 even when the step was put off or refused.
    const uint32_t d = EdgeDirections(*cursor, m_screenWidth, m_screenHeight);
    if (d == 0)
        return 0;
    const uint32_t now = GetTickMs();
    bool go_on;
    // With the last step at 0xFFFFFFF0 and now at 0x10 the difference is 32 ms, as if the clock
    // had not wrapped.
    if (g_scrolledOnce && now - g_lastScrollMs < g_scrollDelayMs) {
        go_on = true;  // too soon: the step counts as done
    } else {
        g_lastScrollMs = now;
        g_scrolledOnce = true;
        // A refusal by the callback gives false, so no move is posted and the chain of Updates
        // ends. A step stopped by the map's edge still gives true.
        go_on = Scroll(d);
    }
    // The posted move brings the next Update at once, so scrolling goes on at the delay's pace
    // while the cursor stays at the edge.
    if (go_on && IsAppActive())
        AppPostQuickMouseMove();
    return 1;
}

int CIsoInterface::OnMouse(uint32_t, const POINT*)
{
    return 0;  // the views handle the mouse
}

int CIsoInterface::OnKey(uint32_t key, uint32_t)
{
    uint32_t d = 0;
    switch (key) {
    case VK_LEFT:
        d = ISO_SCROLL_LEFT;
        break;
    case VK_RIGHT:
        d = ISO_SCROLL_RIGHT;
        break;
    case VK_UP:
        d = ISO_SCROLL_UP;
        break;
    case VK_DOWN:
        d = ISO_SCROLL_DOWN;
        break;
    case VK_HOME:
        d = ISO_SCROLL_UP_LEFT;
        break;
    case VK_END:
        d = ISO_SCROLL_DOWN_LEFT;
        break;
    case VK_PRIOR:
        d = ISO_SCROLL_UP_RIGHT;
        break;
    case VK_NEXT:
        d = ISO_SCROLL_DOWN_RIGHT;
        break;
    default:
        return 0;  // the view's own keys
    }
    // Keys go straight to Scroll, without the delay and without setting the time of the last step.
    // The key counts as handled even when the callback refuses.
    Scroll(d);
    return 1;
}

void CIsoInterface::Activate(int active, int appSwitch)
{
    CInterface::Activate(active, appSwitch);
    // When the whole application is switched, marks and grid stay in the map and the buffer is
    // left as it is.
    if (appSwitch != 0)
        return;
    if (!active) {
        // Another view sharing the map must not draw this one's marks and grid.
        UpdateMarks(nullptr, false);
        // m_gridShown keeps its value, so the next activation puts the grid back. The marks are
        // not remembered and must be set again.
        if (m_gridShown)
            m_map->remove_feature_everywhere(kGridKey);
    } else if (m_gridShown && m_gridImage) {
        for (int32_t y = 0; y < m_map->get_height(); ++y)
            for (int32_t x = 0; x < m_map->get_width(); ++x)
                m_map->add_feature(x, y, kGridKey, 0, m_gridImage.get(), 0, 0);
    }
    RedrawAll();
}

// ---- scrolling

void CIsoInterface::SetScrollDelay(uint32_t ms)
{
    g_scrollDelayMs = ms;
}

uint32_t CIsoInterface::GetScrollDelay()
{
    return g_scrollDelayMs;
}

bool CIsoInterface::Scroll(uint32_t directions)
{
    // The callback is asked before anything changes, and 0 forbids the step. A true result means
    // only that it was allowed: ScrollStep may still find no room to move.
    if (m_scrollCallback && m_scrollCallback(m_scrollContext, directions) == 0)
        return false;
    ScrollStep(directions);
    return true;
}

void CIsoInterface::ScrollStep(uint32_t directions)
{
    // The result can differ from the request, since a move off the map may become a diagonal. The
    // limits use the buffer's size, as CenterOn does, so both accept the same origins.
    const uint32_t a =
        ClampScroll(m_origin, m_map->get_size(), directions, m_bufferWidth, m_bufferHeight);
    if (a == 0)
        return;
    // The front buffer is the source of the shifted copy, so it must hold a whole picture first.
    // The marks go while m_origin still matches that picture; otherwise they would be copied along
    // with it.
    EnsureFront();
    UpdateMarks(nullptr, false);
    bool copyFailed = false;
    // One move: the kept part of the front buffer goes into the back buffer shifted by the
    // step, the exposed strip is cleared and drawn, and the buffers change places.
    auto step = [&](bool horizontal, bool negative) {
        const int32_t w = m_bufferWidth, h = m_bufferHeight;
        const int32_t s = horizontal ? kColumnWidth : kRowHeight;
        RECT dest, strip;
        POINT source;
        if (horizontal) {
            // Going left changes the origin by (-1, +1), which moves the pictures 56 pixels right.
            // In a buffer 672 wide, columns 0 to 615 are therefore copied to 56 to 671, and the
            // strip 0 to 55 is left to draw.
            m_origin = negative ? CPoint{m_origin.x - 1, m_origin.y + 1} : CPoint{m_origin.x + 1, m_origin.y - 1};
            dest = negative ? RECT{s, 0, w, h} : RECT{0, 0, w - s, h};
            source = negative ? POINT{0, 0} : POINT{s, 0};
            strip = negative ? RECT{0, 0, s, h} : RECT{w - s, 0, w, h};
        } else {
            m_origin = negative ? CPoint{m_origin.x - 1, m_origin.y - 1} : CPoint{m_origin.x + 1, m_origin.y + 1};
            dest = negative ? RECT{0, s, w, h} : RECT{0, 0, w, h - s};
            source = negative ? POINT{0, 0} : POINT{0, s};
            strip = negative ? RECT{0, 0, w, s} : RECT{0, h - s, w, h};
        }
        Surface* back = m_backBuffer->GetSurface();
        Surface* front = m_frontBuffer->GetSurface();
        if (BltFastSurface(back, front, dest, source, 0)) {
            FillSurface(back, 0, &strip);
            CSurfaceLock lock;
            if (lock.Lock(back)) {
                uint8_t* bits = lock.GetBits();
                // The first value is the pitch, the bytes from one line to the next, not the width
                // in pixels.
                const SIZE size{lock.GetPitch(), lock.GetHeight()};
                if (horizontal && negative)
                    m_map->draw_left_strip(m_origin, bits, size);
                else if (horizontal)
                    m_map->draw_right_strip(m_origin, bits, size);
                else if (negative)
                    m_map->draw_top_strip(m_origin, bits, size);
                else
                    m_map->draw_bottom_strip(m_origin, bits, size);
            }
        } else {
            copyFailed = true;
        }
        // The swap happens after a failed copy too; the full redraw below then fills whichever
        // buffer ended up in front.
        std::swap(m_backBuffer, m_frontBuffer);
        std::swap(m_backSurface, m_frontSurface);
    };
    // A diagonal is two moves in a row. The second one copies from the buffer that the first has
    // just finished and swapped to the front.
    if (a & 2)
        step(true, (a & 1) != 0);
    if (a & 8)
        step(false, (a & 4) != 0);
    if (copyFailed) {
        // The swapped-in buffer holds an older picture than the origin now says; without a
        // full redraw the view would show, and hand out clicks for, the wrong cells.
        RedrawAll();
    } else {
        // The shifted copy carried the sprite along with its cell; drawing it again adds the part
        // that reaches into the new strip.
        DrawCursorSprite();
    }
    Present(InterfDisplaySurface());
}

void CIsoInterface::CenterOn(int32_t x, int32_t y, bool asCentre, bool redraw)
{
    CPoint origin{x, y};
    if (asCentre) {
        CPoint cell{x, y};
        // Cell (0, 1) has an odd sum: (-1, 1) is off the map, so (0, 0) is taken. OriginFromCentre
        // and the scroll steps keep the parity of x + y, so the origin stays even as well.
        if ((x + y) & 1) {
            // The view's centre is a cell of even parity; take the first neighbour on the map.
            for (const CPoint n : {CPoint{x - 1, y}, CPoint{x, y - 1}, CPoint{x + 1, y}, CPoint{x, y + 1}})
                if (m_map->in_map(n.x, n.y)) {
                    cell = n;
                    break;
                }
        }
        if (!m_map->in_map(cell.x, cell.y))
            return;
        origin = OriginFromCentre(cell, m_bufferWidth, m_bufferHeight);
    }
    // An origin that fails here leaves view and marks untouched.
    if (!CentreInMap(origin, m_map->get_size(), m_bufferWidth, m_bufferHeight))
        return;
    // The marks must go before m_origin changes, because their cells are found in the buffer by
    // the old origin. Without redraw the buffer keeps the old picture, and the caller has to see
    // to a RedrawAll.
    UpdateMarks(nullptr, false);
    m_origin = origin;
    if (redraw)
        RedrawAll();
}

void CIsoInterface::CopyOrigin(const CIsoInterface& other)
{
    // The other view's origin is taken as it is but checked against this view's own size, so it
    // may be refused. Nothing is redrawn.
    CenterOn(other.m_origin.x, other.m_origin.y, false, false);
}

// ---- conversions

bool CIsoInterface::ViewToCell(CPoint* cell, const POINT& point) const
{
    if (!cell)
        return false;
    // The point is in view pixels; the offsets turn it into buffer pixels, which m_origin refers
    // to.
    const CPoint c = ScreenToMap({point.x + kViewOffsetX, point.y + kViewOffsetY}, m_origin);
    if (!m_map->in_map(c.x, c.y)) {
        // The views take (-1, -1) as "no cell"; an off-map cell handed out would index their
        // grids outside the map.
        *cell = CPoint{-1, -1};
        return false;
    }
    *cell = c;
    return true;
}

bool CIsoInterface::CellToView(POINT* point, const CPoint& cell) const
{
    if (!point || !m_map->in_map(cell.x, cell.y))
        return false;
    const CPoint p = MapToScreen(cell, m_origin);
    *point = POINT{p.x - kViewOffsetX, p.y - kViewOffsetY};
    // The test looks at the picture's top-left corner, so a cell that reaches into the view from
    // the left or top gives false. The point is filled in even then, but not for a cell off the
    // map.
    return PointInSize({point->x, point->y}, m_viewWidth, m_viewHeight);
}

// ---- grid, marks, cursor

void CIsoInterface::SetGrid(bool on)
{
    // The wish is recorded even without a grid picture. Only the map's features change here; the
    // caller must redraw to see the result.
    m_gridShown = on ? 1 : 0;
    if (!on) {
        m_map->remove_feature_everywhere(kGridKey);
        return;
    }
    if (!m_gridImage)
        return;
    for (int32_t y = 0; y < m_map->get_height(); ++y)
        for (int32_t x = 0; x < m_map->get_width(); ++x)
            m_map->add_feature(x, y, kGridKey, 0, m_gridImage.get(), 0, 0);
}

void CIsoInterface::UpdateMarks(const std::list<isocursor_point>* marks, bool present)
{
    std::vector<CPoint> cells;
    // Old and new cells are gathered in one list and redrawn only after all features are in place,
    // so each is drawn in its final state. The caller must not pass the view's own m_marks, which
    // is emptied before the copy.
    for (const isocursor_point& m : m_marks) {
        cells.push_back({m.x, m.y});
        m_map->remove_feature(m.x, m.y, kMarkKey);
    }
    m_marks.clear();
    if (marks)
        m_marks = *marks;
    for (const isocursor_point& m : m_marks) {
        cells.push_back({m.x, m.y});
        m_map->add_feature(m.x, m.y, kMarkKey, m.flags, m.image, 0, 0);
    }
    std::vector<RECT> rects;
    for (const CPoint& c : cells) {
        RECT r;
        // Cells off the map or outside the buffer are left out, so they are not presented either.
        if (RedrawCellInBuffer(&r, c))
            rects.push_back(r);
    }
    if (present)
        if (Surface* surface = InterfDisplaySurface())
            for (const RECT& r : rects)
                PresentRect(surface, r);
}

void CIsoInterface::SetIsoCursor(const CCompressedImage* const* sprites, int32_t count, CPoint cell, POINT offset)
{
    // Setting the same cursor again changes nothing, so its animation goes on instead of starting
    // over at frame 0.
    if (sprites == m_cursorSprites && count == m_cursorCount && cell == m_cursorCell &&
        offset.x == m_cursorOffset.x && offset.y == m_cursorOffset.y)
        return;
    // A cursor that is gone stops its animation too, so no tick outlives the sprites.
    KillInterfaceTimer(&m_cursorTimer);
    m_cursorSprites = nullptr;
    m_cursorCount = 0;
    m_cursorFrame = 0;
    m_cursorCell = CPoint{};
    m_cursorOffset = POINT{};
    if (!m_map->in_map(cell.x, cell.y))
        return;
    // Only the pointer is kept, so the array and its sprites must live until another cursor is
    // set. A cell off the map leaves the view without a cursor. Nothing is drawn here; the change
    // shows after the next redraw.
    m_cursorSprites = sprites;
    m_cursorCount = std::max(count, 0);
    m_cursorCell = cell;
    m_cursorOffset = offset;
    if (sprites)
        m_cursorTimer = SetInterfaceTimer(&CIsoInterface::CursorTimerProc, kCursorTimerMs);
}

void CIsoInterface::CursorTimerProc(CInterface* owner)
{
    static_cast<CIsoInterface*>(owner)->OnCursorTimer();
}

void CIsoInterface::OnCursorTimer()
{
    // A single picture has nothing to animate, and the test also keeps a count of 0 away from the
    // remainder below.
    if (!IsActive() || !m_cursorSprites || m_cursorCount < 2)
        return;
    if (CInterfaceHost* host = GetInterfaceHost()) {
        const POINT cursor = host->GetCursorPos();
        if (EdgeDirections(cursor, m_screenWidth, m_screenHeight) != 0)
            return;  // scrolling redraws anyway
    }
    m_cursorFrame = (m_cursorFrame + 1) % m_cursorCount;
    // The sprite was drawn into the same buffer as the map, so the last frame is removed only by
    // drawing the map again.
    RedrawAll();
    Present(InterfDisplaySurface());
}

void CIsoInterface::DrawCursorSprite()
{
    if (!m_cursorSprites || m_cursorCount <= 0)
        return;
    const CCompressedImage* sprite = m_cursorSprites[m_cursorFrame];
    if (!sprite)
        return;
    CSurfaceLock lock;
    if (!lock.Lock(m_frontBuffer->GetSurface()))
        return;
    // The position is in buffer pixels, so it follows m_origin, and the offset shifts the sprite
    // from its cell's picture corner.
    const CPoint p = MapToScreen(m_cursorCell, m_origin);
    SpriteBlitRecord r;
    r.dest = lock.GetBits();
    r.destPitch = lock.GetPitch();
    r.destHeight = lock.GetHeight();
    r.x = p.x + m_cursorOffset.x;
    r.y = p.y + m_cursorOffset.y;
    r.width = sprite->GetWidth();
    r.height = sprite->GetHeight();
    r.sprite = sprite->GetData();
    r.spriteWidth = sprite->GetWidth();
    r.spriteHeight = sprite->GetHeight();
    BlitCompressedImage(r);
}

// ---- drawing

void CIsoInterface::RedrawAll()
{
    Surface* front = m_frontBuffer->GetSurface();
    if (!front)
        return;
    FillSurface(front, 0, nullptr);
    {
        // The block ends this lock's life before DrawCursorSprite locks the same surface for
        // itself.
        CSurfaceLock lock;
        if (lock.Lock(front))
            m_map->draw_view(m_origin, lock.GetBits(), SIZE{lock.GetPitch(), lock.GetHeight()});
    }
    DrawCursorSprite();
}

bool CIsoInterface::RedrawCellInBuffer(RECT* rect, CPoint cell)
{
    const CPoint p = MapToScreen(cell, m_origin);
    // The picture's top-left corner must lie inside the buffer; one that starts left of or above
    // it is not redrawn.
    if (!m_map->in_map(cell.x, cell.y) || !PointInSize(p, m_bufferWidth, m_bufferHeight))
        return false;
    EnsureFront();
    {
        CSurfaceLock lock;
        if (lock.Lock(m_frontBuffer->GetSurface()))
            m_map->redraw_cell(cell, m_origin, lock.GetBits(), SIZE{lock.GetPitch(), lock.GetHeight()});
    }
    // Redrawing the cell may have covered part of the cursor, so the sprite is drawn over it
    // again.
    DrawCursorSprite();
    // The rectangle is in buffer pixels, as PresentRect expects: a picture at (56, 56) gives 56,
    // 56, 110, 112.
    if (rect)
        *rect = RECT{p.x, p.y, p.x + kPictureWidth, p.y + kPictureHeight};
    return true;
}

void CIsoInterface::RedrawCellAndPresent(CPoint cell, bool present)
{
    RECT r;
    if (RedrawCellInBuffer(&r, cell) && present)
        PresentRect(InterfDisplaySurface(), r);
}

void CIsoInterface::Present(Surface* surface)
{
    if (!surface)
        return;
    const RECT dest{m_area.left, m_area.top, m_area.left + (m_area.right - m_area.left),
                    m_area.top + (m_area.bottom - m_area.top)};
    if (dest.right <= dest.left || dest.bottom <= dest.top)
        return;
    EnsureFront();
    // The copy starts at the view offset inside the buffer, the same offset that ViewToCell adds,
    // so a click finds the cell shown under it.
    BltFastSurface(surface, m_frontBuffer->GetSurface(), dest, POINT{kViewOffsetX, kViewOffsetY}, 0);
}

void CIsoInterface::PresentRect(Surface* surface, const RECT& rect)
{
    if (!surface)
        return;
    // The rectangle in display pixels, cut to the element's area; the source follows the cut.
    const int32_t dx = m_area.left - kViewOffsetX, dy = m_area.top - kViewOffsetY;
    RECT dest{std::max(rect.left + dx, m_area.left), std::max(rect.top + dy, m_area.top),
              std::min(rect.right + dx, m_area.right), std::min(rect.bottom + dy, m_area.bottom)};
    if (dest.right <= dest.left || dest.bottom <= dest.top)
        return;
    EnsureFront();
    // Taking dx and dy off the cut corner keeps picture and place together. With dx -28 and an
    // area starting at 0, a rectangle from 10 to 64 becomes 0 to 36 on the display and is read
    // from 28 on.
    BltFastSurface(surface, m_frontBuffer->GetSurface(), dest, POINT{dest.left - dx, dest.top - dy}, 0);
}
