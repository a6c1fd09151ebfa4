/*
 * Tests how the application passes input, painting, activation and messages to the screen on top
 * of its stack. Recording screens write the calls they get to a shared log and fill the surface
 * with their own colour, so a test can check the order of calls as well as the pixels. The fixture
 * sets up the display and brings the window to the foreground first, because a background
 * application sends its screens no updates. Screens that are local variables are taken off the
 * stack before they go out of scope.
 */
#include "engine/frame/AppInterf.h"

#include "FrameFixtures.h"
#include "engine/gfx/DIB.h"
#include "engine/gfx/SurfMoniker.h"
#include "engine/interface/Interface.h"
#include "model/core/MsgObject.h"
#include "model/util/ProgramDirectory.h"

#include <filesystem>

namespace {

using frametest::FrameTest;

// A screen that records what the frame gives it and fills the display with its colour.
class CRecordingScreen : public CNetMsgInterface {
public:
    // The log and the optional flag are borrowed and must outlive the screen. The flag lets a test
    // see the deletion without touching the deleted object.
    CRecordingScreen(std::vector<std::string>* log, uint8_t colour, bool* deleted = nullptr)
        : m_log(log), m_colour(colour), m_deleted(deleted)
    {
    }
    ~CRecordingScreen() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    void Draw(Surface* surface) override
    {
        // A call without a surface is logged with "none" and fills nothing.
        m_log->push_back("draw " + std::to_string(m_colour) + (surface ? "" : " none"));
        if (surface)
            surface->ColorFill(nullptr, m_colour);
    }
    int Update(const POINT*) override
    {
        m_log->push_back("update");
        return 0;
    }
    int OnKey(uint32_t key, uint32_t) override
    {
        m_log->push_back("key " + std::to_string(key));
        return 1;
    }
    int OnMouse(uint32_t message, const POINT* p) override
    {
        m_log->push_back("mouse " + std::to_string(message) + " " + std::to_string(p->x) + "," + std::to_string(p->y));
        return 1;
    }
    void Activate(int active, int appSwitch) override
    {
        m_log->push_back("activate " + std::to_string(m_colour) + " " + std::to_string(active) + " " +
                         std::to_string(appSwitch));
        // Called after logging, so this entry comes before anything the base class sets off.
        CNetMsgInterface::Activate(active, appSwitch);
    }

private:
    std::vector<std::string>* m_log;
    uint8_t m_colour;
    bool* m_deleted;
};

class CPingMsg : public CMsgObject {
    DECLARE_NET_MSG(CPingMsg)
};

class ScreenRoutingTest : public FrameTest {
protected:
    void SetUp() override
    {
        // Creates the application and its window, which the display setup and the focus event
        // below need.
        FrameTest::SetUp();
        ASSERT_EQ(app->InitDirectDraw(0, false), 0);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        ASSERT_TRUE(IsAppActive());
    }
    std::vector<std::string> log;
};

TEST_F(ScreenRoutingTest, PushAndPopActivateInOrderAndRedraw)
{
    CRecordingScreen first(&log, 3), second(&log, 4);
    app->PushInterface(&first);
    app->PushInterface(&second);
    EXPECT_EQ(AppTopInterface(), &second);
    // An activate entry reads colour, active, appSwitch. On the second push the old screen is
    // deactivated before the new one is activated, and only then is the new one drawn.
    EXPECT_EQ(log,
              (std::vector<std::string>{"activate 3 1 0", "draw 3", "activate 3 0 0", "activate 4 1 0", "draw 4"}));
    EXPECT_EQ(app->GetPrimarySurface()->Pixels()[0], 4);
    log.clear();
    EXPECT_EQ(app->PopInterface(), &second);
    EXPECT_EQ(log, (std::vector<std::string>{"activate 4 0 0", "activate 3 1 0", "draw 3"}));
    log.clear();
    // This screen was already popped, so the call returns false and adds nothing to the log.
    EXPECT_FALSE(app->RemoveInterface(&second, true));
    EXPECT_TRUE(app->RemoveInterface(&first, false));
    // No draw entry follows, because no screen is left beneath this one.
    EXPECT_EQ(log, (std::vector<std::string>{"activate 3 0 0"}));
    EXPECT_EQ(AppTopInterface(), nullptr);
}

TEST_F(ScreenRoutingTest, InputGoesToTheTopScreen)
{
    CRecordingScreen screen(&log, 5);
    app->PushInterface(&screen);
    log.clear();
    CMainWndInterf& wnd = *app->GetMainWnd();
    // The frame's own handling, not the recording application's.
    app->CAppInterf::OnKey(VK_RETURN, 1, 1);
    app->CAppInterf::OnMouse(MK_LBUTTON, 7, 8, WM_LBUTTONDOWN);
    app->CAppInterf::UpdateTopInterface();
    wnd.WindowProc(WindowMsg{WM_ACTIVATEAPP, 0, 0, nullptr});
    // 13 is VK_RETURN and 513 is WM_LBUTTONDOWN (0x201). The final 1 marks an application switch,
    // where pushing and popping give 0.
    EXPECT_EQ(log, (std::vector<std::string>{"key 13", "mouse 513 7,8", "update", "activate 5 0 1"}));
    // In the background the screen gets no updates.
    log.clear();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    app->CAppInterf::UpdateTopInterface();
    EXPECT_FALSE(app->CAppInterf::UpdateCursor());
    // The focus loss is logged, but the update call after it leaves no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"activate 5 0 1"}));
    app->RemoveInterface(&screen, false);
}

TEST_F(ScreenRoutingTest, AltF10DumpsTheScreenAndStillPassesTheKey)
{
    CRecordingScreen screen(&log, 9);
    app->PushInterface(&screen);
    log.clear();
    const std::string dump = GetProgramDirectory() + "SCRDUMP.BMP";
    // Clears any earlier dump, so that the file's existence proves this key press wrote it.
    // Removing a file that is not there is no error.
    std::filesystem::remove(dump);
    app->CAppInterf::OnKey(VK_F10, 1, 1 | KF_ALTDOWN_BIT);
    ASSERT_TRUE(std::filesystem::exists(dump));
    CDIB dib;
    ASSERT_TRUE(dib.ReadFromFile(dump));
    // The push drew the screen and filled the display with 9, so the dump must hold that value
    // here too.
    EXPECT_EQ(*dib.GetPixelAddress(10, 10), 9);
    std::filesystem::remove(dump);
    // F10 alone is only a key; in the background the key still goes on, but nothing is written.
    app->CAppInterf::OnKey(VK_F10, 1, 1);
    EXPECT_FALSE(std::filesystem::exists(dump));
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    app->CAppInterf::OnKey(VK_F10, 1, 1 | KF_ALTDOWN_BIT);
    EXPECT_FALSE(std::filesystem::exists(dump));
    // 121 is VK_F10. All three presses reached the screen, though only the first, with Alt and in
    // the foreground, wrote a file.
    EXPECT_EQ(std::count(log.begin(), log.end(), "key 121"), 3);
    app->RemoveInterface(&screen, false);
}

TEST_F(ScreenRoutingTest, PaintErasesBlackOnlyWithoutAScreen)
{
    Surface* primary = app->GetPrimarySurface();
    // A value other than black, so that the erase shows.
    primary->ColorFill(nullptr, 77);
    app->GetMainWnd()->WindowProc(WindowMsg{WM_PAINT, 0, 0, nullptr});
    // Pixels are palette indices, so black is looked up in the palette and not assumed to be index
    // 0.
    const uint8_t black = app->GetDDPalette()->Nearest(RGB(0, 0, 0));
    EXPECT_EQ(primary->Pixels()[0], black);

    CRecordingScreen screen(&log, 6);
    app->PushInterface(&screen);
    log.clear();
    app->GetMainWnd()->WindowProc(WindowMsg{WM_PAINT, 0, 0, nullptr});
    EXPECT_EQ(log, (std::vector<std::string>{"draw 6"}));
    EXPECT_EQ(primary->Pixels()[0], 6);
    // A snapshot of the stack for a dialog: the screens drawn into a buffer of the display's size.
    auto shot = app->CaptureScreen();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->GetSize().cx, 640);
    EXPECT_EQ(shot->GetSurface()->Pixels()[0], 6);
    app->RemoveInterface(&screen, false);
}

