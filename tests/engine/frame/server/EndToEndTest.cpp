// A client object and a server thread in one process exchange game-shaped messages through the
// whole road: encoding, blocks, the session library, a plug-in, reassembly and delivery.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "TestServerApp.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Library.h"
#include "plugins/faulty/QyFault.h"
#include "support/TempDir.h"

namespace {

std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The hosting order of the game: session, server thread, receive thread.
void PlayAGame(CNetObj& net)
{
    CTestClient client(net);
    auto thread = StartServerThread<CTestServerApp>(&net);
    ASSERT_NE(nullptr, thread);
    net.StartReceiveThread();

    // A chat line, echoed to all clients.
    EXPECT_TRUE(net.Send(CTestLineMsg("hello"), NET_ID_SERVER, false));
    ASSERT_TRUE(client.Pump([&] { return CountOf(client.lines, "echo: hello") == 1; }));

    // A log-in, accepted with the password cleared and the sender's id filled in.
    CTestLoginMsg login;
    login.name = "Commander";
    login.password = "secret";
    login.userId = 1;
    login.colour = 2;
    EXPECT_TRUE(net.Send(login, NET_ID_SERVER, true));
    ASSERT_TRUE(client.Pump([&] { return client.logins.size() == 1; }));
    EXPECT_EQ("Commander", client.logins[0].name);
    EXPECT_EQ("", client.logins[0].password);
    EXPECT_EQ(2u, client.logins[0].colour);
    EXPECT_EQ(net.GetPlayerId(), client.logins[0].netId);

    // A 1024-record update both ways: several compressed blocks each.
    const CTestUpdateMsg update = CTestUpdateMsg::Make(1024, 5);
    ASSERT_GT(update.to_net()->GetSize(), 3u * MSG_BLOCK_MAX_PAYLOAD);
    EXPECT_TRUE(net.Send(update, NET_ID_SERVER, true));
    ASSERT_TRUE(client.Pump([&] { return client.updates.size() == 1; }));
    std::vector<CTestUpdateMsg::Record> reversed(update.records.rbegin(), update.records.rend());
    EXPECT_EQ(reversed, client.updates[0].records);

    // A battle: the first batch locks the battle's id, so the second waits while the line sent
    // after both passes it.
    EXPECT_TRUE(net.Send(CTestBattleMsg(), NET_ID_SERVER, false));
    ASSERT_TRUE(client.Pump([&] { return client.batches.size() == 1 && CountOf(client.lines, "after the battle") == 1; }));
    for (int i = 0; i < 200; ++i)
        net.Receive();
    ASSERT_EQ(1u, client.batches.size());
    EXPECT_NE(0u, client.lockedId);
    net.LockChainId(client.lockedId, false);
    ASSERT_TRUE(client.Pump([&] { return client.batches.size() == 2; }));
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(i + 1, client.batches[i].seq);
        EXPECT_EQ(client.lockedId, client.batches[i].get_id());
        EXPECT_EQ(std::vector<uint8_t>(3000, static_cast<uint8_t>(i + 1)), client.batches[i].bytes);
    }

    // Database work requested by the server and done on this thread.
    EXPECT_TRUE(net.Send(CTestDbRequestMsg(), NET_ID_SERVER, false));
    ASSERT_TRUE(client.Pump([&] { return CountOf(client.lines, "db result 42") == 1; }));

    // The close-server message ends the thread; its objects are gone when the call returns.
    EXPECT_TRUE(CloseServerThread(net, thread));
    EXPECT_EQ(nullptr, thread);
    EXPECT_EQ(0, CTestServerApp::live);

    // Nothing arrived twice or unasked.
    for (int i = 0; i < 200; ++i)
        net.Receive();
    EXPECT_EQ((std::vector<std::string>{"echo: hello", "after the battle", "db result 42"}), client.lines);
    EXPECT_EQ(1u, client.logins.size());
    EXPECT_EQ(1u, client.updates.size());
    EXPECT_EQ(2u, client.batches.size());
}

