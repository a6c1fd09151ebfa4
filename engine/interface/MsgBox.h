#pragma once
// A modal message box over the current screens with one button (Enter and Escape end it) or
// two (Escape gives the second's answer). It takes itself off the stack and is deleted once the
// input that ended it has been handled.
#include "engine/interface/InterfDialog.h"

#include <string>

class Font;

using MsgBoxResultCallback = void (*)(void* context, int result);

struct tagMSGBOXBUTTON {
    CSurfMoniker* const* pictures = nullptr;  // normal, hovered, pressed, disabled
    RECT rect;                                // display pixels
    uint32_t hotKey = 0;
};

class CMsgBoxInterf : public CInterfDialog {
public:
    // Button 1 alone: one button; buttons 2 and 3: two (3 is the "no" answer).
    CMsgBoxInterf(const RECT* box, const std::string& text, const RECT* textRect, Font* font,
                  const tagMSGBOXBUTTON* button1, const tagMSGBOXBUTTON* button2, const tagMSGBOXBUTTON* button3,
                  MsgBoxResultCallback callback, void* context);
    ~CMsgBoxInterf() override;

    int OnMouse(uint32_t message, const POINT* point) override;
    int OnKey(uint32_t key, uint32_t flags) override;
    void Draw(Surface* surface) override;

    bool HasTwoButtons() const { return m_twoButtons; }
    const RECT& GetBoxRect() const { return m_box; }
    const std::string& GetText() const { return m_text; }
    // The answer given by the button (1: 0, 2: 1, 3: 0): the box leaves the stack, the callback
    // hears the answer, and the box is deleted.
    void Close(int result);

private:
    static void Action1(void* box);
    static void Action2(void* box);
    static void Action3(void* box);
    // Runs input on the box; a box closed meanwhile is deleted when the outermost call returns.
    template <typename Call>
    int Guarded(Call call);

    RECT m_textRect;
    std::string m_text;
    Font* m_font;
    RECT m_box;
    bool m_twoButtons = false;
    ChildInterfIndex m_buttons[3];
    MsgBoxResultCallback m_callback;
    void* m_context;
    int m_depth = 0;
    bool m_closed = false;
};
