/*
 * Runs the application object through its life: display set-up, resolution changes, palettes,
 * activation, screen dumps, services and network dispatch. Most tests share a fixture's
 * application, and since a second one is refused while the first exists, tests that need another
 * reset it first. The display palette and primary surface come from InitDirectDraw, so tests that
 * read them call it beforehand. Window events are pushed to switch the application between active
 * and background, which decides whether drawing and palette calls are honoured.
 */
#include "engine/frame/AppInterf.h"

#include "FrameFixtures.h"
#include "engine/anim/AnimEngine.h"
#include "engine/frame/PaletteCycling.h"
#include "engine/gfx/DIB.h"
#include "engine/net/NetObj.h"
#include "engine/sound/SoundSystem.h"
#include "model/core/MsgObject.h"
#include "model/core/NetMsgDispatch.h"
#include "model/core/NetMsgHandler.h"
#include "model/util/ProgramDirectory.h"
#include "platform/display/Display.h"
#include "platform/display/Palette.h"
#include "platform/sys/Error.h"
#include "tools/gendata/GenImages.h"
#include "tools/gendata/GenMedia.h"
#include "tools/gendata/GenPalette.h"

#include <filesystem>

namespace {

using frametest::FrameTest;

// A message with no content of its own, enough to test sending and dispatch.
class CProbeMsg : public CMsgObject {
    DECLARE_NET_MSG(CProbeMsg)
};

using frametest::TestApp;

class AppInterfTest : public FrameTest {
protected:
    // A failed ASSERT leaves just this helper, not the calling test, which then goes on without
    // the palette.
    void LoadDemoPalette()
    {
        WritePaletteFiles(dir.file("interf") + "/");
        ASSERT_TRUE(app->LoadPalette(dir.file("interf/pal.bmp")));
    }
    // Reads back the display's palette, not the application's copy, so InitDirectDraw must have
    // succeeded first.
    PALETTEENTRY DD(int i) const
    {
        PALETTEENTRY e;
        app->GetDDPalette()->GetEntries(i, 1, &e);
        return e;
    }
};

TEST_F(AppInterfTest, TheRunningApplicationIsReachedFromAnywhere)
{
    EXPECT_EQ(AppInterface(), app.get());
    EXPECT_THROW(TestApp(), CStringError);
    // From here no application exists: AppInterface throws, whereas IsAppActive answers false.
    app.reset();
    try {
        AppInterface();
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "AppInterface( ): invalid 'theApp;");
    }
    EXPECT_FALSE(IsAppActive());
}

TEST_F(AppInterfTest, InitDirectDrawCodes)
{
    // Modes 0 and 1 are accepted; 2 and -1 lie just outside on either side.
    EXPECT_EQ(app->InitDirectDraw(2, false), CAppInterf::kInitBadMode);
    EXPECT_EQ(app->InitDirectDraw(-1, true), CAppInterf::kInitBadMode);
    {
        // The fixture's application must go before another can be constructed.
        app.reset();
        TestApp windowless;
        EXPECT_EQ(windowless.InitDirectDraw(0, true), CAppInterf::kInitNoWindow);
    }
    app = std::make_unique<TestApp>();
    ASSERT_TRUE(app->CreateMainWindow("again"));
    // Index 2 stands for no known mode, which is also the state before any set-up; the screen size
    // is still zero then.
    EXPECT_EQ(app->GetResolution(), 2);
    EXPECT_EQ(app->GetScreenSize().cx, 0);
    ASSERT_EQ(app->InitDirectDraw(0, false), CAppInterf::kInitOk);
    EXPECT_EQ(app->GetResolution(), 0);
    EXPECT_EQ(app->GetScreenSize().cx, 640);
    ASSERT_NE(app->GetPrimarySurface(), nullptr);
    EXPECT_EQ(app->GetPrimarySurface()->Width(), 640);
    EXPECT_NE(AppDDPalette(), nullptr);
}

