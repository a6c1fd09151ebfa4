/*
 * Loads unit types from the rules table, tests them, works out damage, cost and mine reactions,
 * and names the images of each animation. The constructor stores most columns as they are and
 * shifts frame numbers to count from 0; check() then returns a short text for the first failing
 * test, or an empty string. The catalogue finds a record by unit type and tech level together and
 * sorts by type, then level. Stepping from one type to the next relies on that order.
 */
#include "model/types/UnitType.h"

#include "model/types/FieldRead.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"

using namespace rules_fields;

namespace {

// Accepts frames 0 to 5000 or the no-animation value. As FrameFromColumn() subtracts 1, column
// value 5001 gives 5000 and passes, while 0 wraps to 65535 and passes as no animation.
bool FrameOk(uint16_t v)
{
    return v <= 5000 || v == NoFrame;
}

} // namespace

CUnitType::CUnitType(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    try {
        m_name = Text(rs, LanguageColumn(globals, "Name"));
        // The id goes through the unit id list in globals, and the prerequisite below through the
        // building id list, so both must be ready before units are loaded.
        m_typeID = CUnitTypeId(globals.get_unit_type_ids()->get_index(static_cast<long>(Long(rs, "typeID"))));
        m_category = Long(rs, "category");
        m_race = Long(rs, "Race");
        m_isConvoy = Flag(rs, "isConvoy");
        m_isAiTarget = Flag(rs, "isAiTarget");
        // Only the low byte counts, so 256 reads as false.
        m_hasDiffFacings = (Long(rs, "Facings") & 0xFF) != 0;
        m_sizeX = Long(rs, "SizeX");
        m_sizeY = Long(rs, "SizeY");
        m_cost = Long(rs, "Cost");
        m_isLeader = Flag(rs, "IsLeader");
        m_isAA = Flag(rs, "IsAA");
        m_mineDetectionRange = Long(rs, "MineDetectionRange");
        m_movement = Long(rs, "Movement");
        m_immunity = Flag(rs, "immunityToPermanentEffects");
        m_affectedByOverwatch = Flag(rs, "affectedByOverwatch");
        m_canOverwatch = Flag(rs, "canOverwatch");
        m_weaponRange = Long(rs, "WeaponRange");
        m_weaponMinRange = Long(rs, "WeaponMinimumRange");
        m_weaponType = Long(rs, "WeaponType");
        m_techLevel = Long(rs, "unitTechLevel");
        m_costToNextTL = Long(rs, "costToNextTL");
        m_actionPoints = Long(rs, "ActionPoints");
        m_actionPointsShoot = Long(rs, "actionpointsShoot");
        m_armor = Long(rs, "Armor");
        m_hasWeapon = Flag(rs, "unitHasWeapon");
        m_damageType = Long(rs, "DamageType");
        m_damageBase = Long(rs, "Damagebase");
        m_damageRandom = Long(rs, "DamageRandom");
        m_damageArea = Long(rs, "DamageArea");
        m_damageAA = Long(rs, "DamageAA");
        m_aiCategory = Long(rs, "AIcategory");
        m_facingsImageID = ToUpperAscii(Text(rs, "facingsImageId"));
        m_ruinImageID = ToUpperAscii(Text(rs, "ruinImageId"));
        // This id is treated as no ruin. It has 8 characters and would pass check() as a real one,
        // so it is blanked here, after the upper-casing, which lets the comparison catch any
        // letter case.
        if (m_ruinImageID == "UBRUIXXX")
            m_ruinImageID.clear();
        m_encyclopText = Text(rs, LanguageColumn(globals, "Encyclopedia"));
        m_encySmkFrame = Long(rs, "EncyclopediaFrame");
        m_weaponName = Text(rs, LanguageColumn(globals, "weaponName"));
        m_prerequisite = CBuildingTypeId(
            globals.get_building_type_ids()->get_index(static_cast<long>(Long(rs, "Prerequisite"))));
        m_moveAnimStartFrameBegin = FrameFromColumn(Long(rs, "MoveStartAnimation_Begin"));
        m_moveAnimFrameBegin = FrameFromColumn(Long(rs, "MoveAnimation_Begin"));
        m_moveAnimPixSpeed = static_cast<uint16_t>(Long(rs, "MoveAnimation_PixSpeed"));
        m_moveAnimEndFrameBegin = FrameFromColumn(Long(rs, "MoveEndAnimation_Begin"));
        m_shootAnimBeginFrame = FrameFromColumn(Long(rs, "ShootBeginAnimation_Begin"));
        m_shootAnimShootFrame = FrameFromColumn(Long(rs, "ShootShootAnimation_Begin"));
        m_shootAnimEndFrame = FrameFromColumn(Long(rs, "ShootEndAnimation_Begin"));
        m_shootAnimProjFrame = FrameFromColumn(Long(rs, "ShootProjectileAnimation_Begin"));
        // Offset, speed and curve are stored without the shift by 1 that frame numbers get; a
        // column value of -1 becomes 65535.
        m_shootAnimProjPixOffset = static_cast<uint16_t>(Long(rs, "ShootProjectileAnimation_PixOffset"));
        m_shootAnimProjPixSpeed = static_cast<uint16_t>(Long(rs, "ShootProjectileAnimation_PixSpeed"));
        m_shootAnimProjCurve = static_cast<uint16_t>(Long(rs, "ShootProjectileAnimation_Curve"));
        m_shootAnimImpactFrame = FrameFromColumn(Long(rs, "ShootImpactAnimation_Begin"));
        m_explAnimFrame = FrameFromColumn(Long(rs, "ExplosionAnimation_Begin"));
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

std::string CUnitType::check() const
{
    if (m_name.empty())
        return "name";
    if (m_typeID.is_null())
        return "typeID";
    if (m_category < 0 || m_category > 2)
        return "Unit category";
    if (m_race < 0 || m_race > 3)
        return "Race type";
    if (m_sizeX < 1 || m_sizeX > 5 || m_sizeY < 1 || m_sizeY > 5)
        return "Area";
    if (m_cost < 0 || m_cost > 1500)
        return "cost";
    if (m_mineDetectionRange < 0 || m_mineDetectionRange > 10)
        return "mine detect range";
    if (m_movement < 0 || m_movement > 9)
        return "move type";
    if (m_hasWeapon && (m_weaponRange < 1 || m_weaponRange > 30))
        return "W range";
    // Unlike the tests around it, this one applies to units without a weapon too.
    if (m_weaponMinRange > m_weaponRange)
        return "Min range";
    if (m_hasWeapon && (m_weaponType < 0 || m_weaponType > 1))
        return "w type";
    if (m_techLevel < 0 || m_techLevel > 10)
        return "tech lev";
    if (m_costToNextTL < 0 || m_costToNextTL > 2000)
        return "cost to next TL";
    // An unarmed unit must carry exactly 1 here, which also meets the lower bound tested below.
    if (!m_hasWeapon && m_actionPointsShoot != 1)
        return "AP shoot";
    if (m_actionPoints < 1 || m_actionPoints > 499)
        return "AP";
    if (m_actionPointsShoot < 1 || m_actionPointsShoot > m_actionPoints)
        return "AP ???";
    if (m_armor < 1)
        return "armor";
    if (m_damageType < 0 || m_damageType > 1)
        return "damagetype";
    if (m_damageBase < 0)
        return "damagebase";
    if (m_damageRandom < 0)
        return "DamageRand";
    // The size must be odd: 3 and 15 pass, while 4 fails although it lies in the range.
    if (m_damageArea < 1 || m_damageArea > 15 || m_damageArea % 2 == 0)
        return "dam area";
    if (m_damageAA < 0 || m_damageAA > 100)
        return "dam AA";
    if (m_encyclopText.empty())
        return "m_encyclopText";
    if (m_encySmkFrame < 0)
        return "m_encySmkFrame ";
    if (m_prerequisite.is_null())
        return "Prerequisite";
    if (m_weaponName.empty())
        return "Weapon";
    if (m_aiCategory < 0 || m_aiCategory > 10)
        return "AI_category";
    if (m_facingsImageID.size() < 3 || m_facingsImageID.size() > 4)
        return "m_facingsImageID ";
    if (!m_ruinImageID.empty() && m_ruinImageID.size() != 8)
        return "m_ruinImageID ";
    if (!FrameOk(m_moveAnimFrameBegin))
        return "m_moveAnimFrameBegin";
    // A teleporting unit must have no movement animation; a column value of 0 or 65535 satisfies
    // this.
    if (m_movement == movetype_teleport && m_moveAnimFrameBegin != NoFrame)
        return "movetype_teleport";
    if (m_moveAnimPixSpeed > 56)
        return "m_moveAnimPixSpeed ";
    if (!FrameOk(m_moveAnimStartFrameBegin))
        return "m_moveAnimStartFrameBegin ";
    if (!FrameOk(m_moveAnimEndFrameBegin))
        return "m_moveAnimEndFrameBegin ";
    if (!FrameOk(m_shootAnimBeginFrame))
        return "m_shootAnimBeginFrame";
    if (!FrameOk(m_shootAnimShootFrame))
        return "m_shootAnimShootFrame ";
    if (!FrameOk(m_shootAnimEndFrame))
        return "m_shootAnimEndFrame ";
    if (!FrameOk(m_shootAnimProjFrame))
        return "m_shootAnimProjFrame ";
    // NoFrame is let through although it exceeds the limit. Other small negative columns wrap to
    // large numbers, such as -2 to 65534, and fail.
    if (m_shootAnimProjPixOffset > 30 && m_shootAnimProjPixOffset != NoFrame)
        return "m_shootAnimProjPixOffset";
    if (m_shootAnimProjPixSpeed > 50 && m_shootAnimProjPixSpeed != NoFrame)
        return "m_shootAnimProjPixSpeed";
    if (get_proj_curve() < 0 || get_proj_curve() > 50)
        return "m_shootAnimProjCurve";
    if (!FrameOk(m_shootAnimImpactFrame))
        return "m_shootAnimImpactFrame ";
    if (!FrameOk(m_explAnimFrame))
        return "m_explAnimFrame ";
    return std::string();
}

void CUnitType::get_damage_range(int32_t& minimum, int32_t& maximum) const
{
    minimum = m_damageBase;
    maximum = SaturatedInt(int64_t{m_damageBase} + m_damageRandom);
}

void CUnitType::get_average_damage(int32_t& out) const
{
    int32_t lo = 0, hi = 0;
    get_damage_range(lo, hi);
    // The half is rounded down: base 10 and random 5 give a range of 10 to 15 and an average of
    // 12.
    out = SaturatedInt(int64_t{lo} + (int64_t{hi} - lo) / 2);
}

void CUnitType::get_cost_at_tl(int32_t& out, unitTechLevel level) const
{
    // Widened to double, 0.2f is slightly above 0.2, which keeps products that should be whole
    // from being cut to one less. Cost 100 at level 3 gives 160; cost 101 at level 2 gives about
    // 141.4, cut to 141.
    const double step = static_cast<double>(0.2f);
    out = SaturatedInt(static_cast<double>(m_cost) * (static_cast<double>(level) * step + 1.0));
}

// Decides from the unit's movement type, the mine's type id and the flag alone. Movement types 1
// and 2 set off every mine, 3 only mine type 1, 5 and 6 every mine unless flag is set, and
// teleporting units only mine type 1 with flag clear. The remaining movement types never do.
bool CUnitType::triggers_mine(const CMineType& mine, bool flag) const
{
    switch (m_movement) {
    case 1:
    case 2:
        return true;
    case 3:
        return mine.get_type_id() == 1;
    case 5:
    case 6:
        return !flag;
    case movetype_teleport:
        return !flag && mine.get_type_id() == 1;
    default:
        return false;
    }
}

// The kind numbers must stay in step with the letters table in get_anim_image_name(), which is
// indexed by the same value.
uint16_t CUnitType::get_anim_frame(int32_t kind) const
{
    switch (kind) {
    case 0: return m_moveAnimStartFrameBegin;
    case 1: return m_moveAnimFrameBegin;
    case 2: return m_moveAnimEndFrameBegin;
    case 3: return m_shootAnimBeginFrame;
    case 4: return m_shootAnimShootFrame;
    case 5: return m_shootAnimEndFrame;
    case 6: return m_shootAnimProjFrame;
    case 7: return m_shootAnimImpactFrame;
    case 8: return m_explAnimFrame;
    default: return NoFrame;
    }
}

std::string CUnitType::get_picture_name() const
{
    return m_facingsImageID + "999";
}

std::string CUnitType::get_cell_image_name(int32_t colour, bool facingAsLetter, int32_t facing,
                                           int32_t dx, int32_t dy) const
{
    std::string facingText = std::to_string(facing);
    // Adding 17 moves '0' to 'A', so facing 3 becomes "D". Only the first character changes, so
    // the facing has to be 0 to 9 to give a single letter.
    if (facingAsLetter)
        facingText[0] = static_cast<char>(facingText[0] + 17);
    return m_facingsImageID + std::to_string(colour) + facingText + std::to_string(dx) +
           std::to_string(dy);
}

std::string CUnitType::get_anim_image_name(int32_t kind, int32_t facing, int32_t colour) const
{
    static const char letters[] = "LMNSTUPIE";
    if (kind < 0 || kind > 8 || get_anim_frame(kind) == NoFrame)
        return std::string();
    // Projectile, impact and explosion images use facing 0 and only colours 0 and 1: colour 5 with
    // facing 3 becomes colour 1 with facing 0.
    if (kind >= 6) {
        if (colour != 0)
            colour = 1;
        facing = 0;
    }
    // Runs after the reduction above, so units of race 0 that are not convoys end at colour 1 for
    // those kinds as well.
    if (m_race == 0 && colour == 0 && !m_isConvoy)
        colour = 1;
    const std::string c = std::to_string(colour);
    // Image id "ABC", kind 1, facing 3 and colour 2 give "ABC\P2\ABC2M3".
    return m_facingsImageID + "\\P" + c + "\\" + m_facingsImageID + c + letters[kind] +
           std::to_string(facing);
}

// Keeps the levels of a type next to each other, lowest first; next_type() and prev_type() depend
// on this.
bool TypeListOrdersBefore(const CUnitType& a, const CUnitType& b)
{
    if (a.get_type_id().value() != b.get_type_id().value())
        return a.get_type_id().value() < b.get_type_id().value();
    return a.get_tech_level() < b.get_tech_level();
}

bool TypeListMatches(const CUnitType& r, const CTypeList_Unit_search& key)
{
    return r.get_type_id() == key.type && r.get_tech_level() == key.tech_level;
}

CTypeList_Unit::CTypeList_Unit(CDaoDatabase& db, const CGlobalTypes& globals)
    : CTypeList(db, "SELECT * From [Unit Types];", globals)
{
}

const CUnitType* CTypeList_Unit::find(const CUnitTypeId& type, unitTechLevel level) const
{
    return find(CTypeList_Unit_search{type, level});
}

CTypeList_Unit::const_iterator CTypeList_Unit::find_node(const CUnitTypeId& type,
                                                         unitTechLevel level) const
{
    return find_node(CTypeList_Unit_search{type, level});
}

CUnitTypeId CTypeList_Unit::get_first_type() const
{
    // Calling front() on an empty list is undefined, so an empty catalogue yields a default id
    // instead.
    return empty() ? CUnitTypeId() : m_records.front().get_type_id();
}

CUnitTypeId CTypeList_Unit::get_last_type() const
{
    return empty() ? CUnitTypeId() : m_records.back().get_type_id();
}

int32_t CTypeList_Unit::count_tech_levels(const CUnitTypeId& type) const
{
    int32_t n = 0;
    // Stops at the first gap: levels 0, 1 and 3 count as 2, and a type without level 0 counts as
    // 0.
    while (n < unitTechLevel_MAX && find(type, n))
        ++n;
    return n;
}

// Starts at the type's level 0 record and walks past its other levels to the next type. A type
// lacking that record throws. The last type returns itself, so a loop over the types needs its own
// end test, for example against get_last_type().
CUnitTypeId CTypeList_Unit::next_type(const CUnitTypeId& type) const
{
    auto it = find_node(type, 0);
    if (it == end())
        throw CStringError("CTypeList_Unit::next_type");
    for (; it != end(); ++it)
        if (!(it->get_type_id() == type))
            return it->get_type_id();
    return type;
}

CUnitTypeId CTypeList_Unit::prev_type(const CUnitTypeId& type) const
{
    auto it = find_node(type, 0);
    if (it == end())
        throw CStringError("CTypeList_Unit::next_type");
    // Level 0 comes first within its type, so a step back lands on another type at its highest
    // level. The first type returns itself.
    while (it != begin()) {
        --it;
        if (!(it->get_type_id() == type))
            return it->get_type_id();
    }
    return type;
}
