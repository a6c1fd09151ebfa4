/*
 * Moves a list of ids to and from database rows and offers searches and reorderings by value. The
 * reorderings look for the first id greater than a given value, so they are meant for a list
 * already sorted in ascending order.
 */
#include "model/lists/IdList.h"

#include "model/db/DaoHelpers.h"
#include "platform/db/Dao.h"

#include <algorithm>

void CIdList::load(CDaoDatabase& db, const std::string& query)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, query);
    while (!rs.IsEOF()) {
        push_back(rs.GetFieldValue("Id").AsLong());
        rs.MoveNext();
    }
    rs.Close();
}

void CIdList::save(CDaoDatabase& db, const std::string& query) const
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, query);
    while (!rs.IsEOF()) {
        rs.Delete();
        rs.MoveNext();
    }
    // Rows are added in list order, duplicates included.
    for (int32_t id : *this) {
        rs.AddNew();
        DAO_SetLongField(id, "Id", rs);
        rs.Update();
    }
    rs.Close();
}

void CIdList::save_for_unit(CDaoDatabase& db, const std::string& query, int32_t unitId) const
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, query);
    for (int32_t id : *this) {
        rs.AddNew();
        DAO_SetLongField(unitId, "Unit Id", rs);
        DAO_SetLongField(id, "Id", rs);
        rs.Update();
    }
    rs.Close();
}

bool CIdList::contains(int32_t id) const
{
    return std::find(begin(), end(), id) != end();
}

bool CIdList::remove(int32_t id)
{
    // This hides std::list::remove, which would erase every match.
    auto it = std::find(begin(), end(), id);
    if (it == end())
        return false;
    erase(it);
    return true;
}

void CIdList::sort()
{
    // std::list::sort is stable, so equal ids keep their order.
    std::list<int32_t>::sort();
}

void CIdList::rotate_after(int32_t value)
{
    auto first = std::find_if(begin(), end(), [&](int32_t id) { return id > value; });
    if (first == end())
        return;
    // With 1 3 5 7 and value 3, first is at 5 and the result is 5 7 1 3.
    splice(end(), *this, begin(), first);
}

void CIdList::reverse_from(int32_t value)
{
    auto first = std::find_if(begin(), end(), [&](int32_t id) { return id > value; });
    // With 1 3 5 7 and value 3, the halves become 3 1 and 7 5. If no id is greater, the second
    // half is empty and the whole list is reversed.
    std::reverse(begin(), first);
    std::reverse(first, end());
}
