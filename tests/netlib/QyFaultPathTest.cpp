// The guaranteed path for real: the library over the fault-injecting plug-in, which does not
// guarantee delivery and drops, reorders, delays and damages what it carries.
#include "NetlibTestSupport.h"
#include "plugins/faulty/QyFault.h"

#include <dlfcn.h>

#include <map>

namespace {

uint32_t LibNow(void* context)
{
    return static_cast<LibClock*>(context)->Now();
}

class QyFaultPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path = std::string(MARZOL_BIN_DIR) + "/libQyFault.so";
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, m_handle) << dlerror();
        m_configure = reinterpret_cast<QyFaultConfigure_t>(dlsym(m_handle, "QyFaultConfigure"));
        ASSERT_NE(nullptr, m_configure);
        // The library finds the fault plug-in under the single-player row's file name.
        m_folder = std::make_unique<PlugInFolder>(std::initializer_list<const char*>{"libQySgl5.so"}, path);
        m_multi = std::make_unique<CQyMulti>();
        ASSERT_EQ(16, m_multi->InitAutoLaunch("QYSGL", "test", 6));
        QyMSession_Struct session{};
        session.maxPlayers = 4;
        QyMPlayer_Struct player{};
        std::strcpy(player.shortName, "one");
        ASSERT_EQ(1, m_multi->CreateAndJoin(&session, &player));
        ASSERT_EQ(1u, player.id);
        std::strcpy(player.shortName, "two");
        ASSERT_EQ(0, m_multi->Join(&player));
        ASSERT_EQ(2u, player.id);
        m_multi->HeartBeatControl(6000);  // resend interval 2000 ms
        Faults(0);
        Pump(1);
        while (m_multi->GetTop(m_buffer.data(), &m_length, nullptr, nullptr, nullptr) >= 0)
            m_length = uint32_t(m_buffer.size());  // the join notices
    }
    void TearDown() override
    {
        m_multi.reset();
        m_folder.reset();
        if (m_handle)
            dlclose(m_handle);
    }
    void Faults(uint32_t drop, uint32_t reorder = 0, uint32_t delay = 0, uint32_t corrupt = 0, uint32_t seed = 7,
                uint32_t duplicate = 0)
    {
        QyFaultConfig config{};
        config.seed = seed;
        config.dropPercent = drop;
        config.duplicatePercent = duplicate;
        config.reorderPercent = reorder;
        config.delayPercent = delay;
        config.delayMinMs = 10;
        config.delayMaxMs = 400;
        config.corruptPercent = corrupt;
        config.clock = &LibNow;
        config.clockContext = &m_clock;
        ASSERT_EQ(0, m_configure(&config));
    }
    // Receive rounds as the receive thread runs them, the clock moving by the step each time.
    void Pump(int rounds, uint32_t step = 0)
    {
        for (int i = 0; i < rounds; ++i) {
            m_multi->ReceiveAll(0);
            m_multi->Flush();
            m_clock.Advance(step);
        }
    }
    // Takes every data message for the player into the counts.
    void Collect(uint32_t player, std::map<std::string, int>& got)
    {
        for (;;) {
            m_length = uint32_t(m_buffer.size());
            uint32_t from = 0, to = 0;
            int32_t time = 0;
            int kind = m_multi->GetToPlayer(player, m_buffer.data(), &m_length, &from, &to, &time);
            if (kind < 0)
                return;
            if (kind == 0)
                ++got[std::string(m_buffer.data(), m_length)];
        }
    }
    static std::string Message(char direction, int i)
    {
        // Now and then a message of three parts.
        size_t size = (i % 17 == 5) ? 4000 : size_t(10 + i % 90);
        std::string m(size, char('a' + i % 26));
        std::string tag = std::string(1, direction) + std::to_string(i) + ":";
        m.replace(0, tag.size(), tag);
        return m;
    }
    // Sends count messages each way between player 1 and the host in batches and pumps until all
    // are acknowledged; every message must arrive exactly once.
    void Exchange(int count, int batch)
    {
        std::map<std::string, int> atHost, atPlayer;
        for (int start = 0; start < count; start += batch) {
            for (int i = start; i < std::min(count, start + batch); ++i) {
                std::string up = Message('u', i), down = Message('d', i);
                ASSERT_EQ(0, m_multi->Send(1, 0xfffe, up.data(), uint32_t(up.size()), 4, 1));
                ASSERT_EQ(0, m_multi->Send(0xfffe, 1, down.data(), uint32_t(down.size()), 4, 1));
            }
            int rounds = 0;
            while (m_multi->GuaranteedReceived(0) == 0 && rounds++ < 4000)
                Pump(1, 50);
            ASSERT_EQ(1, m_multi->GuaranteedReceived(0)) << "batch from " << start;
            Pump(20, 50);  // late copies of resent packets
            Collect(0xfffe, atHost);
            Collect(1, atPlayer);
        }
        ASSERT_EQ(size_t(count), atHost.size());
        ASSERT_EQ(size_t(count), atPlayer.size());
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(1, atHost[Message('u', i)]) << i;
            ASSERT_EQ(1, atPlayer[Message('d', i)]) << i;
        }
    }
    QyMStats_Struct Stats()
    {
        QyMStats_Struct s{};
        m_multi->GetStats(&s);
        return s;
    }

    LibClock m_clock;
    void* m_handle = nullptr;
    QyFaultConfigure_t m_configure = nullptr;
    std::unique_ptr<PlugInFolder> m_folder;
    std::unique_ptr<CQyMulti> m_multi;
    std::vector<char> m_buffer = std::vector<char>(8192);
    uint32_t m_length = 8192;
};

