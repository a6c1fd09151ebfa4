#pragma once
// A block of word-wrapped text, aligned left, centred or right and top, centred or bottom.
#include "engine/interface/Interface.h"

#include <memory>
#include <string>

class Font;

class CTextBoxInterf : public CInterface {
public:
    static constexpr size_t kMaxText = 511;

    CTextBoxInterf(CInterface* parent, const RECT* area);
    ~CTextBoxInterf() override;

    // A copy of the font becomes the box's own; nothing changes when it cannot be made.
    void SetFont(const Font* font);
    Font* GetFont() const { return m_font.get(); }
    // At most 511 characters are kept; a null text changes nothing.
    void SetText(const char* text);
    const std::string& GetText() const { return m_text; }
    void SetTextColor(COLORREF colour) { m_textColour = colour; }
    COLORREF GetTextColor() const { return m_textColour; }
    void SetBackColor(COLORREF colour) { m_backColour = colour; }
    COLORREF GetBackColor() const { return m_backColour; }
    // 0 left, 1 centre, 2 right; other values are ignored.
    void SetHAlign(int align);
    int GetHAlign() const { return m_hAlign; }
    // 0 top, 1 centre, 2 bottom; other values are ignored.
    void SetVAlign(int align);
    int GetVAlign() const { return m_vAlign; }

    void Draw(Surface* surface) override;

private:
    std::unique_ptr<Font> m_font;
    std::string m_text;
    COLORREF m_textColour = 0;
    COLORREF m_backColour = 0;
    int m_hAlign = 0;
    int m_vAlign = 0;
};
