/*
 * Stores the ground sprite and features of each map cell and draws them into an 8-bit buffer. A
 * drawing call opens a pass with begin_pass, which notes the destination in m_pass, sends cell
 * pieces from back to front through draw_piece and closes with end_pass. Floating features wait in
 * m_floating until then, so they land on top of the cells. That queue points into the cells'
 * feature lists, so features must not change during a pass. Sprites are held as plain pointers and
 * not freed here; they must outlive their use in the map.
 */
#include "engine/iso/VisualMap.h"

#include "engine/iso/IsoCoords.h"
#include "platform/sys/Error.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

using namespace iso;

CVisualMap::CVisualMap(const SIZE* size, const CCompressedImage* blackTile, const CCompressedImage* groundTile,
                       uint8_t overlap)
{
    if (!blackTile)
        throw CStringError("CVisualMap ctor: invalid black tile");
    // A side of 0 passes the modulo test, so it is refused separately; accepted sides run from 4
    // to 1024.
    if (!size || size->cx != size->cy || size->cx % 4 != 0 || size->cx <= 0 || size->cx > kMaxSide)
        throw CStringError("CVisualMap ctor: invalid map size");
    if (!groundTile || groundTile->GetWidth() != kPictureWidth || groundTile->GetHeight() != kPictureHeight)
        throw CStringError("CVisualMap ctor: invalid ground tile");
    m_width = size->cx;
    m_height = size->cy;
    m_blackTile = blackTile;
    m_cells.resize(size_t(m_width) * size_t(m_height));
    for (cell& c : m_cells) {
        c.ground = groundTile;
        c.overlap = overlap;
    }
    // Clearing the queue keeps its memory, so this room is reused from pass to pass.
    m_floating.reserve(16);
}

CVisualMap::~CVisualMap() = default;

CVisualMap::cell* CVisualMap::at(int32_t x, int32_t y)
{
    // Cells lie row by row: on a map 8 wide, cell (3, 2) has index 2 * 8 + 3 = 19.
    return in_map(x, y) ? &m_cells[size_t(y) * size_t(m_width) + size_t(x)] : nullptr;
}

const CVisualMap::cell* CVisualMap::at(int32_t x, int32_t y) const
{
    return in_map(x, y) ? &m_cells[size_t(y) * size_t(m_width) + size_t(x)] : nullptr;
}

void CVisualMap::set_ground(int32_t x, int32_t y, const CCompressedImage* image, uint8_t overlap)
{
    if (cell* c = at(x, y)) {
        // A null image is accepted: draw_ground then leaves the buffer's pixels as they are.
        c->ground = image;
        c->overlap = overlap;
    }
}

const CCompressedImage* CVisualMap::get_ground(int32_t x, int32_t y) const
{
    const cell* c = at(x, y);
    return c ? c->ground : nullptr;
}

bool CVisualMap::add_feature(int32_t x, int32_t y, uint32_t key, uint32_t flags, const CCompressedImage* image,
                             int32_t dx, int32_t dy)
{
    // The offsets are stored in signed bytes, where 128 would turn into -128.
    if (dx < -128 || dx > 127 || dy < -128 || dy > 127)
        throw CStringError("CVisualMap::add_feature");
    // An unknown mode would pick a blitter that does not exist when the cell is drawn.
    if ((flags & kModeMask) >= kModeCount)
        throw CStringError("CVisualMap::add_feature: invalid draw mode");
    cell* c = at(x, y);
    if (!c)
        return false;
    key &= 0xFF;
    // The sorted position fixes the drawing order in a cell: of two features that do not float,
    // key 11 is drawn over key 7. Key 263 has become 7 here and replaces that feature.
    auto it = std::lower_bound(c->features.begin(), c->features.end(), key,
                               [](const feature& f, uint32_t k) { return f.key < k; });
    const feature f{image, flags, int8_t(dx), int8_t(dy), key};
    if (it != c->features.end() && it->key == key)
        *it = f;
    else
        c->features.insert(it, f);
    return true;
}

bool CVisualMap::remove_feature(int32_t x, int32_t y, uint32_t key)
{
    cell* c = at(x, y);
    if (!c)
        return false;
    key &= 0xFF;
    auto it = std::find_if(c->features.begin(), c->features.end(), [key](const feature& f) { return f.key == key; });
    if (it == c->features.end())
        return false;
    c->features.erase(it);
    return true;
}

void CVisualMap::remove_feature_everywhere(uint32_t key)
{
    for (int32_t y = m_height - 1; y >= 0; --y)
        for (int32_t x = m_width - 1; x >= 0; --x)
            remove_feature(x, y, key);
}