TEST_F(AppInterfTest, SetResolutionFullScreen)
{
    ASSERT_EQ(app->InitDirectDraw(0, false), 0);
    Surface* primary = app->GetPrimarySurface();
    // A refused mode must leave both the index and the existing surfaces alone.
    EXPECT_FALSE(app->SetResolution(2));
    EXPECT_EQ(app->GetResolution(), 0);
    EXPECT_EQ(app->GetPrimarySurface(), primary);
    // The current mode again: the surfaces are left as they are.
    EXPECT_TRUE(app->SetResolution(0));
    EXPECT_EQ(app->GetPrimarySurface(), primary);
    ASSERT_TRUE(app->SetResolution(1));
    EXPECT_EQ(app->GetResolution(), 1);
    EXPECT_EQ(app->GetScreenSize().cx, 1024);
    EXPECT_EQ(app->GetScreenSize().cy, 768);
    EXPECT_EQ(app->GetPrimarySurface()->Width(), 1024);
    EXPECT_EQ(app->GetPrimarySurface()->Height(), 768);
    ASSERT_TRUE(app->SetResolution(0));
    EXPECT_EQ(app->GetPrimarySurface()->Width(), 640);
}

TEST_F(AppInterfTest, SetResolutionInAWindowFollowsTheDesktop)
{
    ASSERT_EQ(app->InitDirectDraw(0, true), 0);
    EXPECT_TRUE(app->IsWindowed());
    EXPECT_EQ(app->GetResolution(), 0);
    // 800 x 600 matches neither known mode, so the index becomes 2 although mode 1 was asked for.
    // Later a 1024 x 768 desktop gives index 1 although 0 was asked for: in a window the desktop
    // decides, not the argument.
    app->GetDirectDraw()->SetDesktopMode(800, 600);
    EXPECT_TRUE(app->SetResolution(1));
    EXPECT_EQ(app->GetResolution(), 2);
    EXPECT_EQ(app->GetScreenSize().cx, 640) << "no display mode is changed in a window";
    ASSERT_NE(app->GetPrimarySurface(), nullptr);
    app->GetDirectDraw()->SetDesktopMode(1024, 768);
    EXPECT_TRUE(app->SetResolution(0));
    EXPECT_EQ(app->GetResolution(), 1);
}

TEST_F(AppInterfTest, WindowOnADesktopOfAnotherSizeStillGetsItsSurfaces)
{
    // The first set-up reads index 2, as before any mode: the display still needs its primary
    // surface and palette to show anything.
    app->SetDesktopMode(1280, 1024);
    ASSERT_EQ(app->InitDirectDraw(0, true), 0);
    EXPECT_EQ(app->GetResolution(), 2);
    ASSERT_NE(app->GetPrimarySurface(), nullptr);
    EXPECT_EQ(app->GetPrimarySurface()->Width(), 640);
    EXPECT_NE(app->GetDDPalette(), nullptr);
    Surface* primary = app->GetPrimarySurface();
    // The desktop is still the same unmatched size, so the request succeeds and keeps the surface
    // already made.
    EXPECT_TRUE(app->SetResolution(1));
    EXPECT_EQ(app->GetPrimarySurface(), primary);
}

