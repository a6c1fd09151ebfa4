/*
 * Exercises the packet list on its own: ordered insertion, removal and lookup by key, walking with
 * a callback, and use from two threads at once. Tests build nodes and hand them to the list. A
 * node that PopHead or a Take call returns has left the list and the test frees it, while a node
 * that FindByTwoKeys returns stays in and must not be freed. Order reads the sort values through
 * WalkAll and removes nothing.
 */
#include "netlib/QyPacketList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

QyPacketNode* Node(int32_t a, int32_t b, uint32_t k0 = 0, uint32_t k1 = 0)
{
    QyPacketNode* n = QyNewNode(nullptr, 0);
    n->sortA = a;
    n->sortB = b;
    n->key[0] = k0;
    n->key[1] = k1;
    return n;
}

std::vector<std::pair<int32_t, int32_t>> Order(CQyPacketList& list)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    // The callback returns 1 to go on to the next node; a 0 would cut the walk short and leave the
    // result incomplete.
    list.WalkAll(
        [](QyPacketNode* n, void* c, void*) -> int {
            static_cast<std::vector<std::pair<int32_t, int32_t>>*>(c)->push_back({n->sortA, n->sortB});
            return 1;
        },
        &out, nullptr);
    return out;
}

TEST(QyPacketList, InsertInOrderKeepsEqualKeysInArrivalOrder)
{
    CQyPacketList list;
    list.InsertInOrder(Node(4, 10, 1));
    list.InsertInOrder(Node(0, 20));
    list.InsertInOrder(Node(4, 5));
    list.InsertInOrder(Node(4, 10, 2));
    using P = std::pair<int32_t, int32_t>;
    EXPECT_EQ((std::vector<P>{{0, 20}, {4, 5}, {4, 10}, {4, 10}}), Order(list));
    // The later (4, 10) stands behind the earlier one.
    QyPacketNode* n = nullptr;
    // Pops (0, 20), (4, 5) and the first (4, 10). Only the first two are freed here, because the
    // third is still needed for the key check below.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, list.PopHead(&n));
        if (i < 2)
            QyFreeNode(n);
    }
    EXPECT_EQ(1u, n->key[0]);
    QyFreeNode(n);
    EXPECT_EQ(1, list.Count());
}

TEST(QyPacketList, TakeAndFindByKeys)
{
    CQyPacketList list;
    list.Append(Node(0, 0, 7, 1));
    list.Append(Node(0, 0, 7, 2));
    list.Append(Node(0, 0, 8, 3));
    list.Append(Node(0, 0, 7, 4));
    QyPacketNode* n = nullptr;
    // The second argument picks the key slot. Slots 5 and -1 do not exist, so both calls are
    // refused and all four nodes stay.
    EXPECT_EQ(-1, list.TakeByKey(7, 5, &n));
    EXPECT_EQ(-1, list.TakeByKey(7, -1, &n));
    EXPECT_EQ(4, list.Count());
    // Two nodes matched the first key before the one that matched both.
    EXPECT_EQ(2, list.TakeByTwoKeys(7, 0, 4, 1, &n));
    EXPECT_EQ(4u, n->key[1]);
    QyFreeNode(n);
    EXPECT_EQ(-1, list.TakeByTwoKeys(8, 0, 1, 1, &n));
    EXPECT_EQ(0, list.FindByTwoKeys(8, 0, 3, 1, &n));
    EXPECT_EQ(3u, n->key[1]);
    EXPECT_EQ(0, list.TakeByKey(7, 0, &n));
    EXPECT_EQ(1u, n->key[1]);
    QyFreeNode(n);
    EXPECT_EQ(2, list.Count());
    list.Clear();
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(-1, list.PopHead(&n));
    // The tail is right after taking the last node: appending still works.
    list.Append(Node(1, 1));
    EXPECT_EQ(1, list.Count());
}

TEST(QyPacketList, WalkStopsAtZeroAndRefusesEmptyLists)
{
    CQyPacketList list;
    int calls = 0;
    auto count = [](QyPacketNode*, void* c, void*) -> int { return ++*static_cast<int*>(c) < 2 ? 1 : 0; };
    EXPECT_EQ(-1, list.Walk(count, 0, 0, &calls, nullptr));
    EXPECT_EQ(0, calls);
    for (int i = 0; i < 4; ++i)
        list.Append(Node(0, 0, 5));
    EXPECT_EQ(-1, list.Walk(count, 5, 5, &calls, nullptr));
    EXPECT_EQ(0, list.Walk(count, 5, 0, &calls, nullptr));
    // The callback returns 1 at the first node and 0 at the second, so two of the four nodes are
    // visited.
    EXPECT_EQ(2, calls);
}

TEST(QyPacketList, TwoThreadsAppendAndTakeWithoutLoss)
{
    CQyPacketList list;
    constexpr int kNodes = 20000;
    std::atomic<bool> done{false};
    std::vector<int> seen(kNodes, 0);
    std::thread producer([&] {
        for (int i = 0; i < kNodes; ++i) {
            QyPacketNode* n = QyNewNode(&i, sizeof i);
            n->key[2] = uint32_t(i % 3);
            if (i % 2)
                list.Append(n);
            else
                list.InsertInOrder(n);
        }
        done = true;
    });
    int taken = 0;
    while (taken < kNodes) {
        QyPacketNode* n = nullptr;
        // Alternates between taking from the head and taking by key slot 2, so nodes also leave
        // from the middle. If the key finds nothing, PopHead below is the fallback.
        int r = (taken % 2) ? list.PopHead(&n) : list.TakeByKey(uint32_t(taken % 3), 2, &n);
        if (r != 0 && list.PopHead(&n) != 0) {
            // The order of the test matters: done is read first, and it is set after the last node
            // went in, so a count of 0 seen afterwards is final. Reading the count first could
            // miss a node added in between.
            if (done && list.Count() == 0)
                break;
            continue;
        }
        int value;
        std::memcpy(&value, n->data, sizeof value);
        ++seen[size_t(value)];
        QyFreeNode(n);
        ++taken;
    }
    producer.join();
    EXPECT_EQ(kNodes, taken);
    EXPECT_EQ(0, list.Count());
    for (int i = 0; i < kNodes; ++i)
        ASSERT_EQ(1, seen[size_t(i)]) << i;
}

}  // namespace
