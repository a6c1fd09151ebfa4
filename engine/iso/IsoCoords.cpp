/*
 * Converts between cells and view pixels, finds which cell a view is centred on, and limits
 * scrolling by that cell. ViewCentre and OriginFromCentre share the cell counts of ViewCells, so
 * both must be given the same view size to match. ClampScroll tries a move with ApplyScroll, tests
 * the new centre with CentreInMap and, if it fails, picks a slide by CentreQuadrant.
 */
#include "engine/iso/IsoCoords.h"

using namespace iso;

CPoint MapToScreen(CPoint cell, CPoint origin)
{
    // The plain sum of grid steps. It holds for an origin of either parity: the picture of the
    // origin itself is at (0, 0), as every drawing pass places it.
    return {((cell.x - cell.y) - (origin.x - origin.y)) * (kColumnWidth / 2),
            ((cell.x + cell.y) - (origin.x + origin.y)) * (kRowHeight / 2)};
}

CPoint ScreenToMap(CPoint pixel, CPoint origin)
{
    // Pixel (83, 98) with origin (2, 2) gives column 1 and row 2, hence cell (5, 3), whose picture
    // MapToScreen puts at (56, 56). From y 28 down, ry runs from 28 to 55, the diamond's half of
    // the picture.
    const int32_t col = pixel.x / kColumnWidth;
    const int32_t row = (pixel.y - kRowHeight) / kRowHeight;
    const int32_t rx = pixel.x - col * kColumnWidth;
    const int32_t ry = pixel.y - row * kRowHeight;
    int32_t x = origin.x + row + col;
    int32_t y = origin.y + row - col;
    // Outside the diamond's inner box the pixel belongs to a neighbour; the edges 41 and 48 stay
    // with the cell itself.
    if (rx < 12) {
        if (ry < 35)
            x -= 1;
        else if (ry > 48)
            y += 1;
    } else if (rx > 41) {
        if (ry < 35)
            y -= 1;
        else if (ry > 48)
            x += 1;
    }
    return {x, y};
}

static void ViewCells(int32_t w, int32_t h, int32_t& cols, int32_t& rows)
{
    // Columns are rounded up and one row is held back: 640 x 480 gives 12 columns and 16 rows.
    cols = w > 0 ? (w + kColumnWidth - 1) / kColumnWidth : 0;
    rows = h >= 2 * kRowHeight ? (h - kRowHeight) / kRowHeight : 0;
}

CPoint ViewCentre(CPoint origin, int32_t viewWidth, int32_t viewHeight)
{
    int32_t cols, rows;
    ViewCells(viewWidth, viewHeight, cols, rows);
    // For 12 columns and 16 rows d is 2, so the centre is the origin plus (14, 2), which lies 336
    // pixels right and 224 down.
    const int32_t d = (rows - cols) / 2;
    return {origin.x + cols + d, origin.y + d};
}

CPoint OriginFromCentre(CPoint centre, int32_t viewWidth, int32_t viewHeight)
{
    int32_t cols, rows;
    ViewCells(viewWidth, viewHeight, cols, rows);
    // Undoes ViewCentre exactly when both counts are even: 12 and 16 take (14, 2) off the centre
    // again.
    const int32_t hc = cols / 2, hr = rows / 2;
    return {centre.x - hc - hr, centre.y + hc - hr};
}

bool CentreInMap(CPoint origin, CPoint mapSize, int32_t viewWidth, int32_t viewHeight)
{
    return PointInSize(ViewCentre(origin, viewWidth, viewHeight), mapSize.x, mapSize.y);
}

int CentreQuadrant(CPoint origin, int32_t mapWidth, int32_t viewWidth, int32_t viewHeight)
{
    const CPoint c = ViewCentre(origin, viewWidth, viewHeight);
    // On screen the triangles are 0 upper right, 1 upper left, 2 lower left and 3 lower right. The
    // second diagonal is x + y = mapWidth, that of a square map.
    if (c.x >= c.y)
        return c.x + c.y < mapWidth ? 0 : 3;
    return c.x + c.y < mapWidth ? 1 : 2;
}

CPoint ApplyScroll(CPoint origin, uint32_t directions)
{
    if (directions & 2) {
        if (directions & 1)
            origin = {origin.x - 1, origin.y + 1};
        else
            origin = {origin.x + 1, origin.y - 1};
    }
    if (directions & 8) {
        if (directions & 4)
            origin = {origin.x - 1, origin.y - 1};
        else
            origin = {origin.x + 1, origin.y + 1};
    }
    return origin;
}

uint32_t ClampScroll(CPoint origin, CPoint mapSize, uint32_t directions, int32_t viewWidth,
                     int32_t viewHeight)
{
    if ((directions & 15) == 0)
        return 0;
    if (CentreInMap(ApplyScroll(origin, directions), mapSize, viewWidth, viewHeight))
        return directions;
    const bool horizontal = directions & 2, vertical = directions & 8;
    if (horizontal == vertical)
        return 0;  // a diagonal (or no real move) that leaves the map is not bent further
    // Indexed by quadrant. A move right that leaves at the upper right edge (0) becomes 10, down
    // and right: the origin changes by (2, 0), so the centre runs along the edge. A diagonal has
    // both axis bits, so the recursion ends at the next call.
    static constexpr uint32_t kSlideHorizontal[4] = {10, 11, 15, 14};
    static constexpr uint32_t kSlideVertical[4] = {15, 14, 10, 11};
    const int q = CentreQuadrant(origin, mapSize.x, viewWidth, viewHeight);
    const uint32_t diagonal = horizontal ? kSlideHorizontal[q] : kSlideVertical[q];
    return ClampScroll(origin, mapSize, diagonal, viewWidth, viewHeight);
}

CRect CellsToScreenRect(const CRect& cells, CPoint origin)
{
    // Each side comes from the corner cell that reaches furthest that way. Cells 0, 0, 2, 3 from
    // origin (0, 0) cover pixels -56, 0, 82, 98. The rectangle must hold at least one cell.
    return CRect(MapToScreen({cells.left, cells.bottom - 1}, origin).x,
                 MapToScreen({cells.left, cells.top}, origin).y,
                 MapToScreen({cells.right - 1, cells.top}, origin).x + kPictureWidth,
                 MapToScreen({cells.right - 1, cells.bottom - 1}, origin).y + kPictureHeight);
}

bool PointInSize(CPoint point, int32_t width, int32_t height)
{
    return point.x >= 0 && point.x < width && point.y >= 0 && point.y < height;
}
