#pragma once
// The arithmetic between map cells and the pixels of an isometric view. A cell's picture is
// 54 x 56 pixels with the ground diamond in its lower half; one cell in +x moves the picture by
// (+28, +14), one in +y by (-28, +14). Every division truncates toward zero, as the views rely on.
#include "model/util/Rect.h"

#include <cstdint>

namespace iso {
constexpr int32_t kColumnWidth = 56;
constexpr int32_t kRowHeight = 28;
constexpr int32_t kPictureWidth = 54;
constexpr int32_t kPictureHeight = 56;
}  // namespace iso

// Scroll directions: 2 horizontal (with 1: left, else right), 8 vertical (with 4: up, else down).
enum IsoScroll : uint32_t {
    ISO_SCROLL_LEFT = 3,
    ISO_SCROLL_RIGHT = 2,
    ISO_SCROLL_UP = 12,
    ISO_SCROLL_DOWN = 8,
    ISO_SCROLL_UP_LEFT = 15,
    ISO_SCROLL_UP_RIGHT = 14,
    ISO_SCROLL_DOWN_LEFT = 11,
    ISO_SCROLL_DOWN_RIGHT = 10,
};

// Pixel position of the cell's picture in a view whose top-left picture is the origin cell.
CPoint MapToScreen(CPoint cell, CPoint origin);
// The cell under a pixel of the view; it may lie outside the map.
CPoint ScreenToMap(CPoint pixel, CPoint origin);
// The cell at the centre of a view of the given pixel size.
CPoint ViewCentre(CPoint origin, int32_t viewWidth, int32_t viewHeight);
// The origin that puts the cell at the centre of the view.
CPoint OriginFromCentre(CPoint centre, int32_t viewWidth, int32_t viewHeight);
// True when the view's centre cell lies on a map of the given size.
bool CentreInMap(CPoint origin, CPoint mapSize, int32_t viewWidth, int32_t viewHeight);
// Which of the four triangles cut by the map's diagonals holds the view's centre (0 to 3).
int CentreQuadrant(CPoint origin, int32_t mapWidth, int32_t viewWidth, int32_t viewHeight);
// The scroll directions that keep the view's centre on the map: the ones asked, a diagonal that
// slides along the map's edge in place of a pure move that would leave it, or 0.
uint32_t ClampScroll(CPoint origin, CPoint mapSize, uint32_t directions, int32_t viewWidth,
                     int32_t viewHeight);
// The origin after applying the scroll directions.
CPoint ApplyScroll(CPoint origin, uint32_t directions);
// The pixels covered by the pictures of a rectangle of cells (right and bottom exclusive).
CRect CellsToScreenRect(const CRect& cells, CPoint origin);
bool PointInSize(CPoint point, int32_t width, int32_t height);
