#pragma once
// The game's screen fonts: a font object made from a height and a face name.
#include "platform/display/Font.h"

#include <cstdint>
#include <memory>
#include <string>

class CFont {
public:
    explicit CFont(std::unique_ptr<Font> font) : m_font(std::move(font)) {}
    Font* GetFont() const { return m_font.get(); }
    operator Font*() const { return m_font.get(); }

private:
    std::unique_ptr<Font> m_font;
};

// A new font owned by the caller, or null. The height is in pixels as GDI takes it (negative:
// the character height; positive: the cell height); the face is cut to 31 characters and mapped
// to a TrueType file by the font registry.
CFont* CreateFontFromHeight(int32_t height, const std::string& faceName);
