/*
 * Fills the per-type tables from recordset rows and writes them back. A stored type value becomes
 * a key through the index that the matching CEnumValues gives for it, and key.value() goes back
 * into the row. Reading does not clear the table, so entries without a row keep their value.
 */
#include "model/map/HashAutoInit.h"

#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"

namespace {

// The unnamed pointer only selects the overload by key type; key_of passes null and it is not
// read.
const CEnumValues& TypeIds(const CGlobalTypes* globals, const CBuildingTypeId*)
{
    return *globals->get_building_type_ids();
}
const CEnumValues& TypeIds(const CGlobalTypes* globals, const CUnitTypeId*)
{
    return *globals->get_unit_type_ids();
}

}  // namespace

template <typename Key>
Key CCountByType<Key>::key_of(int32_t value) const
{
    const CEnumValues& ids = TypeIds(m_globals, static_cast<const Key*>(nullptr));
    return Key(ids.get_index(long(value)));
}

template <typename Key>
void CCountByType<Key>::read_rows(CDaoRecordset& rs)
{
    while (!rs.IsEOF()) {
        const Key key = key_of(DAO_GetLongField(m_typeColumn, rs));
        const int32_t number = DAO_GetLongField("Number", rs);
        // get creates a missing entry, and a repeated type overwrites: rows of 5 and 7 leave 7.
        this->get(key) = number;
        rs.MoveNext();
    }
}

template <typename Key>
void CCountByType<Key>::write_rows(CDaoRecordset& rs, int32_t player)
{
    // Entries that a mere get created are written too, with their default count.
    for (const auto& n : this->m_entries) {
        rs.AddNew();
        DAO_SetLongField(player, "Player", rs);
        DAO_SetLongField(n.key.value(), m_typeColumn, rs);
        DAO_SetLongField(n.value, "Number", rs);
        rs.Update();
    }
}

// The member bodies live in this source file, so each key type needs an instantiation here and a
// TypeIds overload.
template class CCountByType<CBuildingTypeId>;
template class CCountByType<CUnitTypeId>;

void CUnitTypeTL::read_rows(CDaoRecordset& rs)
{
    const CEnumValues& ids = *m_globals->get_unit_type_ids();
    while (!rs.IsEOF()) {
        const CUnitTypeId key(ids.get_index(long(DAO_GetLongField("Unit Type", rs))));
        const int32_t level = DAO_GetLongField("Tech Level", rs);
        get(key) = TechLevel(level);
        rs.MoveNext();
    }
}

void CUnitTypeTL::save(CDaoDatabase& db, const std::string& sql, int32_t player)
{
    // The lambda runs inside rewrite's transaction, after the old rows are deleted.
    rewrite(db, sql, [&](CDaoRecordset& rs) {
        for (const internal_node& n : m_entries) {
            rs.AddNew();
            DAO_SetIntField(player, "Player", rs);
            DAO_SetIntField(n.key.value(), "Unit Type", rs);
            DAO_SetIntField(int32_t(long(n.value)), "Tech Level", rs);
            rs.Update();
        }
    });
}
