#pragma once
// A list of ids (units, players, types), loaded from and saved to the "Id" column of a query.
#include <cstdint>
#include <list>
#include <string>

class CDaoDatabase;

class CIdList : public std::list<int32_t> {
public:
    using std::list<int32_t>::list;

    // Appends the "Id" of every row of the query. Database errors pass on as CDaoException.
    void load(CDaoDatabase& db, const std::string& query);
    // Deletes every row of the query's recordset, then adds one row per id.
    void save(CDaoDatabase& db, const std::string& query) const;
    // Adds one row per id with "Unit Id" and "Id"; existing rows stay.
    void save_for_unit(CDaoDatabase& db, const std::string& query, int32_t unitId) const;

    bool contains(int32_t id) const;
    // Removes the first occurrence; false when absent.
    bool remove(int32_t id);
    // Ascending; equal ids keep their order.
    void sort();
    // Makes the list start at the first id greater than the value, the ids before it moving to
    // the tail in their order; nothing changes when no id is greater.
    void rotate_after(int32_t value);
    // The leading ids up to the first one greater than the value, reversed, then the rest,
    // reversed: on a sorted list the descending order from the value, wrapping round.
    void reverse_from(int32_t value);
};
