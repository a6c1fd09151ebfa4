/*
 * Checks the element tree, the screen stack, message screens, dialogs, blitting and the
 * application's own host, in many tests by comparing a log of calls with the expected order.
 * Recorders hang below a root or screen and write their name when a call reaches them. The fixture
 * gives a test a fresh host and log, and the log is often cleared after setup so that just the
 * calls under test remain. Screens made as locals are taken off the stack before they go out of
 * scope.
 */
#include "InterfaceFixtures.h"

#include "engine/interface/InterfDialog.h"
#include "model/core/MsgObject.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace uitest;

namespace {

using Log = std::vector<std::string>;

// ChildInterfIndex: (start, assigned value) -> error text or the value it holds.
TEST(ChildInterfIndexTest, IsAssignedExactlyOnce)
{
    const std::string reinit = "ChildInterfIndex\nreinitialization is not allowed";
    struct Case {
        int32_t start;  // -1: unset
        int32_t value;
        std::string error;
        int32_t after;
    } cases[] = {
        {-1, 3, "(no error)", 3},
        {-1, -1, "ChildInterfIndex\ninitialization is not necessary", -1},
        {3, 3, reinit, 3},  // the same value again is refused too
        {3, 4, reinit, 3},
    };
    for (const Case& c : cases) {
        ChildInterfIndex index;
        // -1 is the unset value and cannot be assigned, so the unset rows start from a default
        // index.
        if (c.start != -1)
            index = c.start;
        // ErrorOf returns the text of the thrown error, or "(no error)" when nothing is thrown.
        EXPECT_EQ(ErrorOf([&] { index = c.value; }), c.error) << c.start << " <- " << c.value;
        EXPECT_EQ(int32_t(index), c.after);
    }
    ChildInterfIndex unset, set, target, copy;
    set = 7;
    target = unset;  // an unset source leaves it unset
    EXPECT_FALSE(target.IsSet());
    copy = set;
    EXPECT_EQ(int32_t(copy), 7);
    EXPECT_EQ(ErrorOf([&] { copy = set; }), reinit);
}

class InterfaceTreeTest : public ::testing::Test {
protected:
    TestHost host;
    Log log;
};

TEST_F(InterfaceTreeTest, KilledChildLeavesAClearedSlotThatInputAndDrawingSkip)
{
    CInterface root(nullptr, nullptr);
    ChildInterfIndex a, b, c;
    root.AddChild(&a, new Recorder(&root, &log, "a"));
    root.AddChild(&b, new Recorder(&root, &log, "b"));
    // Slot 1 is emptied but not reused: c goes to slot 2, so the indices already handed out keep
    // their meaning.
    root.KillChild(b);
    root.AddChild(&c, new Recorder(&root, &log, "c"));
    EXPECT_EQ(int32_t(a), 0);
    EXPECT_EQ(int32_t(c), 2);  // never the freed slot
    // A cleared slot reads as null, and killing it a second time throws. Index 3, one past the
    // last slot, and an unset index throw on reading.
    EXPECT_EQ(root.GetChild(b), nullptr);
    EXPECT_EQ(ErrorOf([&] { root.KillChild(b); }), "CInterface::KillChild");
    EXPECT_EQ(ErrorOf([&] { ChildInterfIndex i; i = 3; root.GetChild(i); }), "ChildInterfList operator [ ]");
    EXPECT_EQ(ErrorOf([&] { root.GetChild(ChildInterfIndex()); }), "ChildInterfList operator [ ]");
    EXPECT_EQ(ErrorOf([&] { ChildInterfIndex i; root.AddChild(&i, nullptr); }), "CInterface::AddChild: Child is NULL");

    log.clear();
    const POINT p{1, 1};
    root.Draw(nullptr);
    root.OnMouse(513, &p);
    root.OnKey(13, 0);
    EXPECT_EQ(log, (Log{"a.draw", "c.draw", "a.mouse", "c.mouse", "a.key", "c.key"}));
}

TEST_F(InterfaceTreeTest, InputStopsAtTheFirstChildThatTakesIt)
{
    CInterface root(nullptr, nullptr);
    ChildInterfIndex i;
    root.AddChild(&i, new Recorder(&root, &log, "a", nullptr, 0, 0));
    ChildInterfIndex j;
    // The answers 5 and 6 show that the child's own value is returned, not just 1. c, behind it,
    // is not asked.
    root.AddChild(&j, new Recorder(&root, &log, "b", nullptr, 5, 6));
    ChildInterfIndex k;
    root.AddChild(&k, new Recorder(&root, &log, "c", nullptr, 1, 1));
    const POINT p{1, 1};
    EXPECT_EQ(root.OnMouse(513, &p), 5);
    EXPECT_EQ(root.OnKey(13, 0), 6);
    EXPECT_EQ(log, (Log{"a.mouse", "b.mouse", "a.key", "b.key"}));
    log.clear();
    // 0 | 5 | 1 is 5, the same as without c, so it is the log that proves c was asked.
    EXPECT_EQ(root.Update(&p), 5 | 1);  // every child, results or-ed
    EXPECT_EQ(log, (Log{"a.update", "b.update", "c.update"}));
}

TEST_F(InterfaceTreeTest, StateZeroBlocksInputButStillDraws)
{
    CInterface root(nullptr, nullptr);
    ChildInterfIndex i;
    root.AddChild(&i, new Recorder(&root, &log, "a", nullptr, 1, 1));
    root.Enable(0);
    const POINT p{1, 1};
    EXPECT_EQ(root.OnMouse(513, &p), 0);
    EXPECT_EQ(root.OnKey(13, 0), 0);
    root.Draw(nullptr);
    EXPECT_EQ(log, (Log{"a.draw"}));
}

TEST_F(InterfaceTreeTest, TimersAreKeptPerElementAndDieWithIt)
{
    auto* element = new CInterface(nullptr, nullptr);
    // Static so that a lambda without captures can reach it; it outlives the test, hence the
    // reset.
    static int ticks;
    ticks = 0;
    uint32_t first = element->SetInterfaceTimer([](CInterface*) { ++ticks; }, 500);
    uint32_t second = element->SetInterfaceTimer([](CInterface*) { ++ticks; }, 100);
    EXPECT_EQ(first, 102u);
    EXPECT_EQ(host.timers.at(second).intervalMs, 100u);
    EXPECT_TRUE(host.Fire(first));
    EXPECT_EQ(ticks, 1);
    // Kills the timer and sets the caller's id to 0, so a second call with the same variable does
    // nothing.
    element->KillInterfaceTimer(&first);
    EXPECT_EQ(first, 0u);
    EXPECT_FALSE(host.timers.count(102));
    element->KillInterfaceTimer(&first);  // 0: nothing happens
    EXPECT_EQ(element->GetTimers(), std::list<uint32_t>{second});
    // The second timer is still running here; deleting the element has to stop it at the host.
    delete element;
    EXPECT_TRUE(host.timers.empty());
}

TEST_F(InterfaceTreeTest, CursorComesFromTheDeepestElementUnderThePoint)
{
    struct WaitElement : CInterface {
        using CInterface::CInterface;
        HCURSOR GetCursor(const POINT*) override { return HCURSOR::Wait; }
    };
    const RECT all{0, 0, 100, 100}, inner{10, 10, 20, 20};
    CInterface root(nullptr, &all);
    ChildInterfIndex i;
    root.AddChild(&i, new WaitElement(&root, &inner));
    const POINT in{15, 15}, out{50, 50}, away{200, 200};
    EXPECT_EQ(root.SetCursorFor(&in), 1);
    EXPECT_EQ(host.shownCursor, HCURSOR::Wait);
    EXPECT_EQ(root.SetCursorFor(&out), 1);
    EXPECT_EQ(host.shownCursor, HCURSOR::Arrow);
    root.SetNoChildCursor(true);
    EXPECT_EQ(root.SetCursorFor(&in), 1);
    EXPECT_EQ(host.shownCursor, HCURSOR::Arrow);
    const int sets = host.cursorSets;
    // Outside the root's area the answer is 0 and the cursor is left as it was, which the
    // unchanged count of SetCursor calls shows.
    EXPECT_EQ(root.SetCursorFor(&away), 0);
    EXPECT_EQ(host.cursorSets, sets);
}

// ---------------------------------------------------------------------------------------------
// The stack

TEST_F(InterfaceTreeTest, PushDeactivatesTheOldTopBeforeActivatingTheNew)
{
    RecorderScreen first(&log, "first"), second(&log, "second");
    ChildInterfIndex i;
    second.AddChild(&i, new Recorder(&second, &log, "child"));
    host.stack.Push(&first);
    host.stack.Push(&second);
    EXPECT_EQ(log, (Log{"first.activate 1,0", "first.activate 0,0", "second.activate 1,0", "child.activate 1,0"}));
    EXPECT_EQ(host.stack.Top(), &second);
    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(second.GetChild(i)->IsActive());  // through its parent
    log.clear();
    // Pop returns the screen without deleting it, so locals can be used here. The screen below
    // becomes active after the popped one and its child went inactive.
    EXPECT_EQ(host.stack.Pop(), &second);
    EXPECT_EQ(log, (Log{"second.activate 0,0", "child.activate 0,0", "first.activate 1,0"}));
    EXPECT_EQ(ErrorOf([&] { host.stack.Push(nullptr); }), "CInterfaceStack::Push: interface is null");
    EXPECT_EQ(ErrorOf([&] { host.stack.Push(&first); }), "CInterfaceStack::Push: interface is already on the stack");
    host.stack.Pop();
    EXPECT_EQ(host.stack.Pop(), nullptr);
}

TEST_F(InterfaceTreeTest, RemoveBelowTheTopActivatesNothing)
{
    RecorderScreen a(&log, "a"), b(&log, "b"), c(&log, "c"), absent(&log, "absent");
    host.stack.Push(&a);
    host.stack.Push(&b);
    host.stack.Push(&c);
    log.clear();
    EXPECT_TRUE(host.stack.Remove(&b));
    EXPECT_EQ(log, (Log{"b.activate 0,0"}));
    EXPECT_FALSE(host.stack.Remove(&absent));
    EXPECT_FALSE(host.stack.Remove(nullptr));
    log.clear();
    EXPECT_TRUE(host.stack.Remove(&c));  // the top: as Pop
    EXPECT_EQ(log, (Log{"c.activate 0,0", "a.activate 1,0"}));
    host.stack.Pop();
}

TEST_F(InterfaceTreeTest, StackDrawsBottomFirstAndDeleteAllDeletes)
{
    host.stack.Push(new RecorderScreen(&log, "bottom"));
    host.stack.Push(new RecorderScreen(&log, "top"));
    log.clear();
    host.stack.Draw(host.screen.get(), nullptr);
    const RECT r{1, 2, 3, 4};
    host.stack.Draw(host.screen.get(), &r);
    EXPECT_EQ(log, (Log{"bottom.draw", "top.draw", "bottom.drawrect", "top.drawrect"}));
    log.clear();
    // Works down from the top as Pop does, so bottom becomes active for a moment before it goes
    // too. The screens must come from new, because they are deleted here.
    host.stack.DeleteAll();
    EXPECT_EQ(log, (Log{"top.activate 0,0", "bottom.activate 1,0", "top.dtor", "bottom.activate 0,0", "bottom.dtor"}));
    EXPECT_EQ(host.stack.GetCount(), 0u);
}

TEST_F(InterfaceTreeTest, ActivationOnTopSetsTheCursorForThePointer)
{
    RecorderScreen screen(&log, "s");
    host.cursor = POINT{5, 5};
    host.stack.Push(&screen);
    EXPECT_EQ(host.cursorSets, 1);
    host.stack.Pop();
    EXPECT_EQ(host.cursorSets, 1);  // deactivation does not
}

// ---------------------------------------------------------------------------------------------
// Message screens

class CUiPingMsg : public CMsgObject {
    DECLARE_NET_MSG(CUiPingMsg)
};
class CUiOtherMsg : public CMsgObject {
    DECLARE_NET_MSG(CUiOtherMsg)
};

// Counts the calls to RegisterHandlers and keeps the senders it was pinged by. With registers
// false the table stays empty, which makes the next Activate call ask again.
class PingScreen : public CNetMsgInterface {
public:
    explicit PingScreen(bool registers) : m_registers(registers) {}
    void RegisterHandlers() override
    {
        ++registrations;
        if (m_registers)
            RegisterNetMsgInterfHandler<CUiPingMsg>(GetHandlerTable(), this, &PingScreen::nmsg_Ping);
    }
    void nmsg_Ping(const CUiPingMsg&, uint32_t sender)
    {
        senders.push_back(sender);
        // Thrown after the sender is stored, so a test sees both that the handler ran and that its
        // error went no further.
        if (sender == 99)
            throw CStringError("PingScreen::nmsg_Ping: refused");
    }
    int registrations = 0;
    std::vector<uint32_t> senders;

private:
    bool m_registers;
};

TEST_F(InterfaceTreeTest, HandlersAreRegisteredOnTheFirstActivationThatFindsTheTableEmpty)
{
    PingScreen filled(true), empty(false);
    // filled gets four Activate calls as well: on its push, when empty covers it, when empty
    // leaves, and on its own pop. The first fills its table, so the other three register nothing.
    // empty is pushed and popped twice, 2 * 2 = 4.
    host.stack.Push(&filled);
    host.stack.Push(&empty);
    host.stack.Pop();
    host.stack.Pop();
    host.stack.Push(&empty);
    host.stack.Pop();
    EXPECT_EQ(filled.registrations, 1);
    // Every Activate call finds its table empty again, deactivations included.
    EXPECT_EQ(empty.registrations, 4);
}

TEST_F(InterfaceTreeTest, DispatchCallsTheBoundMemberAndDropsItsError)
{
    PingScreen screen(true);
    // Needed first, because the handler table is filled during activation.
    screen.Activate(1, 0);
    EXPECT_TRUE(screen.Dispatch(CUiPingMsg(), 7));
    // True means that a handler was found, not that it succeeded.
    EXPECT_TRUE(screen.Dispatch(CUiPingMsg(), 99));
    EXPECT_FALSE(screen.Dispatch(CUiOtherMsg(), 7));
    EXPECT_EQ(screen.senders, (std::vector<uint32_t>{7, 99}));
}

// ---------------------------------------------------------------------------------------------
// Dialogs and BlitMoniker

TEST_F(InterfaceTreeTest, DialogKeepsASnapshotOfTheStackTakenWhenItFirstBecameTop)
{
    // Fills the whole surface with one colour, so a single pixel tells when the picture under the
    // dialog was taken.
    struct Painted : CTopInterface {
        void Draw(Surface* s) override { s->ColorFill(nullptr, colour); }
        uint8_t colour = 40;
    } below;
    CInterfDialog dialog;
    host.stack.Push(&below);
    host.stack.Push(&dialog);
    ASSERT_NE(dialog.GetBackground(), nullptr);
    EXPECT_EQ(host.captures, 1);
    // From here the screen below would paint 41, and the display is wiped, so a 40 can just come
    // from the stored snapshot.
    below.colour = 41;
    host.Clear(0);
    dialog.Draw(host.screen.get());
    EXPECT_EQ(host.Pixel(320, 240), 40);  // the snapshot, not what lies beneath now
    dialog.Activate(0, 1);
    dialog.Activate(1, 1);  // an application switch takes no new snapshot
    host.stack.Pop();
    host.stack.Push(&dialog);
    EXPECT_EQ(host.captures, 1);
    host.stack.Pop();
    host.stack.Pop();
}

TEST_F(InterfaceTreeTest, BlitMonikerCopiesWholeOrPartAndRefusesPartsOutsideThePicture)
{
    auto picture = Solid(&host.display, 10, 8, 0);
    {
        // In a block of its own, so that the lock object is gone before the picture is blitted.
        CSurfaceLock lock;
        ASSERT_TRUE(lock.Lock(picture->GetSurface()));
        // Values run from 1 at (0, 0) to 80 at (9, 7), so none is 0, the colour of the cleared
        // screen. Pixel (2, 3) is 10 * 3 + 2 + 1 = 33.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                lock.GetBits()[y * lock.GetPitch() + x] = uint8_t(10 * y + x + 1);
    }
    // right and bottom are exclusive: {0, 0, 11, 8} asks for 11 columns of a picture that has 10.
    // A part that sticks out is refused whole, not cut to fit, so the pixel at the target point
    // stays 0.
    struct Case {
        RECT part;
        bool drawn;
        uint8_t atOrigin;
    } cases[] = {
        {{0, 0, 0, 0}, true, 1},     // all zeros: the whole picture
        {{2, 3, 5, 6}, true, 33},    // the part's corner lands on the point
        {{0, 0, 11, 8}, false, 0},   // wider than the picture
        {{-1, 0, 5, 5}, false, 0},
        {{0, 0, 10, 9}, false, 0},
    };
    for (const Case& c : cases) {
        host.Clear(0);
        const POINT at{100, 50};
        BlitMoniker(host.screen.get(), picture.get(), &at, &c.part);
        EXPECT_EQ(host.Pixel(100, 50), c.atOrigin) << c.part.left << "," << c.part.right;
        EXPECT_EQ(host.Pixel(99, 50), 0);
    }
    const POINT at{0, 0};
    BlitMoniker(nullptr, picture.get(), &at, nullptr);  // nothing, no crash
    BlitMoniker(host.screen.get(), nullptr, &at, nullptr);
    host.screen->MarkLost();
    BlitMoniker(host.screen.get(), picture.get(), &at, nullptr);
    EXPECT_EQ(host.screen->IsLost(), DD_OK);  // the lost target was restored
}

}  // namespace

namespace {

// The application's host without a running application: what element destructors reach must
// not throw.
TEST(AppInterfaceHostTest, StringTableAndTimerStopWithoutAnApplication)
{
    CInterfaceStack stack;
    // The function passed in is the source of the strings: LoadString passes on its answer, here
    // true for id 5 alone.
    CAppInterfaceHost host(&stack, [](uint32_t id, std::string& text) {
        if (id != 5)
            return false;
        text = "five";
        return true;
    });
    std::string text;
    EXPECT_TRUE(host.LoadString(5, text));
    EXPECT_EQ(text, "five");
    EXPECT_FALSE(host.LoadString(6, text));
    EXPECT_FALSE(CAppInterfaceHost(&stack).LoadString(5, text));
    EXPECT_EQ(host.GetInterfaceStack(), &stack);
    // No such timer was set, and a null screen is on no stack: both calls answer false instead of
    // throwing.
    EXPECT_FALSE(host.KillInterfaceTimer(102));
    EXPECT_FALSE(host.RemoveInterface(nullptr));
}

}  // namespace
