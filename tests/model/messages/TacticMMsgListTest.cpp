// The record list and the batch message: ordering, packing with padding, unpacking of good and
// bad batches, and the replay in cause order.
#include <gtest/gtest.h>

#include <cstring>

#include "MsgTestSupport.h"
#include "model/messages/TacticMMsgList.h"

using namespace msg_test;

namespace {

// A record of the kind as it arrives, with the given header.
std::vector<uint8_t> Raw(uint16_t kind, uint16_t seq, uint16_t afterSeq, uint16_t afterIndex = 0, uint16_t size = 0)
{
    std::vector<uint8_t> r(size ? size : TacticRecordSize(kind), 0);
    const tactic_mmsg_header h{kind, uint16_t(size ? size : TacticRecordSize(kind)), seq, afterSeq, afterIndex};
    std::memcpy(r.data(), &h, sizeof(h));
    return r;
}

// A batch body holding the records; count and byte size as given or as they are.
std::vector<uint8_t> Batch(const std::vector<std::vector<uint8_t>>& records, int count = -1, int size = -1)
{
    std::vector<uint8_t> all;
    for (const auto& r : records)
        all.insert(all.end(), r.begin(), r.end());
    Bytes body;
    body.u32(count < 0 ? uint32_t(records.size()) : uint32_t(count)).u32(7).u32(8).u32(0);
    body.u32(size < 0 ? uint32_t(all.size()) : uint32_t(size)).raw(all).zeros((4 - all.size() % 4) % 4);
    return body;
}

void Unpack(const std::vector<uint8_t>& body, CTacticMMsgList& list)
{
    Decoded<CMultiNetMsg>(body).unpack(list);
}

std::vector<uint16_t> Seqs(const CTacticMMsgList& list)
{
    std::vector<uint16_t> seqs;
    for (const auto& r : list)
        seqs.push_back(r->get_seq());
    return seqs;
}

// Records the order of play and the tick each record starts at. Event i of record s ends at
// 100 s + 10 i.
class RecordingPlayer : public CTacticRecordPlayer {
public:
    void play(CTacticMMsg& record, const CTacticMMsg*, int32_t startTick, CTacticReplayContext&) override
    {
        played.push_back(record.get_seq());
        starts.push_back(startTick);
    }
    int32_t event_end_tick(const CTacticMMsg& record, int32_t index) const override
    {
        return 100 * record.get_seq() + 10 * index;
    }

    std::vector<uint16_t> played;
    std::vector<int32_t> starts;
};

} // namespace

TEST(TacticMMsgList, RecordsAreKeptInSeqOrder)
{
    CTacticMMsgList list;
    for (uint16_t seq : {7, 5, 6})
        list.add(*CreateTacticClientMMsg(Raw(3, seq, 0).data(), 14));
    EXPECT_EQ(Seqs(list), (std::vector<uint16_t>{5, 6, 7}));
    EXPECT_EQ(list.get_head()->get_seq(), 5);
    EXPECT_EQ(list.get_tail()->get_seq(), 7);
    EXPECT_EQ(list.find_seq(6), std::next(list.begin()));
    EXPECT_EQ(list.find_seq(9), list.end());

    // Equal seqs keep the order in which they were added.
    list.add(*CreateTacticClientMMsg(Raw(15, 6, 0).data(), 14));
    auto pos = list.find_seq(6);
    EXPECT_EQ((*pos)->get_kind(), 3);
    EXPECT_EQ((*std::next(pos))->get_kind(), 15);
    EXPECT_EQ(Seqs(list), (std::vector<uint16_t>{5, 6, 6, 7}));
}

TEST(TacticMMsgList, EmptyListGivesAnEmptyBatch)
{
    const CTacticMMsgList list;
    const CMultiNetMsg message(list);
    EXPECT_EQ(Body(message), Bytes().u32(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0).u32(0).get());
    CTacticMMsgList received;
    RoundTrip(message).unpack(received);
    EXPECT_TRUE(received.empty());
}

TEST(TacticMMsgList, BatchIsPaddedToFourBytes)
{
    CTacticMMsgList list;
    list.add(*CreateTacticClientMMsg(Raw(0, 1, 0).data(), 318));
    list.add(*CreateTacticClientMMsg(Raw(1, 2, 1).data(), 24));
    CMultiNetMsg message(list);
    message.set_view_pos(CPoint(10, 11), false);
    const std::vector<uint8_t> body = Body(message);
    ASSERT_EQ(body.size(), 20u + 342 + 2);
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + 16, body.begin() + 20), Bytes().u32(342).get());
    EXPECT_EQ(body[362], 0);
    EXPECT_EQ(body[363], 0);

    const CMultiNetMsg copy = RoundTrip(message);
    EXPECT_EQ(copy.view_pos(), CPoint(10, 11));
    EXPECT_FALSE(copy.force_view());
    CTacticMMsgList received;
    copy.unpack(received);
    EXPECT_EQ(Seqs(received), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(received.get_tail()->get_kind(), 1);
}

TEST(TacticMMsgList, UnknownKindsAreSkipped)
{
    CTacticMMsgList list;
    Unpack(Batch({Raw(3, 1, 0), Raw(25, 2, 1, 0, 12), Raw(15, 3, 1)}), list);
    EXPECT_EQ(Seqs(list), (std::vector<uint16_t>{1, 3}));
}

