// Cutting streams into blocks, compression, and reassembly with its checks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/net/MsgBlock.h"
#include "engine/net/MsgBlockList.h"
#include "model/core/HashTable.h"
#include "platform/sys/Error.h"

namespace {

// A finished stream of exactly size bytes; its body is random (incompressible) or zeros.
std::unique_ptr<ImplMSG_net> StreamOfSize(uint32_t size, bool random, uint32_t seed = 1)
{
    // The size includes the header, so it must be at least MSG_NET_HEADER_SIZE; a smaller one
    // would wrap around in the subtraction and ask for a huge body. The fixed seed gives the same
    // bytes in every run.
    auto stream = std::make_unique<ImplMSG_net>(".?AVCTestBlockMsg@@", 77);
    std::vector<uint8_t> body(size - MSG_NET_HEADER_SIZE);
    std::mt19937 gen(seed);
    if (random)
        for (auto& b : body)
            b = static_cast<uint8_t>(gen());
    stream->Write(body.data(), static_cast<uint32_t>(body.size()));
    stream->Finish();
    return stream;
}

// Works on a clone, because reading moves the position and the caller's stream must keep its own.
std::vector<uint8_t> BytesOf(const MSG_net& stream)
{
    auto copy = stream.Clone();
    std::vector<uint8_t> bytes(copy->GetLength());
    copy->Seek(0);
    copy->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// compress2 replaces the bound in size by the real length. The level, 4, has to agree with the one
// the block list uses, or the expected block counts and totals would differ.
uLong DeflatedLength(const std::vector<uint8_t>& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 4);
    return size;
}

// Blocks made by hand, as a peer might send them.
MSG_block Block(uint16_t chain, bool compressed, uint8_t number, uint8_t count, uint32_t payload, uint8_t fill = 0)
{
    std::vector<uint8_t> bytes(payload, fill);
    return MSG_block(chain, compressed, number, count, bytes.data(), payload);
}

// Only cuts: the compressed flag is stamped on the blocks, and the data must already be in that
// form. Adding 935 rounds the division up, so 936 bytes give one block and 937 give two, the
// second with 1 byte. Block numbers are single bytes, so the data may not exceed 255 * 936 =
// 238680 bytes.
std::vector<MSG_block> BlocksOf(const std::vector<uint8_t>& data, uint16_t chain, bool compressed)
{
    std::vector<MSG_block> blocks;
    const uint32_t count = static_cast<uint32_t>((data.size() + 935) / 936);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = std::min<uint32_t>(936, static_cast<uint32_t>(data.size()) - i * 936);
        blocks.emplace_back(chain, compressed, i + 1, count, data.data() + i * 936, size);
    }
    return blocks;
}

} // namespace

// The compressed member is the expected outcome, not a request: the list decides by itself from
// the size of the stream.
struct CutCase {
    uint32_t size;
    bool random;
    bool compressed;
};

class MsgBlockCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(MsgBlockCutTest, CutsAndRebuildsTheSameStream)
{
    const CutCase c = GetParam();
    auto stream = StreamOfSize(c.size, c.random);
    // Starting in the middle of the stream shows that cutting covers it from its first byte and
    // puts the position back afterwards. The 44-byte case is too short for position 100 and starts
    // at 0.
    stream->Seek(100 < c.size ? 100 : 0);
    const uint32_t position = stream->Tell();
    MSG_block_list list(*stream);
    EXPECT_EQ(position, stream->Tell());
    EXPECT_EQ(c.compressed, list.IsCompressed());

    const std::vector<uint8_t> original = BytesOf(*stream);
    const uint32_t payloadTotal = c.compressed ? static_cast<uint32_t>(DeflatedLength(original)) : c.size;
    const uint32_t count = (payloadTotal + 935) / 936;
    ASSERT_EQ(count, list.GetBlockCount());
    // Each block adds a 12-byte header to its payload, so a full one is 936 + 12 = 948 bytes long.
    EXPECT_EQ(payloadTotal + 12 * count, list.GetTotalLength());
    for (uint32_t n = 1; n <= count; ++n) {
        const MSG_block* block = list.GetBlock(n);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(7u, block->GetKind());
        EXPECT_EQ(list.GetChainId(), block->GetChainId());
        EXPECT_EQ(n, block->GetNumber());
        EXPECT_EQ(count, block->GetCount());
        EXPECT_EQ(0, block->GetData()[11]);
        // Every block but the last is full, and the last takes the remainder: a total of 1873
        // gives three blocks, with 1873 - 936 * 2 = 1 byte in the third.
        EXPECT_EQ(n < count ? 936u : payloadTotal - 936 * (count - 1), block->GetPayloadSize());
    }

