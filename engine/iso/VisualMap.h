#pragma once
// What is drawn on every cell of an isometric map: one ground sprite and a key-ordered list of
// features (sprites over the ground) per cell, drawn straight into a locked 8-bit buffer. The
// map knows nothing of the game; the client's scenario copy fills it and the iso view owns the
// buffers it draws into.
#include "engine/gfx/CompressedImage.h"
#include "model/util/Rect.h"
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <vector>

class CVisualMap {
public:
    // Feature flags: the low four bits choose the draw mode, 16 draws the feature after every
    // cell of the pass, whole and unclipped by the piece being drawn.
    static constexpr uint32_t kModeMask = 15;
    static constexpr uint32_t kFloating = 16;
    enum DrawMode : uint32_t {
        modeOpaque = 0,
        modeShadedBlack = 1,  // shaded with palette index 0
        modeShaded249 = 2,
        modeHalf = 3,
        modeShaded250 = 4,
        modeShaded79 = 5,
    };
    static constexpr uint32_t kModeCount = 6;
    // Far above any scenario's side; keeps the cell array and the pixel arithmetic in bounds.
    static constexpr int32_t kMaxSide = 1024;

    struct feature {
        const CCompressedImage* image = nullptr;
        uint32_t flags = 0;
        int8_t dx = 0;
        int8_t dy = 0;
        uint32_t key = 0;
    };

    // A feature queued during a pass to be drawn after every cell.
    struct floating_image {
        const feature* data = nullptr;
        SpriteBlitRecord record;
    };

    // A rectangle of one cell's picture: the cell, the source corner inside its 54 x 56
    // picture and the size.
    struct cell_part {
        int32_t x = 0;
        int32_t y = 0;
        int32_t sx = 0;
        int32_t sy = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // Every cell gets the ground tile, the overlap flag and no feature. The map is square with a
    // side that is a multiple of 4; the ground tile is a full 54 x 56 cell picture.
    CVisualMap(const SIZE* size, const CCompressedImage* blackTile, const CCompressedImage* groundTile,
               uint8_t overlap);
    virtual ~CVisualMap();
    CVisualMap(const CVisualMap&) = delete;
    CVisualMap& operator=(const CVisualMap&) = delete;

    int32_t get_width() const { return m_width; }
    int32_t get_height() const { return m_height; }
    CPoint get_size() const { return {m_width, m_height}; }
    bool in_map(int32_t x, int32_t y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }

    // A cell outside the map changes nothing.
    void set_ground(int32_t x, int32_t y, const CCompressedImage* image, uint8_t overlap);
    const CCompressedImage* get_ground(int32_t x, int32_t y) const;
    // The key counts modulo 256 and replaces a feature of the same key. Offsets outside a
    // signed byte and draw modes that do not exist throw; a cell outside the map gives false.
    bool add_feature(int32_t x, int32_t y, uint32_t key, uint32_t flags, const CCompressedImage* image,
                     int32_t dx, int32_t dy);
    bool remove_feature(int32_t x, int32_t y, uint32_t key);
    void remove_feature_everywhere(uint32_t key);
    // The feature of that key on the cell, or null.
    const feature* get_feature(int32_t x, int32_t y, uint32_t key) const;
    void clear_cell(int32_t x, int32_t y);
    // Left and top inclusive, right and bottom exclusive; the part outside the map is ignored.
    void clear_cells(const CRect& cells);
    void clear_all();

    // Drawing into a buffer of size.cx bytes per row (its width) and size.cy rows. The origin
    // is the cell whose picture sits at pixel (0, 0).
    void draw_view(CPoint origin, uint8_t* bits, SIZE size);
    void draw_left_strip(CPoint origin, uint8_t* bits, SIZE size);
    void draw_right_strip(CPoint origin, uint8_t* bits, SIZE size);
    void draw_top_strip(CPoint origin, uint8_t* bits, SIZE size);
    void draw_bottom_strip(CPoint origin, uint8_t* bits, SIZE size);
    // One cell and every piece of its neighbours that overlaps it, over its picture's
    // rectangle cleared to palette index 0.
    void redraw_cell(CPoint cell, CPoint origin, uint8_t* bits, SIZE size);
    void draw_cell_part(const cell_part& part, CPoint origin, uint8_t* bits, SIZE size);

private:
    struct cell {
        const CCompressedImage* ground = nullptr;
        uint8_t overlap = 0;
        std::vector<feature> features;  // ascending key, one per key
    };
    enum PieceContent { pieceAll, pieceFeatures, pieceFloatingOnly };

    cell* at(int32_t x, int32_t y);
    const cell* at(int32_t x, int32_t y) const;
    void begin_pass(uint8_t* bits, SIZE size);
    void end_pass();
    // One piece of a cell's picture: the part (sx, sy, width, height) drawn at (px, py).
    void draw_piece(int32_t x, int32_t y, int32_t px, int32_t py, int32_t width, int32_t height, int32_t sx,
                    int32_t sy, PieceContent content);
    void draw_ground(const CCompressedImage* image, int32_t px, int32_t py, int32_t width, int32_t height,
                     int32_t sx, int32_t sy);
    static void blit(SpriteBlitRecord record, uint32_t flags);

    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<cell> m_cells;
    const CCompressedImage* m_blackTile = nullptr;
    std::vector<floating_image> m_floating;
    SpriteBlitRecord m_pass;  // destination of the pass being drawn
};
