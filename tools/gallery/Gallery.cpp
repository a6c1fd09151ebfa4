/*
 * Draws a sample of the interface widgets with a message box on top into an off-screen surface and
 * saves it as an 8-bit bitmap. RunGallery creates the font and then the host, which registers
 * itself as the interface host for as long as it lives. It sets the palette, pushes the screen,
 * lets it build its widgets and pushes the message box. The stack is then drawn once and the
 * pixels are copied into the dump. Fills use palette indices while texts use RGB values, so the
 * two must be kept in step.
 */
#include "tools/gallery/Gallery.h"

#include "engine/gfx/DIB.h"
#include "engine/gfx/Fonts.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/gfx/SurfaceHelpers.h"
#include "engine/interface/Button.h"
#include "engine/interface/EditBox.h"
#include "engine/interface/Interface.h"
#include "engine/interface/ListBox.h"
#include "engine/interface/MsgArea.h"
#include "engine/interface/MsgBox.h"
#include "engine/interface/RadioButton.h"
#include "engine/interface/ScrollBar.h"
#include "engine/interface/TextBox.h"
#include "platform/display/Display.h"
#include "platform/display/DrawContext.h"
#include "platform/display/GdiPalette.h"
#include "platform/sys/Error.h"
#include "tools/gallery/GalleryLayout.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

using namespace gallery;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The gallery runs without a window: its display surface is an off-screen one, its timers
// never tick (the dump is one moment), its cursor stays where it is.
class GalleryHost : public CInterfaceHost {
public:
    // The surface is created from m_display, which works because members are initialised in the
    // order of their declaration and m_display comes first.
    GalleryHost() : m_screen(m_display.CreateSurface(kWidth, kHeight)) { SetInterfaceHost(this); }
    ~GalleryHost() override
    {
        // The screens go while this host is still registered and its display still exists, so a
        // widget that turns to the host while being destroyed finds one.
        m_stack.DeleteAll();
        SetInterfaceHost(nullptr);
    }

    Display* GetDisplay() override { return &m_display; }
    SIZE GetScreenSize() override { return SIZE{kWidth, kHeight}; }
    Surface* GetDisplaySurface() override { return m_screen.get(); }
    bool IsAppActive() override { return true; }
    CInterfaceStack* GetInterfaceStack() override { return &m_stack; }
    bool RemoveInterface(CInterface* screen) override { return m_stack.Remove(screen); }
    // The callback is not kept, so it can't be called. Each timer still gets a number of its own,
    // counting up from 102.
    uint32_t SetInterfaceTimer(CInterface*, InterfaceTimerCallback, uint32_t) override { return m_nextTimer++; }
    bool KillInterfaceTimer(uint32_t) override { return true; }
    std::unique_ptr<CSurfMoniker> CaptureScreen() override
    {
        // Draws the stack afresh into a new buffer, so the shot does not depend on whether
        // m_screen has been drawn yet.
        auto shot = std::make_unique<CBufferSurfMoniker>(&m_display, GetScreenSize());
        m_stack.Draw(shot->GetSurface(), nullptr);
        return shot;
    }
    POINT GetCursorPos() override { return POINT{0, 0}; }
    void SetCursor(HCURSOR) override {}
    bool LoadString(uint32_t, std::string&) override { return false; }

    Display& GetDisplayRef() { return m_display; }
    Surface* GetScreen() { return m_screen.get(); }

private:
    Display m_display;
    std::unique_ptr<Surface> m_screen;
    CInterfaceStack m_stack;
    uint32_t m_nextTimer = 102;
};

void SetGalleryPalette(Palette& palette)
{
    struct Entry {
        // Some of these colours appear again as RGB values in CGalleryScreen::Build: kEditBack as
        // 240, 240, 220, kTextBack as 50, 65, 40 and kAreaBack as 90, 20, 20. Change both places
        // together, or the widget's ground no longer has an exact match in the palette.
        uint8_t index, r, g, b;
    } entries[] = {
        {kBackground, 20, 30, 70},     {kButtonNormal, 60, 120, 200}, {kButtonHovered, 100, 170, 245},
        {kButtonPressed, 30, 70, 140}, {kButtonDisabled, 110, 110, 110}, {kCheckedNormal, 60, 180, 90},
        {kCheckedHovered, 100, 225, 130}, {kRow, 40, 50, 100},      {kRowSelected, 200, 160, 40},
        {kScrollBack, 70, 70, 90},     {kScrollFirst, 160, 60, 60},   {kScrollLast, 60, 160, 60},
        {kBoxFill, 35, 35, 35},        {kEditBack, 240, 240, 220},    {kTextBack, 50, 65, 40},
        {kBorder, 215, 215, 215},      {kAreaBack, 90, 20, 20},
    };
    // Entries are set one at a time because the indices need not be adjacent; the rest of the
    // palette stays as it was.
    for (const Entry& e : entries) {
        const PALETTEENTRY p{e.r, e.g, e.b, 0};
        palette.SetEntries(e.index, 1, &p);
    }
}

