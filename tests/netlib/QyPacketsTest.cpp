// Numbered packets, acknowledgements and resends, seen on the wire of the fake plug-in.
#include "NetlibTestSupport.h"

namespace {

using QyPackets = FakeServiceTest;

QYNetValues Header(const SentPacket& p)
{
    return QyUnpackHeader(p.bytes.data());
}

QyMStats_Struct Stats(CQyMulti& multi)
{
    QyMStats_Struct s{};
    multi.GetStats(&s);
    return s;
}

int Waiting(CQyMulti& multi)
{
    QyMStatus_Struct s{};
    multi.GetQStatus(&s);
    return int(s.guaranteedWaiting);
}

TEST_F(QyPackets, ADataPacketHasTheExactLayout)
{
    StartHost();
    m_clock.Advance(7);  // the host's time starts at 0 with the session
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "ABCDE", 5, 4, 1));
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0xfffeu, sent[0].from);
    EXPECT_EQ(1u, sent[0].to);
    const std::vector<uint8_t> expected = {
        0x02, 0x00, 0x00, 0x00,  // sequence 1, no resend, no acknowledgement
        0x54, 0x00, 0x01, 0x00,  // priority 4, length 5, one part, index 0, tag 0
        0x07, 0x00, 0x00, 0x00,  // send time
        'A', 'B', 'C', 'D', 'E',
        0x00, 0x00,              // reserved
        0x01, 0xb7,              // checksum 439, high byte first
    };
    EXPECT_EQ(expected, sent[0].bytes);
    EXPECT_EQ(1, Waiting(*m_multi));
}

TEST_F(QyPackets, AnAcknowledgementPacketHasTheExactLayout)
{
    StartHost();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "A", 1, 0, 0));  // uses sequence 1
    Inject(1, 0xfffe, MakePacket(5, 0, 1, "xy"));
    EXPECT_EQ(-22, Drain());
    QyFakeClearSent();
    m_multi->Flush();
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0xfffeu, sent[0].from);
    EXPECT_EQ(1u, sent[0].to);
    const std::vector<uint8_t> expected = {
        0x04, 0x00, 0x50, 0x00,  // sequence 2, acknowledging packet 0x50 (sequence 5, part 0)
        0x0f, 0x00, 0x01, 0x00,  // priority 15, no payload, one part
        0x00, 0x00, 0x00, 0x00,  // no time
        0x00, 0x00,              // reserved
        0x00, 0x6e,              // checksum 110
    };
    EXPECT_EQ(expected, sent[0].bytes);
    EXPECT_EQ("xy", Take(*m_multi, 0xfffe));
}

TEST_F(QyPackets, ALaterPartOfAnUnguaranteedMessageHasTheExactLayout)
{
    QyFakeSettings()->maxPacket = 20;  // four bytes of payload per part
    StartHost();
    m_clock.Advance(3);
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "ABCDEF", 6, 9, 0));
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(2u, sent.size());
    const std::vector<uint8_t> expected = {
        0x02, 0x00, 0x00, 0x00,  // sequence 1, no resend, no acknowledgement
        0x29, 0x00, 0x12, 0x55,  // priority 9, length 2, two parts, index 1, tag 0x55
        0x03, 0x00, 0x00, 0x00,  // send time
        'E', 'F',
        0x00, 0x00,              // reserved
        0x01, 0x29,              // checksum 297, high byte first
    };
    EXPECT_EQ(expected, sent[1].bytes);
}

TEST_F(QyPackets, ARefusedMessageStillUsesASequenceNumber)
{
    StartHost();
    std::vector<uint8_t> big(4097, 'b');
    EXPECT_EQ(-26, m_multi->Send(0xfffe, 1, big.data(), uint32_t(big.size()), 0, 1));
    EXPECT_TRUE(FakeSentPackets().empty());
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "x", 1, 0, 0));
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(2u, Header(sent[0]).sequence);
}

TEST_F(QyPackets, UnguaranteedPacketsAreTaggedAndNotKept)
{
    StartHost();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "AB", 2, 3, 0));
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QY_TAG_UNACKED, Header(sent[0]).tag);
    EXPECT_EQ(0, Waiting(*m_multi));
    EXPECT_EQ(1, m_multi->GuaranteedReceived(0));
}

struct CutCase {
    uint16_t maxPacket;
    uint32_t length;
    int result;
    uint32_t parts;
};

