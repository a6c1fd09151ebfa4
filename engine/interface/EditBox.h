#pragma once
// A one-line text field laid over the display for typing chat lines and names. It stands where
// a native edit window stood: while it is shown and has the keyboard, every key goes to it; its
// key callback sees each key first and a non-zero answer keeps the key from the text. Text is
// 8-bit (Windows-1252), at most the limit long when typed.
#include "engine/interface/Interface.h"

#include <cstdint>
#include <memory>
#include <string>

class Font;

using EditKeyCallback = int (*)(void* context, uint32_t key);

class CEditBoxInterf;

// The field itself: its text, caret, colours and font, and how it edits and paints.
class CEditInternal {
public:
    static constexpr int32_t kDefaultLimit = 32767;

    CEditInternal(CEditBoxInterf* owner, COLORREF textColour, COLORREF backColour);

    void SetLimit(int32_t limit) { m_limit = limit > 0 ? limit : kDefaultLimit; }
    int32_t GetLimit() const { return m_limit; }
    void SetFont(Font* font) { m_font = font; }
    Font* GetFont() const { return m_font; }
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    size_t GetCaret() const { return m_caret; }

    // An editing key (back space, delete, left, right, home, end); false for any other key.
    bool EditKey(uint32_t key);
    // Printable 8-bit characters at the caret, as far as the limit allows; false when none fit.
    bool Insert(const std::string& text);
    void Paint(Surface* surface, const RECT& area, bool caret);

    CEditBoxInterf* GetOwner() const { return m_owner; }

private:
    CEditBoxInterf* m_owner;
    COLORREF m_textColour;
    COLORREF m_backColour;
    Font* m_font = nullptr;
    int32_t m_limit = kDefaultLimit;
    std::string m_text;
    size_t m_caret = 0;
    size_t m_firstShown = 0;  // the first character in view
};

class CEditBoxInterf : public CInterface {
public:
    static constexpr int kControlId = 1001;

    CEditBoxInterf(CInterface* parent, const RECT* area, int32_t textLimit, EditKeyCallback keyCallback,
                   void* context, COLORREF textColour, COLORREF backColour, Font* font = nullptr);
    ~CEditBoxInterf() override;

    void SetText(const std::string& text);
    std::string GetText() const;
    // Shows the field and gives it the keyboard, or hides it.
    void Show(int flag);
    bool IsVisible() const { return m_visible; }

    void Draw(Surface* surface) override;
    void Activate(int active, int appSwitch) override;
    RECT SetArea(const RECT& area) override;
    int OnEditKey(uint32_t key);

    // The field that has the keyboard, or null.
    static CEditBoxInterf* GetFocus();
    bool HasFocus() const { return GetFocus() == this; }
    // A key pressed while this field has the keyboard; always taken.
    bool KeyDown(uint32_t key);
    // Typed text as SDL gives it (UTF-8); characters outside Windows-1252 are dropped.
    void TextInput(const std::string& utf8);

    CEditInternal* GetEdit() const { return m_edit.get(); }

private:
    void SetFocus(bool focus);
    void Repaint();

    std::unique_ptr<CEditInternal> m_edit;
    EditKeyCallback m_keyCallback;
    void* m_context;
    bool m_visible = false;
};

// UTF-8 text as Windows-1252; characters it has no code for are left out.
std::string Utf8ToCp1252(const std::string& text);
