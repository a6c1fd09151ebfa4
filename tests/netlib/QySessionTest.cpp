// Sessions, players and groups, and the player list.
#include "NetlibTestSupport.h"
#include "netlib/QyPlayerList.h"

namespace {

using QySession = FakeServiceTest;

TEST_F(QySession, CreateFillsTheTypeTextWhenEmpty)
{
    // An empty type is filled from the password: no password gives "Normal", a password gives
    // "Restricted". A type the caller has set stays as it is, password or not.
    struct Case {
        const char* type;
        const char* password;
        const char* expected;
    } cases[] = {{"", "", "Normal"}, {"", "secret", "Restricted"}, {"Custom", "secret", "Custom"}};
    for (const Case& c : cases) {
        Start();
        QyMSession_Struct session{};
        std::strcpy(session.type, c.type);
        std::strcpy(session.password, c.password);
        EXPECT_EQ(1, m_multi->Create(&session));
        QyMSession_Struct current{};
        EXPECT_EQ(0, m_multi->CurrentSession(&current));
        EXPECT_STREQ(c.expected, current.type);
        // The session of this round is still open, so another Create is refused with -2. The
        // object is therefore dropped at the end of each round, and the next case begins with
        // Start.
        EXPECT_EQ(-2, m_multi->Create(&session));
        m_multi.reset();
    }
}

// Without a session CurrentSession reports -1 and the calls that act on one report -25. That check
// comes before the arguments matter: the null pointers and the unknown group 60 give the same -25.
TEST_F(QySession, SessionCallsNeedASession)
{
    Start();
    QyMSession_Struct session{};
    QyMPlayer_Struct player{};
    EXPECT_EQ(-1, m_multi->CurrentSession(&session));
    EXPECT_EQ(-25, m_multi->StopJoin());
    EXPECT_EQ(-25, m_multi->Join(&player));
    EXPECT_EQ(-25, m_multi->DeletePlayer(1));
    EXPECT_EQ(-25, m_multi->NewGroup(&player));
    EXPECT_EQ(-25, m_multi->DeleteGroup(60));
    EXPECT_EQ(-25, m_multi->JoinGroup(60, 1));
    EXPECT_EQ(-25, m_multi->QuitGroup(60, 1));
    EXPECT_EQ(-25, m_multi->LocateExChat(1, "x"));
    EXPECT_EQ(-25, m_multi->GetPlayerData(1, nullptr, nullptr));
    int found = 0;
    auto count = [](QyMSession_Struct*, void* c, uint32_t) -> int32_t { return ++*static_cast<int*>(c); };
    // Listing sessions works without an open one. The fake reports exactly one session, so the
    // callback raises found to 1.
    EXPECT_EQ(0, m_multi->EnumSessions(count, &found, 0));
    EXPECT_EQ(1, found);
    ASSERT_EQ(1, m_multi->Create(&session));
    EXPECT_EQ(-2, m_multi->EnumSessions(count, &found, 0));
    EXPECT_EQ(0, m_multi->StopJoin());
    // StopJoin was called twice in this test. A count of 1 shows that the refused first call did
    // not reach the plug-in.
    EXPECT_EQ(1, QyFakeCounts()->stopJoin);
}

TEST_F(QySession, TheHostsPlayersKeepTheHostId)
{
    StartHost();
    QyMPlayer_Struct player{};
    std::strcpy(player.shortName, "p1");
    EXPECT_EQ(0, m_multi->Join(&player));
    // The fake computes firstPlayerId + g_nextId++ - 1, here 1 + 1 - 1 = 1.
    EXPECT_EQ(1u, player.id);
    EXPECT_EQ(0, FakeSentRecords(QYM_SYS_TIMESYNC));
    // The host id 0xfffe cannot be deleted like a player; the call reports -17.
    EXPECT_EQ(-17, m_multi->DeletePlayer(0xfffe));
    // Sends from 0 for all that this machine sent: the host's own packets are waiting.
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "x", 1, 0, 1));
    // The answer is 0 while the packet sent above has no acknowledgement. After CloseSession has
    // emptied the queues, the same call gives 1.
    EXPECT_EQ(0, m_multi->GuaranteedReceived(0));
}

TEST_F(QySession, OpenAndJoinPassesAtMost15PasswordCharacters)
{
    Start();
    QyMPlayer_Struct player{};
    m_clock.SetStep(1);
    EXPECT_EQ(0, m_multi->OpenAndJoin(7, "abcdefghijklmnopqrst", &player));
    m_clock.SetStep(0);
    // Of the 20 characters passed, a to o are kept. With the terminating zero they fill the 16
    // bytes of lastOpenPassword.
    EXPECT_STREQ("abcdefghijklmno", QyFakeCounts()->lastOpenPassword);
    EXPECT_EQ(-2, m_multi->OpenAndJoin(7, nullptr, &player));
}

