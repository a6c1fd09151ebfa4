/*
 * Loads one mine type from the current row of the rules table, tests its values and derives the
 * damage range and image names from them. The constructor stores the columns without judging them;
 * check() then returns a short text for the first test that fails, or an empty string when the
 * record passes. The two free functions at the end give the catalogue its order and its key match,
 * both by type id.
 */
#include "model/types/MineType.h"

#include "model/types/FieldRead.h"
#include "model/types/GlobalTypes.h"

using namespace rules_fields;

CMineType::CMineType(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        m_name = Text(rs, LanguageColumn(globals, "name"));
        m_type = static_cast<minetypeID>(Long(rs, "typeID"));
        m_affectGrav = Flag(rs, "affectUnit_grav");
        m_affectGround = Flag(rs, "affectUnit_ground");
        m_affectWater = Flag(rs, "affectUnit_water");
        m_damageType = Long(rs, "damageType");
        m_damageBase = Long(rs, "damageBase");
        m_damageRandom = Long(rs, "damageRandom");
        m_deployTerrain = Long(rs, "deployTerrain");
        m_canBuy = Flag(rs, "CanBuy");
        m_cost = Long(rs, "Cost");
        m_recycleValue = Long(rs, "Recycle");
        m_listboxImageID = ToUpperAscii(Text(rs, "listboxImageID"));
        m_imageID = ToUpperAscii(Text(rs, "ImageID"));
        m_encyclopText = Text(rs, LanguageColumn(globals, "Encyclopedia"));
        m_encySmkFrame = Long(rs, "EncyclopediaFrame");
        // The column value is turned into an index by the building id list in globals, so that
        // list must be ready before mine types are loaded.
        m_prerequisite = CBuildingTypeId(
            globals.get_building_type_ids()->get_index(static_cast<long>(Long(rs, "Prerequisite"))));
        m_explAnimFrame = static_cast<uint16_t>(Long(rs, "ExplosionAnimation"));
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

std::string CMineType::check() const
{
    if (m_name.empty())
        return "m_name ";
    if (m_type < 0 || m_type > 1)
        return "minetypeID_MAX";
    if (m_damageType < 0 || m_damageType > 1 || m_damageBase < 0)
        return "damagetype_MAX ";
    if (m_damageRandom < 0)
        return "m_damageRandom ";
    if (m_damageBase == 0 && m_damageRandom == 0)
        return "m_damageBase == 0 && m_damageRandom == 0";
    if (m_deployTerrain < 0 || m_deployTerrain > 6)
        return "m_deployTerrain";
    if (m_cost < 0)
        return "m_cost ";
    // The upper bound is the cost itself: with cost 10, a recycle value of 11 fails.
    if (m_recycleValue < 0 || m_recycleValue > m_cost)
        return "m_recycleValue ";
    if (m_encyclopText.empty())
        return "m_encyclopText ";
    if (m_encySmkFrame < 0)
        return "m_encySmkFrame ";
    if (m_prerequisite.is_null())
        return "m_Prerequisite ";
    // Read as signed, 65535 (NoFrame) is -1 and passes, while 32768 to 65534 become -32768 to -2
    // and fail.
    if (static_cast<int16_t>(m_explAnimFrame) < -1)
        return "m_explAnimFrame\t";
    if (m_listboxImageID.empty() || m_imageID.empty())
        return "FALSE";
    return std::string();
}

void CMineType::get_damage_range(int32_t& minimum, int32_t& maximum) const
{
    minimum = m_damageBase;
    // Added in 64 bits, so base 2147483647 plus random 10 stays at 2147483647 instead of
    // overflowing.
    maximum = SaturatedInt(int64_t{m_damageBase} + m_damageRandom);
}

std::string CMineType::get_image_name(int32_t variant) const
{
    return m_imageID + (variant == 1 ? "001" : "000");
}

std::string CMineType::get_explosion_image() const
{
    return m_explAnimFrame != NoFrame ? "Mine\\" + m_imageID : std::string();
}

bool TypeListOrdersBefore(const CMineType& a, const CMineType& b)
{
    return a.get_type_id() < b.get_type_id();
}

bool TypeListMatches(const CMineType& r, const minetypeID& key)
{
    return r.get_type_id() == key;
}
