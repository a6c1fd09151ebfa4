/*
 * Shows a text with its buttons and reports one answer through a callback. Mouse and key input
 * runs inside Guarded, where a button's action or a key may call Close. Close takes the box off
 * the stack and calls the callback, but leaves deletion to the outermost Guarded call if input is
 * still being handled. The box deletes itself, so it must be created with new and not be touched
 * after it has ended.
 */
#include "engine/interface/MsgBox.h"

#include "engine/gfx/SurfaceHelpers.h"
#include "engine/interface/Button.h"
#include "platform/display/DrawContext.h"
#include "platform/sys/Error.h"
#include "platform/window/WindowMessages.h"

#include <memory>

namespace {
const char* const kCtorError = "CMsgBoxInterf ctor error";
}

CMsgBoxInterf::CMsgBoxInterf(const RECT* box, const std::string& text, const RECT* textRect, Font* font,
                             const tagMSGBOXBUTTON* button1, const tagMSGBOXBUTTON* button2,
                             const tagMSGBOXBUTTON* button3, MsgBoxResultCallback callback, void* context)
    : m_text(text), m_font(font), m_callback(callback), m_context(context)
{
    if (!box || !textRect || !font || (!button1 && (!button2 || !button3)))
        throw CStringError(kCtorError);
    m_box = *box;
    m_textRect = *textRect;
    // The text rectangle is relative to the box and must lie inside it once moved. In a box from
    // 100 to 400 across, text from 10 to 290 lands at 110 to 390 and passes; a right edge of 310
    // lands at 410 and throws.
    const RECT placed{m_textRect.left + m_box.left, m_textRect.top + m_box.top, m_textRect.right + m_box.left,
                      m_textRect.bottom + m_box.top};
    if (placed.left < m_box.left || placed.top < m_box.top || placed.right > m_box.right ||
        placed.bottom > m_box.bottom || placed.left > placed.right || placed.top > placed.bottom)
        throw CStringError(kCtorError);
    if (button1)
        m_twoButtons = false;
    // Button 2 decides: when it is given, the box counts as having two buttons even if button 1 is
    // there as well.
    if (button2)
        m_twoButtons = true;
    const tagMSGBOXBUTTON* given[3] = {button1, button2, button3};
    const ButtonCallback actions[3] = {&CMsgBoxInterf::Action1, &CMsgBoxInterf::Action2, &CMsgBoxInterf::Action3};
    for (int i = 0; i < 3; ++i) {
        if (!given[i])
            continue;
        auto button = std::make_unique<CPictureButton>(this, &given[i]->rect, given[i]->hotKey, actions[i], nullptr,
                                                       this, given[i]->pictures);
        AddChild(&m_buttons[i], button.get());
        // Released after AddChild has returned; until then an exception would still destroy the
        // button.
        button.release();
    }
}

CMsgBoxInterf::~CMsgBoxInterf() = default;

void CMsgBoxInterf::Action1(void* box) { static_cast<CMsgBoxInterf*>(box)->Close(0); }
void CMsgBoxInterf::Action2(void* box) { static_cast<CMsgBoxInterf*>(box)->Close(1); }
void CMsgBoxInterf::Action3(void* box) { static_cast<CMsgBoxInterf*>(box)->Close(0); }

void CMsgBoxInterf::Close(int result)
{
    // A second Close, for instance from within the callback, does nothing, so one answer is
    // reported.
    if (m_closed)
        return;
    m_closed = true;
    // This box leaves the stack, wherever it is, not whatever screen is on top.
    if (CInterfaceHost* host = GetInterfaceHost())
        host->RemoveInterface(this);
    try {
        if (m_callback)
            m_callback(m_context, result);
    } catch (...) {
        // With no input in progress nobody else will delete the box, even when the callback
        // throws. The rethrow uses no member.
        if (m_depth == 0)
            delete this;
        throw;
    }
    if (m_depth == 0)
        delete this;
}

template <typename Call>
int CMsgBoxInterf::Guarded(Call call)
{
    // A closed box takes no more input. This also protects a Close called outside input: if its
    // callback sent input here, the depth would go 0, 1, 0 and the box would be deleted while
    // Close was still using it.
    if (m_closed)
        return 1;
    ++m_depth;
    int result = 0;
    try {
        result = call();
    } catch (...) {
        if (--m_depth == 0 && m_closed)
            delete this;
        throw;
    }
    // Enter on a one-button box raises the depth to 1, so Close does not delete; here the depth
    // falls to 0 and the box goes. A nested call falls from 2 to 1 and leaves that to the outer
    // one.
    if (--m_depth == 0 && m_closed) {
        delete this;
        return 1;
    }
    return result;
}

int CMsgBoxInterf::OnMouse(uint32_t message, const POINT* point)
{
    return Guarded([&] { return CInterfDialog::OnMouse(message, point); });
}

int CMsgBoxInterf::OnKey(uint32_t key, uint32_t flags)
{
    return Guarded([&] {
        if (CInterfDialog::OnKey(key, flags))
            return 1;
        // Escape is the second button's "no" with two buttons, the only button's answer with
        // one: 0 either way.
        if (key == VK_ESCAPE) {
            Close(0);
            return 1;
        }
        if (key == VK_RETURN) {
            if (!m_twoButtons)
                Close(0);
            // With two buttons Enter picks neither, but is still reported as handled.
            return 1;
        }
        return 0;
    });
}

void CMsgBoxInterf::Draw(Surface* surface)
{
    CInterfDialog::Draw(surface);
    if (!surface)
        return;
    CDDrawDC dc(surface);
    if (!dc.GetDC())
        return;
    Font* oldFont = dc->SelectFont(m_font);
    const COLORREF oldText = dc->SetTextColor(RGB(255, 255, 255));
    const COLORREF oldBack = dc->SetBkColor(RGB(0, 0, 0));
    RECT rect{m_textRect.left + m_box.left, m_textRect.top + m_box.top, m_textRect.right + m_box.left,
              m_textRect.bottom + m_box.top};
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
    dc->DrawText(m_text, rect, DT_CENTER | DT_WORDBREAK | DT_EXTERNALLEADING | DT_NOPREFIX);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    dc->SelectFont(oldFont);
}