TEST_F(ScreenRoutingTest, MessagesReachAMessageScreenThroughTheFrame)
{
    struct Receiver : CRecordingScreen {
        using CRecordingScreen::CRecordingScreen;
        void RegisterHandlers() override
        {
            // Ties CPingMsg to nmsg_Ping in this screen's handler table, which is how the
            // dispatched message finds the method.
            RegisterNetMsgInterfHandler<CPingMsg, Receiver>(GetHandlerTable(), this, &Receiver::nmsg_Ping);
        }
        void nmsg_Ping(const CPingMsg&, uint32_t sender) { senders.push_back(sender); }
        std::vector<uint32_t> senders;
    } screen(&log, 2);
    app->PushInterface(&screen);
    app->DispatchToTopInterface(CPingMsg(), 65534);
    ASSERT_EQ(screen.senders.size(), 1u);
    EXPECT_EQ(screen.senders[0], 65534u);
    app->RemoveInterface(&screen, false);
    // With the stack empty the message reaches nobody, and the count stays at one.
    app->DispatchToTopInterface(CPingMsg(), 65534);
    EXPECT_EQ(screen.senders.size(), 1u);
}

TEST_F(ScreenRoutingTest, ExitDeletesTheScreensStillStacked)
{
    bool deleted = false;
    // Allocated with new because ExitInstance deletes the screens it still finds stacked; a local
    // variable must not be left there.
    app->PushInterface(new CRecordingScreen(&log, 1, &deleted));
    app->ExitInstance();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(AppTopInterface(), nullptr);
}

}  // namespace