    // Received in reverse order, the blocks still make the stream.
    CMsgBlockList table;
    // The counter is unsigned, so the loop has to stop at 1; a test for n >= 0 would never fail.
    for (uint32_t n = count; n >= 1; --n)
        EXPECT_TRUE(table.Add(*list.GetBlock(n), 3, 100 + n));
    ASSERT_TRUE(table.HasComplete());
    uint32_t sender = 0;
    auto rebuilt = table.Take(sender);
    ASSERT_NE(nullptr, rebuilt);
    EXPECT_EQ(3u, sender);
    EXPECT_EQ(77u, rebuilt->GetId());
    EXPECT_EQ(original, BytesOf(*rebuilt));
    EXPECT_EQ(0u, table.GetCount());
}

INSTANTIATE_TEST_SUITE_P(Sizes, MsgBlockCutTest,
                         ::testing::Values(CutCase{44, false, false},     // a message without fields
                                           CutCase{936, true, false},     // one full block of 948 bytes
                                           CutCase{937, false, true},     // one byte more: compressed
                                           CutCase{937, true, true},      // compressed even when not smaller
                                           CutCase{20000, true, true},    // many blocks
                                           CutCase{200000, false, true})); // shrinks to few blocks

TEST(MsgBlockTest, CompressedLengthDecidesTheBlockCount)
{
    // Random bodies deflate to a little more than their size: find the ones whose deflated
    // length is exactly 1872 and 1873.
    bool seen1872 = false, seen1873 = false;
    // The size also serves as the seed, so each step tries another body. Sizes whose deflated
    // length is neither of the two wanted are skipped, and the search ends once both have been
    // seen.
    for (uint32_t size = 1800; size < 1900 && !(seen1872 && seen1873); ++size) {
        auto stream = StreamOfSize(size, true, size);
        const uLong deflated = DeflatedLength(BytesOf(*stream));
        if (deflated != 1872 && deflated != 1873)
            continue;
        MSG_block_list list(*stream);
        // 1872 is exactly 2 * 936, so both blocks are full. One byte more opens a third block that
        // holds just that byte.
        if (deflated == 1872) {
            seen1872 = true;
            EXPECT_EQ(2, list.GetBlockCount());
            EXPECT_EQ(936u, list.GetBlock(2)->GetPayloadSize());
        } else {
            seen1873 = true;
            EXPECT_EQ(3, list.GetBlockCount());
            EXPECT_EQ(1u, list.GetBlock(3)->GetPayloadSize());
        }
    }
    // Without this check the test would pass without having compared anything if no size hit the
    // wanted lengths.
    EXPECT_TRUE(seen1872 && seen1873);
}

TEST(MsgBlockTest, RefusesAMessageBeyond255Blocks)
{
    auto fits = StreamOfSize(200000, true);
    EXPECT_NO_THROW(MSG_block_list{*fits});
    // 238681 bytes are one more than 255 full blocks can carry, and deflating a random body does
    // not make it smaller. The 200000 bytes above need about 214 blocks and fit.
    auto tooLong = StreamOfSize(255 * 936 + 1, true);
    try {
        MSG_block_list list(*tooLong);
        FAIL() << "cut a message of more than 255 blocks";
    } catch (const CStringError& e) {
        EXPECT_EQ("MSG_block_list ctor: message too long", e.text());
    }
}

TEST(MsgBlockTest, ChainIdsCountUpAcrossMessages)
{
    auto stream = StreamOfSize(60, false);
    MSG_block_list first(*stream);
    MSG_block_list second(*stream);
    // The sum is computed as an int, so the cast is needed for the wrap from 65535 to 0. The ids
    // are consecutive only because nothing else is cut between the two lists.
    EXPECT_EQ(static_cast<uint16_t>(first.GetChainId() + 1), second.GetChainId());
}