TEST_F(QySession, AClientsSecondLocalPlayerTakesOverTheOwnId)
{
    // The ids count up from 3 here, so the first player has 3 and the second join gets 3 + 2 - 1 =
    // 4.
    StartClient(3);
    QyMPlayer_Struct second{};
    std::strcpy(second.shortName, "two");
    EXPECT_EQ(0, m_multi->Join(&second));
    EXPECT_EQ(4u, second.id);
    EXPECT_EQ(0, FakeSentRecords(QYM_SYS_TIMESYNC));  // only the first player asks for the time
    // A request from the own id goes out from player 3.
    m_multi->SendTimeSync(0xfffe);
    ASSERT_EQ(1u, FakeSent().size());
    EXPECT_EQ(3u, FakeSent()[0].from);
    EXPECT_EQ(0, m_multi->DeletePlayer(3));
    // Clearing the record makes index 0 the next request, not the one sent before.
    QyFakeClearSent();
    m_multi->SendTimeSync(0xfffe);
    EXPECT_EQ(4u, FakeSent()[0].from);
    EXPECT_EQ(0, m_multi->DeletePlayer(4));
    QyFakeClearSent();
    m_multi->SendTimeSync(0xfffe);
    // With both local players deleted there is no own id left, and the request goes out from 0.
    EXPECT_EQ(0u, FakeSent()[0].from);
}

TEST_F(QySession, CloseSessionEmptiesEveryQueue)
{
    StartHost();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "x", 1, 0, 1));
    Inject(1, 0xfffe, MakePacket(2, 0, 1, "queued"));
    Inject(1, 0xfffe, MakePacket(3, 0, 2, "part"));
    // -22 is the fake's answer for an empty inbox, so both injected packets have moved into the
    // library's own queues before the close.
    EXPECT_EQ(-22, Drain());
    // A message must be waiting here, or the 0 expected after CloseSession would prove nothing.
    EXPECT_EQ(1, m_multi->CheckMessages());
    EXPECT_EQ(0, m_multi->CloseSession());
    EXPECT_EQ(1, QyFakeCounts()->closeSession);
    EXPECT_EQ(0, m_multi->CheckMessages());
    EXPECT_EQ(1, m_multi->GuaranteedReceived(0));
    QyMStatus_Struct status{};
    m_multi->GetQStatus(&status);
    EXPECT_EQ(0u, status.acksWaiting);
    EXPECT_EQ(0u, status.partsWaiting);
    // The sequence starts again and the same packet is new again.
    QyMSession_Struct session{};
    ASSERT_EQ(1, m_multi->Create(&session));
    QyFakeClearSent();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "y", 1, 0, 0));
    // The send before the close already used up a sequence number. Had the count run on, this
    // packet would carry more than 1.
    EXPECT_EQ(1u, QyUnpackHeader(FakeSentPackets()[0].bytes.data()).sequence);
}

TEST_F(QySession, SendSysOnlyToOrFromTheHost)
{
    StartClient(3);
    QyMServer_Struct record{};
    // One end of a system record has to be the host: 3 to 4 has none and fails, while 3 to 0xfffe
    // passes.
    EXPECT_EQ(-1, m_multi->SendSys(3, 4, &record));
    EXPECT_EQ(-1, m_multi->SendSys(0xfffe, 4, &record));  // a client is not the host
    EXPECT_EQ(0, m_multi->SendSys(3, 0xfffe, &record));
    ASSERT_EQ(1u, FakeSent().size());
    EXPECT_EQ(100u, FakeSent()[0].bytes.size());
}

TEST_F(QySession, ThePlayerListIsASnapshotWithLookups)
{
    StartHost();
    QyFakeAddPlayer(1, "Ann");
    QyFakeAddPlayer(2, "Bob");
    CQyPlayerList list;
    // The list is empty until the first UpdatePlayerList, and lookups on it give null.
    EXPECT_EQ(nullptr, list.FindPlayer(1u));
    EXPECT_EQ(nullptr, list.GetPlayer(0));
    EXPECT_EQ(0, list.UpdatePlayerList(m_multi.get()));
    EXPECT_EQ(2, list.PlayerCount());
    ASSERT_NE(nullptr, list.FindPlayer("bOB"));
    EXPECT_EQ(2u, list.FindPlayer("bOB")->id);
    // Names match without regard to case but only as a whole, so the start of "Bob" finds nothing.
    EXPECT_EQ(nullptr, list.FindPlayer("Bo"));
    EXPECT_STREQ("Ann", list.FindPlayer(1u)->shortName);
    EXPECT_EQ(nullptr, list.GetPlayer(-1));
    // With two players the valid indexes are 0 and 1; -1 and 2 lie just outside.
    EXPECT_EQ(nullptr, list.GetPlayer(2));
    QyFakeAddPlayer(3, "Cy");
    EXPECT_EQ(2, list.PlayerCount());
    list.UpdatePlayerList(m_multi.get());
    // The update replaces the old snapshot. Appending to it would give 2 + 3 = 5.
    EXPECT_EQ(3, list.PlayerCount());
}

}  // namespace
