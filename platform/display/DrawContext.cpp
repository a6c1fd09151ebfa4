/*
 * Draws text, filled rectangles and scaled copies straight into 8-bit pixel memory, with GDI-like
 * calls. Colours arrive as RGB and are turned into the nearest index of the current palette before
 * anything is written. DrawText breaks its input into lines and places them, then DrawLine, which
 * ExtTextOut uses too, renders each with SDL_ttf and copies the glyph pixels. Text colours,
 * background mode and font are state kept between calls, and their setters return the previous
 * value so that a caller can restore it. Writes are clipped to the target.
 */
#include "platform/display/DrawContext.h"

#include "platform/display/Font.h"
#include "platform/display/Palette.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Stands in when no palette is given, so that m_palette is never null. The table is built on first
// use and lives until the program ends, which keeps the returned pointer valid.
const PALETTEENTRY* GreyRamp()
{
    static const std::array<PALETTEENTRY, 256> ramp = [] {
        std::array<PALETTEENTRY, 256> r{};
        for (int i = 0; i < 256; ++i)
            r[i] = PALETTEENTRY{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        return r;
    }();
    return ramp.data();
}

// Without DT_NOPREFIX an ampersand marks the next character (which GDI underlines; we only
// drop the mark) and "&&" stands for one ampersand.
std::string StripPrefixes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // "A&&B &File" becomes "A&B File"; a single ampersand at the very end is dropped too.
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out.push_back('&');
                ++i;
            }
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet collapse to zero size instead of a negative one: 0..10 and
    // 20..30 give 20..20. FillRectIndex relies on this, since a negative width would turn into a
    // huge size_t.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// Breaks a paragraph into lines no wider than the width, between words; a word wider than the
// width is cut between characters only when asked (as an edit control does).
void WrapParagraph(const Font& font, const std::string& para, int width, bool cutWords,
                   std::vector<std::string>& lines)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < para.size()) {
        const size_t space = para.find(' ', pos);
        const size_t end = space == std::string::npos ? para.size() : space;
        // Runs of spaces yield no empty words, so they shrink to one space in the output, and
        // leading or trailing spaces vanish.
        if (end > pos)
            words.push_back(para.substr(pos, end - pos));
        pos = end + 1;
    }
    std::string current;
    for (std::string word : words) {
        const std::string joined = current.empty() ? word : current + " " + word;
        if (font.TextWidth(joined) <= width) {
            current = joined;
            continue;
        }
        if (!current.empty()) {
            lines.push_back(current);
            current.clear();
        }
        if (!cutWords || font.TextWidth(word) <= width) {
            current = word;
            continue;
        }
        // Takes the longest prefix that fits, but at least one character, so the loop ends even
        // when the width is less than one character. With 10-pixel characters and a width of 35,
        // "abcdefgh" gives "abc" and "def", while "gh" stays in current so that the next word can
        // join it.
        while (!word.empty()) {
            size_t n = 1;
            while (n < word.size() && font.TextWidth(word.substr(0, n + 1)) <= width)
                ++n;
            if (n == word.size()) {
                current = word;
                break;
            }
            lines.push_back(word.substr(0, n));
            word.erase(0, n);
        }
    }
    // A paragraph without words still gives one empty line, which keeps blank lines in the text.
    if (!current.empty() || words.empty())
        lines.push_back(current);
}

}  // namespace

// The pointer is kept, not the entries, so the caller's 256 entries must outlive their use here.
DrawContext::DrawContext(const PixelTarget& target, const PALETTEENTRY* palette)
    : m_target(target), m_palette(palette ? palette : GreyRamp())
{
}

void DrawContext::SetPalette(const PALETTEENTRY* palette)
{
    m_palette = palette ? palette : GreyRamp();
}

