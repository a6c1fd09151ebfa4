/*
 * Checks how a list box, a bitmap scroll bar and an edit box react to calls, keys and mouse
 * messages, reading the outcome from getters and display pixels. The list tests share a fixture
 * that adds one list to a recording screen. ListOwner is the context of both list callbacks: a
 * test sets what it refuses before acting, then reads what was drawn and asked. Row colours encode
 * index and selection, so one pixel tells which row stands where. The edit tests depend on a focus
 * that is shared by the whole class, and follow it as boxes are shown or hidden and screens pushed
 * or popped.
 */
#include "InterfaceFixtures.h"

#include "engine/interface/Button.h"
#include "engine/interface/EditBox.h"
#include "engine/interface/ListBox.h"
#include "engine/interface/ScrollBar.h"
#include "platform/window/WindowMessages.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

using Log = std::vector<std::string>;

// Rows are drawn in colour 100 + index (selected: 200 + index); the select callback refuses
// the indexes it is told to.
struct ListOwner {
    static void DrawRow(void* ctx, Surface* s, const RECT* cell, int32_t, int32_t index, int selected)
    {
        auto* o = static_cast<ListOwner*>(ctx);
        o->drawn.push_back(index);
        s->ColorFill(cell, uint8_t((selected ? 200 : 100) + index));
    }
    static int SelectRow(void* ctx, int32_t index, int, const POINT* point)
    {
        auto* o = static_cast<ListOwner*>(ctx);
        o->asked.push_back(index);
        // The point is null when the selection comes from code, as in Select(3, nullptr, ...), so
        // lastPoint keeps the position of the last click.
        if (point)
            o->lastPoint = *point;
        return o->refuse == index ? 0 : 1;
    }
    std::vector<int32_t> drawn;
    std::vector<int32_t> asked;
    // No row has index -2, so requests are granted until a test names a row to refuse.
    int32_t refuse = -2;
    POINT lastPoint{-1, -1};
};

class ListBoxTest : public ::testing::Test {
protected:
    // A list of 4 visible rows of 100 x 10 at (20, 30) with 16 x 8 buttons under them.
    CListBoxInterf* Make(CInterface* parent)
    {
        // The width of 180 shrinks to the row width of 100, and the height of 53 to four rows plus
        // the buttons, 40 + 8 = 48.
        const RECT area{20, 30, 200, 30 + 4 * 10 + 8 + 5};  // the surplus is cut off
        const SIZE element{100, 10}, button{16, 8};
        return new CListBoxInterf(parent, &area, &element, &button, &ListOwner::DrawRow, &owner,
                                  &ListOwner::SelectRow, &owner, up.get(), down.get());
    }
    void SetUp() override
    {
        screen.AddChild(&slot, Make(&screen));
        list = static_cast<CListBoxInterf*>(screen.GetChild(slot));
    }
    bool Enabled(CInterface* b) { return b->GetState() != 0; }

    // Members are destroyed in reverse order: the screen goes before the log, owner and pictures
    // that it or its list was given pointers to, and the host, whose display the pictures use,
    // goes last.
    TestHost host;
    PictureSet up{&host.display, 4, 16, 8, 10};
    PictureSet down{&host.display, 4, 16, 8, 20};
    ListOwner owner;
    std::vector<std::string> log;
    RecorderScreen screen{&log, "screen"};
    ChildInterfIndex slot;
    CListBoxInterf* list = nullptr;
};

// Worked from the corner (20, 30): the right edge is 20 + 100 = 120, the rows end at 30 + 40 = 70
// and the buttons at 78. The down button is flush with the right edge, at 120 - 16 = 104. Both
// buttons start disabled because there is no element to step to.
TEST_F(ListBoxTest, AreaFitsTheRowsAndButtonsSitInTheBottomCorners)
{
    EXPECT_EQ(list->GetVisibleCount(), 4);
    const RECT& a = list->GetArea();
    EXPECT_EQ(a.right, 120);
    EXPECT_EQ(a.bottom, 30 + 40 + 8);
    EXPECT_EQ(list->GetElementsRect().bottom, 70);
    EXPECT_EQ(list->GetUpButton()->GetArea().left, 20);
    EXPECT_EQ(list->GetUpButton()->GetArea().top, 70);
    EXPECT_EQ(list->GetDownButton()->GetArea().left, 104);
    EXPECT_EQ(static_cast<CButtonInterf*>(list->GetUpButton())->GetHotKey(), uint32_t(VK_INSERT));
    EXPECT_EQ(static_cast<CButtonInterf*>(list->GetDownButton())->GetHotKey(), uint32_t(VK_DELETE));
    EXPECT_FALSE(Enabled(list->GetUpButton()));
    EXPECT_FALSE(Enabled(list->GetDownButton()));
    EXPECT_EQ(list->GetSelected(), CListBoxInterf::kNoSelection);
    EXPECT_EQ(ErrorOf([&] { list->SetArea(RECT{}); }), "CListBoxInterf::SetArea: disallowed");
}

