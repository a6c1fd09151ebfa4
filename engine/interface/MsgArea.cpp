/*
 * Keeps one line of text with its colours and a timer that removes it. SetMessage stores the text
 * and starts the timer, OnTimer leads to Clear, and both repaint through Draw while the field is
 * active.
 */
#include "engine/interface/MsgArea.h"

#include "engine/gfx/SurfMoniker.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "platform/display/DrawContext.h"
#include "platform/display/Surface.h"

CMsgAreaInterf::CMsgAreaInterf(CInterface* parent, const RECT* area, Font* font)
    : CInterface(parent, area), m_font(font), m_textRect(m_area)
{
}

CMsgAreaInterf::~CMsgAreaInterf() = default;

void CMsgAreaInterf::SetMessage(const std::string& text, uint32_t durationMs, COLORREF textColour,
                                COLORREF backColour, int redraw)
{
    // The old timer has to go first, or it would clear the new text too early.
    KillInterfaceTimer(&m_timerId);
    m_text = text;
    m_textColour = textColour;
    m_backColour = backColour;
    m_timerId = SetInterfaceTimer(&CMsgAreaInterf::OnTimer, durationMs);
    if (redraw && IsActive())
        Draw(InterfDisplaySurface());
}

void CMsgAreaInterf::SetMessage(uint32_t stringId, uint32_t durationMs, COLORREF textColour, COLORREF backColour,
                                int redraw)
{
    std::string text;
    CInterfaceHost* host = GetInterfaceHost();
    // Without a host or a string for the id, the present message and its timer stay as they are.
    if (host && host->LoadString(stringId, text))
        SetMessage(text, durationMs, textColour, backColour, redraw);
}

void CMsgAreaInterf::OnTimer(CInterface* owner) { static_cast<CMsgAreaInterf*>(owner)->Clear(); }

void CMsgAreaInterf::Clear()
{
    // The timer ends with the text; one of an empty text would tick for nothing.
    KillInterfaceTimer(&m_timerId);
    if (m_text.empty())
        return;
    m_text.clear();
    m_textColour = 0;
    m_backColour = 0;
    if (IsActive())
        Draw(InterfDisplaySurface());
}

void CMsgAreaInterf::Draw(Surface* surface)
{
    if (!surface)
        return;
    // The whole area is repainted before the text, which is what removes the previous message.
    if (m_background) {
        const POINT corner{m_area.left, m_area.top};
        BlitMoniker(surface, m_background.get(), &corner, nullptr);
    } else {
        FillSurface(surface, 0, &m_area);
    }
    if (!m_text.empty()) {
        // This block destroys dc before CInterface::Draw gets the same surface.
        CDDrawDC dc(surface);
        if (dc.GetDC()) {
            const COLORREF oldBack = dc->SetBkColor(m_backColour);
            dc->FillRect(m_textRect, m_backColour);
            const COLORREF oldText = dc->SetTextColor(m_textColour);
            Font* oldFont = dc->SelectFont(m_font);
            // A copy keeps m_textRect unchanged whatever DrawText does with its rectangle.
            RECT rect = m_textRect;
            dc->DrawText(m_text, rect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            dc->SelectFont(oldFont);
            dc->SetTextColor(oldText);
            dc->SetBkColor(oldBack);
        }
    }
    CInterface::Draw(surface);
}
