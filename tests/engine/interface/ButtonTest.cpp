/*
 * Drives picture buttons, toggles, radio groups and factory-made widgets by calling Enable,
 * Update, OnMouse, OnKey and Draw directly, then checks state, return value, callbacks and screen
 * pixels. Solid-colour pictures stand for the states, so one pixel tells which picture was drawn.
 * The radio and factory fixtures derive from the button fixture and share its host, which is
 * created first. Callbacks report into plain counters and vectors that the tests read afterwards.
 */
#include "InterfaceFixtures.h"

#include "engine/anim/SmackSurfMoniker.h"
#include "engine/interface/Button.h"
#include "engine/interface/ListBox.h"
#include "engine/interface/RadioButton.h"
#include "platform/window/WindowMessages.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"
#include "tools/smkenc/SmackerWriter.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

struct Counts {
    int clicks = 0;
    int doubleClicks = 0;
    std::vector<int> toggles;
};
// The context pointer given to the button's constructor comes back as c, so it has to point at a
// Counts for this cast to hold.
void Click(void* c) { ++static_cast<Counts*>(c)->clicks; }
void DoubleClick(void* c) { ++static_cast<Counts*>(c)->doubleClicks; }
void Toggle(void* c, int checked) { static_cast<Counts*>(c)->toggles.push_back(checked); }

const RECT kButtonArea{100, 100, 140, 120};
const POINT kInside{110, 110};
const POINT kOutside{10, 10};

class ButtonTest : public ::testing::Test {
protected:
    TestHost host;
    PictureSet pictures{&host.display, 6, 40, 20, 50};  // colours 50 (normal) to 55
    Counts counts;
};

