/*
 * Keeps nodes in a singly linked list with head, tail and count, all guarded by one timed lock.
 * The operations take that lock through CLock, while UnlinkAfter expects it to be held already. A
 * node given to Append or InsertInOrder belongs to the list until a take or pop passes it to the
 * caller or frees it; Clear, also run by the destructor, frees whatever is left. The lock is not
 * recursive, so a walk callback must not call an operation of the same list.
 */
#include "netlib/QyPacketList.h"

#include <chrono>
#include <cstring>
#include <new>

namespace {
// The lock is waited for this long at a time; the list is never touched without it.
constexpr auto kLockWait = std::chrono::milliseconds(200);
}

// With null data and a length the bytes are zeroed, which lets CQyMulti::Send build a packet
// directly in the node. If the second allocation fails the node is freed too, so the caller gets
// either a complete node or null.
QyPacketNode* QyNewNode(const void* data, uint32_t length)
{
    QyPacketNode* node = new (std::nothrow) QyPacketNode;
    if (!node)
        return nullptr;
    if (length > 0) {
        node->data = new (std::nothrow) uint8_t[length];
        if (!node->data) {
            delete node;
            return nullptr;
        }
        if (data)
            std::memcpy(node->data, data, length);
        else
            std::memset(node->data, 0, length);
    }
    return node;
}

void QyFreeNode(QyPacketNode* node)
{
    if (!node)
        return;
    delete[] node->data;
    delete node;
}

class CQyPacketList::CLock {
public:
    // The destructor unlocks, so every early return inside the operations releases the list.
    explicit CLock(CQyPacketList& list) : m_list(list) { m_list.Lock(); }
    ~CLock() { m_list.Unlock(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CQyPacketList& m_list;
};

CQyPacketList::~CQyPacketList()
{
    Clear();
}

void CQyPacketList::Lock()
{
    // A timed-out attempt is simply repeated, so Lock returns only once the lock is held.
    while (!m_mutex.try_lock_for(kLockWait)) {
    }
}

void CQyPacketList::Unlock()
{
    m_mutex.unlock();
}

// The links run forward only, so callers must track the predecessor while they search.
QyPacketNode* CQyPacketList::UnlinkAfter(QyPacketNode* prev)
{
    QyPacketNode* node = prev ? prev->next : m_head;
    if (!node)
        return nullptr;
    if (prev)
        prev->next = node->next;
    else
        m_head = node->next;
    // Removing the last node moves the tail back to prev. For a list of one node prev is null, so
    // head and tail both become null.
    if (m_tail == node)
        m_tail = prev;
    node->next = nullptr;
    --m_count;
    return node;
}

void CQyPacketList::Append(QyPacketNode* node)
{
    if (!node)
        return;
    CLock lock(*this);
    node->next = nullptr;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

void CQyPacketList::InsertInOrder(QyPacketNode* node)
{
    if (!node)
        return;
    CLock lock(*this);
    QyPacketNode* prev = nullptr;
    QyPacketNode* cur = m_head;
    // Equal keys are passed over, so equal nodes keep their order of arrival. With (5,0), (5,2),
    // (6,0) in the list, a new (5,2) stops at (6,0) and goes in before it.
    while (cur && !(cur->sortA > node->sortA || (cur->sortA == node->sortA && cur->sortB > node->sortB))) {
        prev = cur;
        cur = cur->next;
    }
    node->next = cur;
    if (prev)
        prev->next = node;
    else
        m_head = node;
    if (!cur)
        m_tail = node;
    ++m_count;
}

int CQyPacketList::PopHead(QyPacketNode** node)
{
    CLock lock(*this);
    QyPacketNode* head = UnlinkAfter(nullptr);
    // An empty list stores null here. The key searches below leave *node untouched when they find
    // nothing.
    if (node)
        *node = head;
    else
        QyFreeNode(head);
    return head ? 0 : -1;
}

int CQyPacketList::TakeByKey(uint32_t value, int index, QyPacketNode** node)
{
    if (!ValidIndex(index))
        return -1;
    CLock lock(*this);
    QyPacketNode* prev = nullptr;
    for (QyPacketNode* cur = m_head; cur; prev = cur, cur = cur->next) {
        if (cur->key[index] == value) {
            // Unlinking clears cur->next, so the loop must not continue after this.
            QyPacketNode* taken = UnlinkAfter(prev);
            if (node)
                *node = taken;
            else
                QyFreeNode(taken);
            return 0;
        }
    }
    return -1;
}

int CQyPacketList::TakeByTwoKeys(uint32_t value1, int index1, uint32_t value2, int index2, QyPacketNode** node)
{
    if (!ValidIndex(index1) || !ValidIndex(index2))
        return -1;
    CLock lock(*this);
    // Counts the nodes passed that match the first key. If a peer has ids 1, 2 and 3 waiting in
    // that order, taking 3 returns 2 and taking 1 returns 0; QyProcessAck reads a positive result
    // as a sign of skipped packets.
    int before = 0;
    QyPacketNode* prev = nullptr;
    for (QyPacketNode* cur = m_head; cur; prev = cur, cur = cur->next) {
        if (cur->key[index1] != value1)
            continue;
        if (cur->key[index2] == value2) {
            QyPacketNode* taken = UnlinkAfter(prev);
            if (node)
                *node = taken;
            else
                QyFreeNode(taken);
            return before;
        }
        ++before;
    }
    return -1;
}

int CQyPacketList::FindByKey(uint32_t value, int index, QyPacketNode** node)
{
    if (!ValidIndex(index))
        return -1;
    CLock lock(*this);
    for (QyPacketNode* cur = m_head; cur; cur = cur->next) {
        if (cur->key[index] == value) {
            if (node)
                *node = cur;
            return 0;
        }
    }
    return -1;
}

int CQyPacketList::FindByTwoKeys(uint32_t value1, int index1, uint32_t value2, int index2, QyPacketNode** node)
{
    if (!ValidIndex(index1) || !ValidIndex(index2))
        return -1;
    CLock lock(*this);
    for (QyPacketNode* cur = m_head; cur; cur = cur->next) {
        if (cur->key[index1] == value1 && cur->key[index2] == value2) {
            // A null node turns the search into a plain test for presence, as TryReassemble uses
            // it.
            if (node)
                *node = cur;
            return 0;
        }
    }
    return -1;
}

int CQyPacketList::Walk(WalkCallback callback, uint32_t value, int index, void* context, void* argument)
{
    if (!ValidIndex(index) || !callback)
        return -1;
    CLock lock(*this);
    if (!m_head)
        return -1;
    for (QyPacketNode* cur = m_head; cur; cur = cur->next) {
        // The callback may change the node's keys and sort values, but must not free it: cur->next
        // is read after it returns. The result is 0 even if no node matched.
        if (cur->key[index] == value && callback(cur, context, argument) == 0)
            break;
    }
    return 0;
}

int CQyPacketList::WalkAll(WalkCallback callback, void* context, void* argument)
{
    if (!callback)
        return -1;
    CLock lock(*this);
    if (!m_head)
        return -1;
    for (QyPacketNode* cur = m_head; cur; cur = cur->next) {
        if (callback(cur, context, argument) == 0)
            break;
    }
    return 0;
}

void CQyPacketList::Clear()
{
    CLock lock(*this);
    QyPacketNode* cur = m_head;
    while (cur) {
        // The link is read before its node is freed.
        QyPacketNode* next = cur->next;
        QyFreeNode(cur);
        cur = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

int32_t CQyPacketList::Count()
{
    CLock lock(*this);
    return m_count;
}
