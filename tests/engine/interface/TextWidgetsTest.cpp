/*
 * Checks the widgets that show text or a picture to the user: a timed message area, an aligned
 * text box, a modal message box and a full-screen wait picture. Tests drive them through a
 * TestHost, whose screen stack, timers, string table and pixels they can inspect. Drawing is
 * judged by scanning for palette indexes after filling the display with a different one. The
 * message box tests also follow its lifetime, since a box that closes takes itself off the stack
 * and deletes itself; a box that stays open must be removed and deleted by the test.
 */
#include "InterfaceFixtures.h"

#include "engine/interface/MsgArea.h"
#include "engine/interface/MsgBox.h"
#include "engine/interface/TextBox.h"
#include "engine/interface/WaitInterface.h"
#include "platform/display/Font.h"
#include "platform/window/WindowMessages.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

// Rows of the rectangle that hold at least one pixel of the colour.
std::vector<int> RowsWith(const TestHost& host, const RECT& r, uint8_t colour)
{
    std::vector<int> rows;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (host.Pixel(x, y) == colour) {
                // Leaving the inner loop at the first hit lists each row once, in order from the
                // top, so front() is the highest row of the text.
                rows.push_back(y);
                break;
            }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Message area

class MsgAreaTest : public ::testing::Test {
protected:
    TestHost host;
    CTopInterface screen;
    ChildInterfIndex slot;
    CMsgAreaInterf* area = nullptr;
    RECT rect{10, 400, 300, 420};
    void SetUp() override
    {
        screen.AddChild(&slot, new CMsgAreaInterf(&screen, &rect, FontRegistry::Instance().FixedFont()));
        area = static_cast<CMsgAreaInterf*>(screen.GetChild(slot));
        // The area draws itself only while its screen is on top of the stack.
        host.stack.Push(&screen);
    }
    // The stack was given a plain pointer to the screen member, so it is popped before that member
    // is destroyed.
    void TearDown() override { host.stack.Pop(); }
};

// An area has one timer at a time: the second message removes the 3000 ms timer and starts one of
// 500 ms. When that fires, the text is emptied, the timer id returns to 0 and no timer is left.
TEST_F(MsgAreaTest, ANewMessageReplacesTheTextAndRestartsTheTimer)
{
    area->SetMessage("first", 3000, RGB(255, 255, 255), RGB(0, 0, 0), 1);
    const uint32_t firstTimer = area->GetTimerId();
    EXPECT_EQ(host.timers.at(firstTimer).intervalMs, 3000u);
    EXPECT_FALSE(RowsWith(host, rect, 255).empty());  // drawn at once
    area->SetMessage("second", 500, RGB(255, 255, 255), RGB(0, 0, 0), 0);
    EXPECT_EQ(area->GetMessage(), "second");
    EXPECT_FALSE(host.timers.count(firstTimer));
    EXPECT_EQ(host.timers.at(area->GetTimerId()).intervalMs, 500u);
    // With the display at 255, the erased area shows as 0 at its corner (10, 400), while the pixel
    // just left of it keeps 255.
    host.Clear(255);
    ASSERT_TRUE(host.Fire(area->GetTimerId()));
    EXPECT_EQ(area->GetMessage(), "");
    EXPECT_EQ(area->GetTimerId(), 0u);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.Pixel(10, 400), 0);  // cleared to index 0 on the display
    EXPECT_EQ(host.Pixel(9, 400), 255);
}

// An unsigned argument is looked up in the string table. An id without an entry leaves the current
// message in place, and one timer remains.
TEST_F(MsgAreaTest, StringTableMessages)
{
    host.strings[1200] = "from the table";
    area->SetMessage(1200u, 1000, RGB(255, 255, 255), 0, 0);
    EXPECT_EQ(area->GetMessage(), "from the table");
    area->SetMessage(1201u, 1000, RGB(255, 255, 255), 0, 0);  // no such text: unchanged
    EXPECT_EQ(area->GetMessage(), "from the table");
    EXPECT_EQ(host.timers.size(), 1u);
}