TEST_F(ButtonTest, StateMachine)
{
    enum Event { Enter, Leave, Down, Up, UpOutside, DoubleClk, HotKey, Disable, EnableEv };
    // One row is one event on a fresh button: starting state, event, then the expected state,
    // return value, callback counts and whether the screen changed. State 0 is disabled, 1 normal,
    // 2 under the cursor, 3 pressed.
    struct Case {
        int from;
        Event event;
        int to;
        int result;
        int clicks;
        int doubleClicks;
        bool drawn;
    } cases[] = {
        {1, Enter, 2, 1, 0, 0, true},
        {2, Enter, 2, 1, 0, 0, false},
        {3, Enter, 3, 1, 0, 0, false},
        {1, Leave, 1, 0, 0, 0, false},
        {2, Leave, 1, 0, 0, 0, true},
        {3, Leave, 1, 0, 0, 0, true},
        {1, Down, 3, 1, 0, 0, true},  // the move onto it and the press in one message
        {2, Down, 3, 1, 0, 0, true},
        {2, DoubleClk, 2, 1, 0, 1, false},
        {3, Up, 1, 1, 1, 0, false},   // the click: not redrawn here
        {3, UpOutside, 1, 0, 0, 0, true},  // pressed, moved off, released: no click
        {2, Up, 2, 0, 0, 0, false},
        {1, HotKey, 1, 1, 1, 0, false},
        {3, HotKey, 3, 1, 1, 0, false},
        {0, Enter, 0, 0, 0, 0, false},
        {0, Down, 0, 0, 0, 0, false},
        {0, HotKey, 0, 0, 0, 0, false},
        {2, Disable, 0, 0, 0, 0, false},
        {0, EnableEv, 1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Counts n;
        CPictureButton button(nullptr, &kButtonArea, 'K', &Click, &DoubleClick, &n, pictures.get());
        // Enable takes a state number, not just on or off, which puts the button into its starting
        // state without playing the events that lead there.
        button.Enable(c.from);
        // Read after Enable, so that just the event's own drawing can move the counter.
        const uint32_t before = host.screen->ChangeCount();
        int result = 0;
        switch (c.event) {
        case Enter: result = button.Update(&kInside); break;
        case Leave: result = button.Update(&kOutside); break;
        case Down: result = button.OnMouse(WM_LBUTTONDOWN, &kInside); break;
        case Up: result = button.OnMouse(WM_LBUTTONUP, &kInside); break;
        case UpOutside: result = button.OnMouse(WM_LBUTTONUP, &kOutside); break;
        case DoubleClk: result = button.OnMouse(WM_LBUTTONDBLCLK, &kInside); break;
        case HotKey: result = button.OnKey('K', 0); break;
        case Disable: button.Enable(0); break;
        case EnableEv: button.Enable(1); break;
        }
        SCOPED_TRACE(testing::Message() << "from " << c.from << " event " << c.event);
        EXPECT_EQ(button.GetState(), c.to);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(n.clicks, c.clicks);
        EXPECT_EQ(n.doubleClicks, c.doubleClicks);
        EXPECT_EQ(host.screen->ChangeCount() != before, c.drawn);
    }
}

TEST_F(ButtonTest, HotKeyWorksWithTheCursorElsewhereAndOnlyForItsKey)
{
    CPictureButton button(nullptr, &kButtonArea, VK_RETURN, &Click, nullptr, &counts, pictures.get());
    button.Update(&kOutside);
    EXPECT_EQ(button.OnKey(VK_ESCAPE, 0), 0);
    EXPECT_EQ(button.OnKey(VK_RETURN, 0), 1);
    EXPECT_EQ(counts.clicks, 1);
    // A hot key of 0 means none: even key code 0, which equals it, is not taken.
    CPictureButton noKey(nullptr, &kButtonArea, 0, &Click, nullptr, &counts, pictures.get());
    EXPECT_EQ(noKey.OnKey(0, 0), 0);
}

TEST_F(ButtonTest, EachStateDrawsItsPicture)
{
    CPictureButton button(nullptr, &kButtonArea, 0, nullptr, nullptr, nullptr, pictures.get());
    // The pictures lie in the order normal, under the cursor, pressed, disabled, so state 0 comes
    // last and must show picture 3, colour 53.
    const int states[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        button.Enable(states[i]);
        button.Draw(host.screen.get());
        EXPECT_EQ(host.Pixel(100, 100), 50 + i) << "state " << states[i];
        EXPECT_EQ(host.Pixel(139, 119), 50 + i);
        EXPECT_EQ(host.Pixel(140, 119), 0);
    }
}

TEST_F(ButtonTest, MissingPicturesAreRefused)
{
    std::vector<CSurfMoniker*> four(pictures.raw.begin(), pictures.raw.begin() + 4);
    four[2] = nullptr;
    EXPECT_EQ(ErrorOf([&] { CPictureButton b(nullptr, &kButtonArea, 0, nullptr, nullptr, nullptr, four.data()); }),
              "CPictureButton ctor: invalid images");
    std::vector<CSurfMoniker*> six(pictures.raw);
    six[5] = nullptr;
    EXPECT_EQ(ErrorOf([&] { CToggleButton b(nullptr, &kButtonArea, 0, nullptr, nullptr, six.data()); }),
              "CToggleButton");
}

TEST_F(ButtonTest, ToggleFlipsBeforeItsCallbackAndDrawsTheCheckedPictures)
{
    CToggleButton toggle(nullptr, &kButtonArea, 'T', &Toggle, &counts, pictures.get());
    // The hot key turns the toggle on and the click turns it off again. The callback gets the
    // value after the flip, hence 1 and then 0.
    toggle.OnKey('T', 0);
    toggle.OnMouse(WM_LBUTTONDOWN, &kInside);
    toggle.OnMouse(WM_LBUTTONUP, &kInside);
    EXPECT_EQ(counts.toggles, (std::vector<int>{1, 0}));
    toggle.SetChecked(5);
    EXPECT_TRUE(toggle.IsChecked());
    // Checked, state 1 shows picture 4 (50 + 4 = 54) and state 2 picture 5; states 3 and 0 stay
    // with pictures 2 and 3.
    struct Case {
        int state;
        uint8_t colour;
    } cases[] = {{1, 54}, {2, 55}, {3, 52}, {0, 53}};  // pressed and disabled are shared
    for (const Case& c : cases) {
        toggle.Enable(c.state);
        toggle.Draw(host.screen.get());
        EXPECT_EQ(host.Pixel(100, 100), c.colour) << c.state;
    }
}

// ---------------------------------------------------------------------------------------------
// Radio groups

class RadioTest : public ButtonTest {
protected:
    struct Owner {
        int OnSelect(CRadioButtonInterf*, int32_t index)
        {
            selections.push_back(index);
            return 10 + index;
        }
        std::vector<int32_t> selections;
    } owner;

    // Lays the buttons 50 pixels apart, 40 wide: three of them start at x = 100, 150 and 200. The
    // caller takes the group over, through AddChild or in a unique_ptr. The handler points at
    // owner, so the group must not outlive the fixture.
    CRadioButtonInterf* MakeGroup(CInterface* parent, int buttons)
    {
        auto* group = new CRadioButtonInterf(parent, new CRButtonHandlerTempl<Owner>(&owner, &Owner::OnSelect));
        for (int i = 0; i < buttons; ++i) {
            const RECT r{100 + 50 * i, 100, 140 + 50 * i, 120};
            EXPECT_EQ(group->AddButton(&r, pictures.get()), i);
        }
        return group;
    }
    // Press and release at one point; y = 110 is inside the row of buttons. No Update is needed
    // first, because a press also counts as the move onto the button.
    void ClickAt(CInterface* target, int x)
    {
        const POINT p{x, 110};
        target->OnMouse(WM_LBUTTONDOWN, &p);
        target->OnMouse(WM_LBUTTONUP, &p);
    }
};

TEST_F(RadioTest, ClickingAnotherButtonSelectsItOnceAndTheSelectedOneDoesNothing)
{
    CTopInterface screen;
    ChildInterfIndex slot;
    screen.AddChild(&slot, MakeGroup(&screen, 3));
    auto* group = static_cast<CRadioButtonInterf*>(screen.GetChild(slot));
    host.stack.Push(&screen);
    EXPECT_EQ(group->GetSelected(), 0);  // the first button on
    EXPECT_TRUE(group->GetButton(0)->IsChecked());
    EXPECT_TRUE(owner.selections.empty());  // AddButton tells nobody

    ClickAt(&screen, 110);  // the selected one: never pressed
    EXPECT_EQ(group->GetButton(0)->GetState(), 1);
    EXPECT_TRUE(owner.selections.empty());

    // Wipes the screen so that the colours checked below can come just from the redraw that the
    // selection causes.
    host.Clear(0);
    ClickAt(&screen, 210);
    EXPECT_EQ(owner.selections, (std::vector<int32_t>{2}));
    EXPECT_EQ(group->GetSelected(), 2);
    EXPECT_FALSE(group->GetButton(0)->IsChecked());
    EXPECT_TRUE(group->GetButton(2)->IsChecked());
    EXPECT_EQ(host.Pixel(100, 100), 50);  // the group was redrawn: the old one unchecked
    EXPECT_EQ(host.Pixel(200, 100), 54);  // the new one checked
    EXPECT_EQ(group->Select(1), 11);  // the handler's answer
    host.stack.Pop();
}

TEST_F(RadioTest, SetSelectedOutOfRangeKeepsAndRechecksTheOldSelection)
{
    std::unique_ptr<CRadioButtonInterf> group(MakeGroup(nullptr, 2));
    group->SetSelected(1);
    // Unchecks the selected button behind the group's back. The refused SetSelected(2), one past
    // the last index 1, must then check it again.
    group->GetButton(1)->SetChecked(0);
    group->SetSelected(2);
    EXPECT_EQ(group->GetSelected(), 1);
    EXPECT_TRUE(group->GetButton(1)->IsChecked());
    group->SetSelected(-5);
    EXPECT_EQ(group->GetSelected(), 1);
    // SetSelected leaves the handler out, unlike a click or Select.
    EXPECT_TRUE(owner.selections.empty());
    const RECT none{0, 0, 0, 0};
    // Adding buttons does not widen the group's own area, whose right edge stays 0.
    EXPECT_EQ(group->GetArea().right, none.right);
}

TEST_F(RadioTest, DisabledGroupTakesNoInputAndNullHandlerIsRefused)
{
    std::unique_ptr<CRadioButtonInterf> group(MakeGroup(nullptr, 2));
    group->Enable(0);
    ClickAt(group.get(), 160);
    EXPECT_EQ(group->GetSelected(), 0);
    EXPECT_EQ(ErrorOf([] { CRadioButtonInterf g(nullptr, nullptr); }), "CRadioButtonInterf ctor");
}

// ---------------------------------------------------------------------------------------------
// Factory-made widgets take consecutive frames of a Smacker animation

class FactoryTest : public ButtonTest {
protected:
    // Writes an eight-frame animation of 16 by 8 pixels in which frame i is filled with index 20 *
    // (i + 1), from 20 up to 160. Just the first frame carries a palette, a grey ramp. source then
    // tells the factory methods where to load it and with which palette.
    void SetUp() override
    {
        SmkMovie movie;
        movie.width = 16;
        movie.height = 8;
        for (int i = 0; i < 8; ++i) {
            SmkFrame f;
            f.pixels.assign(16 * 8, uint8_t(20 * (i + 1)));
            f.hasPalette = i == 0;
            for (int c = 0; c < 256; ++c)
                f.palette[size_t(c)] = SmkColor{uint8_t(c), uint8_t(c), uint8_t(c)};
            movie.frames.push_back(std::move(f));
        }
        WriteSmackerFile(dir.file("buttons.smk"), movie);
        source.fileName = "buttons.smk";
        source.folder = dir.path().string() + "/";
        source.palette = host.display.GetPalette().Entries();
    }
    // What a frame looks like as a picture of its own.
    uint8_t FrameColour(int frame)
    {
        // Loads the frame with the same source settings as the widgets, so a colour changed on the
        // way in changes on both sides of a comparison.
        CSmackSurfMoniker m(&host.display, source.fileName, source.folder, source.palette, frame, SIZE{16, 8});
        return PixelOf(m.GetSurface(), 0, 0);
    }

    struct Screen : CTopInterface {
        void OnOk() { ++oks; }
        void OnCheck(int checked) { checks.push_back(checked); }
        int oks = 0;
        std::vector<int> checks;
    };
    TempDir dir;
    CSmackImageSource source;
};

TEST_F(FactoryTest, ButtonsCallTheScreensMembersAndShowTheirFrames)
{
    Screen screen;
    ChildInterfIndex ok, check;
    const POINT pos{10, 20};
    const SIZE size{16, 8};
    // The last two numbers shift the position: x is 10 + 100 = 110, y is 20 + 200 = 220, and 8
    // rows down gives the bottom edge 228. Frames 1 to 4 become the button's four pictures.
    screen.AddButton(&ok, &pos, &size, source, 1, VK_RETURN, &Screen::OnOk, 100, 200);
    // Takes six frames, 2 to 7, overlapping the button's set; without a shift it sits at (10, 20).
    screen.AddToggleButton(&check, &pos, &size, source, 2, 'C', &Screen::OnCheck);
    auto* button = screen.GetChild(ok);
    EXPECT_EQ(button->GetArea().left, 110);
    EXPECT_EQ(button->GetArea().bottom, 228);
    screen.OnKey(VK_RETURN, 0);
    screen.OnKey('C', 0);
    screen.OnKey('C', 0);
    EXPECT_EQ(screen.oks, 1);
    EXPECT_EQ(screen.checks, (std::vector<int>{1, 0}));
    button->Enable(3);
    button->Draw(host.screen.get());
    EXPECT_EQ(host.Pixel(110, 220), FrameColour(1 + 2));  // pressed is the third frame
    auto* toggle = static_cast<CToggleButton*>(screen.GetChild(check));
    toggle->SetChecked(1);
    toggle->Draw(host.screen.get());
    EXPECT_EQ(host.Pixel(10, 20), FrameColour(2 + 4));  // checked-normal is the fifth
    // The two frames compared above differ in colour, so showing one in place of the other would
    // be noticed.
    EXPECT_NE(FrameColour(3), FrameColour(6));
}

TEST_F(FactoryTest, ListBoxGetsItsScrollButtonsFromTwoFrameSets)
{
    Screen screen;
    ChildInterfIndex slot;
    const POINT pos{0, 0};
    const SIZE element{100, 10}, button{16, 8};
    // The up button takes frames 0 to 3 and the down button 4 to 7. Four rows of 10 plus the
    // 8-pixel buttons make a height of 48; shifted by (50, 60), the box spans x 50 to 150 and y 60
    // to 108.
    screen.AddListBox(&slot, &pos, &element, 4, &button, source, 0, 4,
                      [](void*, Surface*, const RECT*, int32_t, int32_t, int) {}, nullptr, 50, 60);
    auto* list = static_cast<CListBoxInterf*>(screen.GetChild(slot));
    EXPECT_EQ(list->GetVisibleCount(), 4);
    EXPECT_EQ(list->GetArea().bottom, 60 + 48);
    EXPECT_EQ(list->GetUpButton()->GetArea().left, 50);
    EXPECT_EQ(list->GetDownButton()->GetArea().right, 150);
    list->GetDownButton()->Draw(host.screen.get());  // disabled until a selection allows it
    EXPECT_EQ(host.Pixel(149, 107), FrameColour(4 + 3));
}

}  // namespace
