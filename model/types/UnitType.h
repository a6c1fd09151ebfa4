#pragma once
// The rules record of one military unit type at one tech level, and the unit catalogue, which
// keeps every (type, tech level) row sorted by type id value, then tech level.
#include "model/types/TypeIds.h"
#include "model/types/TypeList.h"

#include <cstdint>
#include <list>
#include <string>

class CDaoRecordset;
class CGlobalTypes;
class CMineType;

class CUnitType {
public:
    CUnitType() = default;
    // Reads the current row. A database error is thrown as its text; an id missing from its
    // lookup table throws the lookup's error.
    CUnitType(const CDaoRecordset& rs, const CGlobalTypes& globals);
    virtual ~CUnitType() = default;
    CUnitType(const CUnitType&) = default;
    CUnitType& operator=(const CUnitType&) = default;

    // The label of the first field rule the record breaks, or "".
    std::string check() const;
    // Every record is valid for the game rules; check() reports broken field rules on request.
    bool invalid() const { return false; }

    std::string get_name() const { return m_name; }
    std::string get_encyclopedia() const { return m_encyclopText; }
    std::string get_weapon_name() const { return m_weaponName; }
    const CUnitTypeId& get_type_id() const { return m_typeID; }
    int32_t get_category() const { return m_category; }
    int32_t get_race() const { return m_race; }
    int32_t get_encyclopedia_frame() const { return m_encySmkFrame; }
    int32_t get_ai_category() const { return m_aiCategory; }
    int32_t get_mine_detection_range() const { return m_mineDetectionRange; }
    int32_t get_weapon_range() const { return m_weaponRange; }
    int32_t get_weapon_min_range() const { return m_weaponMinRange; }
    int32_t get_weapon_type() const { return m_weaponType; }
    int32_t get_damage_type() const { return m_damageType; }
    int32_t get_damage_area() const { return m_damageArea; }
    int32_t get_damage_aa() const { return m_damageAA; }
    int32_t get_damage_base() const { return m_damageBase; }
    int32_t get_cost_to_next_tl() const { return m_costToNextTL; }
    int32_t get_action_points() const { return m_actionPoints; }
    int32_t get_action_points_shoot() const { return m_actionPointsShoot; }
    int32_t get_armor() const { return m_armor; }
    int32_t get_cost() const { return m_cost; }
    int32_t get_size_x() const { return m_sizeX; }
    int32_t get_size_y() const { return m_sizeY; }
    int32_t get_movement() const { return m_movement; }
    unitTechLevel get_tech_level() const { return m_techLevel; }
    const std::string& get_facings_image_id() const { return m_facingsImageID; }
    std::string get_ruin_image_id() const { return m_ruinImageID; }

    bool is_convoy() const { return m_isConvoy; }
    bool is_ai_target() const { return m_isAiTarget; }
    bool has_diff_facings() const { return m_hasDiffFacings; }
    bool is_leader() const { return m_isLeader; }
    bool is_aa() const { return m_isAA; }
    bool is_immune_to_permanent_effects() const { return m_immunity; }
    bool is_affected_by_overwatch() const { return m_affectedByOverwatch; }
    bool can_overwatch() const { return m_canOverwatch; }
    bool has_weapon() const { return m_hasWeapon; }

    void get_prerequisite(CBuildingTypeId& out) const { out = m_prerequisite; }
    void get_damage_range(int32_t& minimum, int32_t& maximum) const;
    void get_damage_max(int32_t& out) const { out = SaturatedInt(int64_t{m_damageBase} + m_damageRandom); }
    void get_average_damage(int32_t& out) const;
    // Cost x (level x 0.2 + 1), truncated, with 0.2 as a single-precision constant.
    void get_cost_at_tl(int32_t& out, unitTechLevel level) const;
    // Whether a mine of the type goes off under a unit of this type.
    bool triggers_mine(const CMineType& mine, bool flag) const;

    uint16_t get_move_anim_pix_speed() const { return m_moveAnimPixSpeed; }
    uint16_t get_proj_pix_offset() const { return m_shootAnimProjPixOffset; }
    uint16_t get_proj_pix_speed() const { return m_shootAnimProjPixSpeed; }
    int16_t get_proj_curve() const { return static_cast<int16_t>(m_shootAnimProjCurve); }
    // The projectile delay word of the shooting replay; no column fills it.
    int16_t get_proj_delay() const { return static_cast<int16_t>(m_shootAnimProjDelay); }
    // The first frame (counted from 0) of an animation kind 0..8; 65535 when it has none.
    uint16_t get_anim_frame(int32_t kind) const;