// A framed picture with a centred label.
std::unique_ptr<CSurfMoniker> Picture(Display* display, SIZE size, uint8_t fill, const std::string& label,
                                      Font* font)
{
    auto picture = std::make_unique<CBufferSurfMoniker>(display, size);
    Surface* s = picture->GetSurface();
    // The whole picture gets the border colour, then all but the outermost pixel is filled over. A
    // picture of 100x30 has its inside from (1,1) up to, but not including, (99,29).
    s->ColorFill(nullptr, kBorder);
    const RECT inner{1, 1, size.cx - 1, size.cy - 1};
    s->ColorFill(&inner, fill);
    if (!label.empty()) {
        CDDrawDC dc(s);
        // Without a drawing context the picture is still returned, just without its label.
        if (dc.GetDC()) {
            dc->SelectFont(font);
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextColor(RGB(255, 255, 255));
            RECT r = inner;
            dc->DrawText(label, r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        }
    }
    return picture;
}

// Pictures for one widget: kept until the widget has cloned them.
struct Pictures {
    void Add(std::unique_ptr<CSurfMoniker> p)
    {
        // The plain pointer has to be taken before the move, which leaves p empty.
        raw.push_back(p.get());
        owned.push_back(std::move(p));
    }
    // Valid until the next Add, which may move the array, and only as long as this object owns the
    // pictures.
    CSurfMoniker* const* get() const { return raw.data(); }
    std::vector<std::unique_ptr<CSurfMoniker>> owned;
    std::vector<CSurfMoniker*> raw;
};

// The widgets get a bare pointer with no count, so number and order are fixed: normal, hovered,
// pressed, disabled, and for toggles also checked normal and checked hovered. A widget with a
// checked state needs all six.
Pictures ButtonPictures(Display* display, SIZE size, const std::string& label, Font* font, bool toggle)
{
    Pictures p;
    for (uint8_t c : {kButtonNormal, kButtonHovered, kButtonPressed, kButtonDisabled})
        p.Add(Picture(display, size, c, label, font));
    if (toggle)
        for (uint8_t c : {kCheckedNormal, kCheckedHovered})
            p.Add(Picture(display, size, c, label, font));
    return p;
}

RECT At(POINT p, SIZE s) { return RECT{p.x, p.y, p.x + s.cx, p.y + s.cy}; }

class CGalleryScreen : public CTopInterface {
public:
    explicit CGalleryScreen(Font* font) : m_font(font) {}

    // Adds one sample of each widget in a state worth showing. The widgets are created here but
    // not deleted here: each is handed to the screen by AddChild. The pictures are locals that end
    // with their block or with this method.
    void Build(Display* display)
    {
        const char* const states[4] = {"Normal", "Hovered", "Pressed", "Disabled"};
        // Paired by position with the labels above, so each button is named after the state it
        // shows.
        const int32_t stateValues[4] = {CButtonInterf::kNormal, CButtonInterf::kHovered, CButtonInterf::kPressed,
                                        CButtonInterf::kDisabled};
        for (int i = 0; i < 4; ++i) {
            Pictures p = ButtonPictures(display, kButtonSize, states[i], m_font, false);
            const RECT r = At(kStateButtons[i], kButtonSize);
            ChildInterfIndex slot;
            AddChild(&slot, new CPictureButton(this, &r, 0, nullptr, nullptr, nullptr, p.get()));
            // The state is forced, since no mouse will ever hover over or press a button here.
            // AddChild has filled in the slot that finds the button again.
            GetChild(slot)->Enable(stateValues[i]);
        }

        Pictures toggle = ButtonPictures(display, kButtonSize, "Toggle", m_font, true);
        const RECT toggleRect = At(kToggle, kButtonSize);
        auto* t = new CToggleButton(this, &toggleRect, 0, nullptr, nullptr, toggle.get());
        // Checked, so that the dump shows one of the two additional pictures.
        t->SetChecked(1);
        ChildInterfIndex toggleSlot;
        AddChild(&toggleSlot, t);

        auto* radio = new CRadioButtonInterf(this, new CRButtonHandlerTempl<CGalleryScreen>(
                                                       this, &CGalleryScreen::OnRadio));
        ChildInterfIndex radioSlot;
        AddChild(&radioSlot, radio);
        const char* const choices[3] = {"Easy", "Normal", "Hard"};
        for (int i = 0; i < 3; ++i) {
            Pictures p = ButtonPictures(display, kButtonSize, choices[i], m_font, true);
            const RECT r = At(kRadio[i], kButtonSize);
            radio->AddButton(&r, p.get());
        }
        // Comes after the loop because the selection refers to one of the buttons added there.
        radio->SetSelected(kRadioSelected);

        Pictures up = ButtonPictures(display, kListButton, "^", m_font, false);
        Pictures down = ButtonPictures(display, kListButton, "v", m_font, false);
        // The area is as high as the visible rows plus one row of scroll buttons. Five rows of 20
        // with buttons of 16 would give 116.
        const RECT listArea{kList.x, kList.y, kList.x + kListElement.cx,
                            kList.y + kListVisible * kListElement.cy + kListButton.cy};
        // The list draws its rows through DrawRow and hands back the pointer given here as its
        // context, so it must be this screen.
        auto* list = new CListBoxInterf(this, &listArea, &kListElement, &kListButton, &CGalleryScreen::DrawRow, this,
                                        nullptr, nullptr, up.get(), down.get());
        ChildInterfIndex listSlot;
        AddChild(&listSlot, list);
        // The count goes in before the selection, which is an index into those elements.
        list->SetElementCount(kListCount, nullptr);
        list->SetSelection(kListSelected, nullptr);

        const SIZE barSize{kScrollBar.right - kScrollBar.left, kScrollBar.bottom - kScrollBar.top};
        auto back = Picture(display, barSize, kScrollBack, "", m_font);
        // Both parts of the bar get pictures of the full track size, so either can fill the track
        // whatever the position.
        const SIZE trackSize{kScrollTrack.right - kScrollTrack.left, kScrollTrack.bottom - kScrollTrack.top};
        auto first = Picture(display, trackSize, kScrollFirst, "", m_font);
        auto last = Picture(display, trackSize, kScrollLast, "", m_font);
        auto* bar = new CBmpScrollBarInterf(this, &kScrollBar, &kScrollTrack, back.get(), first.get(), last.get());
        ChildInterfIndex barSlot;
        AddChild(&barSlot, bar);
        // Shows a window of kListVisible elements that starts at the selected one. With selection
        // 2 and five visible rows, it would run from 2 to 7.
        bar->SetRange(kListCount, kListSelected, kListSelected + kListVisible);

        auto* edit = new CEditBoxInterf(this, &kEdit, 32, nullptr, nullptr, RGB(0, 0, 0), RGB(240, 240, 220), m_font);
        ChildInterfIndex editSlot;
        AddChild(&editSlot, edit);
        edit->SetText("Edit me");
        edit->Show(1);

        auto* area = new CMsgAreaInterf(this, &kMsgArea, m_font);
        ChildInterfIndex areaSlot;
        AddChild(&areaSlot, area);
        // The host's timers never fire, so the message is still there when the dump is drawn.
        area->SetMessage("A message line that goes away after its time", 5000, RGB(255, 255, 255),
                         RGB(90, 20, 20), 0);

        auto* text = new CTextBoxInterf(this, &kTextBox);
        ChildInterfIndex textSlot;
        AddChild(&textSlot, text);
        text->SetFont(m_font);
        text->SetText("A text box wraps its words and centres them, here on a green ground, in a block of "
                      "at most 511 characters.");
        text->SetHAlign(1);
        text->SetVAlign(1);
        text->SetTextColor(RGB(255, 255, 255));
        text->SetBackColor(RGB(50, 65, 40));
    }

    void Draw(Surface* surface) override
    {
        // The ground has to be painted before the base class draws, or it would cover the widgets.
        FillSurface(surface, kBackground, nullptr);
        CTopInterface::Draw(surface);
    }
    // Repaints only the given part of the ground, in the same colour as Draw.
    void DrawRect(Surface* surface, const RECT* rect) override { FillSurface(surface, kBackground, rect); }

    // Gives the radio group a handler to call; the choice changes nothing else on the screen.
    int OnRadio(CRadioButtonInterf*, int32_t) { return 1; }

private:
    static void DrawRow(void* context, Surface* surface, const RECT* cell, int32_t, int32_t index, int selected)
    {
        auto* self = static_cast<CGalleryScreen*>(context);
        // Filled before the drawing context is requested, so a row without one still shows whether
        // it is selected.
        surface->ColorFill(cell, selected ? kRowSelected : kRow);
        CDDrawDC dc(surface);
        if (!dc.GetDC())
            return;
        dc->SelectFont(self->m_font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        RECT r{cell->left + 6, cell->top, cell->right, cell->bottom};
        // Indices start at 0, so the first row reads "List element 1".
        dc->DrawText("List element " + std::to_string(index + 1), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }

    Font* m_font;
};

// A message box whose background is the screen beneath with its own box painted in.
class CGalleryMsgBox : public CMsgBoxInterf {
public:
    using CMsgBoxInterf::CMsgBoxInterf;
    void CaptureBackground() override
    {
        // The base class must run first, as it provides m_background. The pointer may still be
        // null afterwards, and then nothing is painted.
        CMsgBoxInterf::CaptureBackground();
        if (Surface* s = m_background ? m_background->GetSurface() : nullptr) {
            s->ColorFill(&kMsgBox, kBorder);
            // Leaves a frame two pixels wide. The box is painted at its screen position because
            // the background is a picture of the whole screen.
            const RECT inner{kMsgBox.left + 2, kMsgBox.top + 2, kMsgBox.right - 2, kMsgBox.bottom - 2};
            s->ColorFill(&inner, kBoxFill);
        }
    }
};

// Copies the 8-bit surface into a bitmap with the same palette. Returns false if the bitmap can't
// be created or the file can't be written.
bool WriteDump(Surface* screen, const Palette& palette, const std::string& file)
{
    const CPalette dibPalette(palette.Entries(), 256);
    CDIB dib;
    if (!dib.CreateBlank(kWidth, kHeight, &dibPalette))
        return false;
    // Rows are copied one by one, since the surface's pitch may be larger than its width and the
    // bitmap may order its rows differently.
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(dib.GetPixelAddress(0, y), screen->Pixels() + size_t(y) * size_t(screen->Pitch()), kWidth);
    return dib.WriteToFile(file);
}

}  // namespace

// Returns 0 once the dump is written and 1 on a CStringError, whose text goes to the error stream.
int RunGallery(const std::string& dumpFile)
{
    try {
        // The font outlives the screens that draw with it.
        std::unique_ptr<CFont> font(CreateFontFromHeight(-13, "Arial"));
        if (!font)
            throw CStringError("RunGallery: no font");
        GalleryHost host;
        SetGalleryPalette(host.GetDisplayRef().GetPalette());

        auto* screen = new CGalleryScreen(font->GetFont());
        // The stack takes the screen before Build adds the widgets, and the host's destructor
        // deletes it with the rest of the stack.
        host.GetInterfaceStack()->Push(screen);
        screen->Build(&host.GetDisplayRef());

        // Declared after the host, so these pictures are destroyed while the display they were
        // made on still exists.
        Pictures ok = ButtonPictures(&host.GetDisplayRef(), kButtonSize, "OK", font->GetFont(), false);
        tagMSGBOXBUTTON button;
        button.pictures = ok.get();
        button.rect = kMsgBoxButton;
        button.hotKey = VK_RETURN;
        host.GetInterfaceStack()->Push(new CGalleryMsgBox(&kMsgBox,
                                                          "A message box over the screen, with one button that "
                                                          "Enter and Escape also press.",
                                                          &kMsgBoxText, font->GetFont(), &button, nullptr, nullptr,
                                                          nullptr, nullptr));

        // One pass draws the whole stack, so the screen and the message box end up in the same
        // picture.
        host.GetInterfaceStack()->Draw(host.GetScreen(), nullptr);
        if (!WriteDump(host.GetScreen(), host.GetDisplayRef().GetPalette(), dumpFile))
            throw CStringError("RunGallery: cannot write " + dumpFile);
        return 0;
    } catch (const CStringError& e) {
        std::cerr << e.text() << "\n";
        return 1;
    }
}
