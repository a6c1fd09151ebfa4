// A client object and a server thread in one process exchange the game's messages through the
// whole road: encoding, blocks, the session library, a plug-in, reassembly and delivery.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "TestServerApp.h"
#include "engine/net/MsgBlock.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Library.h"
#include "plugins/faulty/QyFault.h"
#include "support/TempDir.h"

namespace {

std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The batch as the server built it: every record of its kind, with its fields and its cause.
void ExpectBattleBatch(const ReceivedBatch& got, int32_t batch, uint32_t battle)
{
    const CPoint cell(10 + batch, 20);
    EXPECT_EQ(battle, got.id);
    EXPECT_EQ(5u, got.count);
    EXPECT_EQ(cell, got.view);
    EXPECT_EQ(batch == 1, got.force);
    ASSERT_EQ(5, got.records->get_count());
    std::vector<const CTacticMMsg*> records;
    for (const auto& record : *got.records)
        records.push_back(record.get());
    const std::vector<uint16_t> kinds = {2, 3, 16, 13, 8};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(kinds[i], records[i]->get_kind()) << i;
        EXPECT_EQ(i == 0 ? 0 : records[i - 1]->get_seq(), records[i]->get_after_seq()) << i;
    }
    const auto* detect = dynamic_cast<const CTMMsgMineDetect*>(records[0]);
    const auto* blast = dynamic_cast<const CTMMsgMineExplosion*>(records[1]);
    const auto* gone = dynamic_cast<const CTMMsgDtrMine*>(records[2]);
    const auto* destroyed = dynamic_cast<const CTMMsgDtrUnit*>(records[3]);
    const auto* bridge = dynamic_cast<const CTMMsgBridge*>(records[4]);
    ASSERT_TRUE(detect && blast && gone && destroyed && bridge);
    EXPECT_EQ(cell, detect->get_pos());
    EXPECT_EQ(2, detect->get_player());
    EXPECT_EQ(cell, blast->get_pos());
    EXPECT_EQ(cell, gone->get_pos());
    EXPECT_EQ(uint32_t(5000 + batch), destroyed->get_unit_id());
    EXPECT_EQ("RUIN1", destroyed->get_ruin_type());
    EXPECT_EQ(1, bridge->get_road_type());
    EXPECT_EQ(3, bridge->get_owner());
    EXPECT_EQ(CPoint(cell.x + 1, cell.y), bridge->get_pos());
}

// The hosting order of the game: session, server thread, receive thread.
void PlayAGame(CNetObj& net)
{
    CTestClient client(net);
    auto thread = StartServerThread<CTestServerApp>(&net);
    ASSERT_NE(nullptr, thread);
    net.StartReceiveThread();
    const uint32_t own = net.GetPlayerId();

    // A chat line, relayed to all clients with its sender.
    EXPECT_TRUE(net.Send(CChatMsg("hello", 0), NET_ID_SERVER, false));
    ASSERT_TRUE(client.Pump([&] { return CountOf(client.lines, "hello") == 1; }));
    EXPECT_EQ(own, client.lineSenders[0]);

    // A log-in, accepted with the password cleared and the sender's id filled in.
    UserInfo user;
    user.setUserName("Commander");
    user.setPassword("secret");
    user.m_userId = 1;
    user.m_color = 2;
    EXPECT_TRUE(net.Send(CMenuPlayerLogin_Client(&user), NET_ID_SERVER, true));
    ASSERT_TRUE(client.Pump([&] { return client.logins.size() == 1; }));
    EXPECT_EQ("Commander", client.logins[0].userName());
    EXPECT_EQ("", client.logins[0].password());
    EXPECT_EQ(1, client.logins[0].m_userId);
    EXPECT_EQ(2, client.logins[0].m_color);
    EXPECT_EQ(own, client.logins[0].m_networkId);

    // A 1024-record unit update both ways: several compressed blocks each.
    const std::unique_ptr<CUpdateUnitsMsg> update = MakeUnitUpdate(1024, 5);
    ASSERT_EQ(1024, update->get_count());
    {
        const std::unique_ptr<MSG_net> stream = update->to_net();
        const MSG_block_list blocks(*stream);
        EXPECT_TRUE(blocks.IsCompressed());
        EXPECT_GE(blocks.GetBlockCount(), 3u);
    }
    EXPECT_TRUE(net.Send(*update, NET_ID_SERVER, true));
    ASSERT_TRUE(client.Pump([&] { return client.updates.size() == 1; }));
    std::vector<CMilitaryUnit::storage> reversed = RecordsOf(*update);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_TRUE(SameRecords(reversed, client.updates[0]));
    EXPECT_EQ(uint32_t(updateModify), client.actions[0]);

    // A battle: the first batch locks the battle's id, so the second waits while the line sent
    // after both passes it.
    CRequestUnitMoveMsg move;
    move.add_unit(1000, CMoveList());
    EXPECT_TRUE(net.Send(move, NET_ID_SERVER, false));
    ASSERT_TRUE(client.Pump([&] { return client.batches.size() == 1 && CountOf(client.lines, "after the battle") == 1; }));
    for (int i = 0; i < 200; ++i)
        net.Receive();
    ASSERT_EQ(1u, client.batches.size());
    EXPECT_NE(0u, client.lockedId);
    net.LockChainId(client.lockedId, false);
    ASSERT_TRUE(client.Pump([&] { return client.batches.size() == 2; }));
    for (int32_t i = 0; i < 2; ++i)
        ExpectBattleBatch(client.batches[size_t(i)], i + 1, client.lockedId);

    // A saved campaign: the server has its users loaded on this thread through the hand-over.
    ScenarioInfo info;
    info.m_gameKind = 1;
    info.m_savegameSlot = 3;
    info.setScenarioName("Campaign");
    EXPECT_TRUE(net.Send(CMenuScenarioInfo_Client(&info), NET_ID_SERVER, false));
    ASSERT_TRUE(client.Pump([&] { return client.infos.size() == 1 && CountOf(client.lines, "loaded 1: Veteran 3") == 1; }));
    EXPECT_EQ(0, std::memcmp(&info, &client.infos[0], sizeof info));

    // The close-server message ends the thread; its objects are gone when the call returns.
    EXPECT_TRUE(CloseServerThread(net, thread));
    EXPECT_EQ(nullptr, thread);
    EXPECT_EQ(0, CTestServerApp::live);

    // Nothing arrived twice or unasked.
    for (int i = 0; i < 200; ++i)
        net.Receive();
    EXPECT_EQ((std::vector<std::string>{"hello", "after the battle", "loaded 1: Veteran 3"}), client.lines);
    EXPECT_EQ(1u, client.logins.size());
    EXPECT_EQ(1u, client.updates.size());
    EXPECT_EQ(2u, client.batches.size());
    EXPECT_EQ(1u, client.infos.size());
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
    EXPECT_TRUE(net->Send(*MakeUnitUpdate(1024, 1), NET_ID_SERVER, true));
    const uint32_t waited = clock.Peek() - start;
    EXPECT_GE(waited, 5000u);
    EXPECT_LT(waited, 5500u);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
}