    // facings image id + "999".
    std::string get_picture_name() const;
    // facings image id, colour, facing (a letter A.. with the flag), dx, dy.
    std::string get_cell_image_name(int32_t colour, bool facingAsLetter, int32_t facing, int32_t dx,
                                    int32_t dy) const;
    // id\P<colour>\id<colour><letter><facing>; empty when the kind has no animation.
    std::string get_anim_image_name(int32_t kind, int32_t facing, int32_t colour) const;

private:
    std::string m_name;
    CUnitTypeId m_typeID;
    int32_t m_category = 3;
    int32_t m_race = 4;
    bool m_isConvoy = false;
    bool m_isAiTarget = false;
    bool m_hasDiffFacings = true;
    int32_t m_sizeX = 0;
    int32_t m_sizeY = 0;
    bool m_isLeader = false;
    bool m_isAA = false;
    int32_t m_mineDetectionRange = 0;
    int32_t m_movement = movetype_MAX;
    bool m_immunity = false;
    bool m_affectedByOverwatch = false;
    bool m_canOverwatch = false;
    bool m_hasWeapon = false;
    int32_t m_weaponRange = 0;
    int32_t m_weaponMinRange = 0;
    int32_t m_weaponType = 2;
    int32_t m_damageType = damagetype_MAX;
    unitTechLevel m_techLevel = 0;
    int32_t m_costToNextTL = 0;
    int32_t m_cost = 0;
    int32_t m_actionPoints = 0;
    int32_t m_actionPointsShoot = 0;
    int32_t m_armor = 0;
    int32_t m_damageBase = 0;
    int32_t m_damageRandom = 0;
    int32_t m_damageArea = 0;
    int32_t m_damageAA = 0;
    int32_t m_aiCategory = 11;
    std::string m_facingsImageID;
    std::string m_ruinImageID;
    uint16_t m_moveAnimFrameBegin = 65534;
    uint16_t m_moveAnimPixSpeed = 65534;
    uint16_t m_moveAnimStartFrameBegin = 65534;
    uint16_t m_moveAnimEndFrameBegin = 65534;
    uint16_t m_shootAnimBeginFrame = 65534;
    uint16_t m_shootAnimShootFrame = 65534;
    uint16_t m_shootAnimProjDelay = 0;
    uint16_t m_shootAnimEndFrame = 65534;
    uint16_t m_shootAnimProjFrame = 65534;
    uint16_t m_shootAnimProjPixOffset = 65534;
    uint16_t m_shootAnimProjPixSpeed = 65534;
    uint16_t m_shootAnimProjCurve = 65534;
    uint16_t m_shootAnimImpactFrame = 65534;
    uint16_t m_explAnimFrame = 65534;
    std::string m_encyclopText;
    int32_t m_encySmkFrame = -1;
    std::string m_weaponName;
    CBuildingTypeId m_prerequisite;
};

// The key of the unit catalogue.
struct CTypeList_Unit_search {
    CUnitTypeId type;
    unitTechLevel tech_level = 0;
};

bool TypeListOrdersBefore(const CUnitType& a, const CUnitType& b);
bool TypeListMatches(const CUnitType& r, const CTypeList_Unit_search& key);

class CTypeList_Unit : public CTypeList<CUnitType, CTypeList_Unit_search> {
public:
    CTypeList_Unit(CDaoDatabase& db, const CGlobalTypes& globals);

    using CTypeList::find;
    using CTypeList::find_node;
    const CUnitType* find(const CUnitTypeId& type, unitTechLevel level) const;
    const_iterator find_node(const CUnitTypeId& type, unitTechLevel level) const;

    // The type ids of the first and last records; null ids when the catalogue is empty.
    CUnitTypeId get_first_type() const;
    CUnitTypeId get_last_type() const;
    // The number of consecutive tech levels 0, 1, 2 ... held for the type (0 to 11).
    int32_t count_tech_levels(const CUnitTypeId& type) const;
    // The next (previous) unit type in catalogue order, or the type itself at the end (head).
    // Both throw "CTypeList_Unit::next_type" when the type has no level-0 record.
    CUnitTypeId next_type(const CUnitTypeId& type) const;
    CUnitTypeId prev_type(const CUnitTypeId& type) const;
};

class CUnitTypeIdList : public CTypeIdList<CUnitTypeId> {};

// Pointers into the unit catalogue; never owned.
using CUnitTypeList = std::list<const CUnitType*>;