TEST_F(ListBoxTest, ConstructionErrors)
{
    const SIZE element{100, 10}, button{16, 8}, wide{60, 8}, flat{100, 0};
    // Height 58 leaves 50 for rows once the 8 of the buttons is taken off; height 17 leaves 9, one
    // short of a row.
    const RECT area{0, 0, 100, 58}, low{0, 0, 100, 17};
    auto make = [&](const RECT& a, const SIZE& e, const SIZE& b, ListDrawCallback draw) {
        // The parameter draw ends its life when make returns, so the inner lambda copies it. The
        // rectangles and sizes belong to the test body and can be held by reference.
        return [&, draw] {
            CListBoxInterf l(nullptr, &a, &e, &b, draw, nullptr, nullptr, nullptr, up.get(), down.get());
        };
    };
    EXPECT_EQ(ErrorOf(make(area, element, button, nullptr)), "CListBoxInterf ctor");
    EXPECT_EQ(ErrorOf(make(area, element, wide, &ListOwner::DrawRow)), "CListBoxInterf ctor");  // 2 x 60 > 100
    EXPECT_EQ(ErrorOf(make(low, element, button, &ListOwner::DrawRow)), "CListBoxInterf ctor");  // no whole row
    EXPECT_EQ(ErrorOf(make(area, flat, button, &ListOwner::DrawRow)), "CListBoxInterf ctor");    // rows of height 0
    EXPECT_EQ(ErrorOf(make(area, element, button, &ListOwner::DrawRow)), "(no error)");
    // The overload that is given finished buttons checks their type: a plain CInterface is refused
    // as the up button.
    CInterface notAButton(nullptr, nullptr);
    EXPECT_EQ(ErrorOf([&] {
                  CListBoxInterf l(nullptr, &area, &element, &ListOwner::DrawRow, nullptr, nullptr, nullptr,
                                   &notAButton, nullptr);
              }),
              "CListBoxInterf ctor");
}

// With no elements the draw callback has nothing to paint, so the screen is asked once for each of
// the four visible rows. The selection becomes 0, not kNoSelection.
TEST_F(ListBoxTest, AnEmptyListHasTheParentRepaintEveryRow)
{
    // Drops whatever setup logged, so that the four entries counted below come from
    // SetElementCount.
    log.clear();
    EXPECT_EQ(list->SetElementCount(0, host.screen.get()), 1);
    EXPECT_EQ(list->GetSelected(), 0);
    EXPECT_TRUE(owner.drawn.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "screen.drawrect"), 4);
    EXPECT_EQ(ErrorOf([&] { list->SetElementCount(-1, nullptr); }),
              "CListBoxInterf::SetElementCount: invalid element count");
}

// Up is enabled when an element precedes the selection, down when one follows it. Of 5 elements,
// row 0 gives down alone, row 2 both and row 4 up alone; a single element gives neither.
TEST_F(ListBoxTest, ButtonsFollowTheSelection)
{
    struct Case {
        int32_t count, select;
        bool up, down;
    } cases[] = {{1, 0, false, false}, {5, 0, false, true}, {5, 2, true, true}, {5, 4, true, false}};
    for (const Case& c : cases) {
        list->SetElementCount(c.count, nullptr);
        list->SetSelection(c.select, nullptr);
        EXPECT_EQ(Enabled(list->GetUpButton()), c.up) << c.count << "/" << c.select;
        EXPECT_EQ(Enabled(list->GetDownButton()), c.down) << c.count << "/" << c.select;
    }
}

// Paging down from 0 selects 7, which becomes the bottom of the four visible rows, so the top is 7
// - 3 = 4. The next page stops at 9, with top 6. Paging up selects 2 and puts it in the top row;
// another page stops at 0.
TEST_F(ListBoxTest, PagingByTheNumericPadKeys)
{
    list->SetElementCount(10, host.screen.get());
    EXPECT_EQ(list->OnKey(VK_ADD, 0), 1);
    EXPECT_EQ(list->GetSelected(), 7);
    EXPECT_EQ(list->GetTopIndex(), 4);
    EXPECT_EQ(list->OnKey(VK_ADD, 0), 1);
    EXPECT_EQ(list->GetSelected(), 9);  // no further than the last
    EXPECT_EQ(list->GetTopIndex(), 6);
    list->OnKey(VK_SUBTRACT, 0);
    EXPECT_EQ(list->GetSelected(), 2);
    EXPECT_EQ(list->GetTopIndex(), 2);
    list->OnKey(VK_SUBTRACT, 0);
    EXPECT_EQ(list->GetSelected(), 0);
    EXPECT_EQ(list->GetTopIndex(), 0);
    // The scroll buttons' hot keys step one element.
    list->OnKey(VK_DELETE, 0);
    list->OnKey(VK_DELETE, 0);
    EXPECT_EQ(list->GetSelected(), 2);
    list->OnKey(VK_INSERT, 0);
    EXPECT_EQ(list->GetSelected(), 1);
    // With the top index back at 0, row 1 starts at y = 30 + 10 and is painted 200 + 1; row 0
    // above it is painted 100.
    EXPECT_EQ(host.Pixel(20, 40), 201);  // the selected row on the display
    EXPECT_EQ(host.Pixel(20, 30), 100);
}

