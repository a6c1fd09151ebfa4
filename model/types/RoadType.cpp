/*
 * Fills a road type from the current row of the rules table, tests its ranges and builds its image
 * names. The constructor accepts whatever the columns hold, so it is check() that finds bad
 * values; it returns a short text for the first failing test and an empty string on success.
 * Ordering and key matching both use the road type number.
 */
#include "model/types/RoadType.h"

#include "model/types/FieldRead.h"
#include "model/types/GlobalTypes.h"

#include <cstdio>

using namespace rules_fields;

CRoadType::CRoadType(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        m_name = Text(rs, LanguageColumn(globals, "name"));
        m_type = static_cast<roadtype>(Long(rs, "RoadType"));
        m_cost = Long(rs, "Cost");
        m_recycleValue = Long(rs, "Recycle");
        m_ar = Long(rs, "ar");
        m_canBeBuilt = Flag(rs, "canBeBuilt");
        m_imgID = Text(rs, "img_id");
        m_encyclopText = Text(rs, LanguageColumn(globals, "Encyclopedia"));
        m_encySmkFrame = Long(rs, "EncyclopediaFrame");
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

std::string CRoadType::check() const
{
    if (m_name.empty())
        return "m_name";
    if (m_type < 0 || m_type > 1)
        return "m_type";
    if (m_cost < 0 || m_cost > 100)
        return "m_cost";
    // Cost is already known to lie in 0 to 100 here, so the recycle value cannot exceed 100
    // either.
    if (m_recycleValue < 0 || m_recycleValue > m_cost)
        return "m_recycleValue";
    if (m_ar < 1)
        return "m_ar";
    if (m_imgID.empty() || m_imgID.size() > 4)
        return "m_img_id";
    if (m_encyclopText.empty())
        return "m_encyclopText";
    if (m_encySmkFrame < 0)
        return "m_encySmkFrame";
    return std::string();
}

std::string CRoadType::get_image_name(int32_t piece, int32_t state) const
{
    static const char states[] = "GRB";
    char number[16];
    std::snprintf(number, sizeof number, "%03d", piece);
    std::string name = m_imgID;
    // Other states add no letter: with image id "AB", piece 7 gives "ABR007" for state 1 but
    // "AB007" for state 5.
    if (state >= 0 && state <= 2)
        name += states[state];
    return name + number;
}

bool TypeListOrdersBefore(const CRoadType& a, const CRoadType& b)
{
    return a.get_type() < b.get_type();
}

bool TypeListMatches(const CRoadType& r, const roadtype& key)
{
    return r.get_type() == key;
}