TEST(MsgBlockTest, ReceivedPacketsAreCheckedBeforeFiling)
{
    const MSG_block good = Block(5, false, 1, 1, 100);
    std::vector<uint8_t> packet(good.GetData(), good.GetData() + good.GetLength());
    EXPECT_NE(nullptr, MSG_block::FromPacket(packet.data(), static_cast<uint32_t>(packet.size())));
    // The payload runs past the packet.
    EXPECT_EQ(nullptr, MSG_block::FromPacket(packet.data(), static_cast<uint32_t>(packet.size() - 1)));
    // 11 bytes cannot hold the 12-byte header, so the packet is refused whatever it contains.
    EXPECT_EQ(nullptr, MSG_block::FromPacket(packet.data(), 11));
    EXPECT_EQ(nullptr, MSG_block::FromPacket(nullptr, 100));

    // Writes a length into bytes 4 and 5, low byte first, and pads the packet to 1000 bytes so
    // that only the limits of the field decide. The length counts the header: 12 is a block
    // without payload and 948 a full one, while 11 and 949 fall just outside. For 948, or 0x03B4,
    // the bytes are 0xB4 and 0x03.
    auto withLength = [&](uint16_t length) {
        std::vector<uint8_t> p(1000, 0);
        std::copy(packet.begin(), packet.end(), p.begin());
        p[4] = static_cast<uint8_t>(length);
        p[5] = static_cast<uint8_t>(length >> 8);
        return MSG_block::FromPacket(p.data(), static_cast<uint32_t>(p.size()));
    };
    EXPECT_EQ(nullptr, withLength(11));
    EXPECT_NE(nullptr, withLength(12));
    EXPECT_NE(nullptr, withLength(948));
    EXPECT_EQ(nullptr, withLength(949));

    std::vector<uint8_t> otherKind = packet;
    // Byte 0 holds the kind, and only 7 marks a block.
    otherKind[0] = 8;
    EXPECT_EQ(nullptr, MSG_block::FromPacket(otherKind.data(), static_cast<uint32_t>(otherKind.size())));
}

TEST(MsgBlockListTest, HashesTheKeyAsTheGameDoes)
{
    // These are the key values 65534 and 1 as two 32-bit little-endian numbers. The hash of the
    // key is reduced by the table size given with it: 3221262287 modulo 13 is 9.
    const uint8_t bytes[8] = {0xFE, 0xFF, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(3221262287u, HashBytes(bytes, 8, 8, 0xFFFFFFFFu));
    EXPECT_EQ(9u, CMsgBlockHashKeyHash{}({65534, 1}, 13));
}

TEST(MsgBlockListTest, KeepsTheBlocksOfTwoSendersApart)
{
    CMsgBlockList table;
    auto a = StreamOfSize(5000, true, 1);
    auto b = StreamOfSize(5000, true, 2);
    MSG_block_list la(*a);
    MSG_block_list lb(*b);
    const auto da = BytesOf(*a);
    const auto db = BytesOf(*b);
    // Same chain id for both senders, blocks interleaved.
    std::vector<uint8_t> pa, pb;
    // The two lists have different chain ids, so their payloads are joined again and cut anew
    // under the common id 9. That leaves the sender as the only thing that tells the messages
    // apart. The joined bytes are already deflated, as both streams are longer than 936 bytes,
    // hence the compressed flag below.
    for (uint32_t n = 1; n <= la.GetBlockCount(); ++n)
        pa.insert(pa.end(), la.GetBlock(n)->GetPayload(), la.GetBlock(n)->GetPayload() + la.GetBlock(n)->GetPayloadSize());
    for (uint32_t n = 1; n <= lb.GetBlockCount(); ++n)
        pb.insert(pb.end(), lb.GetBlock(n)->GetPayload(), lb.GetBlock(n)->GetPayload() + lb.GetBlock(n)->GetPayloadSize());
    const auto ba = BlocksOf(pa, 9, true);
    const auto bb = BlocksOf(pb, 9, true);
    // The loop indexes both vectors with one counter, so their lengths must agree.
    ASSERT_EQ(ba.size(), bb.size());
    for (std::size_t i = 0; i < ba.size(); ++i) {
        // The last argument decides who leaves first: sender 1 starts at 10 and sender 2 at 20, so
        // Take returns the message of sender 1 before the other.
        EXPECT_TRUE(table.Add(ba[i], 1, 10 + i));
        EXPECT_TRUE(table.Add(bb[i], 2, 20 + i));
    }
    uint32_t sender = 0;
    auto first = table.Take(sender);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1u, sender);
    EXPECT_EQ(da, BytesOf(*first));
    auto second = table.Take(sender);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2u, sender);
    EXPECT_EQ(db, BytesOf(*second));
    EXPECT_FALSE(table.HasComplete());
}

