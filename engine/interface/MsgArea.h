#pragma once
// A one-line message field whose text disappears after the time given with it.
#include "engine/gfx/SurfMoniker.h"
#include "engine/interface/Interface.h"

#include <memory>
#include <string>
class Font;

class CMsgAreaInterf : public CInterface {
public:
    CMsgAreaInterf(CInterface* parent, const RECT* area, Font* font);
    ~CMsgAreaInterf() override;

    // A new text replaces the shown one and its time starts afresh.
    void SetMessage(const std::string& text, uint32_t durationMs, COLORREF textColour, COLORREF backColour,
                    int redraw);
    // The string-table text; nothing when the id has none.
    void SetMessage(uint32_t stringId, uint32_t durationMs, COLORREF textColour, COLORREF backColour, int redraw);
    Font* GetFont() const { return m_font; }
    const std::string& GetMessage() const { return m_text; }
    uint32_t GetTimerId() const { return m_timerId; }

    // The end of the text's time.
    void Clear();
    void Draw(Surface* surface) override;

protected:
    std::string m_text;
    COLORREF m_textColour = 0;
    COLORREF m_backColour = 0;
    uint32_t m_timerId = 0;
    Font* m_font;  // not owned
    std::unique_ptr<CSurfMoniker> m_background;
    RECT m_textRect;

private:
    static void OnTimer(CInterface* owner);
};
