#pragma once
// The rules record of one building type, the building catalogue (sorted by type id, with the
// check that every type id appears once), and the lists of building types and ids.
#include "model/types/TypeIds.h"
#include "model/types/TypeList.h"

#include <cstdint>
#include <list>
#include <string>
#include <utility>

class CDaoRecordset;
class CGlobalTypes;
class CUnitType;

class CBuildingType {
public:
    CBuildingType() = default;
    // Reads the current row; "transformIntoUnit" is resolved through the unit catalogue, which
    // must be loaded already.
    CBuildingType(const CDaoRecordset& rs, const CGlobalTypes& globals);
    virtual ~CBuildingType() = default;
    CBuildingType(const CBuildingType&) = default;
    CBuildingType& operator=(const CBuildingType&) = default;

    std::string check() const;
    bool invalid() const { return false; }
    // Same type: same type id row.
    bool operator==(const CBuildingType& other) const { return m_typeID == other.m_typeID; }

    std::string get_name() const { return m_name; }
    const CBuildingTypeId& get_type_id() const { return m_typeID; }
    int32_t get_category() const { return m_category; }
    int32_t get_race() const { return m_race; }
    const CBuildingTypeId& get_prerequisite() const { return m_prerequisite; }
    std::string get_encyclopedia() const { return m_encyclopText; }
    int32_t get_encyclopedia_frame() const { return m_encySmkFrame; }
    int32_t get_armor() const { return m_armor; }
    int32_t get_cost() const { return m_cost; }
    int32_t get_recycle() const { return m_recycle; }
    int32_t get_res_production() const { return m_resProduction; }
    int32_t get_tech_reward() const { return m_techReward; }
    std::string get_production() const { return m_production; }
    bool can_build() const { return m_canBuild; }
    bool is_unique_on_map() const { return m_uniqueOnMap; }
    std::pair<int32_t, int32_t> get_size() const { return {m_sizeX, m_sizeY}; }
    int32_t get_position() const { return m_position; }
    int32_t get_ai_category() const { return m_aiCategory; }
    bool is_destructible() const { return m_isDestructible; }
    bool is_ai_target() const { return m_isAiTarget; }
    bool has_ruin() const { return m_hasRuin; }
    bool has_damaged_images() const { return m_damagedImages; }
    const std::string& get_image_id() const { return m_imageID; }
    uint16_t get_explosion_frame() const { return m_explAnimFrame; }

    // True when the type turns into a unit; the unit's level-0 record goes to *unit when given.
    bool transforms_into_unit(const CUnitType** unit = nullptr) const;

    // image id + "999".
    std::string get_picture_name() const;
    // The picture of the footprint cell (dx, dy).
    std::string get_cell_image_name(int32_t colour, int32_t dx, int32_t dy, bool damaged) const;
    // "Building\TNUK" when the type has an explosion animation, else "".
    std::string get_explosion_image() const;

private:
    std::string m_name;
    CBuildingTypeId m_typeID;
    int32_t m_category = 3;
    CBuildingTypeId m_prerequisite;
    bool m_canBuild = false;
    bool m_uniqueOnMap = false;
    const CUnitType* m_transformIntoUnit = nullptr;
    bool m_isDestructible = true;
    bool m_hasRuin = true;
    int32_t m_sizeX = 0;
    int32_t m_sizeY = 0;
    int32_t m_position = 7;
    int32_t m_techReward = 0;
    std::string m_production;
    int32_t m_cost = 0;
    int32_t m_recycle = 0;
    int32_t m_resProduction = 0;
    int32_t m_armor = 0;
    bool m_isAiTarget = false;
    int32_t m_aiCategory = 11;
    std::string m_imageID;
    bool m_damagedImages = false;
    uint16_t m_explAnimFrame = 65534;
    int32_t m_race = 4;
    std::string m_encyclopText;
    int32_t m_encySmkFrame = 0;
};

bool TypeListOrdersBefore(const CBuildingType& a, const CBuildingType& b);
bool TypeListMatches(const CBuildingType& r, const CBuildingTypeId& key);

class CTypeList_Building : public CTypeList<CBuildingType, CBuildingTypeId> {
public:
    // Loads the catalogue, then throws "CTypeList_Building" unless every type id appears once.
    CTypeList_Building(CDaoDatabase& db, const CGlobalTypes& globals);

    // The first type (catalogue order) that turns into the unit type, or null.
    const CBuildingType* find_by_unit(const CUnitTypeId& unit) const;
};

class CBuildingTypeIdList : public CTypeIdList<CBuildingTypeId> {
public:
    // Adds each building type of "Buildings Available" once.
    void load(const CGlobalTypes& globals, CDaoDatabase& db);
};

// Pointers into the building catalogue; never owned.
class CBuildingTypeList : public std::list<const CBuildingType*> {
public:
    // Removes the first entry of that type id; nothing happens when there is none.
    void remove(const CBuildingTypeId& type);
};
