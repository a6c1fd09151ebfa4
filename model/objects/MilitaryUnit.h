#pragma once
// A military unit on the map, its storage record (the form in which it travels in update
// messages), and the scenario's list of units (map layer 6).
#include "model/lists/IdList.h"
#include "model/lists/PosList.h"
#include "model/map/ObjList2.h"
#include "model/objects/MapObject.h"
#include "model/types/TypeIds.h"
#include "model/util/Rect.h"

#include <cstddef>
#include <cstdint>

class CDaoDatabase;
class CDaoRecordset;
class CGlobalTypes;
class CScenarioCommon;
class CShotCheck;
class CUnitList;
class CUnitType;
class ColorPlayerTable;
struct MoveCost;

class CMilitaryUnit {
public:
    static constexpr int32_t facingCount = 8;
    static constexpr int32_t orderCount = 8;

    // 12 little-endian words; order, turn, probability, enemy type, order lists and display
    // state do not travel.
    struct storage {
        uint32_t id;
        uint32_t type;  // the unit type id's value, not its position
        uint32_t tech_level;
        uint32_t owner;
        uint32_t facing;  // widened with its sign; the reader takes the low 16 bits
        uint32_t top;
        uint32_t left;
        uint32_t bottom;
        uint32_t right;
        uint32_t armour;
        uint32_t current_ap;
        uint32_t negative_ap;
    };

    CMilitaryUnit() = default;
    CMilitaryUnit(const CMilitaryUnit& other);
    // One row of the units table, with its order lists when it has an order (read from the
    // database). A row without a catalogue type, outside the largest map, or with a facing
    // outside 0..7 throws "CMilitaryUnit db ctor: invalid"; a database error is thrown as its
    // text, an unknown type value as the enumeration's error.
    CMilitaryUnit(const CDaoRecordset& rs, const CGlobalTypes& globals, CDaoDatabase& db);
    // Throws "CMilitaryUnit store load ctor: invalid" for a record that is not valid.
    CMilitaryUnit(const storage& record, const CGlobalTypes& globals);
    // A fresh unit of full armour and action points with its first cell at the cell.
    CMilitaryUnit(const CUnitType* type, int32_t id, const CPoint& cell, int32_t owner,
                  const CGlobalTypes& globals);
    virtual ~CMilitaryUnit();

    // Only into an empty unit (id 0); the animation count, highlight and targets stay.
    CMilitaryUnit& operator=(const CMilitaryUnit& other);
    // Takes over armour and action points from a record of the same unit (id, type, tech level
    // and owner); throws "CMilitaryUnit::update: incompatible unit" otherwise.
    void update(const CMilitaryUnit& other);

    void get_storage(storage& record) const;
    // Sets the fourteen columns of the current row and, when the unit has an order, appends its
    // order lists to their tables. Database errors pass on as CDaoException.
    void save(CDaoRecordset& rs, CDaoDatabase& db) const;
    // Moves the unit so that its area starts at the cell and rebuilds the layer of the
    // scenario's unit list. Throws "CMilitaryUnit::area" when the new area leaves the map; the
    // old area stays.
    void area(const CPoint& cell, CScenarioCommon& scenario);

    int32_t get_id() const { return m_id; }
    const CUnitTypeId& get_type_id() const { return m_typeID; }
    int32_t get_tech_level() const { return m_techLevel; }
    const CUnitType* get_type() const { return m_type; }
    int32_t get_owner() const { return m_owner; }
    const CRect& get_area() const { return m_area; }
    int16_t get_facing() const { return m_facing; }
    // Only for a type with different facings; a facing outside 0..7 is refused.
    void set_facing(int32_t facing);
    // Whether the type has different facings; when it has, the unit turns towards the cell.
    bool face_towards(const CPoint& cell);

    int32_t get_armour() const { return m_currentArmour; }
    void set_armour(int32_t value) { m_currentArmour = value; }
    void repair();
    // Damage type 0 takes armour (the result: armour is left), type 1 action points, carried
    // into the next turn when they run out (the result: true). Other types change nothing.
    bool take_damage(int32_t value, int32_t damageType);

    int32_t get_current_ap() const { return m_currentAP; }
    int32_t get_negative_ap() const { return m_negativeAP; }
    int32_t get_available_ap() const;
    void spend_ap(int32_t cost);
    void set_current_ap(int32_t value) { m_currentAP = value; }
    void refill_ap();
    bool can_shoot() const;

    int32_t get_order() const { return m_order; }
    void set_order(int32_t order);
    int32_t get_turn() const { return m_turn; }
    int16_t get_probability() const { return m_probability; }
    const CUnitTypeId& get_enemy_unit_type() const { return m_enemyUnitType; }
    const CIdList& get_order_ids() const { return m_orderIds; }
    const CPosList& get_order_positions() const { return m_orderPositions; }
    int32_t get_ai_value() const { return m_aiValue; }

