#pragma once
// A small keyed value table whose lookup creates a missing entry with the default value, with
// database load and save; and its instances: the number of buildings and of units per type
// (kept per player by the server's tactical records) and a player's tech level per unit type.
#include "model/db/DaoHelpers.h"
#include "model/types/TypeIds.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <cstdint>
#include <list>
#include <string>

class CGlobalTypes;

// A number with bounds and a default. The bounds document the range the rules hold; the value
// is stored as given (tech levels come from the campaign's saves unchanged).
template <typename T, T Lo, T Hi, T Default>
class range_checked {
public:
    static constexpr T lower = Lo;
    static constexpr T upper = Hi;

    range_checked() = default;
    range_checked(T value) : m_value(value) {}
    operator T() const { return m_value; }
    bool in_range() const { return m_value >= Lo && m_value <= Hi; }

private:
    T m_value = Default;
};

template <typename K, typename V>
class CHashAutoInit {
public:
    struct internal_node {
        K key;
        V value;
    };
    using Entries = std::list<internal_node>;

    explicit CHashAutoInit(const V& defaultValue) : m_default(defaultValue) {}
    virtual ~CHashAutoInit() = default;
    CHashAutoInit(const CHashAutoInit&) = default;
    CHashAutoInit& operator=(const CHashAutoInit&) = default;

    // Opens the query and hands its rows to read_rows. A database error is thrown as its text.
    virtual void load(CDaoDatabase& db, const std::string& sql)
    {
        try {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenSnapshot, sql, dbForwardOnly);
            read_rows(rs);
            rs.Close();
        } catch (const CDaoException& e) {
            throw CStringError(DaoExceptionText(e));
        }
    }
    // Deletes every row of the query, then hands the recordset to write_rows.
    virtual void save(CDaoDatabase& db, const std::string& sql)
    {
        rewrite(db, sql, [this](CDaoRecordset& rs) { write_rows(rs); });
    }
    // The first entry of the key, or null.
    virtual internal_node* find(const K& key)
    {
        for (internal_node& n : m_entries)
            if (n.key == key)
                return &n;
        return nullptr;
    }
    // A new entry at the end with the default value; it does not look for an existing one.
    virtual V& create(const K& key)
    {
        m_entries.push_back(internal_node{key, m_default});
        return m_entries.back().value;
    }
    virtual void read_rows(CDaoRecordset& /*rs*/) {}
    virtual void write_rows(CDaoRecordset& /*rs*/) {}

    V& get(const K& key)
    {
        if (internal_node* n = find(key))
            return n->value;
        return create(key);
    }

    const Entries& entries() const { return m_entries; }
    size_t size() const { return m_entries.size(); }

protected:
    // The old rows go and the new ones come in one transaction, so a failure keeps the old rows.
    template <typename WriteRows>
    static void rewrite(CDaoDatabase& db, const std::string& sql, WriteRows writeRows)
    {
        try {
            db.BeginTrans();
            try {
                CDaoRecordset rs(&db);
                rs.Open(dbOpenDynaset, sql);
                while (!rs.IsEOF()) {
                    rs.Delete();
                    rs.MoveNext();
                }
                writeRows(rs);
                rs.Close();
                db.CommitTrans();
            } catch (...) {
                db.Rollback();
                throw;
            }
        } catch (const CDaoException& e) {
            throw CStringError(DaoExceptionText(e));
        }
    }

    V m_default;
    Entries m_entries;
};

// A count per type id: read_rows takes the type's value from the type column and the count
// from "Number"; the three-argument save writes one row per entry for the player.
template <typename Key>
class CCountByType : public CHashAutoInit<Key, int> {
public:
    using CHashAutoInit<Key, int>::save;
    using CHashAutoInit<Key, int>::write_rows;

    CCountByType(const CGlobalTypes* globals, const char* typeColumn)
        : CHashAutoInit<Key, int>(0), m_globals(globals), m_typeColumn(typeColumn) {}
    ~CCountByType() override = default;

    void read_rows(CDaoRecordset& rs) override;
    virtual void save(CDaoDatabase& db, const std::string& sql, int32_t player)
    {
        this->rewrite(db, sql, [&](CDaoRecordset& rs) { write_rows(rs, player); });
    }
    virtual void write_rows(CDaoRecordset& rs, int32_t player);

protected:
    Key key_of(int32_t value) const;

    const CGlobalTypes* m_globals;
    const char* m_typeColumn;
};

class CCountBuilding : public CCountByType<CBuildingTypeId> {
public:
    explicit CCountBuilding(const CGlobalTypes* globals) : CCountByType(globals, "Building Type") {}
};

class CCountUnit : public CCountByType<CUnitTypeId> {
public:
    explicit CCountUnit(const CGlobalTypes* globals) : CCountByType(globals, "Unit Type") {}
};

using TechLevel = range_checked<long, 0, 11, 0>;

// A player's tech level per unit type ("Player", "Unit Type", "Tech Level").
class CUnitTypeTL : public CHashAutoInit<CUnitTypeId, TechLevel> {
public:
    using CHashAutoInit::save;

    explicit CUnitTypeTL(const CGlobalTypes* globals) : CHashAutoInit(TechLevel(0)), m_globals(globals) {}
    ~CUnitTypeTL() override = default;

    // Reads "Unit Type" and "Tech Level" of every row; "Player" is not read.
    void read_rows(CDaoRecordset& rs) override;
    virtual void save(CDaoDatabase& db, const std::string& sql, int32_t player);

private:
    const CGlobalTypes* m_globals;
};
