/*
 * Runs a one-line text field: CEditInternal keeps the text, caret and scroll position and paints
 * them, while CEditBoxInterf handles focus, visibility and the key callback. Editing keys arrive
 * through KeyDown and typed characters through TextInput, which turns UTF-8 into Windows-1252 so
 * that one byte is one character. Caret moves, erasing and text measuring rely on that. Changes to
 * the text end in Repaint, which draws only while the field is visible and active.
 */
#include "engine/interface/EditBox.h"

#include "engine/gfx/SurfaceHelpers.h"
#include "platform/display/DrawContext.h"
#include "platform/display/Font.h"
#include "platform/display/Surface.h"
#include "platform/window/Utf8.h"
#include "platform/window/WindowMessages.h"

#include <algorithm>

namespace {

// The one field that has the keyboard, or null. It is not owned, so the destructor of a field must
// clear it.
CEditBoxInterf* g_focus = nullptr;

// The code points of Windows-1252's bytes 0x80 to 0x9F (0 where it has none).
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Returns the Windows-1252 byte for a code point, or -1 when there is none. 0x41 stays as it is;
// 0x20AC is entry 0 of the table and becomes 0x80.
int CodeFor(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp)
            return 0x80 + i;
    return -1;
}

// Takes an unsigned byte because a plain char may be negative from 0x80 up, and those characters
// must count as printable.
bool IsPrintable(uint8_t c) { return c >= 0x20 && c != 0x7F; }

}  // namespace