TEST(TacticMMsgList, BadBatchesAreRefusedAndChangeNothing)
{
    struct Row {
        const char* what;
        std::vector<uint8_t> body;
    };
    std::vector<uint8_t> zeroSize = Raw(3, 2, 0);
    zeroSize[2] = zeroSize[3] = 0;
    std::vector<uint8_t> tooLong = Raw(3, 2, 0);
    tooLong[2] = 200;
    const Row rows[] = {
        {"size word 0", Batch({Raw(3, 1, 0), zeroSize})},
        {"size word past the batch", Batch({Raw(3, 1, 0), tooLong})},
        {"size word of another kind", Batch({Raw(3, 1, 0), Raw(3, 2, 0, 0, 16)})},
        {"more records than counted", Batch({Raw(3, 1, 0), Raw(3, 2, 0)}, 1)},
        {"fewer records than counted", Batch({Raw(3, 1, 0)}, 2)},
        {"a tail shorter than a header", Batch({Raw(3, 1, 0), {1, 2, 3, 4, 5, 6}})},
    };
    for (const Row& row : rows) {
        CTacticMMsgList list;
        list.add(*CreateTacticClientMMsg(Raw(16, 40, 0).data(), 14));
        EXPECT_THROW(Unpack(row.body, list), CStringError) << row.what;
        EXPECT_EQ(Seqs(list), (std::vector<uint16_t>{40})) << row.what;
    }
    // Byte sizes that the body does not hold never get that far.
    EXPECT_THROW(Decoded<CMultiNetMsg>(Batch({Raw(3, 1, 0)}, 1, 400)), CStringError);
    EXPECT_THROW(Decoded<CMultiNetMsg>(Bytes().u32(1).u32(0).u32(0).u32(0).u32(0xFFFFFFF0)), CStringError);
    EXPECT_THROW(Decoded<CMultiNetMsg>(Batch({Raw(3, 1, 0)}, 100000)), CStringError);
}

// Movement 10 causes shooting 11, which causes damage 12; damage 13 is a second effect of the
// movement. The list receives them out of order.
TEST(TacticMMsgList, ReplayFollowsCausesDepthFirst)
{
    CTacticMMsgList list;
    Unpack(Batch({Raw(10, 13, 10), Raw(1, 11, 10), Raw(0, 10, 0), Raw(10, 12, 11, 1)}), list);
    RecordingPlayer player;
    CTacticReplayContext context;
    context.player = &player;
    list.replay(context);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(player.played, (std::vector<uint16_t>{10, 11, 12, 13}));
    // The shot starts at the end of the move, the damage at the end of the shot's event 1, and
    // the second damage, too, when the move ends.
    EXPECT_EQ(player.starts, (std::vector<int32_t>{0, 1000, 1110, 1000}));
}

TEST(TacticMMsgList, RecordsWithoutTheirCauseStartChains)
{
    CTacticMMsgList list;
    Unpack(Batch({Raw(3, 4, 0), Raw(15, 5, 99), Raw(16, 6, 4)}), list);
    RecordingPlayer player;
    CTacticReplayContext context;
    context.player = &player;
    list.replay(context);
    EXPECT_EQ(player.played, (std::vector<uint16_t>{4, 6, 5}));
    EXPECT_EQ(player.starts, (std::vector<int32_t>{0, 400, 0}));
}

// Received batches may repeat seqs or chain very deep; every record is still played exactly once.
TEST(TacticMMsgList, HostileChainsPlayEveryRecordOnce)
{
    std::vector<std::vector<uint8_t>> records;
    for (uint16_t seq = 1; seq <= 20000; ++seq)
        records.push_back(Raw(15, seq, uint16_t(seq - 1)));
    records.push_back(Raw(16, 7, 7));
    records.push_back(Raw(16, 7, 6));
    CTacticMMsgList list;
    Unpack(Batch(records), list);
    RecordingPlayer player;
    CTacticReplayContext context;
    context.player = &player;
    list.replay(context);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(player.played.size(), 20002u);
}

// The body: count, view cell, force flag, byte size, then the records back to back in seq order
// and zero padding to a multiple of four.
TEST(TacticMMsgList, BatchBodyIsItsWordsThenTheRecords)
{
    std::vector<uint8_t> explosion = Raw(3, 5, 0);
    explosion[10] = 40;
    explosion[12] = 41;
    std::vector<uint8_t> gone = Raw(16, 6, 5);
    gone[10] = 40;
    gone[12] = 41;
    CTacticMMsgList list;
    list.add(*CreateTacticClientMMsg(gone.data(), gone.size()));
    list.add(*CreateTacticClientMMsg(explosion.data(), explosion.size()));
    CMultiNetMsg message(list);
    message.set_view_pos(CPoint(-1, 12), true);
    EXPECT_EQ(Body(message),
              Bytes().u32(2).u32(0xFFFFFFFF).u32(12).u32(1).u32(28).raw(explosion).raw(gone).get());

    // Records of 14, 14 and 22 bytes make 50: two bytes of padding.
    std::vector<uint8_t> burned = Raw(18, 7, 5);
    list.add(*CreateTacticClientMMsg(burned.data(), burned.size()));
    EXPECT_EQ(Body(CMultiNetMsg(list)).size(), 20u + 14 + 14 + 22 + 2);
}
