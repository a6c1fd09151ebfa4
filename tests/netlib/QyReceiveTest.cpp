// The receive queue, system records and the receive rounds.
#include "NetlibTestSupport.h"

#include <thread>

namespace {

using QyReceive = FakeServiceTest;

// Builds the raw bytes of a system record. The struct is zeroed first, so fields other than the
// code and the player are 0, and the tests inject it without wrapping it by MakePacket.
std::vector<uint8_t> SystemRecord(int32_t code, uint32_t player = 0)
{
    QyMServer_Struct r{};
    r.code = code;
    r.player = player;
    std::vector<uint8_t> bytes(sizeof r);
    std::memcpy(bytes.data(), &r, sizeof r);
    return bytes;
}

TEST_F(QyReceive, ATooSmallBufferKeepsTheMessageForASecondAttempt)
{
    StartHost();
    Inject(1, 0xfffe, MakePacket(2, 0, 1, "0123456789", 0, QY_TAG_UNACKED));
    EXPECT_EQ(-22, Drain());
    char buffer[10];
    // length goes in as the room in the buffer and comes out as the size of the message. The first
    // call offers 4 and is refused with -5, but sets length to 10, so the second call can pass the
    // same variable unchanged and succeeds.
    uint32_t length = 4, from = 0, to = 0;
    int32_t time = 0;
    EXPECT_EQ(-5, m_multi->GetToPlayer(0xfffe, buffer, &length, &from, &to, &time));
    EXPECT_EQ(10u, length);
    EXPECT_EQ(1, m_multi->CheckMessages());
    EXPECT_EQ(0, m_multi->GetToPlayer(0xfffe, buffer, &length, &from, &to, &time));
    EXPECT_EQ(std::string("0123456789"), std::string(buffer, length));
    EXPECT_EQ(1u, from);
    EXPECT_EQ(0xfffeu, to);
    // The successful read removed the message, so a third attempt finds nothing.
    EXPECT_EQ(-22, m_multi->GetToPlayer(0xfffe, buffer, &length, &from, &to, &time));
}

TEST_F(QyReceive, MessagesComeByPriorityThenTimeStamp)
{
    StartHost();
    Inject(1, 0xfffe, MakePacket(2, 0, 1, "p4 late", 0, QY_TAG_UNACKED, 0, 4, 50));
    Inject(1, 0xfffe, MakePacket(3, 0, 1, "p4 early", 0, QY_TAG_UNACKED, 0, 4, 20));
    Inject(1, 0xfffe, MakePacket(4, 0, 1, "p0", 0, QY_TAG_UNACKED, 0, 0, 90));
    Inject(1, 2, MakePacket(5, 0, 1, "to 2", 0, QY_TAG_UNACKED, 0, 7, 10));
    EXPECT_EQ(-22, Drain());
    char buffer[64];
    uint32_t length = sizeof buffer, from, to;
    int32_t time = 0;
    // GetPrio picks the message with priority 7 although the other three stand before it in the
    // order; GetTop would deliver it last.
    EXPECT_EQ(0, m_multi->GetPrio(7, buffer, &length, &from, &to, &time));
    EXPECT_EQ("to 2", std::string(buffer, length));
    EXPECT_EQ(10, time);
    std::vector<std::string> order;
    for (;;) {
        // Must be set again on each round, because GetTop overwrites it with the message's size.
        // After "p0" it would be 2, too little for the 8 characters of "p4 early", and the loop
        // would end early.
        length = sizeof buffer;
        if (m_multi->GetTop(buffer, &length, &from, &to, &time) != 0)
            break;
        order.push_back(std::string(buffer, length));
    }
    // Lower priority numbers come first: "p0" leads in spite of its time 90. Time decides only
    // between the two messages of priority 4, where 20 goes before 50.
    EXPECT_EQ((std::vector<std::string>{"p0", "p4 early", "p4 late"}), order);
}

TEST_F(QyReceive, KindsAreReportedByTheFirstWord)
{
    StartHost();
    Inject(0xfffe, 0xfffe, SystemRecord(QYM_SYS_PLAYER_CREATED, 4));
    EXPECT_EQ(-22, Drain());
    int kind = 0;
    uint32_t from = 0;
    // Take also reports the sender and the kind. A system record is kind 3 and arrives whole, at
    // the full size of the struct.
    std::string record = Take(*m_multi, 0xfffe, &from, &kind);
    EXPECT_EQ(3, kind);
    EXPECT_EQ(sizeof(QyMServer_Struct), record.size());
    EXPECT_EQ(0xfffeu, from);
}

TEST_F(QyReceive, DroppedRecordsNeverReachTheQueueOrTheCallback)
{
    StartHost();
    // Static because the callback is a lambda without captures and so cannot reach a local
    // variable. It therefore outlives the test body and is cleared in case the test runs again in
    // the same process.
    static std::vector<int32_t> codes;
    codes.clear();
    Inject(0xfffe, 0xfffe, SystemRecord(QYM_SYS_DROPPED));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(0, m_multi->CheckMessages());
    m_multi->SysMsgNotify([](QyMServer_Struct* r, uint32_t, uint32_t) { codes.push_back(r->code); });
    Inject(0xfffe, 0xfffe, SystemRecord(QYM_SYS_DROPPED));
    Inject(0xfffe, 0xfffe, SystemRecord(QYM_SYS_PLAYER_DELETED, 3));
    EXPECT_EQ(-22, Drain());
    // Two records were injected, but the dropped one is filtered out before the callback, so only
    // the deletion is noted.
    EXPECT_EQ((std::vector<int32_t>{QYM_SYS_PLAYER_DELETED}), codes);
    EXPECT_EQ(0, m_multi->CheckMessages());  // with a callback nothing is queued
    // Taking the callback away sends later records to the queue again, as the count of 1 below
    // shows.
    m_multi->SysMsgNotify(nullptr);
    Inject(0xfffe, 0xfffe, SystemRecord(QYM_SYS_PLAYER_DELETED, 3));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1, m_multi->CheckMessages());
}

