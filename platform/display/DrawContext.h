#pragma once
// A GDI-like drawing context on 8-bit pixels: colours are given as COLORREFs and written as
// the nearest index of the context's palette; text is drawn with the fonts of the registry.
#include "platform/display/GdiTypes.h"

#include <cstdint>
#include <string>

class Font;

// Pixels reached by a context: the address of the top row and the step from one row to the
// next (negative for bitmaps stored bottom row first).
struct PixelTarget {
    uint8_t* top = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class DrawContext {
public:
    // The palette is 256 entries; null means a grey ramp.
    DrawContext(const PixelTarget& target, const PALETTEENTRY* palette);

    const PixelTarget& Target() const { return m_target; }
    void SetTarget(const PixelTarget& target) { m_target = target; }
    void SetPalette(const PALETTEENTRY* palette);
    const PALETTEENTRY* GetPalette() const { return m_palette; }
    uint8_t NearestIndex(COLORREF colour) const;

    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    int SetBkMode(int mode);  // OPAQUE or TRANSPARENT
    COLORREF GetTextColor() const { return m_textColour; }
    COLORREF GetBkColor() const { return m_bkColour; }
    // Returns the font selected before; null selects the stock fixed font.
    Font* SelectFont(Font* font);
    Font* GetFont() const;

    // Fills the rectangle (right and bottom exclusive) clipped to the pixels.
    void FillRect(const RECT& rect, COLORREF colour);
    void FillRectIndex(const RECT& rect, uint8_t index);
    // Text on one line with its top-left at (x, y); ETO_OPAQUE first fills the rectangle with
    // the background colour. The text is clipped to the pixels only.
    bool ExtTextOut(int x, int y, uint32_t options, const RECT* rect, const std::string& text);
    SIZE GetTextExtent(const std::string& text) const;
    // The DrawText flags used by the game: DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (single
    // line), DT_SINGLELINE, DT_WORDBREAK, DT_EXTERNALLEADING, DT_NOPREFIX, DT_EDITCONTROL (a last
    // line that would be cut is left out), DT_NOCLIP and DT_CALCRECT (measure into the rectangle,
    // draw nothing). Returns the height of the text.
    int DrawText(const std::string& text, RECT& rect, uint32_t format);
    int DrawTextEx(const std::string& text, RECT& rect, uint32_t format) { return DrawText(text, rect, format); }

    // Copies pixels from another context (colour for colour when the palettes differ).
    bool BitBlt(int x, int y, int width, int height, const DrawContext& source, int sx, int sy);
    // Nearest-neighbour scaling of the source rectangle onto the destination rectangle.
    bool StretchBlt(int x, int y, int width, int height, const DrawContext& source, int sx, int sy,
                    int sw, int sh);

private:
    void DrawLine(const std::string& text, int x, int y, const RECT* clip);

    PixelTarget m_target;
    const PALETTEENTRY* m_palette = nullptr;
    COLORREF m_textColour = 0;
    COLORREF m_bkColour = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
    Font* m_font = nullptr;
};
