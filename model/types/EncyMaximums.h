#pragma once
// The largest value of every figure the encyclopedia shows as a bar, and for each unit type its
// lowest and highest tech-level record.
#include "model/types/TypeIds.h"

#include <cstdint>
#include <list>
#include <memory>

class CGlobalTypes;
class CUnitType;

class CEncyMaximums {
public:
    // Computes the building, wall, mine and road maxima; CEncyUnitList raises the unit maxima.
    explicit CEncyMaximums(const CGlobalTypes& globals);
    virtual ~CEncyMaximums() = default;

    // Raises the unit maxima with one unit type's highest record.
    void raise_unit(const CUnitType& highest);

    int32_t m_unitTechLevel = 0;
    int32_t m_unitCost = 0;
    int32_t m_unitArmor = 0;
    int32_t m_unitActionPoints = 0;
    int32_t m_unitActionPointsShoot = 0;
    int32_t m_unitWeaponRange = 0;
    int32_t m_buildingArmor = 0;
    int32_t m_buildingCost = 0;
    int32_t m_buildingRecycle = 0;
    int32_t m_buildingResProduction = 0;
    int32_t m_wallArmor = 0;
    int32_t m_wallCost = 0;
    int32_t m_mineCost = 0;
    int32_t m_roadAr = 0;
    int32_t m_roadCost = 0;
};

class CEncyUnitMax {
public:
    CEncyUnitMax(const CUnitTypeId& type, const CUnitType* lowest, const CUnitType* highest)
        : m_type(type), m_lowest(lowest), m_highest(highest) {}
    virtual ~CEncyUnitMax() = default;

    const CUnitTypeId& get_type_id() const { return m_type; }
    const CUnitType* get_lowest() const { return m_lowest; }
    const CUnitType* get_highest() const { return m_highest; }

private:
    CUnitTypeId m_type;
    const CUnitType* m_lowest;
    const CUnitType* m_highest;
};

// One entry per unit type, in catalogue order.
class CEncyUnitList : public std::list<std::unique_ptr<CEncyUnitMax>> {
public:
    // Builds the entries and raises the unit maxima of the catalogue's CEncyMaximums. Throws
    // "CTypeList_Unit::next_type" (from the walk) for a type without a tech level 0 record.
    CEncyUnitList(const CGlobalTypes& globals, CEncyMaximums& maximums);
    virtual ~CEncyUnitList() = default;
};