// Characters with no Windows-1252 code are dropped: a Cyrillic letter between a and b leaves "ab".
std::string Utf8ToCp1252(const std::string& text)
{
    std::string out;
    for (uint32_t cp : DecodeUtf8(text)) {
        const int code = CodeFor(cp);
        if (code >= 0)
            out.push_back(char(uint8_t(code)));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// CEditInternal

CEditInternal::CEditInternal(CEditBoxInterf* owner, COLORREF textColour, COLORREF backColour)
    : m_owner(owner), m_textColour(textColour), m_backColour(backColour)
{
}

// Takes the text as it is, without the limit and the printable test of Insert, so it should
// already be Windows-1252.
void CEditInternal::SetText(const std::string& text)
{
    m_text = text;
    m_caret = m_text.size();
    m_firstShown = 0;
}

// Returns true for each key it knows, even when nothing changed, as for Backspace at the start.
// The caret stays between 0 and the length: in "abc" with the caret at 2, Backspace gives "ac" and
// caret 1.
bool CEditInternal::EditKey(uint32_t key)
{
    switch (key) {
    case VK_BACK:
        if (m_caret == 0)
            return true;
        m_text.erase(m_caret - 1, 1);
        --m_caret;
        return true;
    case VK_DELETE:
        if (m_caret < m_text.size())
            m_text.erase(m_caret, 1);
        return true;
    case VK_LEFT:
        if (m_caret > 0)
            --m_caret;
        return true;
    case VK_RIGHT:
        if (m_caret < m_text.size())
            ++m_caret;
        return true;
    case VK_HOME: m_caret = 0; return true;
    case VK_END: m_caret = m_text.size(); return true;
    default: return false;
    }
}

// Inserts at the caret, skips control characters and stops at the limit, keeping what fitted: with
// limit 5, "xyz" at the end of "abc" gives "abcxy". Returns false when nothing went in.
bool CEditInternal::Insert(const std::string& text)
{
    bool inserted = false;
    for (char ch : text) {
        if (!IsPrintable(uint8_t(ch)))
            continue;
        if (m_text.size() >= size_t(m_limit))
            break;
        m_text.insert(m_caret, 1, ch);
        ++m_caret;
        inserted = true;
    }
    return inserted;
}

void CEditInternal::Paint(Surface* surface, const RECT& area, bool caret)
{
    if (!surface || surface->IsLost() != DD_OK)
        return;
    CDDrawDC dc(surface);
    if (!dc.GetDC())
        return;
    dc->FillRect(area, m_backColour);
    // The context's font and colours are kept here and put back at the end, so later drawing finds
    // them unchanged.
    Font* old = dc->SelectFont(m_font);
    const COLORREF oldText = dc->SetTextColor(m_textColour);
    const COLORREF oldBack = dc->SetBkColor(m_backColour);
    // The view scrolls by whole characters so that the caret always shows.
    const int32_t room = std::max<int32_t>(0, area.right - area.left - 2);
    // First scrolls back when the caret is left of the view, which also keeps substr in range
    // after erasing; the loop then scrolls forward. With 10-pixel characters, a room of 100 and
    // the caret at 15, the first one shown becomes 5.
    m_firstShown = std::min(m_firstShown, m_caret);
    while (m_firstShown < m_caret &&
           dc->GetTextExtent(m_text.substr(m_firstShown, m_caret - m_firstShown)).cx > room)
        ++m_firstShown;
    RECT textRect{area.left + 1, area.top, area.right - 1, area.bottom};
    dc->DrawText(m_text.substr(m_firstShown), textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (caret) {
        const int32_t x = area.left + 1 + dc->GetTextExtent(m_text.substr(m_firstShown, m_caret - m_firstShown)).cx;
        // In an area less than 2 pixels wide the caret would fall outside, so it is left out.
        if (x < area.right)
            dc->FillRect(RECT{x, area.top + 2, x + 1, std::max(area.top + 2, area.bottom - 2)}, m_textColour);
    }
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    dc->SelectFont(old);
}

// ---------------------------------------------------------------------------------------------
// CEditBoxInterf

CEditBoxInterf::CEditBoxInterf(CInterface* parent, const RECT* area, int32_t textLimit, EditKeyCallback keyCallback,
                               void* context, COLORREF textColour, COLORREF backColour, Font* font)
    : CInterface(parent, area),
      m_edit(std::make_unique<CEditInternal>(this, textColour, backColour)),
      m_keyCallback(keyCallback),
      m_context(context)
{
    m_edit->SetLimit(textLimit);
    if (font)
        m_edit->SetFont(font);
}

CEditBoxInterf::~CEditBoxInterf() { SetFocus(false); }

CEditBoxInterf* CEditBoxInterf::GetFocus() { return g_focus; }

// Taking the focus replaces the former holder. Giving it up only counts for the holder, so hiding
// one field does not take the keyboard from another.
void CEditBoxInterf::SetFocus(bool focus)
{
    if (focus)
        g_focus = this;
    else if (g_focus == this)
        g_focus = nullptr;
    // Text is typed only while some field has the keyboard.
    if (CInterfaceHost* host = GetInterfaceHost())
        host->SetTextInput(g_focus != nullptr);
}

void CEditBoxInterf::SetText(const std::string& text)
{
    m_edit->SetText(text);
    Repaint();
}

std::string CEditBoxInterf::GetText() const { return m_edit->GetText(); }

void CEditBoxInterf::Show(int flag)
{
    // Visibility and focus must be set before Repaint, which reads the first and draws the caret
    // by the second. When hiding, it draws nothing, so the old picture stays until something else
    // covers it.
    m_visible = flag != 0;
    SetFocus(m_visible);
    Repaint();
}

void CEditBoxInterf::Draw(Surface* surface)
{
    if (!m_visible)
        return;
    m_edit->Paint(surface, m_area, HasFocus());
    CInterface::Draw(surface);
}

void CEditBoxInterf::Repaint()
{
    if (m_visible && IsActive())
        Draw(InterfDisplaySurface());
}

void CEditBoxInterf::Activate(int active, int appSwitch)
{
    CInterface::Activate(active, appSwitch);
    // A hidden field does not take the focus. When it is deactivated with appSwitch set, the focus
    // stays where it is.
    if (active && m_visible)
        SetFocus(true);
    // A screen pushed over this one gets the keys; the field has them again when it is back.
    else if (!active && !appSwitch)
        SetFocus(false);
}

RECT CEditBoxInterf::SetArea(const RECT& area)
{
    m_area = area;
    Repaint();
    return m_area;
}

int CEditBoxInterf::OnEditKey(uint32_t key) { return m_keyCallback ? m_keyCallback(m_context, key) : 0; }

// The callback sees each key first; a zero answer, or no callback, passes it on to the editing.
// The result is true either way, so the field uses up every key it gets.
bool CEditBoxInterf::KeyDown(uint32_t key)
{
    // The callback may delete the screen that holds this field: nothing of it is used after a
    // non-zero answer.
    if (OnEditKey(key))
        return true;
    if (m_edit->EditKey(key))
        Repaint();
    return true;
}

void CEditBoxInterf::TextInput(const std::string& utf8)
{
    // Nothing is drawn when no character went in, for example at the limit.
    if (m_edit->Insert(Utf8ToCp1252(utf8)))
        Repaint();
}