TEST_F(AppInterfTest, PaletteOfTheBitmapGoesOnTheDisplay)
{
    LoadDemoPalette();
    const PaletteEntries256& demo = DemoPalette();
    for (int i = 0; i < 256; ++i) {
        // Red and blue are the pair to compare, because a bitmap's colour table stores them in the
        // opposite order to a palette entry.
        ASSERT_EQ(app->GetPaletteEntries()[i].peRed, demo[size_t(i)].peRed) << i;
        ASSERT_EQ(app->GetPaletteEntries()[i].peBlue, demo[size_t(i)].peBlue) << i;
    }
    EXPECT_EQ(app->GetNearestColor(RGB(demo[160].peRed, demo[160].peGreen, demo[160].peBlue)),
              app->GetAppPalette().GetNearestPaletteIndex(RGB(demo[160].peRed, demo[160].peGreen, demo[160].peBlue)));
    // The palette was loaded before the display existed, so set-up has to carry it over.
    ASSERT_EQ(app->InitDirectDraw(0, false), 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(DD(i).peGreen, demo[size_t(i)].peGreen) << i;

    // A bitmap without a full colour table is no application palette.
    CDIB small;
    const PALETTEENTRY four[4] = {};
    const CPalette fourColours(four, 4);
    ASSERT_TRUE(small.CreateBlank(4, 4, &fourColours));
    small.WriteToFile(dir.file("four.bmp"));
    EXPECT_FALSE(app->LoadPalette(dir.file("four.bmp")));
    EXPECT_FALSE(app->LoadPalette(dir.file("missing.bmp")));
    // Both failed loads must leave the earlier palette in place.
    EXPECT_EQ(app->GetPaletteEntries()[160].peRed, demo[160].peRed);
}

TEST_F(AppInterfTest, WindowedDisplayKeepsTheSystemsStaticColours)
{
    LoadDemoPalette();
    ASSERT_EQ(app->InitDirectDraw(0, true), 0);
    PALETTEENTRY system[256];
    GetSystemPaletteEntries(0, 256, system);
    // Windows reserves the first and last ten entries for its static colours; these four are the
    // edges of the two blocks, and 10 and 245 below are the application's first and last.
    for (int i : {0, 9, 246, 255}) {
        EXPECT_EQ(DD(i).peRed, system[i].peRed) << i;
        EXPECT_EQ(DD(i).peFlags, 0) << i;
    }
    EXPECT_EQ(DD(10).peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(DD(245).peFlags, PC_NOCOLLAPSE);

    // A video's palette installed in a window: the same rule, and the caller's array gets the
    // result.
    PALETTEENTRY video[256];
    for (int i = 0; i < 256; ++i)
        video[i] = PALETTEENTRY{uint8_t(255 - i), 7, 7, 0};
    // Red is 255 minus the index, so entry 100 shows 155. Entry 3 would be 252 but is replaced by
    // the system's colour, on the display and in the caller's array alike.
    ASSERT_TRUE(app->InstallPalette(video));
    EXPECT_EQ(DD(100).peRed, 155);
    EXPECT_EQ(DD(3).peRed, system[3].peRed);
    EXPECT_EQ(video[3].peRed, system[3].peRed);
    EXPECT_EQ(video[100].peFlags, PC_NOCOLLAPSE);
}

TEST_F(AppInterfTest, InstallPaletteFullScreenTakesAllColours)
{
    PALETTEENTRY video[256];
    for (int i = 0; i < 256; ++i)
        video[i] = PALETTEENTRY{uint8_t(i), 1, 2, 0};
    EXPECT_FALSE(app->InstallPalette(video)) << "no display palette yet";
    ASSERT_EQ(app->InitDirectDraw(0, false), 0);
    ASSERT_TRUE(app->InstallPalette(video));
    EXPECT_EQ(DD(0).peRed, 0);
    EXPECT_EQ(DD(255).peRed, 255);
    // The flag shows that the entry was taken from the video: in a window, the reserved entries
    // carry flag 0 instead.
    EXPECT_EQ(DD(255).peFlags, PC_NOCOLLAPSE);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(app->InstallPalette(video)) << "not while in the background";
}

TEST_F(AppInterfTest, PrimarySurfaceOnlyWhileActive)
{
    ASSERT_EQ(app->InitDirectDraw(0, false), 0);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(IsAppActive());
    EXPECT_EQ(AppPrimarySurface(), app->GetPrimarySurface());
    // The surface still exists while minimized; AppPrimarySurface withholds it so that callers
    // don't draw in the background.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(IsAppActive());
    EXPECT_EQ(AppPrimarySurface(), nullptr);
    // Restoring is enough to become active again, without a separate focus event.
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_NE(AppPrimarySurface(), nullptr);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(AppPrimarySurface(), nullptr);
}

TEST_F(AppInterfTest, ScreenDumpIsAn8BitBitmapWithTheDisplaysPalette)
{
    LoadDemoPalette();
    ASSERT_EQ(app->InitDirectDraw(0, false), 0);
    Surface* primary = app->GetPrimarySurface();
    // Each band of seven rows gets its own index, so a flipped or shifted dump shows. The last
    // band starts at 476, is cut at 480 and holds 476 - 256 = 220.
    for (int y = 0; y < 480; y += 7) {
        RECT r{0, y, 640, std::min(y + 7, 480)};
        primary->ColorFill(&r, uint8_t(y % 256));
    }
    const std::string file = dir.file("dump.bmp");
    ScreenDump(file);
    CDIB dump;
    ASSERT_TRUE(dump.ReadFromFile(file));
    EXPECT_EQ(dump.GetWidth(), 640);
    EXPECT_EQ(dump.GetHeight(), 480);
    EXPECT_EQ(dump.GetInfo()->bmiHeader.biBitCount, 8);
    ASSERT_EQ(dump.GetNumColors(), 256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(dump.GetInfo()->bmiColors[i].rgbRed, DD(i).peRed) << i;
        ASSERT_EQ(dump.GetInfo()->bmiColors[i].rgbBlue, DD(i).peBlue) << i;
    }
    // A step of 13 does not line up with the bands of 7, so the samples fall at different rows
    // within them.
    for (int y = 0; y < 480; y += 13)
        ASSERT_EQ(*dump.GetPixelAddress(320, y), primary->Pixels()[size_t(y) * 640 + 320]) << y;

    // In the background nothing is written.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ScreenDump(dir.file("background.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("background.bmp")));
}

TEST_F(AppInterfTest, SendNetMsgWithoutANetworkObjectSendsNothing)
{
    CProbeMsg probe;
    EXPECT_EQ(app->GetNetObj(), nullptr);
    EXPECT_EQ(app->SendNetMsg(probe, 65534), 0);
}

TEST_F(AppInterfTest, ServicesAreMadeOnceAndInOrder)
{
    const std::string tick = dir.file("Tick.smk");
    WriteTickSmk(tick);
    EXPECT_FALSE(app->CreateAnimEngine(tick)) << "the engine needs the sound system";
    ASSERT_TRUE(app->CreateSoundSystem());
    EXPECT_FALSE(app->CreateSoundSystem());
    // A failed creation must leave no engine behind, or the valid call that follows would be
    // refused as a second one.
    EXPECT_FALSE(app->CreateAnimEngine(dir.file("missing.smk")));
    ASSERT_TRUE(app->CreateAnimEngine(tick));
    EXPECT_FALSE(app->CreateAnimEngine(tick));
    EXPECT_TRUE(app->StartPaletteCycling());
    EXPECT_FALSE(app->StartPaletteCycling());
    // Leaving the instance releases all three services, and the sound system's global instance is
    // cleared with them.
    app->ExitInstance();
    EXPECT_EQ(app->GetAnimEngine(), nullptr);
    EXPECT_EQ(app->GetSoundSystem(), nullptr);
    EXPECT_EQ(app->GetPaletteCycling(), nullptr);
    EXPECT_EQ(CSoundSystemImpl::GetInstance(), nullptr);
}

TEST_F(AppInterfTest, PaletteCyclingRunsOnTheDisplayPalette)
{
    LoadDemoPalette();
    ASSERT_EQ(app->InitDirectDraw(0, false), 0);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(app->StartPaletteCycling());
    CPaletteCycling* cycling = app->GetPaletteCycling();
    ASSERT_TRUE(cycling->Load(dir.file("interf/palcycle.pal")));
    cycling->Resume();
    const PALETTEENTRY before = DD(166);
    // This test waits in real time, draining events after each 110 ms so the cycling can run.
    for (int i = 0; i < 3; ++i) {
        SDL_Delay(110);
        Drain();
    }
    // Timers may fire late, so a minimum is checked and not an exact step count.
    EXPECT_GE(cycling->GetCurrentStep(), 2u);
    const PALETTEENTRY after = DD(166);
    // A step may alter just one channel, so a difference in any of them counts.
    EXPECT_TRUE(before.peRed != after.peRed || before.peGreen != after.peGreen || before.peBlue != after.peBlue);
}

}  // namespace

namespace {

class NetworkedApp : public frametest::TestApp {
public:
    // Recording the sender shows both that the handler ran and that the sender's number arrived
    // unchanged.
    void nmsg_Probe(const CProbeMsg&, uint32_t sender) { senders.push_back(sender); }
    std::vector<uint32_t> senders;
};

// A plain TEST, because the fixture would already hold an application and this one could not be
// constructed beside it.
TEST(AppInterfNetwork, StartNetworkGivesTheNetworkObjectAndTheDispatcher)
{
    NetworkedApp app;
    ASSERT_TRUE(app.StartNetwork("{A1B2C3D4-frame-test}", 5));
    ASSERT_NE(app.GetNetObj(), nullptr);
    ASSERT_NE(app.GetDispatcher(), nullptr);
    EXPECT_EQ(app.GetNetObj()->GetPlayerLimit(), 5u);
    // The handler must be registered before dispatch; it binds the message type to a member
    // function of this application.
    RegisterNetMsgHandler<CProbeMsg>(*app.GetDispatcher(), &app, &NetworkedApp::nmsg_Probe);
    // What the network object delivers goes to the application's dispatcher.
    auto stream = CProbeMsg().to_net();
    // The message is serialized and passed straight to DispatchMessage, so the route from stream
    // to handler is tested without a session or a second player.
    EXPECT_TRUE(app.DispatchMessage(*stream, 7));
    ASSERT_EQ(app.senders.size(), 1u);
    EXPECT_EQ(app.senders[0], 7u);
    // No session yet: the network step has nothing to do.
    EXPECT_FALSE(app.GetNetObj()->Receive());
}

}  // namespace