// The result points into the cell's list; adding or removing features on that cell can leave it
// dangling.
const CVisualMap::feature* CVisualMap::get_feature(int32_t x, int32_t y, uint32_t key) const
{
    const cell* c = at(x, y);
    if (!c)
        return nullptr;
    key &= 0xFF;
    for (const feature& f : c->features)
        if (f.key == key)
            return &f;
    return nullptr;
}

void CVisualMap::clear_cell(int32_t x, int32_t y)
{
    if (cell* c = at(x, y))
        c->features.clear();
}

void CVisualMap::clear_cells(const CRect& cells)
{
    const CRect r = CRect::Intersect(cells, CRect(0, 0, m_width, m_height));
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            clear_cell(x, y);
}

void CVisualMap::clear_all()
{
    for (cell& c : m_cells)
        c.features.clear();
}

// ---- drawing

void CVisualMap::blit(SpriteBlitRecord record, uint32_t flags)
{
    // The mask drops the floating bit: flags 19 is 16 + 3 and gives modeHalf.
    switch (flags & kModeMask) {
    case modeOpaque:
        BlitCompressedImage(record);
        break;
    case modeShadedBlack:
        BlitCompressedImageShaded(record, 0);
        break;
    case modeShaded249:
        BlitCompressedImageShaded(record, 249);
        break;
    case modeHalf:
        BlitCompressedImageHalf(record);
        break;
    case modeShaded250:
        BlitCompressedImageShaded(record, 250);
        break;
    case modeShaded79:
        BlitCompressedImageShaded(record, 79);
        break;
    default:
        break;  // refused by add_feature
    }
}

void CVisualMap::begin_pass(uint8_t* bits, SIZE size)
{
    m_floating.clear();
    m_pass = SpriteBlitRecord{};
    m_pass.dest = bits;
    m_pass.destPitch = size.cx;
    m_pass.destHeight = size.cy;
}

void CVisualMap::end_pass()
{
    // The queue holds cell order, then key order, so a floating feature of a nearer cell covers
    // one further back.
    for (const floating_image& f : m_floating)
        blit(f.record, f.data->flags);
    m_floating.clear();
}

void CVisualMap::draw_ground(const CCompressedImage* image, int32_t px, int32_t py, int32_t width, int32_t height,
                             int32_t sx, int32_t sy)
{
    if (!image)
        return;
    SpriteBlitRecord r = m_pass;
    r.x = px;
    r.y = py;
    r.width = width;
    r.height = height;
    r.srcX = sx;
    r.srcY = sy;
    r.sprite = image->GetData();
    r.spriteWidth = image->GetWidth();
    r.spriteHeight = image->GetHeight();
    BlitCompressedImage(r);
}

void CVisualMap::draw_piece(int32_t x, int32_t y, int32_t px, int32_t py, int32_t width, int32_t height,
                            int32_t sx, int32_t sy, PieceContent content)
{
    const cell* c = at(x, y);
    // Cells just off the map get the black tile: with a side of 8, coordinates -2, -1 and 8 still
    // count. Further out the buffer keeps its pixels.
    if (content == pieceAll) {
        if (c)
            draw_ground(c->ground, px, py, width, height, sx, sy);
        else if (x >= -2 && x <= m_width && y >= -2 && y <= m_height)
            draw_ground(m_blackTile, px, py, width, height, sx, sy);
    }
    if (!c)
        return;
    for (const feature& f : c->features) {
        if (!f.image)
            continue;
        SpriteBlitRecord r = m_pass;
        r.x = px + f.dx;
        r.y = py + f.dy;
        // The lower edge of the drawn piece stays where the cell's piece ends.
        r.width = width;
        // With dy -20 a piece 56 high starts 20 rows higher and becomes 76 high, so it still ends
        // at py + 56.
        r.height = height - f.dy;
        r.srcX = sx;
        r.srcY = sy;
        r.sprite = f.image->GetData();
        r.spriteWidth = f.image->GetWidth();
        r.spriteHeight = f.image->GetHeight();
        // Taking off sx and sy leads from the piece's corner back to the corner of the cell's
        // whole picture, so the full sprite sits right even when only a part of the cell is drawn.
        if (f.flags & kFloating) {
            r.x -= sx;
            r.y -= sy;
            r.width = r.spriteWidth;
            r.height = r.spriteHeight;
            r.srcX = 0;
            r.srcY = 0;
            m_floating.push_back(floating_image{&f, r});
        } else if (content != pieceFloatingOnly) {
            blit(r, f.flags);
        }
    }
}