uint8_t DrawContext::NearestIndex(COLORREF colour) const
{
    return NearestPaletteIndex(m_palette, 256, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF DrawContext::SetTextColor(COLORREF colour)
{
    // After the swap the parameter holds the old colour, which is what gets returned.
    std::swap(m_textColour, colour);
    return colour;
}

COLORREF DrawContext::SetBkColor(COLORREF colour)
{
    std::swap(m_bkColour, colour);
    return colour;
}

int DrawContext::SetBkMode(int mode)
{
    std::swap(m_bkMode, mode);
    return mode;
}

Font* DrawContext::SelectFont(Font* font)
{
    Font* old = m_font;
    m_font = font;
    return old;
}

// Can still be null when the registry has no fixed font, so the drawing and measuring methods test
// the result.
Font* DrawContext::GetFont() const
{
    return m_font ? m_font : FontRegistry::Instance().FixedFont();
}

void DrawContext::FillRect(const RECT& rect, COLORREF colour)
{
    FillRectIndex(rect, NearestIndex(colour));
}

// Writes the index as it is, without a palette lookup. The rectangle is clipped first, so parts
// outside the target are harmless.
void DrawContext::FillRectIndex(const RECT& rect, uint8_t index)
{
    const RECT r = Intersect(rect, RECT{0, 0, m_target.width, m_target.height});
    if (!m_target.top)
        return;
    for (int y = r.top; y < r.bottom; ++y)
        std::memset(m_target.top + ptrdiff_t(y) * m_target.pitch + r.left, index, size_t(r.right - r.left));
}

void DrawContext::DrawLine(const std::string& text, int x, int y, const RECT* clip)
{
    Font* font = GetFont();
    if (!font || !m_target.top)
        return;
    RECT bounds{0, 0, m_target.width, m_target.height};
    if (clip)
        bounds = Intersect(bounds, *clip);
    const int width = font->TextWidth(text);
    // The background goes down before the glyphs and covers the full font height over the measured
    // width, cut to the same bounds as the text.
    if (m_bkMode == OPAQUE)
        FillRectIndex(Intersect(bounds, RECT{x, y, x + width, y + font->Height()}), NearestIndex(m_bkColour));
    if (text.empty())
        return;
    const std::string utf8 = Cp1252ToUtf8(text);
    // Solid rendering gives an 8-bit surface in which 0 is background. The white passed here never
    // reaches the target: non-zero pixels only mark where the ink index goes.
    SDL_Surface* glyphs = TTF_RenderUTF8_Solid(font->Handle(), utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs)
        return;
    const uint8_t ink = NearestIndex(m_textColour);
    if (SDL_LockSurface(glyphs) == 0) {
        const auto* src = static_cast<const uint8_t*>(glyphs->pixels);
        for (int gy = 0; gy < glyphs->h; ++gy) {
            const int ty = y + gy;
            // Clipping is done per row and per pixel, because a line may start left of or above
            // the bounds and still be partly visible.
            if (ty < bounds.top || ty >= bounds.bottom)
                continue;
            uint8_t* row = m_target.top + ptrdiff_t(ty) * m_target.pitch;
            const uint8_t* srow = src + ptrdiff_t(gy) * glyphs->pitch;
            for (int gx = 0; gx < glyphs->w; ++gx) {
                const int tx = x + gx;
                if (tx >= bounds.left && tx < bounds.right && srow[gx] != 0)
                    row[tx] = ink;
            }
        }
        SDL_UnlockSurface(glyphs);
    }
    SDL_FreeSurface(glyphs);
}

bool DrawContext::ExtTextOut(int x, int y, uint32_t options, const RECT* rect, const std::string& text)
{
    // This fill does not depend on the background mode. The rectangle serves only as a backdrop:
    // the text itself is bounded by the target.
    if ((options & ETO_OPAQUE) && rect)
        FillRectIndex(*rect, NearestIndex(m_bkColour));
    DrawLine(text, x, y, nullptr);
    return true;
}

SIZE DrawContext::GetTextExtent(const std::string& text) const
{
    const Font* font = GetFont();
    if (!font)
        return SIZE{};
    return SIZE{font->TextWidth(text), font->Height()};
}

// Works in two stages: the text is first split into lines, then these are either measured or
// drawn. The result is the height of all lines, including any that the edit-control rule below
// leaves undrawn.
int DrawContext::DrawText(const std::string& input, RECT& rect, uint32_t format)
{
    Font* font = GetFont();
    if (!font)
        return 0;
    const std::string text = (format & DT_NOPREFIX) ? input : StripPrefixes(input);
    int lineHeight = font->Height();
    if (format & DT_EXTERNALLEADING)
        lineHeight += font->ExternalLeading();
    const int boxWidth = rect.right - rect.left;

    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        std::string one;
        // Line breaks are removed without a space in their place, so "a\r\nb" becomes "ab".
        for (char c : text)
            if (c != '\r' && c != '\n')
                one.push_back(c);
        lines.push_back(one);
    } else {
        size_t start = 0;
        while (true) {
            // Each newline starts another paragraph, so "a\n" gives two lines, the second empty,
            // and empty text gives one. A carriage return before the newline is cut off.
            size_t nl = text.find('\n', start);
            std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!para.empty() && para.back() == '\r')
                para.pop_back();
            if (format & DT_WORDBREAK)
                WrapParagraph(*font, para, std::max(boxWidth, 1), (format & DT_EDITCONTROL) != 0, lines);
            else
                lines.push_back(para);
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }

    const int total = lineHeight * int(lines.size());
    // Measuring draws nothing; it keeps the left and top edges and moves the right and bottom ones
    // to fit the text.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& l : lines)
            widest = std::max(widest, font->TextWidth(l));
        rect.right = rect.left + widest;
        rect.bottom = rect.top + total;
        return total;
    }

    int y = rect.top;
    // Vertical placement applies to single lines only. With top 10, bottom 50 and a line height of
    // 16, centring gives y = 10 + 24 / 2 = 22.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect.bottom - lineHeight;
    }
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : &rect;
    for (const std::string& l : lines) {
        // An edit control shows no partly visible line at the bottom. With a height of 16 and a
        // rectangle from 0 to 40, lines at 0 and 16 are drawn, but the one at 32 would reach 48
        // and ends the loop.
        if ((format & DT_EDITCONTROL) && !(format & DT_SINGLELINE) && y + font->Height() > rect.bottom)
            break;
        const int w = font->TextWidth(l);
        int x = rect.left;
        // A line wider than the box starts left of it: 100 pixels in a box of 60 begin 20 pixels
        // before the edge, and the clip then trims both sides.
        if (format & DT_CENTER)
            x = rect.left + (boxWidth - w) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - w;
        DrawLine(l, x, y, clip);
        y += lineHeight;
    }
    return total;
}

