/*
 * Checks how message objects become streams and come back. to_net takes the class name from the
 * run-time type, adds the id and lets the class encode its fields; from_net reads the id from the
 * header and then lets the class decode. The tests clone the sent stream to stand for a received
 * one, since a clone starts at the body. NewMessageId is tested separately for unique, gapless
 * serials under several threads.
 */
#include "model/core/MsgObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "TestMessages.h"
#include "platform/sys/Error.h"

namespace {

TEST(MsgRawTypeName, IsTheDecoratedClassName)
{
    EXPECT_EQ(MsgRawTypeName(CTestEmptyMsg()), ".?AVCTestEmptyMsg@@");
    EXPECT_EQ(MsgRawTypeName(CTestPairMsg()), ".?AVCTestPairMsg@@");
    // Binding to a const reference keeps the temporary alive, and the name must follow the real
    // class rather than the reference's type.
    const CMsgObject& asBase = CTestChatMsg();
    EXPECT_EQ(MsgRawTypeName(asBase), ".?AVCTestChatMsg@@");
}

TEST(MsgRawTypeName, RefusesAClassWithoutItsOwnDeclaration)
{
    CTestUndeclaredMsg message;
    EXPECT_THROW(MsgRawTypeName(message), CStringError);
    // to_net refuses as well, so such a message never leaves under its parent's name.
    EXPECT_THROW(message.to_net(), CStringError);
}

TEST(CMsgObject, ToNetWritesHeaderIdAndBody)
{
    CTestPairMsg message(0x1234, 0xA1B2C3D4);
    // A message has id 0 until set_id is called.
    EXPECT_EQ(message.get_id(), 0u);
    message.set_id(5);
    std::unique_ptr<MSG_net> stream = message.to_net();
    EXPECT_EQ(std::string(stream->GetHeader().name), ".?AVCTestPairMsg@@");
    EXPECT_EQ(stream->GetId(), 5u);
    EXPECT_EQ(stream->GetSize(), 50u);
    EXPECT_EQ(stream->Tell(), 0u);

    CTestEmptyMsg empty;
    EXPECT_EQ(empty.to_net()->GetSize(), 44u);
}

TEST(CMsgObject, FromNetTakesIdThenFields)
{
    CTestPairMsg sent(7, 0xFFFFFFFF);
    sent.set_id(42);
    std::unique_ptr<MSG_net> received = sent.to_net()->Clone();

    CTestPairMsg got;
    got.from_net(*received);
    EXPECT_EQ(got.get_id(), 42u);
    EXPECT_EQ(got.m_small, 7);
    EXPECT_EQ(got.m_large, 0xFFFFFFFFu);

    // A second owner's dispatcher decodes the same stream again from the body's start.
    CTestPairMsg again;
    again.from_net(*received);
    EXPECT_EQ(again.m_large, 0xFFFFFFFFu);
}

TEST(CMsgObject, FromNetOfAFieldlessMessageSetsOnlyTheId)
{
    CTestEmptyMsg sent;
    sent.set_id(3);
    std::unique_ptr<MSG_net> received = sent.to_net()->Clone();
    CTestEmptyMsg got;
    got.from_net(*received);
    EXPECT_EQ(got.get_id(), 3u);
    EXPECT_EQ(received->Remaining(), 0u);
}

TEST(CMsgObject, DecodeOfATruncatedBodyThrows)
{
    // A chat stream cut short after 10 body bytes.
    std::unique_ptr<MSG_net> full = CTestChatMsg("hello").to_net();
    // 54 is the 44-byte header plus 10 of the 256 bytes in the text block.
    std::vector<uint8_t> bytes(54);
    full->Read(bytes.data(), 54);
    // The size must match the cut length or the constructor would refuse the stream before any
    // decoding. The full size was 44 + 256 = 300, or 0x012C, so the second byte held 1 and has to
    // be cleared too.
    bytes[40] = 54; // header size of the cut stream
    bytes[41] = 0;
    ImplMSG_net cut(bytes);
    CTestChatMsg got("kept");
    EXPECT_THROW(got.from_net(cut), CStringError);
    // The read throws before its result is assigned, so the old text survives.
    EXPECT_EQ(got.m_text, "kept");
}

TEST(NewMessageId, SerialsAreConsecutiveAcrossThreads)
{
    const uint32_t first = NewMessageId();
    EXPECT_EQ(NewMessageId(), first + 1);

    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    // One list per thread, created before the threads start: each thread appends only to its own,
    // so no lock is needed.
    std::vector<std::vector<uint32_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&taken, t] {
            for (int i = 0; i < kEach; ++i)
                taken[t].push_back(NewMessageId());
        });
    for (auto& thread : threads)
        thread.join();

    std::vector<uint32_t> all;
    for (const auto& ids : taken)
        all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    // Two serials were taken above, so the threads' 16000 begin at first + 2. After sorting, a
    // duplicate or a gap would shift a value away from its index. This holds only while nothing
    // else in the process takes serials.
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], first + 2 + i);
}

} // namespace
