/*
 * Holds the values of one mine type and the catalogue that loads them. Constructing the catalogue
 * runs its query, builds a CMineType from each row and keeps copies sorted by type id. After that
 * the records are read through const getters. A default-constructed record does not pass check(),
 * because its name is empty and several fields start outside their valid range.
 */
#pragma once
// The rules record of a mine type and the mine catalogue.
#include "model/types/TypeIds.h"
#include "model/types/TypeList.h"

#include <cstdint>
#include <list>
#include <string>

class CDaoRecordset;
class CGlobalTypes;

class CMineType {
public:
    CMineType() = default;
    CMineType(const CDaoRecordset& rs, const CGlobalTypes& globals);
    virtual ~CMineType() = default;
    // The catalogue copies each loaded record into its list, so copying must stay available.
    CMineType(const CMineType&) = default;
    CMineType& operator=(const CMineType&) = default;

    std::string check() const;
    // Constant for this type; the loaded values are judged by check().
    bool invalid() const { return false; }

    minetypeID get_type_id() const { return m_type; }
    std::string get_name() const { return m_name; }
    int32_t get_cost() const { return m_cost; }
    int32_t get_recycle() const { return m_recycleValue; }
    bool can_buy() const { return m_canBuy; }
    bool affects_grav_units() const { return m_affectGrav; }
    bool affects_ground_units() const { return m_affectGround; }
    bool affects_water_units() const { return m_affectWater; }
    int32_t get_damage_type() const { return m_damageType; }
    void get_damage_range(int32_t& minimum, int32_t& maximum) const;
    int32_t get_deploy_terrain() const { return m_deployTerrain; }
    std::string get_encyclopedia() const { return m_encyclopText; }
    int32_t get_encyclopedia_frame() const { return m_encySmkFrame; }
    const CBuildingTypeId& get_prerequisite() const { return m_prerequisite; }
    // Fixed at 8 for mines, with no column behind it.
    int32_t get_ai_category() const { return 8; }
    const std::string& get_image_id() const { return m_imageID; }
    const std::string& get_listbox_image_id() const { return m_listboxImageID; }

    std::string get_picture_name() const { return m_imageID + "999"; }
    // image id + "000" (variant 0) or "001" (variant 1).
    std::string get_image_name(int32_t variant) const;
    // "Mine\" + image id when the type has an explosion animation, else "".
    std::string get_explosion_image() const;

private:
    std::string m_name;
    minetypeID m_type = minetypeID_MAX;
    bool m_affectGrav = false;
    bool m_affectGround = false;
    bool m_affectWater = false;
    int32_t m_damageType = damagetype_MAX;
    int32_t m_damageBase = 0;
    int32_t m_damageRandom = 0;
    // One past the highest value that check() accepts, which is 6.
    int32_t m_deployTerrain = 7;
    bool m_canBuy = false;
    int32_t m_cost = 0;
    int32_t m_recycleValue = 0;
    std::string m_listboxImageID;
    std::string m_imageID;
    std::string m_encyclopText;
    int32_t m_encySmkFrame = 0;
    CBuildingTypeId m_prerequisite;
    // As a signed 16-bit value this is -2, which check() rejects; 65535 would mean no animation.
    uint16_t m_explAnimFrame = 65534;
};

bool TypeListOrdersBefore(const CMineType& a, const CMineType& b);
bool TypeListMatches(const CMineType& r, const minetypeID& key);

class CTypeList_Mine : public CTypeList<CMineType, minetypeID> {
public:
    // The query asks for no row order; the base class sorts the records through
    // TypeListOrdersBefore() as it inserts them.
    CTypeList_Mine(CDaoDatabase& db, const CGlobalTypes& globals)
        : CTypeList(db, "SELECT * From [Mine Types];", globals) {}
};

using CMineTypeList = std::list<const CMineType*>;
