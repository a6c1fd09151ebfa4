/*
 * Loads ruin records, composes their ids and counts the building ruins of each race. Each row
 * becomes a CRuinType on the heap, owned by a counted CRuinTypePtr, so the catalogue copies
 * pointers and not records. Lookups by race and number first build an id with make_id() and then
 * search for that text. The counts are taken once, after the base class has loaded the rows.
 */
#include "model/types/RuinType.h"

#include "model/types/FieldRead.h"
#include "model/types/GlobalTypes.h"
#include "model/types/TypeIds.h"

#include <cstdio>
#include <memory>

using namespace rules_fields;

CRuinType::CRuinType(const CDaoRecordset& rs, const CGlobalTypes&)
{
    try {
        m_id = ToUpperAscii(Text(rs, "id"));
        m_canFireThrough = Flag(rs, "can_fire_through");
        m_canMoveThrough = Flag(rs, "can_move_through");
        const uint32_t r = static_cast<uint32_t>(Long(rs, "Color_RED")) & 0xFF;
        const uint32_t g = static_cast<uint32_t>(Long(rs, "Color_GREEN")) & 0xFF;
        const uint32_t b = static_cast<uint32_t>(Long(rs, "Color_BLUE")) & 0xFF;
        // Red sits in the lowest byte: red 1, green 2 and blue 3 give 1 + 512 + 196608 = 197121.
        m_colour = r | (g << 8) | (b << 16);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

std::string CRuinType::check() const
{
    if (m_id.size() != 8)
        return "GetLength";
    // The length test above guarantees that characters 0 and 1 exist.
    if (m_id[0] != 'U' && m_id[0] != 'B')
        return "m_id[ 0 ]";
    if (std::string("HTBM").find(m_id[1]) == std::string::npos)
        return "m_id[ 1 ]";
    return std::string();
}

std::string CRuinType::make_id(bool building, int32_t race, int32_t number)
{
    static const char races[] = "HTBM";
    if (race < 0 || race > 3 || number < 0 || number > 999)
        return std::string();
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return std::string(building ? "B" : "U") + races[race] + "RUI" + digits;
}

CRuinTypePtr::CRuinTypePtr(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    auto ruin = std::make_unique<CRuinType>(rs, globals);
    set_ptr(ruin.get());
    // Given up only after set_ptr() has succeeded; if that throws, the unique_ptr still deletes
    // the record.
    ruin.release();
}

bool TypeListOrdersBefore(const CRuinTypePtr& a, const CRuinTypePtr& b)
{
    return a->get_id() < b->get_id();
}

bool TypeListMatches(const CRuinTypePtr& r, const std::string& key)
{
    return r->get_id() == key;
}

CTypeList_Ruin::CTypeList_Ruin(CDaoDatabase& db, const CGlobalTypes& globals)
    : CTypeList(db, "SELECT * From [Ruin Types];", globals)
{
    for (int32_t race = 0; race < 4; ++race) {
        int32_t n = 0;
        // Stops at the first missing number: ids BHRUI000, BHRUI001 and BHRUI003 give a count of
        // 2. Past 999 make_id() returns an empty id, which ends the loop as well.
        while (find_ruin(true, race, n))
            ++n;
        m_counts[race] = n;
    }
}

const CRuinType* CTypeList_Ruin::find(const std::string& id) const
{
    // Qualified, because a plain find() would call this method again.
    const CRuinTypePtr* p = CTypeList::find(id);
    return p ? p->get() : nullptr;
}

const CRuinType* CTypeList_Ruin::find_ruin(bool building, int32_t race, int32_t number) const
{
    const std::string id = CRuinType::make_id(building, race, number);
    return id.empty() ? nullptr : find(id);
}

int32_t CTypeList_Ruin::count(int32_t race) const
{
    return race >= 0 && race < 4 ? m_counts[race] : 0;
}
