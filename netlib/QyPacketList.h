#pragma once
// The locked node list behind every queue of the session library and of the loop-back plug-in.
// Each list has a lock of its own, waited for 200 ms at a time; no operation holds two list locks.
#include <cstdint>
#include <mutex>

struct QyPacketNode {
    QyPacketNode* next = nullptr;
    int32_t sortA = 0;
    int32_t sortB = 0;
    uint8_t* data = nullptr;  // owned by the node (new[]), may be null
    uint32_t key[5] = {0, 0, 0, 0, 0};
};

constexpr int QY_NODE_KEYS = 5;

// A node owning a copy of the bytes (none when length is 0); null when memory runs out.
QyPacketNode* QyNewNode(const void* data, uint32_t length);
// Frees the node and its data.
void QyFreeNode(QyPacketNode* node);

class CQyPacketList {
public:
    // Called for each matching node of a walk; a result of 0 ends the walk.
    using WalkCallback = int (*)(QyPacketNode* node, void* context, void* argument);

    CQyPacketList() = default;
    ~CQyPacketList();
    CQyPacketList(const CQyPacketList&) = delete;
    CQyPacketList& operator=(const CQyPacketList&) = delete;

    void Append(QyPacketNode* node);
    // Behind every node with smaller or equal keys (A first, then B).
    void InsertInOrder(QyPacketNode* node);
    // 0 and the first node, or -1 when empty.
    int PopHead(QyPacketNode** node);
    // Removes the first node whose key[index] equals value; -1 when none or index out of range.
    int TakeByKey(uint32_t value, int index, QyPacketNode** node);
    // Removes the first node matching both keys; the number of nodes before it that matched the
    // first key alone, or -1 when none matched both.
    int TakeByTwoKeys(uint32_t value1, int index1, uint32_t value2, int index2, QyPacketNode** node);
    // As the take operations, without removing. The node stays owned by the list: use it only while
    // no other thread can take it out (walks are the safe way to look at shared nodes).
    int FindByKey(uint32_t value, int index, QyPacketNode** node);
    int FindByTwoKeys(uint32_t value1, int index1, uint32_t value2, int index2, QyPacketNode** node);
    // Calls callback(node, context, argument) for each node whose key[index] equals value, in list
    // order, under the lock, until it returns 0. 0, or -1 for an empty list or a bad index.
    int Walk(WalkCallback callback, uint32_t value, int index, void* context, void* argument);
    // As Walk for every node.
    int WalkAll(WalkCallback callback, void* context, void* argument);
    void Clear();
    int32_t Count();

private:
    class CLock;
    static bool ValidIndex(int index) { return index >= 0 && index < QY_NODE_KEYS; }
    void Lock();
    void Unlock();
    // Unlinks the node that follows prev (the head when prev is null); lock held.
    QyPacketNode* UnlinkAfter(QyPacketNode* prev);

    std::timed_mutex m_mutex;
    int32_t m_count = 0;
    QyPacketNode* m_head = nullptr;
    QyPacketNode* m_tail = nullptr;
};