TEST(MsgBlockListTest, CompleteMessagesLeaveByTheirEarliestBlock)
{
    CMsgBlockList table;
    auto longStream = StreamOfSize(3000, true);
    MSG_block_list longBlocks(*longStream);
    ASSERT_GE(longBlocks.GetBlockCount(), 2);
    auto shortStream = StreamOfSize(100, false);
    MSG_block_list shortBlocks(*shortStream);

    EXPECT_TRUE(table.Add(*longBlocks.GetBlock(1), 4, 10));   // the long message starts first
    EXPECT_TRUE(table.Add(*shortBlocks.GetBlock(1), 4, 20));  // the short one is complete at once
    for (uint32_t n = 2; n <= longBlocks.GetBlockCount(); ++n)
        EXPECT_TRUE(table.Add(*longBlocks.GetBlock(n), 4, 30 + n));
    uint32_t sender = 0;
    // The short message was complete first, but the long one goes out ahead of it, because its
    // block 1 was filed at 10 and the short one's at 20.
    auto first = table.Take(sender);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(3000u, first->GetSize());
    auto second = table.Take(sender);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(100u, second->GetSize());
}

// Blocks that contradict the message they claim to belong to.
struct BadBlockCase {
    const char* name;
    MSG_block block;
};

TEST(MsgBlockListTest, ABlockThatDoesNotFitDropsItsMessage)
{
    // Each entry departs from block 1 of 3 in chain 1, compressed and filled with zeros, as filed
    // below. They show the rules: count and flag stay the same for the whole message, numbers run
    // from 1 to count, blocks before the last carry 936 bytes, and the last is not empty.
    const std::vector<BadBlockCase> cases = {
        {"number held with other bytes", Block(1, true, 1, 3, 936, 0x11)},
        {"other count", Block(1, true, 2, 4, 936)},
        {"other compressed flag", Block(1, false, 2, 3, 936)},
        {"number above count", Block(1, true, 4, 3, 936)},
        {"number zero", Block(1, true, 0, 3, 936)},
        {"short block before the last", Block(1, true, 2, 3, 900)},
        {"empty last block", Block(1, true, 3, 3, 0)},
    };
    for (const auto& c : cases) {
        CMsgBlockList table;
        ASSERT_TRUE(table.Add(Block(1, true, 1, 3, 936), 2, 1)) << c.name;
        // One contradicting block costs the whole message, including the good block already filed,
        // so the table is empty again.
        EXPECT_FALSE(table.Add(c.block, 2, 2)) << c.name;
        EXPECT_EQ(0u, table.GetCount()) << c.name;
        // The remaining blocks of the spoilt message make nothing of it.
        table.Add(Block(1, true, 2, 3, 936), 2, 3);
        table.Add(Block(1, true, 3, 3, 10), 2, 4);
        EXPECT_FALSE(table.HasComplete()) << c.name;
    }
}

TEST(MsgBlockListTest, ARepeatedBlockIsDroppedAloneAndTheMessageCompletes)
{
    auto stream = StreamOfSize(5000, true);
    MSG_block_list blocks(*stream);
    ASSERT_GE(blocks.GetBlockCount(), 3);
    CMsgBlockList table;
    EXPECT_TRUE(table.Add(*blocks.GetBlock(1), 2, 1));
    // The same number with the same bytes is refused but leaves the message in place; the same
    // number with other bytes would discard it.
    EXPECT_FALSE(table.Add(*blocks.GetBlock(1), 2, 2)); // a service that delivers twice
    for (uint32_t n = 2; n <= blocks.GetBlockCount(); ++n)
        EXPECT_TRUE(table.Add(*blocks.GetBlock(n), 2, 2 + n));
    // The message is complete but not yet taken, and a late repeat must neither spoil it nor start
    // a new one.
    EXPECT_FALSE(table.Add(*blocks.GetBlock(2), 2, 9)); // after completion, too
    uint32_t sender = 0;
    auto rebuilt = table.Take(sender);
    ASSERT_NE(nullptr, rebuilt);
    EXPECT_EQ(BytesOf(*stream), BytesOf(*rebuilt));
}

