// The time base, time synchronisation and the heartbeat.
#include "NetlibTestSupport.h"

namespace {

using QyHeartbeat = FakeServiceTest;

QyMServer_Struct TimeRecord(uint32_t player, uint32_t time)
{
    QyMServer_Struct r{};
    r.code = QYM_SYS_TIMESYNC;
    r.player = player;
    r.extra = time;
    return r;
}

void InjectRecord(uint32_t from, uint32_t to, const QyMServer_Struct& r)
{
    QyFakeInject(from, to, &r, sizeof r);
}

TEST_F(QyHeartbeat, TheTickCountWrapIsCorrectedByOneLessThan2To32)
{
    Start();
    m_clock.Set(0x80000000u);
    EXPECT_EQ(int32_t(0x80000000u), m_multi->Now());
    m_clock.Set(5);
    EXPECT_EQ(4, m_multi->Now());  // 5 + 4294967295, wrapped to 32 bits
}

TEST_F(QyHeartbeat, TheHostsTimeStartsWithTheSession)
{
    m_clock.Set(50000);
    StartHost();
    EXPECT_EQ(0, m_multi->Now());
    m_clock.Advance(123);
    EXPECT_EQ(123, m_multi->Now());
}

TEST_F(QyHeartbeat, AClientTakesTheQuickestReplyAsItsBase)
{
    QyFakeSettings()->hostTime = 7000;
    StartClient();
    // The client's time is at least the time of the host's reply.
    EXPECT_GE(m_multi->Now(), 7000);
    // Replies whose t - r are 1000 and 990, in either order, leave a base of 990.
    for (int order = 0; order < 2; ++order) {
        QyFakeReset();
        QyFakeSettings()->hostTime = 0;
        StartClient();
        m_clock.Set(100000);
        uint32_t first = order ? 100000 - 990 : 100000 - 1000;
        uint32_t second = order ? 100000 - 1000 : 100000 - 990;
        InjectRecord(0xfffe, 3, TimeRecord(0xfffe, first));
        InjectRecord(0xfffe, 3, TimeRecord(0xfffe, second));
        EXPECT_EQ(-22, Drain());
        EXPECT_EQ(100000 - 990, m_multi->Now()) << order;
    }
}

TEST_F(QyHeartbeat, ADelayedReplyStillSetsTheClientsTime)
{
    // The reply takes 300 ms: it carries the host's time when it was sent.
    QyFakeSettings()->timeReply = 0;
    QyFakeSettings()->firstPlayerId = 3;
    Start();
    QyMPlayer_Struct player{};
    std::strcpy(player.shortName, "late");
    m_clock.SetStep(1);
    // The host's reply arrives with the first pump of the wait: inject it before the join.
    InjectRecord(0xfffe, 3, TimeRecord(0xfffe, 40000));
    EXPECT_EQ(0, m_multi->OpenAndJoin(7, nullptr, &player));
    m_clock.SetStep(0);
    int32_t now = m_multi->Now();
    EXPECT_GE(now, 40000);
    EXPECT_LT(now, 40000 + 1000);
    // The client's clock then runs with the host's.
    m_clock.Advance(300);
    EXPECT_EQ(now + 300, m_multi->Now());
}

TEST_F(QyHeartbeat, NoReplyWithinTheWaitIsATimeOut)
{
    QyFakeSettings()->timeReply = 0;
    Start();
    QyMPlayer_Struct player{};
    m_clock.SetStep(7);
    EXPECT_EQ(-27, m_multi->OpenAndJoin(7, nullptr, &player));
    m_clock.SetStep(0);
    QyMSession_Struct session{};
    EXPECT_EQ(-1, m_multi->CurrentSession(&session));  // the session was closed again
    EXPECT_EQ(2, FakeSentRecords(QYM_SYS_TIMESYNC));
}

TEST_F(QyHeartbeat, AClientRequestsTimeAfterEvery16thMessageUpTo256)
{
    StartClient();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(0, m_multi->Send(3, 0xfffe, "m", 1, 0, 0));
    EXPECT_EQ(16, FakeSentRecords(QYM_SYS_TIMESYNC));
}

TEST_F(QyHeartbeat, TheHostAnswersTimeRequestsAndDropsSilentPlayers)
{
    StartHost();
    m_multi->HeartBeatControl(1000);  // raised to 6000: beat 1000, resend 2000
    m_clock.Advance(10000);           // past the first resend check
    InjectRecord(5, 0xfffe, TimeRecord(5, 0));
    EXPECT_EQ(-22, Drain());
    std::vector<SentPacket> sent = FakeSent();
    ASSERT_EQ(1u, sent.size());
    QyMServer_Struct reply;
    std::memcpy(&reply, sent[0].bytes.data(), sizeof reply);
    EXPECT_EQ(QYM_SYS_TIMESYNC, reply.code);
    EXPECT_EQ(0xfffeu, sent[0].from);
    EXPECT_EQ(5u, sent[0].to);
    EXPECT_EQ(uint32_t(m_multi->Now()), reply.extra);
    // Heard from now and then: the player stays.
    for (int i = 0; i < 4; ++i) {
        m_clock.Advance(2500);
        Inject(5, 0xfffe, MakePacket(uint32_t(2 + i), 0, 1, "beat", 0, QY_TAG_UNACKED));
        EXPECT_EQ(-22, Drain());
    }
    EXPECT_EQ(0, QyFakeCounts()->deletePlayer);
    // Silent for longer than the time-out: removed at the next check and reported.
    QyFakeClearSent();
    m_clock.Advance(6001);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1, QyFakeCounts()->deletePlayer);
    EXPECT_EQ(5u, QyFakeCounts()->lastDeleted);
    EXPECT_EQ(1, FakeSentRecords(QYM_SYS_SESSION_LOST));
    int kind = 0;
    std::string local = Take(*m_multi, 0xfffe, nullptr, &kind);
    EXPECT_EQ(3, kind);
    QyMServer_Struct lost;
    std::memcpy(&lost, local.data(), sizeof lost);
    EXPECT_EQ(QYM_SYS_SESSION_LOST, lost.code);
    EXPECT_EQ(0xfffeu, lost.player);
    // Reported once.
    m_clock.Advance(10000);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1, QyFakeCounts()->deletePlayer);
}

