/*
 * Finds the largest cost, armor and similar figures across the rules catalogue and pairs each unit
 * type with its lowest and highest record. CEncyMaximums scans the wall, mine, building and road
 * lists itself, so these must be loaded before it is built. The unit figures stay 0 until
 * CEncyUnitList walks the unit catalogue and raises them through raise_unit.
 */
#include "model/types/EncyMaximums.h"

#include "model/types/BuildingType.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"

#include <algorithm>

namespace {

// The maxima start at 0, so a negative figure never shows up in them.
void Raise(int32_t& maximum, int32_t value)
{
    maximum = std::max(maximum, value);
}

} // namespace

CEncyMaximums::CEncyMaximums(const CGlobalTypes& globals)
{
    for (const CWallType& w : *globals.get_wall_types()) {
        Raise(m_wallCost, w.get_cost());
        Raise(m_wallArmor, w.get_armor());
    }
    for (const CMineType& m : *globals.get_mine_types())
        Raise(m_mineCost, m.get_cost());
    for (const CBuildingType& b : *globals.get_building_types()) {
        Raise(m_buildingCost, b.get_cost());
        Raise(m_buildingArmor, b.get_armor());
        Raise(m_buildingRecycle, b.get_recycle());
        Raise(m_buildingResProduction, b.get_res_production());
    }
    for (const CRoadType& r : *globals.get_road_types()) {
        Raise(m_roadCost, r.get_cost());
        Raise(m_roadAr, r.get_ar());
    }
}

// Expects the highest tech-level record of a type; lower levels are not looked at.
void CEncyMaximums::raise_unit(const CUnitType& highest)
{
    Raise(m_unitTechLevel, highest.get_tech_level());
    Raise(m_unitCost, highest.get_cost());
    Raise(m_unitArmor, highest.get_armor());
    Raise(m_unitActionPoints, highest.get_action_points());
    Raise(m_unitActionPointsShoot, highest.get_action_points_shoot());
    Raise(m_unitWeaponRange, highest.get_weapon_range());
}

CEncyUnitList::CEncyUnitList(const CGlobalTypes& globals, CEncyMaximums& maximums)
{
    const CTypeList_Unit& units = *globals.get_unit_types();
    if (units.empty())
        return;
    CUnitTypeId id = units.get_first_type();
    for (;;) {
        // Levels count from 0, so a type with three levels uses records 0 and 2.
        const int32_t n = units.count_tech_levels(id);
        const CUnitType* lowest = units.find(id, 0);
        const CUnitType* highest = n > 0 ? units.find(id, n - 1) : nullptr;
        if (!lowest || !highest)
            throw CStringError("CTypeList_Unit::next_type");
        maximums.raise_unit(*highest);
        push_back(std::make_unique<CEncyUnitMax>(id, lowest, highest));
        const CUnitTypeId next = units.next_type(id);
        // next_type signals the end of the walk by returning the id it was given.
        if (next == id)
            break;
        id = next;
    }
}