void CVisualMap::draw_view(CPoint origin, uint8_t* bits, SIZE size)
{
    begin_pass(bits, size);
    if (bits && size.cx > 0) {
        const int32_t w = size.cx, h = size.cy;
        // Each k gives two staggered rows, the second 28 pixels right and 14 down. A step of (+1,
        // -1) in cells moves 56 pixels right, (+1, +1) moves 28 down. The rows go down the buffer,
        // so nearer cells cover those behind. A height of 140 gives k 0 to 3, with tops at 0, 28,
        // 56 and 84.
        for (int32_t k = 0; kRowHeight * k <= h - kPictureHeight; ++k) {
            for (int32_t i = 0; kColumnWidth * i < w; ++i)
                draw_piece(origin.x + k + i, origin.y + k - i, kColumnWidth * i, kRowHeight * k, kPictureWidth,
                           kPictureHeight, 0, 0, pieceAll);
            if (w > kColumnWidth / 2)
                for (int32_t i = 0; kColumnWidth / 2 + kColumnWidth * i < w; ++i)
                    draw_piece(origin.x + k + 1 + i, origin.y + k - i, kColumnWidth / 2 + kColumnWidth * i,
                               kRowHeight * k + kRowHeight / 2, kPictureWidth, kPictureHeight, 0, 0, pieceAll);
        }
    }
    end_pass();
}

void CVisualMap::draw_left_strip(CPoint o, uint8_t* bits, SIZE size)
{
    begin_pass(bits, size);
    if (bits && size.cx > 0) {
        // The staggered cell at x 28 reaches to pixel 81, into the column that starts at 56. The
        // left half of that column is therefore drawn again first, so that the staggered cell
        // covers it in the right order.
        for (int32_t k = 0; 28 * k <= size.cy - 56; ++k) {
            draw_piece(o.x + k, o.y + k, 0, 28 * k, 54, 56, 0, 0, pieceAll);
            draw_piece(o.x + 1 + k, o.y - 1 + k, 56, 28 * k, 27, 56, 0, 0, pieceAll);
            draw_piece(o.x + 1 + k, o.y + k, 28, 28 * k + 14, 54, 56, 0, 0, pieceAll);
        }
    }
    end_pass();
}

void CVisualMap::draw_right_strip(CPoint o, uint8_t* bits, SIZE size)
{
    begin_pass(bits, size);
    if (bits && size.cx > 0) {
        // The number of columns, rounded up: a width of 648 gives 12, the last one starting at
        // 616. The staggered cell at 588 also overlaps the column at 560, whose right half (source
        // x 28) is drawn again before it.
        const int32_t n = (size.cx + 55) / 56;
        for (int32_t k = 0; 28 * k <= size.cy - 56; ++k) {
            draw_piece(o.x + n - 1 + k, o.y - n + 1 + k, 56 * n - 56, 28 * k, 54, 56, 0, 0, pieceAll);
            draw_piece(o.x + n - 2 + k, o.y - n + 2 + k, 56 * n - 84, 28 * k, 27, 56, 28, 0, pieceAll);
            draw_piece(o.x + n - 1 + k, o.y - n + 2 + k, 56 * n - 84, 28 * k + 14, 54, 56, 0, 0, pieceAll);
        }
    }
    end_pass();
}

void CVisualMap::draw_top_strip(CPoint o, uint8_t* bits, SIZE size)
{
    begin_pass(bits, size);
    if (bits && size.cx > 0) {
        const int32_t w = size.cx;
        // Two full rows start at 0 and 14. The three rows after them lie in front and overlap
        // them, so their upper parts are drawn again, cut to end at pixel row 70 like the second
        // row: 28 + 42, 42 + 28 and 56 + 14.
        for (int32_t i = 0; 56 * i < w; ++i)
            draw_piece(o.x + i, o.y - i, 56 * i, 0, 54, 56, 0, 0, pieceAll);
        for (int32_t i = 0; 28 + 56 * i < w; ++i)
            draw_piece(o.x + 1 + i, o.y - i, 28 + 56 * i, 14, 54, 56, 0, 0, pieceAll);
        for (int32_t i = 0; 56 * i < w; ++i)
            draw_piece(o.x + 1 + i, o.y + 1 - i, 56 * i, 28, 54, 42, 0, 0, pieceAll);
        for (int32_t i = 0; 28 + 56 * i < w; ++i)
            draw_piece(o.x + 2 + i, o.y + 1 - i, 28 + 56 * i, 42, 54, 28, 0, 0, pieceAll);
        for (int32_t i = 0; 56 * i < w; ++i)
            draw_piece(o.x + 2 + i, o.y + 2 - i, 56 * i, 56, 54, 14, 0, 0, pieceAll);
    }
    end_pass();
}