TEST_F(QyReceive, WaitingPacketsToADeletedPlayerAreForgotten)
{
    StartHost();
    // The last argument asks for guaranteed delivery, so the packet waits for an acknowledgement
    // and GuaranteedReceived(0) answers 0.
    ASSERT_EQ(0, m_multi->Send(0xfffe, 3, "hello", 5, 0, 1));
    EXPECT_EQ(0, m_multi->GuaranteedReceived(0));
    Inject(0xfffe, 0xfffe, SystemRecord(QYM_SYS_PLAYER_DELETED, 3));
    EXPECT_EQ(-22, Drain());
    // No acknowledgement ever came from player 3. The answer turns to 1 only because the deletion
    // record removed the packet that was waiting for it.
    EXPECT_EQ(1, m_multi->GuaranteedReceived(0));
}

TEST_F(QyReceive, ReceiveAllStopsWhenTheBudgetIsUsed)
{
    StartHost();
    for (int i = 0; i < 3; ++i)
        Inject(1, 0xfffe, MakePacket(uint32_t(2 + i), 0, 1, "m", 0, QY_TAG_UNACKED));
    // A budget of 0 still takes every packet while the clock stands.
    EXPECT_EQ(-22, m_multi->ReceiveAll(0));
    EXPECT_EQ(3, m_multi->CheckMessages());
    // A clock that moves 5 ms a reading ends a 0 budget before the first packet.
    Inject(1, 0xfffe, MakePacket(8, 0, 1, "m", 0, QY_TAG_UNACKED));
    Inject(1, 0xfffe, MakePacket(9, 0, 1, "m", 0, QY_TAG_UNACKED));
    m_clock.SetStep(5);
    // The budget is already exceeded when it is first compared, so the call ends with -27 rather
    // than the -22 of an emptied inbox, and both packets stay with the plug-in.
    EXPECT_EQ(-27, m_multi->ReceiveAll(0));
    m_clock.SetStep(0);
    EXPECT_EQ(2, QyFakeInboxCount());
}

TEST_F(QyReceive, TheReceiveThreadReceivesAndAcknowledges)
{
    StartHost();
    ASSERT_EQ(0, m_multi->ReceiveThread());
    EXPECT_EQ(0, m_multi->ReceiveThread());  // already running
    Inject(1, 0xfffe, MakePacket(2, 0, 1, "threaded"));
    // Polls for about two seconds at least before giving up. The test calls neither Drain nor
    // Flush, so an acknowledgement can come only from the receive thread.
    for (int i = 0; i < 2000 && QyFakeSentCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stops the test if nothing was sent, since the first sent packet is read below without
    // another check.
    ASSERT_EQ(1, QyFakeSentCount());
    EXPECT_EQ("threaded", Take(*m_multi, 0xfffe));
    EXPECT_EQ(QyPacketId(2, 0), QyUnpackHeader(FakeSentPackets()[0].bytes.data()).ack);
    // The receive thread is still running at this point, so this also covers closing a service
    // under it.
    EXPECT_EQ(0, m_multi->CloseService());
}

}  // namespace
