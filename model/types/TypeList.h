#pragma once
// The sorted catalogues of the rules database and the lists of type ids.
//
// A catalogue keeps copies of its records in a node list, ordered on loading; records never
// move afterwards, so callers may keep pointers to them for the life of the catalogue. A record
// type T offers a load constructor (recordset, rules catalogue[, database for records that read
// a second table]), copying, and two free functions
// found by argument lookup: TypeListOrdersBefore(a, b) (strictly before) and
// TypeListMatches(record, key).
#include "model/db/DaoHelpers.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <algorithm>
#include <list>
#include <string>
#include <type_traits>

class CGlobalTypes;

template <typename T, typename Key>
class CTypeList {
public:
    using Records = std::list<T>;
    using const_iterator = typename Records::const_iterator;
    using const_reverse_iterator = typename Records::const_reverse_iterator;

    // Reads every row of the query (a forward-only snapshot). A database error is thrown as its
    // text; a record constructor's error passes on unchanged.
    CTypeList(CDaoDatabase& db, const std::string& query, const CGlobalTypes& globals)
    {
        try {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenSnapshot, query, dbForwardOnly);
            while (!rs.IsEOF()) {
                if constexpr (std::is_constructible_v<T, const CDaoRecordset&, const CGlobalTypes&,
                                                      CDaoDatabase&>) {
                    const T record(rs, globals, db);
                    insert_ordered(record);
                } else {
                    const T record(rs, globals);
                    insert_ordered(record);
                }
                rs.MoveNext();
            }
            rs.Close();
        } catch (const CDaoException& e) {
            throw CStringError(DaoExceptionText(e));
        }
    }
    virtual ~CTypeList() = default;
    CTypeList(const CTypeList&) = delete;
    CTypeList& operator=(const CTypeList&) = delete;

    // The first record matching the key, or null.
    const T* find(const Key& key) const
    {
        auto it = find_node(key);
        return it == m_records.end() ? nullptr : &*it;
    }
    // Its position, or end().
    const_iterator find_node(const Key& key) const
    {
        return std::find_if(m_records.begin(), m_records.end(),
                            [&](const T& r) { return TypeListMatches(r, key); });
    }

    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }
    const_reverse_iterator rbegin() const { return m_records.rbegin(); }
    const_reverse_iterator rend() const { return m_records.rend(); }
    size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }

protected:
    // Before the first record it orders strictly before, else at the tail: equal keys keep the
    // order of the rows.
    void insert_ordered(const T& record)
    {
        auto at = std::find_if(m_records.begin(), m_records.end(),
                               [&](const T& x) { return TypeListOrdersBefore(record, x); });
        m_records.insert(at, record);
    }

    Records m_records;
};

// A list of type ids in the order of addition. Enumeration ids match by row, the others by value.
template <typename Key>
class CTypeIdList : public std::list<Key> {
public:
    virtual ~CTypeIdList() = default;

    typename std::list<Key>::iterator find(const Key& key)
    {
        return std::find(this->begin(), this->end(), key);
    }
    typename std::list<Key>::const_iterator find(const Key& key) const
    {
        return std::find(this->begin(), this->end(), key);
    }
    bool contains(const Key& key) const { return find(key) != this->end(); }
    void add(const Key& key) { this->push_back(key); }
};
