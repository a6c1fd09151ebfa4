/*
 * Reads a lookup table into memory and hands out indexes that point at its rows. Searches are
 * linear and the first match wins. An index borrows both table and row, so the table must outlive
 * it.
 */
#include "model/types/EnumValues.h"

#include "model/db/DaoHelpers.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

CEnumValues::CEnumValues(CDaoDatabase& db, const std::string& query, const std::string& nameColumn)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, query, dbForwardOnly);
    while (!rs.IsEOF()) {
        EnumRec rec;
        rec.value = rs.GetFieldValue("Enum").AsLong();
        DAO_GetStringField(&rec.name, nameColumn, rs);
        // Indexes keep the address of a record; a std::list never moves its elements, so appending
        // leaves those addresses valid.
        m_records.push_back(std::move(rec));
        rs.MoveNext();
    }
    rs.Close();
}

static CStringError NoSuchValue()
{
    return CStringError("CEnumValues::get_index(This value does not exist)");
}

CEnumIndex CEnumValues::get_index(const std::string& name) const
{
    for (const EnumRec& rec : m_records)
        if (rec.name == name)
            return CEnumIndex(this, &rec, rec.value);
    throw NoSuchValue();
}

CEnumIndex CEnumValues::get_index(long value) const
{
    for (const EnumRec& rec : m_records)
        if (rec.value == value)
            return CEnumIndex(this, &rec, rec.value);
    throw NoSuchValue();
}

CEnumIndex CEnumValues::next(POSITION& pos) const
{
    // At the end a null index is returned and pos stays put, as the end iterator must not be
    // advanced.
    if (pos == m_records.end())
        return CEnumIndex();
    const EnumRec& rec = *pos;
    ++pos;
    return CEnumIndex(this, &rec, rec.value);
}