// The library's clock at eight times real speed, so that resends come quickly.
class CFastClock : public IClock {
public:
    uint32_t NowMs() override
    {
        using namespace std::chrono;
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 8);
    }
};

} // namespace

TEST(EndToEndTest, OverTheLoopBackService)
{
    auto net = StartClient(false);
    PlayAGame(*net);
}

// The fault plug-in in place of the loop-back one, with the library's clock at eight times real
// speed so that resends come quickly.
class LossyServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CQyMulti::SetClock(&fast);
        const std::string fault = std::string(MARZOL_BIN_DIR) + "/libQyFault.so";
        ASSERT_EQ(0, symlink(fault.c_str(), folder.file("libQySgl5.so").c_str()));
        CQyMulti::SetPlugInFolder(folder.path().c_str());
        net = CreateClientNetObj("MarzolTest", 5);
        ASSERT_TRUE(net->StartSinglePlayer());
        // The library loaded the fault plug-in through the link: this opens the same library.
        ASSERT_TRUE(plugin.Open(folder.file("libQySgl5.so")));
        configure = reinterpret_cast<QyFaultConfigure_t>(plugin.Symbol("QyFaultConfigure"));
        stats = reinterpret_cast<QyFaultStats_t>(plugin.Symbol("QyFaultStats"));
        ASSERT_NE(nullptr, configure);
        ASSERT_NE(nullptr, stats);
        ASSERT_TRUE(net->CreateAndJoin("Lossy", "Host player", "Lossy"));
    }
    void TearDown() override
    {
        net.reset();
        CQyMulti::SetPlugInFolder(nullptr);
        CQyMulti::SetClock(nullptr);
    }
    void Faults(uint32_t drop, uint32_t reorder = 0)
    {
        QyFaultConfig config{};
        config.seed = 20261218;
        config.dropPercent = drop;
        config.reorderPercent = reorder;
        ASSERT_EQ(0, configure(&config));
    }
    QyFaultCounters Counters()
    {
        QyFaultCounters counters{};
        EXPECT_EQ(0, stats(&counters));
        return counters;
    }

    CFastClock fast;
    TempDir folder;
    std::unique_ptr<CNetObj> net;
    CSharedLibrary plugin;
    QyFaultConfigure_t configure = nullptr;
    QyFaultStats_t stats = nullptr;
};

TEST_F(LossyServiceTest, EveryMessageArrivesOnceAndIntactAt10PercentLoss)
{
    Faults(10);
    PlayAGame(*net);
    EXPECT_GT(Counters().dropped, 0u); // the road really lost packets
}

TEST_F(LossyServiceTest, PacketsLostAndReorderedStillMakeEachMessageOnce)
{
    Faults(10, 20);
    PlayAGame(*net);
    const QyFaultCounters counters = Counters();
    EXPECT_GT(counters.dropped, 0u);
    EXPECT_GT(counters.reordered, 0u);
}

// A step of 100 ms at every reading, so that a wait on the clock comes to its end at once.
class CSteppingClock : public IClock {
public:
    uint32_t NowMs() override { return m_now.fetch_add(100); }
    uint32_t Peek() const { return m_now; }

private:
    std::atomic<uint32_t> m_now{1000};
};

TEST_F(LossyServiceTest, ASenderWaitsAtMost5000MsForTheConfirmation)
{
    net->StartReceiveThread();
    Faults(100); // nothing arrives, so nothing is ever confirmed
    CSteppingClock clock;
    CScopedClock scoped(&clock);
    const uint32_t start = clock.Peek();
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_TRUE(net->Send(CTestUpdateMsg::Make(1024, 1), NET_ID_SERVER, true));
    const uint32_t waited = clock.Peek() - start;
    EXPECT_GE(waited, 5000u);
    EXPECT_LT(waited, 5500u);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
}