TEST_F(MsgAreaTest, NotDrawnWhileItsScreenIsCovered)
{
    CTopInterface cover;
    host.stack.Push(&cover);
    host.Clear(9);
    // The last argument asks for drawing at once, yet the covered screen keeps the pixel at 9.
    area->SetMessage("hidden", 1000, RGB(255, 255, 255), 0, 1);
    EXPECT_EQ(host.Pixel(10, 400), 9);
    // The cover is a local and must leave the stack before it goes out of scope; TearDown then
    // pops the screen itself.
    host.stack.Pop();
}

// ---------------------------------------------------------------------------------------------
// Text box

class TextBoxTest : public ::testing::Test {
protected:
    TestHost host;
    // A bare parent is enough, but there has to be one: the constructor reports an error for a
    // null parent.
    CInterface parent{nullptr, nullptr};
    RECT rect{100, 100, 300, 200};
};

// A null text leaves the old one untouched. Alignments outside 0 to 2 are dropped, so 3 leaves the
// horizontal value at 2 and -1 leaves the vertical one at 1.
TEST_F(TextBoxTest, TextIsCutTo511AndBadAlignmentsAreIgnored)
{
    CTextBoxInterf box(&parent, &rect);
    const std::string long600(600, 'x');
    box.SetText(long600.c_str());
    EXPECT_EQ(box.GetText().size(), 511u);
    box.SetText(nullptr);
    EXPECT_EQ(box.GetText().size(), 511u);
    box.SetHAlign(2);
    box.SetHAlign(3);
    box.SetVAlign(1);
    box.SetVAlign(-1);
    EXPECT_EQ(box.GetHAlign(), 2);
    EXPECT_EQ(box.GetVAlign(), 1);
    EXPECT_NE(box.GetFont(), nullptr);  // its own copy of the fixed font
    EXPECT_NE(box.GetFont(), FontRegistry::Instance().FixedFont());
    EXPECT_EQ(ErrorOf([&] { CTextBoxInterf b(nullptr, &rect); }), "CTextBoxInterf ctor");
}

