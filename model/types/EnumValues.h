#pragma once
// Named values of the rules database: the (number, name) pairs of a lookup table, and the index
// that designates one pair. Unit and building type ids are such indexes; two ids are the same
// type when they designate the same row, even when the values are equal.
#include <cstdint>
#include <list>
#include <string>

class CDaoDatabase;
class CEnumValues;

struct EnumRec {
    int32_t value = 0;
    std::string name;
};

// One row of one lookup table: the list, the row, and a copy of the row's value.
class CEnumIndex {
public:
    CEnumIndex() = default;
    CEnumIndex(const CEnumValues* owner, const EnumRec* position, int32_t value)
        : m_owner(owner), m_position(position), m_value(value) {}

    bool is_null() const { return m_owner == nullptr || m_position == nullptr; }
    // A copy of the row's name; empty for a null index.
    std::string name() const { return m_position ? m_position->name : std::string(); }
    int32_t value() const { return m_value; }
    const CEnumValues* owner() const { return m_owner; }
    const EnumRec* position() const { return m_position; }

protected:
    const CEnumValues* m_owner = nullptr;
    const EnumRec* m_position = nullptr;
    int32_t m_value = 0;
};

// The index of one table as its own type, so that a unit type id (0) cannot stand where a
// building type id (1) is expected.
template <int N>
class derived_CEnumIndex : public CEnumIndex {
public:
    derived_CEnumIndex() = default;
    explicit derived_CEnumIndex(const CEnumIndex& index) : CEnumIndex(index) {}

    // Same type: same row.
    friend bool operator==(const derived_CEnumIndex& a, const derived_CEnumIndex& b)
    {
        return a.m_position == b.m_position;
    }
};

class CEnumValues {
public:
    using POSITION = std::list<EnumRec>::const_iterator;

    // Reads "Enum" and the name column of every row of the query, in row order. Database errors
    // pass on as CDaoException.
    CEnumValues(CDaoDatabase& db, const std::string& query, const std::string& nameColumn);
    virtual ~CEnumValues() = default;
    CEnumValues(const CEnumValues&) = delete;
    CEnumValues& operator=(const CEnumValues&) = delete;

    // The first row with that name (case-sensitive) or value; throws
    // "CEnumValues::get_index(This value does not exist)" when there is none.
    CEnumIndex get_index(const std::string& name) const;
    CEnumIndex get_index(long value) const;

    // Walking every row in table order: next() gives the row at pos and advances it;
    // pos == end() after the last row.
    POSITION get_first_position() const { return m_records.begin(); }
    POSITION end() const { return m_records.end(); }
    CEnumIndex next(POSITION& pos) const;

    size_t size() const { return m_records.size(); }

private:
    std::list<EnumRec> m_records;
};