    bool uses_alt_facings(int32_t terrainType) const;
    int32_t set_colour(const ColorPlayerTable& colours);
    int32_t get_colour() const { return m_colour; }
    uint8_t get_map_colour(const CGlobalTypes& globals) const;
    void hide_for_animation(bool flag) { m_animationCount += flag ? 1 : -1; }
    bool is_drawn() const { return m_animationCount == 0; }
    int32_t get_draw_mark() const;
    void set_draw_mark(int32_t mark) { m_drawMark = mark; }
    void set_highlight(bool flag) { m_highlight = flag ? 1 : 0; }
    bool get_highlight() const { return m_highlight != 0; }
    bool is_done() const { return m_done != 0; }
    void set_done(bool flag) { m_done = flag ? 1 : 0; }
    const CPoint& get_move_target() const { return m_moveTarget; }
    void set_move_target(const CPoint& cell) { m_moveTarget = cell; }
    const CPoint& get_fire_target() const { return m_fireTarget; }
    void set_fire_target(const CPoint& cell) { m_fireTarget = cell; }

    // The movement cost word and reason with the unit's area starting at the cell, for its
    // owner; with the flag the unit is no obstacle to itself (the movement rules).
    MoveCost cell_cost(const CPoint& cell, const CScenarioCommon& scenario, bool flag) const;
    // Whether the unit can fire at the cell from the centre of its area (the shot rules).
    CShotCheck check_shot(const CPoint& target, const CScenarioCommon& scenario, bool allied) const;

    // 0 friendly, 1 allied, 2 hostile.
    static ObjectRelation relation(int32_t player, const CMilitaryUnit& unit, bool allied);
    static ObjectRelation relation_to_unit(const CMilitaryUnit& shooter, const CMilitaryUnit& target,
                                           bool allied);

private:
    bool is_valid() const;
    void check(const char* text) const;
    // The footprint of the type at the cell; empty for a cell off every map or without a type.
    static CRect footprint(const CPoint& cell, const CUnitType* type);
    bool is_convoy_of_race0() const;

    int32_t m_id = 0;
    CUnitTypeId m_typeID;
    int32_t m_techLevel = 0;
    const CUnitType* m_type = nullptr;
    int32_t m_owner = kNoPlayer;
    int32_t m_colour = 6;
    int16_t m_facing = 0;
    int32_t m_currentArmour = 0;
    int32_t m_currentAP = 0;
    int32_t m_negativeAP = 0;
    CRect m_area;
    int32_t m_order = 0;
    int32_t m_turn = 0;
    int16_t m_probability = 100;
    CUnitTypeId m_enemyUnitType;
    CIdList m_orderIds;
    CPosList m_orderPositions;
    int32_t m_aiValue = 0;
    int32_t m_drawMark = 0;
    int32_t m_animationCount = 0;
    uint8_t m_highlight = 0;
    uint8_t m_done = 0;
    CPoint m_moveTarget{-1, -1};
    CPoint m_fireTarget{-1, -1};
};

static_assert(sizeof(CMilitaryUnit::storage) == 48);
static_assert(offsetof(CMilitaryUnit::storage, facing) == 16);
static_assert(offsetof(CMilitaryUnit::storage, top) == 20);
static_assert(offsetof(CMilitaryUnit::storage, left) == 24);
static_assert(offsetof(CMilitaryUnit::storage, bottom) == 28);
static_assert(offsetof(CMilitaryUnit::storage, right) == 32);
static_assert(offsetof(CMilitaryUnit::storage, armour) == 36);
static_assert(offsetof(CMilitaryUnit::storage, negative_ap) == 44);

inline bool ObjList2OrdersBefore(const CMilitaryUnit& a, const CMilitaryUnit& b) { return a.get_id() < b.get_id(); }
inline bool ObjList2Matches(const CMilitaryUnit& u, int32_t id) { return u.get_id() == id; }

class CUnitList : public CObjList2<CMilitaryUnit, int32_t, mslUnits> {
public:
    using CObjList2::CObjList2;

    // Each gives, from pos on, the next unit that qualifies and moves pos past it; null at the
    // end.
    CMilitaryUnit* next_hostile_to_side0(iterator& pos);
    CMilitaryUnit* next_side0_mobile_unit(iterator& pos);
    CMilitaryUnit* next_side0_unit_without_order(iterator& pos);
    CMilitaryUnit* next_side0_unit_with_order(iterator& pos);

private:
    template <typename Pred>
    CMilitaryUnit* next_matching(iterator& pos, Pred pred);
};
