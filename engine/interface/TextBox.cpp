/*
 * Draws wrapped text on a filled background. The setters store values without drawing, so a change
 * shows at the next Draw, which fills the area, measures the text, shifts it for the vertical
 * alignment, draws it and then runs the base class's Draw.
 */
#include "engine/interface/TextBox.h"

#include "engine/gfx/SurfaceHelpers.h"
#include "platform/display/DrawContext.h"
#include "platform/display/Font.h"
#include "platform/display/Surface.h"
#include "platform/sys/Error.h"

#include <algorithm>
#include <cstring>

CTextBoxInterf::CTextBoxInterf(CInterface* parent, const RECT* area) : CInterface(parent, area)
{
    if (!parent)
        throw CStringError("CTextBoxInterf ctor");
    if (Font* fixed = FontRegistry::Instance().FixedFont())
        m_font = FontRegistry::Instance().CreateFont(fixed->Request());
}

CTextBoxInterf::~CTextBoxInterf() = default;

void CTextBoxInterf::SetFont(const Font* font)
{
    if (!font)
        return;
    // The copy is made before the old font is let go, so passing the box's own font works and a
    // failed copy leaves the old one in use.
    if (auto copy = FontRegistry::Instance().CreateFont(font->Request()))
        m_font = std::move(copy);
}

void CTextBoxInterf::SetText(const char* text)
{
    if (!text)
        return;
    m_text.assign(text, strnlen(text, kMaxText));
}

void CTextBoxInterf::SetHAlign(int align)
{
    if (align >= 0 && align <= 2)
        m_hAlign = align;
}

void CTextBoxInterf::SetVAlign(int align)
{
    if (align >= 0 && align <= 2)
        m_vAlign = align;
}

void CTextBoxInterf::Draw(Surface* surface)
{
    if (!surface || surface->IsLost() != DD_OK)
        return;
    uint32_t format = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
    if (m_hAlign == 1)
        format |= DT_CENTER;
    else if (m_hAlign == 2)
        format |= DT_RIGHT;
    {
        CDDrawDC dc(surface);
        if (dc.GetDC()) {
            Font* oldFont = dc->SelectFont(m_font.get());
            const COLORREF oldText = dc->SetTextColor(m_textColour);
            const COLORREF oldBack = dc->SetBkColor(m_backColour);
            // With ETO_OPAQUE the empty string just fills the area, so a box without text is still
            // painted.
            dc->ExtTextOut(m_area.left, m_area.top, ETO_OPAQUE, &m_area, "");
            if (!m_text.empty()) {
                RECT measured = m_area;
                dc->DrawTextEx(m_text, measured, format | DT_CALCRECT);
                // Only the measured height is used: measuring narrows the rectangle to the widest
                // line, in which centred or right-aligned text would end up on the left.
                RECT rect{m_area.left, std::max(measured.top, m_area.top), m_area.right,
                          std::min(measured.bottom, m_area.bottom)};
                // With an area from 10 to 110 and text ending at 40, centring shifts by 35 and
                // bottom alignment by 70. Text taller than the area was cut to its bottom above,
                // so the shift is 0 and the first lines show.
                int32_t shift = 0;
                if (m_vAlign == 1)
                    shift = (m_area.bottom - rect.bottom) / 2;
                else if (m_vAlign == 2)
                    shift = m_area.bottom - rect.bottom;
                rect.top += shift;
                rect.bottom += shift;
                dc->DrawTextEx(m_text, rect, format);
            }
            dc->SetBkColor(oldBack);
            dc->SetTextColor(oldText);
            dc->SelectFont(oldFont);
        }
    }
    CInterface::Draw(surface);
}