TEST_F(ListBoxTest, RefusedSelectionStillRedrawsButtonsAndBothRows)
{
    list->SetElementCount(5, nullptr);
    list->SetSelection(1, nullptr);
    owner.refuse = 3;
    // Forgets earlier drawing, so the list holds just the rows that the refused Select repaints.
    owner.drawn.clear();
    EXPECT_EQ(list->Select(3, nullptr, host.screen.get()), 0);
    EXPECT_EQ(list->GetSelected(), 1);
    EXPECT_EQ(owner.drawn, (std::vector<int32_t>{1, 1}));  // the old selection, then the (unchanged) new
    EXPECT_EQ(list->Select(7, nullptr, host.screen.get()), 0);  // not an element: the callback is not asked
    EXPECT_EQ(owner.asked.back(), 3);
}

// Row 2 follows from (55 - 30) / 10, rounded down. The callback gets the point relative to the
// list's corner: 25 - 20 = 5 and 55 - 30 = 25. The point at y = 74 lies below the rows, which end
// at 70, and x = 150 lies right of the edge at 120.
TEST_F(ListBoxTest, ClicksSelectTheRowUnderThePointerOnly)
{
    list->SetElementCount(10, host.screen.get());
    const POINT row2{25, 30 + 25}, buttonsRow{60, 74}, outside{150, 40};
    EXPECT_EQ(list->OnMouse(WM_LBUTTONDOWN, &row2), 0);
    EXPECT_EQ(list->GetSelected(), 0);  // only a release selects
    EXPECT_EQ(list->OnMouse(WM_LBUTTONUP, &row2), 0);  // siblings see it too
    EXPECT_EQ(list->GetSelected(), 2);
    EXPECT_EQ(owner.lastPoint.x, 5);
    EXPECT_EQ(owner.lastPoint.y, 25);
    list->OnMouse(WM_LBUTTONUP, &buttonsRow);
    list->OnMouse(WM_LBUTTONUP, &outside);
    EXPECT_EQ(list->GetSelected(), 2);
    // A disabled list ignores both the release and the paging key, and reports the key as not
    // taken.
    list->Enable(0);
    const POINT row0{25, 31};
    list->OnMouse(WM_LBUTTONUP, &row0);
    EXPECT_EQ(list->OnKey(VK_ADD, 0), 0);
    EXPECT_EQ(list->GetSelected(), 2);
}

// ---------------------------------------------------------------------------------------------
// Scroll bar

TEST(ScrollBarTest, PartsBeforeAndAfterTheViewShowTheirPictures)
{
    TestHost host;
    auto background = Solid(&host.display, 100, 10, 1);
    auto first = Solid(&host.display, 100, 10, 2);
    auto last = Solid(&host.display, 100, 10, 3);
    const RECT area{0, 0, 110, 10}, track{5, 0, 105, 10};
    CBmpScrollBarInterf bar(nullptr, &area, &track, background.get(), first.get(), last.get());
    // Samples the track every 10 pixels, so with a total of 10 each character stands for one unit:
    // 1 is the background, 2 the part before the view, 3 the part after it.
    auto row = [&] {
        bar.Draw(host.screen.get());
        std::string s;
        for (int x = 5; x < 105; x += 10)
            s += char('0' + host.Pixel(x, 5));
        return s;
    };
    bar.SetRange(10, 2, 7);  // 2 of 10 before the view, 3 after
    EXPECT_EQ(row(), "2211111333");
    bar.SetRange(10);  // first = last = total: the first-part picture covers the track
    EXPECT_EQ(row(), "2222222222");
    bar.SetRange(10, 0, -1);  // last = first
    EXPECT_EQ(row(), "3333333333");
    bar.SetRange(0, 1, 1);  // no range: the bar keeps what it shows
    EXPECT_EQ(row(), "3333333333");
}

// ---------------------------------------------------------------------------------------------
// Edit box