TEST_F(QyFaultPath, EveryMessageArrivesOnceWithoutFaults)
{
    Exchange(60, 30);
    EXPECT_EQ(0u, Stats().resent);
}

// Each faulty run is repeated with several seeds, one session after the other.
const uint32_t kSeeds[] = {7, 11, 23, 1001};

TEST_F(QyFaultPath, EveryMessageArrivesOnceAtTenPercentLoss)
{
    for (uint32_t seed : kSeeds) {
        Faults(10, 0, 0, 0, seed);
        Exchange(200, 25);
    }
    EXPECT_GT(Stats().resent, 0u);
}

TEST_F(QyFaultPath, EveryMessageArrivesOnceAtThirtyPercentLoss)
{
    for (uint32_t seed : kSeeds) {
        Faults(30, 0, 0, 0, seed);
        Exchange(120, 20);
    }
}

TEST_F(QyFaultPath, ReorderedDelayedAndDamagedPacketsStillArriveOnce)
{
    for (uint32_t seed : kSeeds) {
        Faults(5, 10, 10, 5, seed);
        Exchange(150, 25);
    }
    EXPECT_GT(Stats().damaged, 0u);
}

TEST_F(QyFaultPath, TheSequenceWrapsPast2047Messages)
{
    Faults(10, 0, 0, 0, 5);
    Exchange(1100, 25);  // 2200 messages share the one sequence counter
}

TEST_F(QyFaultPath, ALostPacketIsResentAsSoonAsALaterOneIsAcknowledged)
{
    Faults(100);
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "lost", 4, 4, 1));
    Faults(0);
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "kept", 4, 4, 1));
    Pump(4);  // the clock stands: no resend interval passes
    std::map<std::string, int> got;
    Collect(1, got);
    EXPECT_EQ(1, got["lost"]);
    EXPECT_EQ(1, got["kept"]);
    EXPECT_EQ(1u, Stats().resentLater);
    EXPECT_EQ(1, m_multi->GuaranteedReceived(0));
}

TEST_F(QyFaultPath, ALostAcknowledgementLeadsToOneResendAndNoDuplicate)
{
    ASSERT_EQ(0, m_multi->Send(1, 0xfffe, "once", 4, 4, 1));
    m_multi->ReceiveAll(0);
    Faults(100);
    m_multi->Flush();  // the acknowledgement is lost
    Faults(0);
    Pump(3);
    EXPECT_EQ(0, m_multi->GuaranteedReceived(0));
    m_clock.Advance(12001);  // past the resend check and the resend interval
    Pump(3);
    EXPECT_EQ(1, m_multi->GuaranteedReceived(0));
    std::map<std::string, int> got;
    Collect(0xfffe, got);
    EXPECT_EQ(1, got["once"]);
    EXPECT_EQ(1u, got.size());
}

TEST_F(QyFaultPath, ABroadcastWaitsForEveryAddressee)
{
    Faults(100);
    ASSERT_EQ(0, m_multi->Send(0xfffe, 0xfffd, "to all", 6, 4, 1));
    Faults(0);
    EXPECT_EQ(0, m_multi->GuaranteedReceived(0xfffd));
    m_clock.Advance(12001);
    Pump(3);
    EXPECT_EQ(1, m_multi->GuaranteedReceived(0xfffd));
    std::map<std::string, int> one, two;
    Collect(1, one);
    Collect(2, two);
    EXPECT_EQ(1, one["to all"]);
    EXPECT_EQ(1, two["to all"]);
    // One addressee's acknowledgement is not enough.
    ASSERT_EQ(0, m_multi->Send(0xfffe, 0xfffd, "again", 5, 4, 1));
    m_multi->ReceiveAll(0);
    QyMStatus_Struct status{};
    m_multi->GetQStatus(&status);
    EXPECT_EQ(2u, status.acksWaiting);
    EXPECT_EQ(2u, status.guaranteedWaiting);
}

}  // namespace

// A few resends early on, then a long clean run: once the sequence numbers come round again, the
// keys of those old resends must not make the new packets look like copies.
TEST_F(QyFaultPath, OldResendsDoNotHideNewPacketsAfterTheSequenceWraps)
{
    Faults(20, 0, 0, 0, 3);
    Exchange(40, 20);
    ASSERT_GT(Stats().resent, 0u);
    Faults(0);
    Exchange(1100, 50);
}

// A transport may deliver one datagram twice; a guaranteed message still arrives once.
TEST_F(QyFaultPath, PacketsTheTransportDuplicatesArriveOnce)
{
    for (uint32_t seed : kSeeds) {
        Faults(10, 20, 0, 0, seed, 10);
        Exchange(150, 25);
    }
}
