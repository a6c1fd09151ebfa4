#pragma once
// Units that a scenario schedules to arrive during the battle: reinforcements (and the force of a
// counter-attack) entering at a cell in a given turn.
#include "model/types/TypeIds.h"
#include "model/util/Rect.h"

#include <cstdint>
#include <list>
#include <string>

class CDaoDatabase;
class CDaoRecordset;
class CGlobalTypes;

class CReinforcementUnit {
public:
    CReinforcementUnit() = default;
    // Reads "UnitID", "type" (a unit type id value), "PosX", "PosY" and "turn"; an unknown type
    // value throws the enumeration's text, an invalid record
    // "CReinforcementUnit load ctor: invalid".
    CReinforcementUnit(const CDaoRecordset& rs, const CGlobalTypes& globals);
    CReinforcementUnit(int32_t unitId, const CUnitTypeId& type, const CPoint& cell, int32_t turn);
    CReinforcementUnit(const CReinforcementUnit& other);
    CReinforcementUnit& operator=(const CReinforcementUnit& other);
    virtual ~CReinforcementUnit() = default;

    // Sets the five fields of the current row (the caller adds and updates it).
    void write(CDaoRecordset& rs) const;

    int32_t get_unit_id() const { return m_unitId; }
    const CUnitTypeId& get_type_id() const { return m_type; }
    CPoint get_pos() const { return CPoint(m_posX, m_posY); }
    void set_pos(int32_t x, int32_t y);
    int32_t get_turn() const { return m_turn; }

    bool invalid() const;

private:
    int32_t m_unitId = 0;
    CUnitTypeId m_type;
    int32_t m_posX = -1;
    int32_t m_posY = -1;
    int32_t m_turn = 0;
};

// Kept in arrival order: ascending turn, then y, then x; equal ones in the order they came.
class CReinforcementList : public std::list<CReinforcementUnit> {
public:
    // Inserts every row of the query; true when the list grew. A database error is thrown as its
    // text; a record's error passes on and ends the load.
    bool load(CDaoDatabase& db, const std::string& query, const CGlobalTypes& globals);
    // Deletes every row of the query's table, then writes one row per element in list order.
    void save(CDaoDatabase& db, const std::string& query) const;

    void insert_sorted(const CReinforcementUnit& unit);
    // The element arriving at the cell in the turn, or end().
    iterator find_at(const CPoint& cell, int32_t turn);
    // The element with that unit id, or end().
    iterator find(int32_t unitId);
    void remove_at(iterator position) { erase(position); }
    // Nothing happens when no element has the id.
    void remove(int32_t unitId);
    void remove_all() { clear(); }
};
