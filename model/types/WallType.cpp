/*
 * Fills a wall record from the current database row, tests its fields on request and builds image
 * names. The two free functions at the end give the catalogue its order and its key match, both by
 * wall type alone.
 */
#include "model/types/WallType.h"

#include "model/types/FieldRead.h"
#include "model/types/GlobalTypes.h"

#include <cstdio>

using namespace rules_fields;

CWallType::CWallType(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        m_name = Text(rs, LanguageColumn(globals, "name"));
        m_type = static_cast<walltype>(Long(rs, "WallType"));
        m_canBeBuilt = Flag(rs, "canBeBuilt");
        m_cost = Long(rs, "Cost");
        m_recycleValue = Long(rs, "Recycle");
        m_ar = Long(rs, "Armor");
        m_imgID = ToUpperAscii(Text(rs, "img_id"));
        m_encyclopText = Text(rs, LanguageColumn(globals, "Encyclopedia"));
        m_encySmkFrame = Long(rs, "EncyclopediaFrame");
        // The row holds a number; the building id table reached through globals turns it into an
        // id, so that table must exist before walls are read.
        m_prerequisite = CBuildingTypeId(
            globals.get_building_type_ids()->get_index(static_cast<long>(Long(rs, "Prerequisite"))));
    } catch (const CDaoException& e) {
        // Other exception types, such as a lookup's own error, pass through untranslated.
        throw CStringError(DaoExceptionText(e));
    }
}

std::string CWallType::check() const
{
    if (m_name.empty())
        return "m_name";
    if (m_type < 0 || m_type > 3)
        return "m_type";
    if (m_cost < 0 || m_cost > 100)
        return "m_cost";
    // The limit is the cost just checked: cost 20 with recycle 25 gives "m_recycleValue".
    if (m_recycleValue < 0 || m_recycleValue > m_cost)
        return "m_recycleValue";
    if (m_ar < 1)
        return "m_ar";
    if (m_imgID.empty())
        return "m_img_id";
    if (m_encyclopText.empty())
        return "m_encyclopText";
    if (m_encySmkFrame < 0)
        return "m_encySmkFrame";
    if (m_prerequisite.is_null())
        return "m_Prerequisite";
    return std::string();
}

std::string CWallType::get_image_name(int32_t piece, bool damaged) const
{
    char number[16];
    // Piece 7, damaged, adds "107" to the image id.
    std::snprintf(number, sizeof number, "%02d", piece);
    return m_imgID + (damaged ? "1" : "0") + number;
}

bool TypeListOrdersBefore(const CWallType& a, const CWallType& b)
{
    return a.get_type() < b.get_type();
}

bool TypeListMatches(const CWallType& r, const walltype& key)
{
    return r.get_type() == key;
}