TEST(MsgBlockListTest, AFirstBlockOfNoMessageIsNotFiled)
{
    CMsgBlockList table;
    EXPECT_FALSE(table.Add(Block(1, false, 1, 0, 10), 2, 1)); // count 0
    EXPECT_FALSE(table.Add(Block(1, false, 0, 1, 10), 2, 1)); // number 0
    EXPECT_FALSE(table.Add(Block(1, false, 2, 1, 10), 2, 1)); // number above count
    EXPECT_EQ(0u, table.GetCount());
}

TEST(MsgBlockListTest, AMessageThatDoesNotRebuildIsDropped)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        bool compressed;
    };
    // A zero-filled message of 17 MiB deflates into a few blocks but expands beyond the limit.
    // Its header is sound, so only the limit refuses it.
    std::vector<uint8_t> huge(17u * 1024u * 1024u, 0);
    // Copies the 19 characters of the name without a terminator; the zeros already in the buffer
    // end it.
    std::memcpy(huge.data(), ".?AVCTestBlockMsg@@", 19);
    const uint32_t hugeSize = static_cast<uint32_t>(huge.size());
    // The size field takes the four bytes at offset 40, the end of the 44-byte header, and has to
    // equal the whole length for the header to be accepted.
    std::memcpy(huge.data() + 40, &hugeSize, 4);
    uLongf size = compressBound(static_cast<uLong>(huge.size()));
    std::vector<uint8_t> bomb(size);
    compress2(bomb.data(), &size, huge.data(), static_cast<uLong>(huge.size()), 4);
    bomb.resize(size);
    // More data than this would overrun the one-byte block numbers in BlocksOf, and the case would
    // no longer test the limit.
    ASSERT_LE(bomb.size(), 255u * 936u);

    auto stream = StreamOfSize(2000, true);
    MSG_block_list good(*stream);
    std::vector<uint8_t> truncated;
    for (uint32_t n = 1; n <= good.GetBlockCount(); ++n)
        truncated.insert(truncated.end(), good.GetBlock(n)->GetPayload(),
                         good.GetBlock(n)->GetPayload() + good.GetBlock(n)->GetPayloadSize());
    // A zlib stream ends with a 4-byte checksum, so losing 5 bytes removes it and one byte of the
    // data before it.
    truncated.resize(truncated.size() - 5);

    std::vector<uint8_t> badHeader = BytesOf(*StreamOfSize(200, false));
    // The stream is 200 bytes long, 0xC8 in this byte; now the field says 16.
    badHeader[40] = 0x10; // the size field no longer matches the length

    const std::vector<Case> cases = {
        {"expands beyond the limit", bomb, true},
        {"not compressed data", std::vector<uint8_t>(500, 0x55), true},
        {"compressed stream cut short", truncated, true},
        {"header size differs from the length", badHeader, false},
        {"shorter than a header", std::vector<uint8_t>(20, 1), false},
    };
    for (const auto& c : cases) {
        CMsgBlockList table;
        // The blocks are well formed, so each is filed and the message counts as complete. The
        // contents are examined only when Take rebuilds it.
        for (const MSG_block& block : BlocksOf(c.payload, 3, c.compressed))
            EXPECT_TRUE(table.Add(block, 6, 1)) << c.name;
        ASSERT_TRUE(table.HasComplete()) << c.name;
        uint32_t sender = 0;
        // A null result does not mean that nothing was waiting: the sender is still reported, and
        // the failed message has left the table, so it cannot block later ones.
        EXPECT_EQ(nullptr, table.Take(sender)) << c.name;
        EXPECT_EQ(6u, sender) << c.name;
        EXPECT_EQ(0u, table.GetCount()) << c.name;
        EXPECT_FALSE(table.HasComplete()) << c.name;
    }
}
