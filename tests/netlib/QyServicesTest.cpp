// The service table, starting services and binding plug-ins, and the flat interface.
#include "NetlibTestSupport.h"
#include "netlib/QyFlat.h"

#include <dlfcn.h>

#include <set>

namespace {

// Resets the fake plug-in before each test, because its settings and call counters are global and
// the tests compare counters with absolute values such as 1.
class QyServices : public ::testing::Test {
protected:
    void SetUp() override { QyFakeReset(); }
    LibClock m_clock;
};

// Returns -1 when no service is bound, which lets a test check the number and the absence of a
// service with one comparison.
int ServiceNumber(CQyMulti& multi)
{
    QyMService_Struct service{};
    return multi.CurrentService(&service) == 0 ? service.number : -1;
}

TEST_F(QyServices, NumbersOutsideTheTableAreInvalid)
{
    PlugInFolder folder({"libQyDp25.so"}, FakePath());
    CQyMulti multi;
    EXPECT_EQ(-15, multi.InitService(0, "app"));
    EXPECT_EQ(-15, multi.InitService(29, "app"));
    EXPECT_EQ(-1, ServiceNumber(multi));
    // An invalid number is turned down before any plug-in is asked to identify itself, and the
    // object remains usable for the valid start that follows.
    EXPECT_EQ(0, QyFakeCounts()->identify);
    EXPECT_EQ(0, multi.InitService(1, "app"));
    EXPECT_EQ(1, ServiceNumber(multi));
    EXPECT_EQ(0, multi.CloseService());
    EXPECT_EQ(1, QyFakeCounts()->destruct);
    EXPECT_EQ(-1, ServiceNumber(multi));
}

// One command line with the result and the bound row it must lead to. The result and the row are
// separate numbers: a started service gives 16 whichever row was chosen.
struct AutoLaunchCase {
    const char* commandLine;
    int kind;
    int expectedResult;
    int expectedRow;  // -1: no service
};

TEST_F(QyServices, AutoLaunchScansTheCommandLineForTheServiceCode)
{
    PlugInFolder folder({"libQyOnl5.so", "libQySgl5.so", "libQyDp35.so", "libQyDp15.so"}, FakePath());
    // The kind takes part in the choice: WINCS leads to row 18 for kind 6 and to row 22 for kind
    // 5. A code that has no row for the kind, like QYSGL with kind 5, gives -15, while a line
    // without a code falls back to row 15 for kind 6. Kind 3 is refused with -33.
    const AutoLaunchCase cases[] = {
        {"", 3, -33, -1},
        {"", 6, 16, 15},
        {"QYSGL", 6, 16, 17},
        {"  game.exe -x QYSGL rest", 6, 16, 17},
        {"WIBBLE QYSGL", 6, 16, 15},     // WI but not WIN stops the scan: the default code
        {"WINCS", 6, 16, 18},
        {"WINCS", 5, 16, 22},
        {"DP3AL more words", 6, 16, 14},
        {"QYSGL", 5, -15, -1},
        {"QYSGLQYSGLQYSGLQYSGLQYSGLQYSGL", 6, -15, -1},  // 30 characters match no row
        {"qysgl", 6, 16, 15},            // codes are case-sensitive: the scan finds nothing
    };
    for (const AutoLaunchCase& c : cases) {
        // A new object for each case, so that a row bound by an earlier case cannot be mistaken
        // for the result of this one.
        CQyMulti multi;
        EXPECT_EQ(c.expectedResult, multi.InitAutoLaunch(c.commandLine, "app", c.kind)) << c.commandLine;
        EXPECT_EQ(c.expectedRow, ServiceNumber(multi)) << c.commandLine;
    }
}

TEST_F(QyServices, EnumServicesListsOnlyLinksAndNetworksWhoseFileExists)
{
    PlugInFolder folder({"libQyDp25.so"}, FakePath());
    CQyMulti multi;
    std::set<int> numbers;
    std::vector<std::string> names;
    // Returning 0 continues the enumeration, the opposite of the packet list's walk, where 0 stops
    // it. The context pointer and the user value 42 are passed through to each call.
    auto collect = [](QyMService_Struct* s, void* c, uint32_t user) -> int32_t {
        EXPECT_EQ(42u, user);
        static_cast<std::set<int>*>(c)->insert(s->number);
        EXPECT_TRUE(s->kind == 1 || s->kind == 2);
        return 0;
    };
    EXPECT_EQ(0, multi.EnumServices(collect, &numbers, 42));
    // One file yields four services because several rows of the table name the same plug-in.
    EXPECT_EQ((std::set<int>{1, 4, 7, 10}), numbers);
}

TEST_F(QyServices, TheDirectPlayRowsFindTheirPlugInWhateverTheCase)
{
    // The table names "QyDp15.dll"; the plug-in target writes libQyDP15.so.
    PlugInFolder folder({"libQyDP15.so"}, FakePath());
    CQyMulti multi;
    EXPECT_EQ(0, multi.InitService(3, "app"));
    EXPECT_EQ(3, ServiceNumber(multi));
}

// Tells whether a library is in the process without loading it: with RTLD_NOLOAD, dlopen returns a
// handle only if the library is already there. Such a handle adds a reference, so it must be
// closed again, or the check itself would keep the library loaded.
bool Loaded(const std::string& path)
{
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

TEST_F(QyServices, AnOldPlugInIsRefusedAndUnloaded)
{
    PlugInFolder folder({"libQyDp25.so"}, FakePath("libQyNetFakeOld.so"));
    CQyMulti multi;
    EXPECT_EQ(-1, multi.InitService(1, "app"));
    EXPECT_EQ(-1, ServiceNumber(multi));
    // Both paths are asked, since the loader may know the library by the name in the folder or by
    // the file that stands behind it.
    EXPECT_FALSE(Loaded(folder.Dir().file("libQyDp25.so")));
    EXPECT_FALSE(Loaded(FakePath("libQyNetFakeOld.so")));
}

TEST_F(QyServices, AVersionBelowOnePointTwoIsRefusedAfterDestruct)
{
    PlugInFolder folder({"libQyDp25.so"}, FakePath());
    // Must be set before InitService, which is where the version is looked at.
    QyFakeSettings()->version = 1.1;
    CQyMulti multi;
    EXPECT_EQ(-1, multi.InitService(1, "app"));
    // The plug-in had got far enough to need its Destruct call, so the refusal has to make that
    // call exactly once.
    EXPECT_EQ(1, QyFakeCounts()->destruct);
    EXPECT_EQ(-1, ServiceNumber(multi));
    // Nothing stays bound: a send reaches no plug-in.
    EXPECT_EQ(-1, multi.Send(0xfffe, 1, "x", 1, 0, 0));
}

TEST_F(QyServices, APlugInLackingAnEntryPointIsRefusedAndUnloaded)
{
    PlugInFolder folder({"libQyMp5.so"}, FakePath("libQyNetFakeIncomplete.so"));
    CQyMulti multi;
    EXPECT_EQ(-1, multi.InitAutoLaunch("QYMP", "app", 6));
    // A library that lacks an entry point must not stay in the process after the failed start.
    EXPECT_FALSE(Loaded(FakePath("libQyNetFakeIncomplete.so")));
    EXPECT_EQ(-1, ServiceNumber(multi));
}

TEST_F(QyServices, AMissingPlugInFileCannotBeStarted)
{
    // The folder holds no plug-ins. Row 1 and the code QYSGL both exist in the table, so the
    // failure is -1 for the file and not -15 for an unknown service.
    PlugInFolder folder({}, FakePath());
    CQyMulti multi;
    EXPECT_EQ(-1, multi.InitService(1, "app"));
    EXPECT_EQ(-1, multi.InitAutoLaunch("QYSGL", "app", 6));
}

TEST_F(QyServices, ARefusingPlugInLeavesTheEventForTheLibraryToClose)
{
    PlugInFolder folder({"libQyDp25.so"}, FakePath());
    // Makes the fake plug-in supply no event. The service must start all the same, with
    // InitService returning 0.
    QyFakeSettings()->nullEvent = 1;
    CQyMulti multi;
    EXPECT_EQ(0, multi.InitService(1, "app"));
    // Without an event the receive thread still runs its rounds.
    EXPECT_EQ(0, multi.ReceiveThread());
    // Closes the service while the receive thread is running without an event to wake it.
    EXPECT_EQ(0, multi.CloseService());
}

TEST(QyFlatInterface, FunctionsBeforeInitReturnTheirDefaults)
{
    // The flat functions share one object in the process, so anything an earlier test left is
    // removed first. With no object there the call still returns 0.
    ASSERT_EQ(0, QYDestroyQyMulti());
    QyMSession_Struct session{};
    QyMPlayer_Struct player{};
    uint32_t length = 4;
    char buffer[4];
    EXPECT_EQ(-1, QYEnumServices(nullptr, nullptr, 0));
    EXPECT_EQ(-1, QYInitService(1, ""));
    EXPECT_EQ(-1, QYInitAutoLaunch("QYSGL", "", 6));
    EXPECT_EQ(-1, QYCreate(&session));
    EXPECT_EQ(-1, QYCreateAndJoin(&session, &player));
    EXPECT_EQ(-1, QYOpenAndJoin(1, nullptr, &player));
    EXPECT_EQ(-1, QYSend(1, 2, "x", 1, 0, 1));
    EXPECT_EQ(-1, QYGetTop(buffer, &length, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, QYCheckMessages());
    EXPECT_EQ(-1, QYNow());
    EXPECT_EQ(-1, QYCurrentService(nullptr));
    EXPECT_EQ(-1, QYHeartBeatControl(6000));
    EXPECT_EQ(-1, QYSendSzChat(1, 2, "hi"));
    // From here on the default is 0 instead of -1, so a caller cannot tell a missing object from
    // an ordinary 0 by the result alone.
    EXPECT_EQ(0, QYGetChatAdvice());
    EXPECT_EQ(0, QYGetPlayerData(1, buffer, &length));
    EXPECT_EQ(0, QYGetPlayerDataGT(1, "t", buffer, &length));
    EXPECT_EQ(0, QYSetPlayerData(1, buffer, 4));
    EXPECT_EQ(0, QYSetPlayerDataGT(1, "t", buffer, 4));
    EXPECT_EQ(0, QYLocateExChat(1, "x"));
    // Answers 1, as it does when no packet waits, so a loop that waits for delivery ends even
    // without an object.
    EXPECT_EQ(1, QYGuaranteedReceived(0));
    // This call and QYSetChatAdvice report nothing; the test only requires that they return
    // without an object.
    QYFlush();
    QYSetChatAdvice(5);
    EXPECT_EQ(-1, QYInitChatManager());
    EXPECT_EQ(-1, QYDestroyChatManager());
    EXPECT_EQ(-1, QYUpdatePlayerList());
    EXPECT_EQ(-1, QYPlayerCount());
    EXPECT_EQ(nullptr, QYGetPlayer(0));
    EXPECT_EQ(-1, QYProcessUserText("/who", 1, buffer));
    EXPECT_EQ(-1, QYCommandCallbackRegistered("say"));
}

TEST(QyFlatInterface, InitTwiceKeepsTheFirstObject)
{
    LibClock clock;
    ASSERT_EQ(0, QYInitQyMulti());
    // The value marks the first object. It is read back after the second init, which returns -2,
    // to show that the object was not replaced.
    QYSetChatAdvice(0x1234);
    EXPECT_EQ(-2, QYInitQyMulti());
    EXPECT_EQ(0x1234u, QYGetChatAdvice());
    EXPECT_EQ(-1, QYCurrentSession(nullptr));
    EXPECT_EQ(-1, QYCurrentService(nullptr));
    EXPECT_EQ(0, QYHeartBeatControl(6000));
    // The player count depends on the chat manager, not just on the library object: -1 without a
    // manager, and 0 once one exists with no players.
    EXPECT_EQ(-1, QYPlayerCount());
    ASSERT_EQ(0, QYInitChatManager());
    EXPECT_EQ(0, QYPlayerCount());
    EXPECT_EQ(0, QYCommandCallbackRegistered("say"));
    EXPECT_EQ(7, QYCommandCallbackRegistered("WHO"));
    EXPECT_EQ(0, QYDestroyChatManager());
    // A second destroy of the chat manager reports -1, unlike QYDestroyQyMulti below, which
    // returns 0 however often it is called.
    EXPECT_EQ(-1, QYDestroyChatManager());
    EXPECT_EQ(0, QYDestroyQyMulti());
    EXPECT_EQ(0, QYDestroyQyMulti());
}

}  // namespace