void CVisualMap::draw_bottom_strip(CPoint o, uint8_t* bits, SIZE size)
{
    begin_pass(bits, size);
    if (bits && size.cx > 0) {
        const int32_t w = size.cx;
        // Index of the last unstaggered row, and b the top of the row three before it. A height of
        // 448 gives r 15 and b 336: the rows at 336, 350 and 364 only add floating features, those
        // at 378, 392 and 406 are drawn, and the last is cut to 42 to end at 448.
        const int32_t r = size.cy >= 56 ? (size.cy - 28) / 28 : 0;
        const int32_t b = 28 * r - 84;
        // The rows above the exposed strip are kept; only what floats over them comes again.
        for (int32_t i = 0; 56 * i < w; ++i)
            draw_piece(o.x + r - 3 + i, o.y + r - 3 - i, 56 * i, b, 54, 56, 0, 0, pieceFloatingOnly);
        for (int32_t i = 0; 28 + 56 * i < w; ++i)
            draw_piece(o.x + r - 2 + i, o.y + r - 3 - i, 28 + 56 * i, b + 14, 54, 56, 0, 0, pieceFloatingOnly);
        for (int32_t i = 0; 56 * i < w; ++i)
            draw_piece(o.x + r - 2 + i, o.y + r - 2 - i, 56 * i, b + 28, 54, 56, 0, 0, pieceFloatingOnly);
        for (int32_t i = 0; 28 + 56 * i < w; ++i)
            draw_piece(o.x + r - 1 + i, o.y + r - 2 - i, 28 + 56 * i, b + 42, 54, 56, 0, 0, pieceAll);
        for (int32_t i = 0; 56 * i < w; ++i)
            draw_piece(o.x + r - 1 + i, o.y + r - 1 - i, 56 * i, b + 56, 54, 56, 0, 0, pieceAll);
        for (int32_t i = 0; 28 + 56 * i < w; ++i)
            draw_piece(o.x + r + i, o.y + r - 1 - i, 28 + 56 * i, b + 70, 54, 42, 0, 0, pieceAll);
    }
    end_pass();
}

void CVisualMap::redraw_cell(CPoint c, CPoint origin, uint8_t* bits, SIZE size)
{
    begin_pass(bits, size);
    const CPoint p = MapToScreen(c, origin);
    // The fill below starts at p, so a picture whose corner lies outside the buffer is not drawn
    // at all, while one that runs over the right or bottom edge is cut.
    if (bits && in_map(c.x, c.y) && PointInSize(p, size.cx, size.cy)) {
        // dx, dy choose the neighbour, ax, ay place the overlap in this cell's picture and sx, sy
        // find it in the neighbour's. Neighbour (0, 1) sits 28 left and 14 down, so its right half
        // (sx 28) lands at (0, 14), with 42 rows left of the 56.
        struct Piece {
            int32_t dx, dy, ax, ay, w, h, sx, sy;
        };
        // Back to front: the neighbours behind the cell, the cell, the neighbours in front.
        static constexpr Piece kPieces[11] = {
            {-2, -1, 0, 0, 27, 14, 28, 42},  {-1, -2, 28, 0, 27, 14, 0, 42}, {-1, -1, 0, 0, 54, 28, 0, 28},
            {-1, 0, 0, 0, 27, 42, 28, 14},   {0, -1, 28, 0, 27, 42, 0, 14},  {0, 0, 0, 0, 54, 56, 0, 0},
            {0, 1, 0, 14, 27, 42, 28, 0},    {1, 0, 28, 14, 27, 42, 0, 0},   {1, 1, 0, 28, 54, 28, 0, 0},
            {1, 2, 0, 42, 27, 14, 28, 0},    {2, 1, 28, 42, 27, 14, 0, 0},
        };
        // The pieces draw over what the buffer holds; where none of them is opaque (between
        // the grounds of the art, above a removed tall feature) the old pixels would stay.
        const int32_t right = std::min(p.x + kPictureWidth, size.cx);
        const int32_t bottom = std::min(p.y + kPictureHeight, size.cy);
        for (int32_t y = p.y; y < bottom; ++y)
            std::memset(bits + ptrdiff_t(y) * size.cx + p.x, 0, size_t(right - p.x));
        for (const Piece& q : kPieces)
            draw_piece(c.x + q.dx, c.y + q.dy, p.x + q.ax, p.y + q.ay, q.w, q.h, q.sx, q.sy, pieceAll);
    }
    end_pass();
}

void CVisualMap::draw_cell_part(const cell_part& part, CPoint origin, uint8_t* bits, SIZE size)
{
    begin_pass(bits, size);
    const CPoint p = MapToScreen({part.x, part.y}, origin);
    const cell* c = at(part.x, part.y);
    // Without the overlap flag only the features are drawn and the ground stays as the buffer has
    // it. Nothing is cleared and no neighbour is drawn here, unlike in redraw_cell.
    if (bits && c && PointInSize(p, size.cx, size.cy))
        draw_piece(part.x, part.y, p.x + part.sx, p.y + part.sy, part.width, part.height, part.sx, part.sy,
                   c->overlap ? pieceAll : pieceFeatures);
    end_pass();
}