TEST_F(QyPackets, MessagesAreCutByThePacketSize)
{
    const CutCase cases[] = {
        {2048, 2032, 0, 1}, {2048, 2033, 0, 2}, {2048, 4096, 0, 3}, {512, 4096, 0, 9},
        {272, 4096, -26, 0}, {2048, 4097, -26, 0}, {16, 1, -26, 0},
    };
    for (const CutCase& c : cases) {
        QyFakeReset();
        QyFakeSettings()->maxPacket = c.maxPacket;
        StartHost();
        std::vector<uint8_t> message(c.length);
        for (size_t i = 0; i < message.size(); ++i)
            message[i] = uint8_t(i * 7 + 1);
        EXPECT_EQ(c.result, m_multi->Send(0xfffe, 1, message.data(), c.length, 2, 1)) << c.maxPacket << "/" << c.length;
        std::vector<SentPacket> sent = FakeSentPackets();
        ASSERT_EQ(c.parts, sent.size()) << c.maxPacket << "/" << c.length;
        std::vector<uint8_t> joined;
        for (uint32_t i = 0; i < sent.size(); ++i) {
            QYNetValues v = Header(sent[i]);
            EXPECT_EQ(c.parts, v.parts);
            EXPECT_EQ(i, v.index);
            EXPECT_EQ(1u, v.sequence);
            EXPECT_EQ(v.length + 16, sent[i].bytes.size());
            EXPECT_TRUE(QyChecksumOk(sent[i].bytes.data(), uint32_t(sent[i].bytes.size())));
            joined.insert(joined.end(), sent[i].bytes.begin() + 12, sent[i].bytes.end() - 4);
        }
        if (c.parts) {
            EXPECT_EQ(message, joined);
        }
        m_multi.reset();
    }
}

TEST_F(QyPackets, LargePacketsOfAPlugInFitTheReceiveBuffer)
{
    // A service with 4000-byte packets: one part carries 3984 bytes, far above the 2064 bytes
    // that a fixed buffer would hold.
    QyFakeSettings()->maxPacket = 4000;
    StartHost();
    std::string payload(3984, 'q');
    payload[3983] = 'z';
    Inject(1, 0xfffe, MakePacket(9, 0, 1, payload, 0, QY_TAG_UNACKED));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(payload, Take(*m_multi, 0xfffe));
}

TEST_F(QyPackets, APlugInClaimingMoreThanTheBufferIsNotBelieved)
{
    StartHost();
    QyFakeSettings()->lieAboutLength = 1;
    Inject(1, 0xfffe, MakePacket(9, 0, 1, "abc", 0, QY_TAG_UNACKED));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(0, m_multi->CheckMessages());
    EXPECT_EQ(1u, Stats(*m_multi).damaged);
}

TEST_F(QyPackets, TheSequenceNumberAfter0x7ffIsOne)
{
    StartHost();
    for (int i = 0; i < 0x7ff + 1; ++i)
        ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "x", 1, 0, 0));
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(0x800u, sent.size());
    EXPECT_EQ(0x7ffu, Header(sent[0x7fe]).sequence);
    EXPECT_EQ(1u, Header(sent[0x7ff]).sequence);
}

TEST_F(QyPackets, PartsAreReassembledInAnyOrder)
{
    StartHost();
    std::string a(100, 'a'), b(100, 'b'), c(50, 'c');
    Inject(1, 0xfffe, MakePacket(3, 2, 3, c, 0, QY_TAG_UNACKED, 0, 2, 40));
    Inject(1, 0xfffe, MakePacket(3, 0, 3, a, 0, QY_TAG_UNACKED, 0, 2, 40));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(0, m_multi->CheckMessages());
    // A part of another sender with the same numbers does not complete the message.
    Inject(2, 0xfffe, MakePacket(3, 1, 3, b, 0, QY_TAG_UNACKED));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(0, m_multi->CheckMessages());
    Inject(1, 0xfffe, MakePacket(3, 1, 3, b, 0, QY_TAG_UNACKED));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1, m_multi->CheckMessages());
    EXPECT_EQ(a + b + c, Take(*m_multi, 0xfffe));
    QyMStatus_Struct status{};
    m_multi->GetQStatus(&status);
    EXPECT_EQ(1u, status.partsWaiting);  // the stray part of player 2
}