TEST_F(QyHeartbeat, AClientBeatsAndReportsASilentHostOnce)
{
    StartClient();
    m_multi->HeartBeatControl(6000);
    Inject(0xfffe, 3, MakePacket(2, 0, 1, "host", 0, QY_TAG_UNACKED));
    EXPECT_EQ(-22, Drain());
    Take(*m_multi, 3);
    QyFakeSettings()->timeReply = 0;
    QyFakeClearSent();
    m_clock.Advance(1001);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1, FakeSentRecords(QYM_SYS_TIMESYNC));  // "Thump"
    // Traffic to the host counts as a beat.
    m_clock.Advance(500);
    ASSERT_EQ(0, m_multi->Send(3, 0xfffe, "m", 1, 0, 0));
    int beforeBeats = FakeSentRecords(QYM_SYS_TIMESYNC);
    m_clock.Advance(900);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(beforeBeats, FakeSentRecords(QYM_SYS_TIMESYNC));
    // The silence is checked with the resends, the first 10 s after construction.
    m_clock.Advance(10000);
    EXPECT_EQ(-22, Drain());
    int kind = 0;
    uint32_t from = 0;
    std::string lost = Take(*m_multi, 3, &from, &kind);
    EXPECT_EQ(3, kind);
    EXPECT_EQ(0xfffeu, from);
    EXPECT_EQ(QYM_SYS_SESSION_LOST, int32_t(QyGetLong(reinterpret_cast<const uint8_t*>(lost.data()))));
    m_clock.Advance(7000);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(0, m_multi->CheckMessages());
}

}  // namespace
