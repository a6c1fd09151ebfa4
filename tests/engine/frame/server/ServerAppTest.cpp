// The server-thread frame: its handlers, its start and its end.
#include <gtest/gtest.h>

#include "TestServerApp.h"

namespace {

// InitInstance run on the test's thread over a client object in a session.
class ServerAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        net = StartClient(false);
        app.SetClientNetObj(net.get());
        ASSERT_TRUE(app.InitInstance());
    }
    void TearDown() override { app.ExitInstance(); }

    std::unique_ptr<CNetObj> net;
    CTestServerApp app;
};

class CFailingServerApp : public CTestServerApp {
public:
    bool InitInstance() override { return false; }
};

} // namespace

TEST_F(ServerAppTest, OnlyTheHostingPlayerClosesTheServer)
{
    EXPECT_EQ(net->GetPlayerId(), app.GetPlayerId());
    app.OnCloseServerMsg(CCloseServerMsg(), app.GetPlayerId() + 1);
    EXPECT_FALSE(app.IsClosing());
    app.OnCloseServerMsg(CCloseServerMsg(), app.GetPlayerId());
    EXPECT_TRUE(app.IsClosing());
}

TEST_F(ServerAppTest, OnlyAPlayerDeletedRecordIsASystemMessageOfTheServer)
{
    const int before = CTestServerApp::playersDeleted;
    QyMServer_Struct record{};
    for (int32_t code : {-1, -2, -3, -4, -6, -7, -8, 0}) {
        record.code = code;
        EXPECT_FALSE(app.OnSystemMessage(record)) << code;
    }
    EXPECT_EQ(before, CTestServerApp::playersDeleted);
    record.code = QYM_SYS_PLAYER_DELETED;
    EXPECT_TRUE(app.OnSystemMessage(record));
    EXPECT_EQ(before + 1, CTestServerApp::playersDeleted);
}

TEST_F(ServerAppTest, TheCloseMessageReachesItsHandlerThroughTheDispatcher)
{
    auto stream = CCloseServerMsg().to_net();
    EXPECT_TRUE(app.DispatchMessage(*stream, app.GetPlayerId()));
    EXPECT_TRUE(app.IsClosing());
    auto unknown = CRequestUnitMoveMsg().to_net();
    CServerApp& base = app;
    EXPECT_TRUE(base.DispatchMessage(*unknown, 1)); // the test server handles it
}

TEST(ServerThreadTest, AThreadWhoseSetUpFailsEndsByItself)
{
    auto net = StartClient(false);
    EXPECT_EQ(nullptr, StartServerThread([] { return std::unique_ptr<CServerApp>(); }, net.get()));
    EXPECT_EQ(nullptr, StartServerThread<CTestServerApp>(nullptr));
    auto thread = StartServerThread<CFailingServerApp>(net.get());
    ASSERT_NE(nullptr, thread);
    EXPECT_TRUE(thread->Wait(5000));
    EXPECT_EQ(0, CTestServerApp::live);
}

TEST(ServerThreadTest, ALateEndIsWaitedForBeforeAnythingIsFreed)
{
    auto net = StartClient(false);
    CTestClient client(*net);
    auto thread = StartServerThread<CTestServerApp>(net.get());
    ASSERT_NE(nullptr, thread);
    net->StartReceiveThread();
    net->Send(CChatMsg("stall", 0), NET_ID_SERVER, false);
    // The close message waits behind the long handler: the short wait runs out, the call still
    // returns only once the thread has ended and deleted its objects.
    EXPECT_FALSE(CloseServerThread(*net, thread, 20));
    EXPECT_EQ(nullptr, thread);
    EXPECT_EQ(0, CTestServerApp::live);
    // The client and the session outlive the server thread.
    EXPECT_TRUE(net->IsSessionActive());
    ASSERT_TRUE(client.Pump([&] { return client.lines.size() == 1; }));
    EXPECT_EQ("stall", client.lines[0]);
}