TEST_F(QyPackets, ADamagedPacketChangesNothingButAsksForAResend)
{
    StartHost();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "hello", 5, 0, 1));
    uint32_t waitingId = QyPacketId(1, 0);
    // Checksum bytes swapped; the packet also carries the acknowledgement of the waiting packet.
    std::vector<uint8_t> swapped = MakePacket(6, 0, 1, "data", waitingId);
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
    // A header whose length disagrees with the packet's size.
    std::vector<uint8_t> longer = MakePacket(7, 0, 1, "data", waitingId);
    longer.push_back(0);
    std::vector<uint8_t> tooShort = {1, 2, 3};
    Inject(1, 0xfffe, swapped);
    Inject(1, 0xfffe, longer);
    Inject(1, 0xfffe, tooShort);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(0, m_multi->CheckMessages());
    EXPECT_EQ(1, Waiting(*m_multi));  // the acknowledgement words were not believed
    EXPECT_EQ(3u, Stats(*m_multi).damaged);
    QyFakeClearSent();
    m_multi->Flush();
    std::vector<SentPacket> acks = FakeSentPackets();
    ASSERT_EQ(2u, acks.size());
    EXPECT_EQ(QyPacketId(6, 0) + 0x8000, Header(acks[0]).ack);
    EXPECT_EQ(QyPacketId(7, 0) + 0x8000, Header(acks[1]).ack);
}

TEST_F(QyPackets, AResendRequestResendsTheWaitingPacketOnce)
{
    StartHost();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "hello", 5, 0, 1));
    std::vector<uint8_t> original = FakeSentPackets()[0].bytes;
    QyFakeClearSent();
    Inject(1, 0xfffe, MakePacket(2, 0, 1, "", QyPacketId(1, 0) + 0x8000));
    // A request for a packet that no longer waits does nothing.
    Inject(1, 0xfffe, MakePacket(3, 0, 1, "", QyPacketId(9, 0) + 0x8000));
    EXPECT_EQ(-22, Drain());
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(1u, sent[0].to);
    EXPECT_EQ(1u, Header(sent[0]).resend);
    EXPECT_EQ(0x03, sent[0].bytes[0]);  // the resend flag is bit 0 of the first byte
    // Apart from the resend flag and the checksum it is the packet sent first.
    EXPECT_TRUE(std::equal(original.begin() + 1, original.end() - 2, sent[0].bytes.begin() + 1));
    EXPECT_EQ(1u, Stats(*m_multi).resent);
    EXPECT_EQ(1, Waiting(*m_multi));
}

TEST_F(QyPackets, DuplicatesAreDroppedButAcknowledgedAgain)
{
    StartHost();
    std::vector<uint8_t> first = MakePacket(4, 0, 1, "once");
    std::vector<uint8_t> resent = MakePacket(4, 0, 1, "once", 0, 0, 1);
    Inject(1, 0xfffe, first);
    Inject(1, 0xfffe, resent);
    Inject(1, 0xfffe, resent);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1, m_multi->CheckMessages());
    QyFakeClearSent();
    m_multi->Flush();
    EXPECT_EQ(3u, FakeSentPackets().size());
    // A packet the transport delivered twice is stored once.
    std::vector<uint8_t> other = MakePacket(5, 0, 1, "twice");
    Inject(1, 0xfffe, other);
    Inject(1, 0xfffe, other);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(2, m_multi->CheckMessages());
    // The same sequence number with another send time is a packet of a later round of the
    // sequence numbers, not a copy.
    Inject(1, 0xfffe, MakePacket(5, 0, 1, "again", 0, 0, 0, 4, 777));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(3, m_multi->CheckMessages());
    // A resend whose original was lost is stored once, and the original held up on the way
    // behind it is not stored again.
    Inject(2, 0xfffe, MakePacket(4, 0, 1, "late", 0, 0, 1));
    Inject(2, 0xfffe, MakePacket(4, 0, 1, "late", 0, 0, 1));
    Inject(2, 0xfffe, MakePacket(4, 0, 1, "late"));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(4, m_multi->CheckMessages());
    // The same packet for another local player is another arrival.
    Inject(2, 5, MakePacket(4, 0, 1, "late", 0, 0, 1));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(5, m_multi->CheckMessages());
}

TEST_F(QyPackets, AcknowledgementsArePiggyBackedOnGuaranteedPackets)
{
    StartHost();
    Inject(1, 0xfffe, MakePacket(4, 0, 1, "ping"));
    EXPECT_EQ(-22, Drain());
    QyFakeClearSent();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "pong", 4, 0, 1));
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QyPacketId(4, 0), Header(sent[0]).ack);
    QyFakeClearSent();
    m_multi->Flush();
    EXPECT_TRUE(FakeSentPackets().empty());
}