// With equal sizes the scaling maps each pixel to itself, so a plain copy needs no code of its
// own.
bool DrawContext::BitBlt(int x, int y, int width, int height, const DrawContext& source, int sx, int sy)
{
    return StretchBlt(x, y, width, height, source, sx, sy, width, height);
}

bool DrawContext::StretchBlt(int x, int y, int width, int height, const DrawContext& source, int sx,
                             int sy, int sw, int sh)
{
    if (!m_target.top || !source.m_target.top || width <= 0 || height <= 0 || sw <= 0 || sh <= 0)
        return false;
    // Colours keep their look when the two palettes differ.
    std::array<uint8_t, 256> map;
    const bool same = std::memcmp(m_palette, source.m_palette, 256 * sizeof(PALETTEENTRY)) == 0;
    // Translating the 256 indices once up front saves a palette search for each pixel. Equal
    // palettes keep the index itself, so duplicate colours do not merge into one entry.
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = source.m_palette[i];
        map[i] = same ? uint8_t(i) : NearestPaletteIndex(m_palette, 256, e.peRed, e.peGreen, e.peBlue);
    }
    for (int dy = 0; dy < height; ++dy) {
        const int ty = y + dy;
        if (ty < 0 || ty >= m_target.height)
            continue;
        // Picks the source row by rounding down: 2 rows stretched to 4 are read as 0, 0, 1, 1. The
        // 64-bit product keeps large sizes from overflowing, and a row outside the source leaves
        // the target row as it was.
        const int srcY = sy + int(int64_t(dy) * sh / height);
        if (srcY < 0 || srcY >= source.m_target.height)
            continue;
        uint8_t* row = m_target.top + ptrdiff_t(ty) * m_target.pitch;
        const uint8_t* srow = source.m_target.top + ptrdiff_t(srcY) * source.m_target.pitch;
        for (int dx = 0; dx < width; ++dx) {
            const int tx = x + dx;
            if (tx < 0 || tx >= m_target.width)
                continue;
            const int srcX = sx + int(int64_t(dx) * sw / width);
            if (srcX < 0 || srcX >= source.m_target.width)
                continue;
            row[tx] = map[srow[srcX]];
        }
    }
    return true;
}
