#pragma once
// A double-ended list kept in one array with head room at both ends, so that a path grows at
// either end without allocating in the common case. Positions are indexes into the array and are
// valid until the next addition; kNoPos names no position.
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T, int32_t GrowBy>
class CListOnArray {
    static_assert(GrowBy > 0, "the array must grow");

public:
    using POSITION = int32_t;
    static constexpr POSITION kNoPos = -1;

    CListOnArray() = default;
    virtual ~CListOnArray() = default;
    CListOnArray(const CListOnArray& other) { Copy(other); }
    CListOnArray& operator=(const CListOnArray& other)
    {
        Copy(other);
        return *this;
    }

    // Head and tail in the middle of the array.
    void Reset() { m_head = m_tail = int32_t(m_items.size() / 2); }

    void AddHead(const T& item)
    {
        if (m_head == 0)
            grow();
        m_items[size_t(--m_head)] = item;
    }
    void AddTail(const T& item)
    {
        if (m_tail == int32_t(m_items.size()))
            grow();
        m_items[size_t(m_tail++)] = item;
    }

    int32_t GetCount() const { return m_tail - m_head; }
    bool IsEmpty() const { return m_tail == m_head; }
    POSITION GetHeadPosition() const { return IsEmpty() ? kNoPos : m_head; }
    POSITION GetTailPosition() const { return IsEmpty() ? kNoPos : m_tail - 1; }

    // The element at pos; pos moves to the next (previous) one, kNoPos past the end.
    T& GetNext(POSITION& pos)
    {
        T& item = m_items[size_t(pos)];
        pos = pos + 1 < m_tail ? pos + 1 : kNoPos;
        return item;
    }
    const T& GetNext(POSITION& pos) const
    {
        const T& item = m_items[size_t(pos)];
        pos = pos + 1 < m_tail ? pos + 1 : kNoPos;
        return item;
    }
    T& GetPrev(POSITION& pos)
    {
        T& item = m_items[size_t(pos)];
        pos = pos > m_head ? pos - 1 : kNoPos;
        return item;
    }
    const T& GetPrev(POSITION& pos) const
    {
        const T& item = m_items[size_t(pos)];
        pos = pos > m_head ? pos - 1 : kNoPos;
        return item;
    }
    T& GetAt(POSITION pos) { return m_items[size_t(pos)]; }
    const T& GetAt(POSITION pos) const { return m_items[size_t(pos)]; }
    bool IsValidPos(POSITION pos) const { return pos >= m_head && pos < m_tail; }
    // The address of the last element; null for an empty list.
    T* GetTail() { return IsEmpty() ? nullptr : &m_items[size_t(m_tail - 1)]; }
    const T* GetTail() const { return IsEmpty() ? nullptr : &m_items[size_t(m_tail - 1)]; }
    T* GetHead() { return IsEmpty() ? nullptr : &m_items[size_t(m_head)]; }
    const T* GetHead() const { return IsEmpty() ? nullptr : &m_items[size_t(m_head)]; }

    void RemoveHead()
    {
        if (!IsEmpty())
            ++m_head;
    }
    // Removes elements from the tail until pos is the last; all of them when pos is not in the
    // list.
    void TruncateAfter(POSITION pos)
    {
        if (IsValidPos(pos))
            m_tail = pos + 1;
        else
            m_tail = m_head;
    }
    // Reset, then copies of every element of the other list; nothing for the list itself.
    void Copy(const CListOnArray& other)
    {
        if (&other == this)
            return;
        Reset();
        for (int32_t i = other.m_head; i < other.m_tail; ++i)
            AddTail(other.m_items[size_t(i)]);
    }

private:
    // GrowBy more elements, the present ones centred again.
    void grow()
    {
        const int32_t n = GetCount();
        const int32_t s = int32_t(m_items.size()) + GrowBy;
        std::vector<T> items(size_t(s), T{});
        const int32_t tail = n / 2 + s / 2;
        const int32_t head = tail - n;
        for (int32_t i = 0; i < n; ++i)
            items[size_t(head + i)] = m_items[size_t(m_head + i)];
        m_items.swap(items);
        m_head = head;
        m_tail = tail;
    }

    std::vector<T> m_items;
    int32_t m_head = 0;
    int32_t m_tail = 0;
};