TEST_F(QyPackets, AnAcknowledgementConfirmsDeliveryAndMeasuresIt)
{
    StartHost();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "hello", 5, 0, 1));
    EXPECT_EQ(0, m_multi->GuaranteedReceived(1));
    EXPECT_EQ(1, m_multi->GuaranteedReceived(2));
    m_clock.Advance(30);
    Inject(1, 0xfffe, MakePacket(2, 0, 1, "", QyPacketId(1, 0)));
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1, m_multi->GuaranteedReceived(1));
    EXPECT_EQ(1, m_multi->GuaranteedReceived(0));
    EXPECT_DOUBLE_EQ(30.0, Stats(*m_multi).maxAckMs);
}

TEST_F(QyPackets, LaterAcknowledgementsResendOlderPacketsAcrossTheWrap)
{
    StartHost();
    for (int i = 0; i < 0x7fe; ++i)
        ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "x", 1, 0, 0));
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "old", 3, 0, 1));  // sequence 0x7ff: id 0x7ff0
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "new", 3, 0, 1));  // sequence 1: id 0x0010
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "next", 4, 0, 1)); // sequence 2: id 0x0020
    QyFakeClearSent();
    Inject(1, 0xfffe, MakePacket(5, 0, 1, "", 0x0010));
    EXPECT_EQ(-22, Drain());
    std::vector<SentPacket> sent = FakeSentPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0x7ffu, Header(sent[0]).sequence);
    EXPECT_EQ(1u, Header(sent[0]).resend);
    EXPECT_EQ(1u, Stats(*m_multi).resentLater);
    // Its detect count is now 5: the next later acknowledgement only counts it down.
    QyFakeClearSent();
    Inject(1, 0xfffe, MakePacket(6, 0, 1, "", 0x0020));
    EXPECT_EQ(-22, Drain());
    EXPECT_TRUE(FakeSentPackets().empty());
    EXPECT_EQ(1, Waiting(*m_multi));
}

TEST_F(QyPackets, LatePacketsAreResentAfterTheResendInterval)
{
    StartHost();
    m_multi->HeartBeatControl(7000);  // beat 1166, resend interval 2332
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "hello", 5, 0, 1));
    QyFakeClearSent();
    m_clock.Advance(2332);
    EXPECT_EQ(0, m_multi->GuaranteedReceived(0));
    EXPECT_TRUE(FakeSentPackets().empty());
    m_clock.Advance(1);
    EXPECT_EQ(0, m_multi->GuaranteedReceived(0));
    ASSERT_EQ(1u, FakeSentPackets().size());
    EXPECT_EQ(1u, Header(FakeSentPackets()[0]).resend);
    // The last-send time moved: no second resend at once.
    EXPECT_EQ(0, m_multi->GuaranteedReceived(0));
    EXPECT_EQ(1u, FakeSentPackets().size());
}

TEST_F(QyPackets, WithTheHeartbeatOffGuaranteedPacketsAreResentEvery2500ms)
{
    StartHost();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "hello", 5, 0, 1));
    m_clock.Advance(10001);  // the first resend check is due 10 s after construction
    QyFakeClearSent();
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1u, FakeSentPackets().size());
    m_clock.Advance(2499);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(1u, FakeSentPackets().size());
    m_clock.Advance(2);
    EXPECT_EQ(-22, Drain());
    EXPECT_EQ(2u, FakeSentPackets().size());
    EXPECT_EQ(0, FakeSentRecords(QYM_SYS_TIMESYNC));  // no beats
}

TEST_F(QyPackets, TheRateIsZeroUntilASecondHasPassed)
{
    StartHost();
    m_multi->ResetStats();
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "12345678", 8, 0, 0));
    QyMStats_Struct s = Stats(*m_multi);
    EXPECT_EQ(0.0, s.bitsPerSecond);
    EXPECT_EQ(1.0, s.packets);
    EXPECT_EQ(24.0, s.bytes);
    m_clock.Advance(2500);
    ASSERT_EQ(0, m_multi->Send(0xfffe, 1, "12345678", 8, 0, 0));
    s = Stats(*m_multi);
    EXPECT_DOUBLE_EQ(48.0 * 8 / 2, s.bitsPerSecond);
    EXPECT_EQ(8u, s.longest);  // a message is measured by its length, not its packets'
}

}  // namespace