TEST_F(TextBoxTest, VerticalAndHorizontalAlignmentPlaceTheText)
{
    CTextBoxInterf box(&parent, &rect);
    box.SetText("Wide");
    // White and black are drawn as indexes 255 and 0, so a scan for 255 finds text and never the
    // fill.
    box.SetTextColor(RGB(255, 255, 255));
    box.SetBackColor(RGB(0, 0, 0));
    struct Case {
        int h, v;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    std::vector<int> firstRow, firstColumn;
    for (const Case& c : cases) {
        box.SetHAlign(c.h);
        box.SetVAlign(c.v);
        // Index 9 is neither text nor fill. If it survives in the first or last pixel of the box,
        // the background did not cover the whole rectangle.
        host.Clear(9);
        box.Draw(host.screen.get());
        EXPECT_EQ(host.Pixel(100, 100) == 9 || host.Pixel(299, 199) == 9, false) << "the area is filled";
        const std::vector<int> rows = RowsWith(host, rect, 255);
        ASSERT_FALSE(rows.empty());
        firstRow.push_back(rows.front());
        // The right edge lies outside the scan and so means "not found yet"; the outer loop ends
        // as soon as a column replaces it.
        int column = rect.right;
        for (int x = rect.left; x < rect.right && column == rect.right; ++x)
            for (int y = rect.top; y < rect.bottom; ++y)
                if (host.Pixel(x, y) == 255) {
                    column = x;
                    break;
                }
        firstColumn.push_back(column);
    }
    // The limits are loose because they depend on the font's size. The box spans rows 100 to 199
    // and columns 100 to 299, so centred text has to start a little above row 150 and left of
    // column 200.
    EXPECT_LT(firstRow[0], 115);  // top
    EXPECT_GT(firstRow[1], 130);  // centred
    EXPECT_LT(firstRow[1], 160);
    EXPECT_GT(firstRow[2], 170);  // bottom
    EXPECT_LT(firstColumn[0], 110);
    EXPECT_GT(firstColumn[1], 150);  // centred in the box, not in the measured text
    EXPECT_GT(firstColumn[2], 230);
}

// ---------------------------------------------------------------------------------------------
// Message box

class MsgBoxTest : public ::testing::Test {
protected:
    // Tells when it is gone.
    struct Box : CMsgBoxInterf {
        using CMsgBoxInterf::CMsgBoxInterf;
        // Writes through the pointer set by Make, so a Box built in another way needs one before
        // it is destroyed.
        ~Box() override { *gone = true; }
        bool* gone = nullptr;
    };
    struct Results {
        std::vector<int> results;
        bool* gone = nullptr;
        bool goneDuringCallback = false;
    };
    static void OnResult(void* ctx, int result)
    {
        auto* r = static_cast<Results*>(ctx);
        r->results.push_back(result);
        // Samples the flag while the callback runs, which tells a box deleted before its callback
        // from one deleted after it.
        r->goneDuringCallback = *r->gone;
    }

    // Builds a box with either the single button or the yes and no pair. Button rectangles are in
    // screen coordinates, while the text rectangle is relative to the box: (10, 10) in a box at
    // (150, 150) is (160, 160) on the screen. The caller pushes the box.
    Box* Make(bool twoButtons)
    {
        one.pictures = pictures.get();
        one.rect = RECT{200, 300, 240, 320};
        one.hotKey = 'O';
        yes = one;
        yes.hotKey = 'Y';
        no = one;
        no.rect = RECT{300, 300, 340, 320};
        no.hotKey = 'N';
        const RECT box{150, 150, 490, 330}, text{10, 10, 330, 100};
        Box* b = twoButtons ? new Box(&box, "Really?", &text, font, nullptr, &yes, &no, &OnResult, &results)
                            : new Box(&box, "Done.", &text, font, &one, nullptr, nullptr, &OnResult, &results);
        // Both pointers lead to the fixture's flag, which outlives the box and can be read after
        // the deletion.
        b->gone = &gone;
        results.gone = &gone;
        return b;
    }

    TestHost host;
    PictureSet pictures{&host.display, 4, 40, 20, 60};
    Font* font = FontRegistry::Instance().FixedFont();
    tagMSGBOXBUTTON one, yes, no;
    Results results;
    bool gone = false;
    CTopInterface below;
};

// A lone button answers to Return, Escape and its hot key, each with result 0. With two buttons,
// Escape and N give 0 and Y gives 1, while Return is taken without closing, so no answer is picked
// by default. A key that belongs to no button is not taken.
TEST_F(MsgBoxTest, KeysByItsButtons)
{
    struct Case {
        bool two;
        uint32_t key;
        std::vector<int> results;
        bool closes;
    } cases[] = {
        {false, VK_RETURN, {0}, true},  {false, VK_ESCAPE, {0}, true}, {false, 'O', {0}, true},
        {true, VK_RETURN, {}, false},   {true, VK_ESCAPE, {0}, true},  {true, 'Y', {1}, true},
        {true, 'N', {0}, true},         {false, 'X', {}, false},
    };
    for (const Case& c : cases) {
        // This also clears results.gone, which OnResult reads; Make sets it again.
        results = Results();
        gone = false;
        host.stack.Push(&below);
        Box* box = Make(c.two);
        EXPECT_EQ(box->HasTwoButtons(), c.two);
        host.stack.Push(box);
        const int taken = box->OnKey(c.key, 0);
        SCOPED_TRACE(testing::Message() << "two " << c.two << " key " << c.key);
        EXPECT_EQ(taken, c.key == 'X' ? 0 : 1);
        EXPECT_EQ(results.results, c.results);
        EXPECT_EQ(gone, c.closes);
        EXPECT_EQ(host.stack.Top(), c.closes ? static_cast<CInterface*>(&below) : box);
        // A box that closed has already deleted itself, so the pointer may be used only in this
        // branch.
        if (!c.closes) {
            host.stack.Remove(box);
            delete box;
        }
        host.stack.Remove(&below);
    }
}

// The release over the yes button reports 1 while the box still exists. By the time OnMouse
// returns the box is gone, so the test does not touch it afterwards.
TEST_F(MsgBoxTest, AClickClosesItOnlyAfterItsOwnCallChainHasReturned)
{
    host.stack.Push(&below);
    Box* box = Make(true);
    host.stack.Push(box);
    const POINT onYes{210, 310};
    box->OnMouse(WM_LBUTTONDOWN, &onYes);
    EXPECT_EQ(box->OnMouse(WM_LBUTTONUP, &onYes), 1);
    EXPECT_EQ(results.results, std::vector<int>{1});
    EXPECT_FALSE(results.goneDuringCallback);
    EXPECT_TRUE(gone);
    EXPECT_EQ(host.stack.Top(), &below);
    host.stack.Pop();
}

TEST_F(MsgBoxTest, ABoxClosedFromInsideItsOwnInputOutlivesThatInput)
{
    // A child that ends the box and then still looks at it, as a widget's code may.
    struct Closer : CInterface {
        // The outcome goes out through pointers to the test's own variables, because the closer
        // cannot be asked once the box is gone.
        Closer(CMsgBoxInterf* box, bool* gone, bool* alive) : CInterface(box, nullptr), m_box(box), m_gone(gone), m_alive(alive) {}
        int OnKey(uint32_t, uint32_t) override
        {
            // Close has to delay the deletion here, since this call runs inside the box's own
            // OnKey. The flag is tested first, so the text is not read from a destroyed box.
            m_box->Close(1);
            *m_alive = !*m_gone && m_box->GetText() == "Really?";
            return 1;
        }
        CMsgBoxInterf* m_box;
        bool* m_gone;
        bool* m_alive;
    };
    host.stack.Push(&below);
    Box* box = Make(true);
    host.stack.Push(box);
    bool aliveAfterClose = false;
    ChildInterfIndex slot;
    box->AddChild(&slot, new Closer(box, &gone, &aliveAfterClose));
    EXPECT_EQ(box->OnKey('Z', 0), 1);  // not a button's key: it reaches the closer
    EXPECT_TRUE(aliveAfterClose);
    EXPECT_TRUE(gone);
    EXPECT_EQ(results.results, std::vector<int>{1});
    EXPECT_EQ(host.stack.Top(), &below);
    host.stack.Pop();
}

// Called outside any input, Close deletes the box at once. The screen above it stays on top, and
// two entries remain, which the two pops take off.
TEST_F(MsgBoxTest, ItTakesItselfOffTheStackNotWhateverIsOnTop)
{
    host.stack.Push(&below);
    Box* box = Make(false);
    host.stack.Push(box);
    CTopInterface later;  // pushed over the box, e.g. by a message's handler
    host.stack.Push(&later);
    box->Close(0);
    EXPECT_TRUE(gone);
    EXPECT_EQ(host.stack.Top(), &later);
    EXPECT_EQ(host.stack.GetCount(), 2u);
    host.stack.Pop();
    host.stack.Pop();
}

TEST_F(MsgBoxTest, DrawsItsBackgroundButtonsAndWhiteText)
{
    host.Clear(30);
    host.stack.Push(&below);
    Box* box = Make(false);
    host.stack.Push(box);
    box->Draw(host.screen.get());
    EXPECT_EQ(host.Pixel(200, 300), 60);  // the button
    // The text rectangle given in Make, moved by the box's corner at (150, 150).
    const RECT text{160, 160, 480, 250};
    EXPECT_FALSE(RowsWith(host, text, 255).empty());
    host.stack.Remove(box);
    delete box;
    host.stack.Pop();
}

// The text area may fill the 100 x 100 box exactly, but one pixel more in width is refused, as is
// a null font. The buttons must be either the first alone or the second and third together.
TEST_F(MsgBoxTest, ConstructionErrors)
{
    one.pictures = pictures.get();
    one.rect = RECT{0, 0, 40, 20};
    const RECT box{100, 100, 200, 200}, inside{0, 0, 100, 100}, outside{0, 0, 101, 50};
    auto make = [&](const RECT& text, Font* f, const tagMSGBOXBUTTON* b1, const tagMSGBOXBUTTON* b2,
                    const tagMSGBOXBUTTON* b3) {
        return ErrorOf([&] { CMsgBoxInterf b(&box, "t", &text, f, b1, b2, b3, nullptr, nullptr); });
    };
    EXPECT_EQ(make(inside, font, &one, nullptr, nullptr), "(no error)");
    EXPECT_EQ(make(outside, font, &one, nullptr, nullptr), "CMsgBoxInterf ctor error");
    EXPECT_EQ(make(inside, nullptr, &one, nullptr, nullptr), "CMsgBoxInterf ctor error");
    EXPECT_EQ(make(inside, font, nullptr, &one, nullptr), "CMsgBoxInterf ctor error");
    EXPECT_EQ(make(inside, font, nullptr, &one, &one), "(no error)");
}

// ---------------------------------------------------------------------------------------------
// Wait screen

TEST(WaitInterfaceTest, BandsAroundTheCentredPicture)
{
    TestHost host;
    struct Case {
        int w, h;
        RECT picture;
        // Bands are listed as left, right, top, bottom, and those without area are left out: a
        // picture 640 wide has no side bands, and one that fills the screen has none. Halves round
        // down, so width 101 starts at 269 and height 51 at 214.
        std::vector<CRect> bands;
    } cases[] = {
        {100, 50, {270, 215, 370, 265},
         {{0, 0, 270, 480}, {370, 0, 640, 480}, {270, 0, 370, 215}, {270, 265, 370, 480}}},
        {101, 51, {269, 214, 370, 265},
         {{0, 0, 269, 480}, {370, 0, 640, 480}, {269, 0, 370, 214}, {269, 265, 370, 480}}},
        {640, 100, {0, 190, 640, 290}, {{0, 0, 640, 190}, {0, 290, 640, 480}}},
        {640, 480, {0, 0, 640, 480}, {}},
    };
    for (const Case& c : cases) {
        auto picture = Solid(&host.display, c.w, c.h, 5);
        CWaitInterface wait(picture.get(), 77);
        EXPECT_EQ(wait.GetPictureRect().left, c.picture.left);
        EXPECT_EQ(wait.GetPictureRect().top, c.picture.top);
        EXPECT_EQ(wait.GetPictureRect().bottom, c.picture.bottom);
        EXPECT_EQ(std::vector<CRect>(wait.GetFrameRects().begin(), wait.GetFrameRects().end()), c.bands) << c.w;
    }
    auto picture = Solid(&host.display, 100, 50, 5);
    CWaitInterface wait(picture.get(), 77);
    host.Clear(0);
    wait.Draw(host.screen.get());
    EXPECT_EQ(host.Pixel(0, 0), 77);
    EXPECT_EQ(host.Pixel(639, 479), 77);
    EXPECT_EQ(host.Pixel(300, 240), 5);
    // The wait screen takes mouse and key input for itself, Escape included, and shows the wait
    // cursor.
    const POINT p{1, 1};
    EXPECT_EQ(wait.OnMouse(WM_LBUTTONDOWN, &p), 1);
    EXPECT_EQ(wait.OnKey(VK_ESCAPE, 0), 1);
    EXPECT_EQ(wait.GetCursor(&p), HCURSOR::Wait);
    EXPECT_EQ(ErrorOf([] { CWaitInterface w(nullptr, 0); }), "CWaitInterface ctor");
}

}  // namespace
