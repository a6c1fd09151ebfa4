#pragma once
// The headquarters position of a player: a cell and its owner. The scenario keeps them in a
// plain list ordered by owner; the list is not bound to a map layer.
#include "model/util/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

class CDaoDatabase;
class CDaoRecordset;

class CHQPos {
public:
    // The record in which a position travels in update messages: three little-endian 32-bit
    // words x, y, owner.
#pragma pack(push, 1)
    struct storage {
        uint32_t x;
        uint32_t y;
        uint32_t owner;

        std::array<uint8_t, 12> to_bytes() const;
        // Throws "CHQPos::storage: invalid record size" unless exactly 12 bytes are given.
        static storage from_bytes(const uint8_t* data, size_t size);
    };
#pragma pack(pop)

    CHQPos() = default;
    CHQPos(const CPoint& cell, int32_t owner);
    CHQPos(const CHQPos& other);
    explicit CHQPos(const CDaoRecordset& rs);
    explicit CHQPos(const storage& record);
    CHQPos& operator=(const CHQPos& other) = default;
    virtual ~CHQPos() = default;

    CPoint get_pos() const { return CPoint(m_x, m_y); }
    int32_t get_owner() const { return m_owner; }
    void get_storage(storage& record) const;
    // Adds a row, sets "PosX", "PosY" and "playerOwner" and updates the row.
    void save(CDaoRecordset& rs) const;

    bool invalid() const;

private:
    int32_t m_x = -1;
    int32_t m_y = -1;
    int32_t m_owner = 5;
};

static_assert(sizeof(CHQPos::storage) == 12);
static_assert(offsetof(CHQPos::storage, x) == 0);
static_assert(offsetof(CHQPos::storage, y) == 4);
static_assert(offsetof(CHQPos::storage, owner) == 8);

class CHQPosList {
public:
    using const_iterator = std::list<CHQPos>::const_iterator;

    // Inserts every row of the query; true when at least one position was added. A duplicate
    // cell throws "CHQPos duplicates"; database errors pass on as the database's exception.
    bool load(CDaoDatabase& db, const std::string& sql);
    // Deletes every row of the query's table, then saves each position in list order.
    void save(CDaoDatabase& db, const std::string& sql) const;
    void add(const CPoint& cell, int32_t owner);
    // Whether a position lies on the cell with that owner (any owner when the owner is 5).
    bool contains(const CPoint& cell, int32_t owner) const;
    // Removes the first position on the cell; "CHQPosList::remove: pos not found" when none.
    void remove(const CPoint& cell);

    size_t count() const { return m_list.size(); }
    const_iterator begin() const { return m_list.begin(); }
    const_iterator end() const { return m_list.end(); }
    void clear() { m_list.clear(); }

private:
    void insert_ordered(const CHQPos& pos);

    std::list<CHQPos> m_list;
};