class EditBoxTest : public ::testing::Test {
protected:
    // A nonzero return keeps the key from the edit box. Return and Escape are taken; other keys
    // are merely recorded.
    static int Filter(void* ctx, uint32_t key)
    {
        auto* t = static_cast<EditBoxTest*>(ctx);
        t->keys.push_back(key);
        return key == VK_RETURN || key == VK_ESCAPE;
    }
    TestHost host;
    std::vector<uint32_t> keys;
    RECT area{10, 10, 200, 30};
};

TEST_F(EditBoxTest, TheKeyCallbackSeesEveryKeyFirstAndKeepsWhatItTakes)
{
    CEditBoxInterf edit(nullptr, &area, 5, &Filter, this, RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_EQ(CEditBoxInterf::GetFocus(), nullptr);
    edit.Show(1);
    EXPECT_TRUE(edit.HasFocus());
    edit.TextInput("abc");
    EXPECT_TRUE(edit.KeyDown(VK_BACK));
    EXPECT_TRUE(edit.KeyDown(VK_RETURN));  // taken by the callback: no edit
    EXPECT_EQ(edit.GetText(), "ab");
    // The three typed letters are absent: TextInput does not pass through the key callback,
    // KeyDown does.
    EXPECT_EQ(keys, (std::vector<uint32_t>{VK_BACK, VK_RETURN}));
    // From "ab", Home and X give "Xab"; End and Left put the caret before the b, which Delete
    // removes.
    edit.KeyDown(VK_HOME);
    edit.TextInput("X");
    edit.KeyDown(VK_END);
    edit.KeyDown(VK_LEFT);
    edit.KeyDown(VK_DELETE);
    EXPECT_EQ(edit.GetText(), "Xa");
}

// The limit counts characters after conversion, one byte each: a, b, é and the euro sign use four
// of the six places, so "cdefgh" adds just c and d.
TEST_F(EditBoxTest, TypedTextIsLimitedAnd8Bit)
{
    CEditBoxInterf edit(nullptr, &area, 6, nullptr, nullptr, RGB(255, 255, 255), RGB(0, 0, 0));
    edit.Show(1);
    edit.TextInput("a\tb\x7f");              // control characters are not text
    edit.TextInput("\xc3\xa9\xe2\x82\xac");  // é and the euro sign
    edit.TextInput("\xe4\xb8\x80");          // a character Windows-1252 lacks
    edit.TextInput("cdefgh");
    // The literal is split because c and d are hex digits and would otherwise be read as part of
    // the \x80 escape.
    EXPECT_EQ(edit.GetText(), std::string("ab\xe9\x80" "cd"));
    edit.SetText("longer than six");  // the limit is for typing only
    EXPECT_EQ(edit.GetText(), "longer than six");
    EXPECT_EQ(Utf8ToCp1252("\xe2\x82"), "");  // cut short
    EXPECT_EQ(Utf8ToCp1252("\x80" "A"), "A");  // a stray continuation byte
}

// A limit of 0 selects the default one. Focus needs the box shown and its screen on top: covering
// the screen drops it, uncovering restores it, hiding drops it again.
TEST_F(EditBoxTest, FocusFollowsShowActivationAndLife)
{
    CTopInterface screen;
    ChildInterfIndex slot;
    screen.AddChild(&slot, new CEditBoxInterf(&screen, &area, 0, nullptr, nullptr, RGB(255, 255, 255), 0));
    auto* edit = static_cast<CEditBoxInterf*>(screen.GetChild(slot));
    EXPECT_EQ(edit->GetEdit()->GetLimit(), CEditInternal::kDefaultLimit);
    host.stack.Push(&screen);
    EXPECT_FALSE(edit->HasFocus());  // hidden
    edit->Show(1);
    CTopInterface cover;
    host.stack.Push(&cover);
    EXPECT_EQ(CEditBoxInterf::GetFocus(), nullptr);  // the keys go to the screen on top
    host.stack.Pop();
    EXPECT_TRUE(edit->HasFocus());
    screen.Activate(0, 1);  // the application in the background keeps it
    EXPECT_TRUE(edit->HasFocus());
    // Fills the display with another index, so the 0 read below proves that SetText repaints at
    // once.
    host.Clear(7);
    edit->SetText("hi");
    EXPECT_EQ(host.Pixel(10, 10), 0);  // painted in its background colour over the display
    edit->Show(0);
    EXPECT_EQ(CEditBoxInterf::GetFocus(), nullptr);
    edit->Show(1);
    host.stack.Pop();
    // The raw edit pointer must not be used from here on, and GetFocus must not return it either.
    screen.KillChild(slot);
    EXPECT_EQ(CEditBoxInterf::GetFocus(), nullptr);
}

}  // namespace
