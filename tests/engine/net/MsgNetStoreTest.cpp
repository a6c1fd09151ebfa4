// The store of rebuilt messages with its held ids.
#include <gtest/gtest.h>

#include "engine/net/MsgNetStore.h"

namespace {

std::unique_ptr<MSG_net> StreamWithId(uint32_t id)
{
    auto stream = std::make_unique<ImplMSG_net>(".?AVCTestStoreMsg@@", id);
    stream->Finish();
    return stream;
}

// Takes every deliverable message: (id, sender) in delivery order.
std::vector<std::pair<uint32_t, uint32_t>> Drain(CMsgNetStore& store)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    uint32_t sender = 0;
    // Take fills in sender before the body reads it. The loop ends at the first null, which also
    // comes when only held messages remain, so those stay in the store.
    while (auto stream = store.Take(sender))
        out.emplace_back(stream->GetId(), sender);
    return out;
}

using Order = std::vector<std::pair<uint32_t, uint32_t>>;

} // namespace

TEST(MsgNetStoreTest, DeliversInArrivalOrder)
{
    CMsgNetStore store;
    EXPECT_EQ(nullptr, store.FirstDeliverable());
    store.Add(StreamWithId(3), 10);
    store.Add(StreamWithId(1), 11);
    store.Add(StreamWithId(2), 12);
    EXPECT_EQ((Order{{3, 10}, {1, 11}, {2, 12}}), Drain(store));
    EXPECT_EQ(0u, store.GetCount());
}

TEST(MsgNetStoreTest, AHeldMessageKeepsItsPlaceWhileOthersPass)
{
    CMsgNetStore store;
    // A hold applies to the id, not to one message, so both later messages with id 5 wait while 7
    // passes between them.
    store.Hold(5, true);
    store.Add(StreamWithId(5), 1);
    store.Add(StreamWithId(7), 2);
    store.Add(StreamWithId(5), 3);
    ASSERT_NE(nullptr, store.FirstDeliverable());
    EXPECT_EQ(7u, store.FirstDeliverable()->GetId());
    EXPECT_EQ((Order{{7, 2}}), Drain(store));
    store.Hold(5, false);
    // After the release the two come out in the order in which they were added.
    EXPECT_EQ((Order{{5, 1}, {5, 3}}), Drain(store));
}

TEST(MsgNetStoreTest, HoldsCountAndAStrayReleaseChangesNothing)
{
    CMsgNetStore store;
    store.Hold(5, true);
    store.Hold(5, true);
    store.Hold(9, false); // not held
    store.Add(StreamWithId(5), 1);
    // Two holds need two releases; after this one the id is still held once.
    store.Hold(5, false);
    EXPECT_TRUE(store.IsHeld(5));
    EXPECT_EQ(nullptr, store.FirstDeliverable());
    store.Hold(5, false);
    EXPECT_FALSE(store.IsHeld(5));
    EXPECT_EQ((Order{{5, 1}}), Drain(store));
    // The surplus release must leave no debt behind: the next message with id 5 is delivered as
    // usual.
    store.Hold(5, false); // released more often than held
    store.Add(StreamWithId(5), 2);
    EXPECT_EQ((Order{{5, 2}}), Drain(store));
}
