#pragma once
// A building standing on the map, its storage record (the form in which it travels in update
// messages), and the scenario's list of buildings (map layer 4).
#include "model/map/ObjList2.h"
#include "model/objects/MapObject.h"
#include "model/types/TypeIds.h"
#include "model/util/Rect.h"

#include <cstddef>
#include <cstdint>

class CBuildingList;
class CBuildingType;
class CScenarioCommon;
class CDaoRecordset;
class CGlobalTypes;
class ColorPlayerTable;

class CBuilding {
public:
    // Building ids start here; unit ids lie below.
    static constexpr int32_t firstId = 1000000;
    // The moved-building argument of can_build when no building is being moved.
    static constexpr int32_t noBuilding = 0;

    // 8 little-endian words. Note top before left and bottom before right.
    struct storage {
        uint32_t id;
        uint32_t type;  // the building type id's value, not its position
        uint32_t owner;
        uint32_t armour;
        uint32_t top;
        uint32_t left;
        uint32_t bottom;
        uint32_t right;
    };

    CBuilding() = default;
    CBuilding(const CBuilding& other);
    // One row of the buildings table. Throws "CBuilding load ctor: invalid" for a row that is not
    // valid, a database error as its text.
    CBuilding(const CDaoRecordset& rs, const CGlobalTypes& globals);
    // Throws "CBuilding network msg ctor" for a record that is not valid; an unknown type value
    // throws the enumeration's error.
    CBuilding(const storage& record, const CGlobalTypes& globals);
    // A new building of full armour with its first cell at the cell.
    CBuilding(const CBuildingType* type, int32_t id, const CPoint& cell, int32_t owner);
    virtual ~CBuilding() = default;

    // Only into an empty building (id 0); the show counter is not copied.
    CBuilding& operator=(const CBuilding& other);
    // Takes over the other record's current armour; it must be the same building.
    void update(const CBuilding& other);

    void get_storage(storage& record) const;
    // Sets the six columns of the current row; the caller adds and updates the row.
    void save(CDaoRecordset& rs) const;
    // Moves the building so that its area starts at the cell and rebuilds the layer of the
    // scenario's building list. Throws "CBuilding::area" when the new area leaves the map; the
    // old area stays.
    void area(const CPoint& cell, CScenarioCommon& scenario);

    int32_t get_id() const { return m_id; }
    const CBuildingType* get_type() const { return m_type; }
    const CBuildingTypeId& get_type_id() const { return m_typeID; }
    int32_t get_owner() const { return m_owner; }
    const CRect& get_area() const { return m_area; }
    int32_t get_armour() const { return m_currentArmour; }
    int32_t get_colour() const { return m_colour; }
    uint32_t get_highlight() const { return m_highlight; }
    int32_t get_show_counter() const { return m_showCounter; }
    // The client draws the building while the counter is not negative.
    bool is_shown() const { return m_showCounter >= 0; }

    void set_armour(int32_t value) { m_currentArmour = value; }
    void repair();
    // Whether armour is left; an indestructible building, or a spared one, is untouched.
    bool take_damage(int32_t damage, bool spare);
    bool shows_damage() const;
    int32_t set_colour(const ColorPlayerTable& colours);
    uint8_t get_map_colour(const CGlobalTypes& globals) const;
    void show(bool flag) { m_showCounter += flag ? 1 : -1; }
    void set_highlight(bool flag) { m_highlight = flag ? 1 : 0; }

    // 0 friendly, 1 allied, 2 hostile.
    static ObjectRelation relation(int32_t player, const CBuilding& building, bool allied);
    // Whether a building of the type may stand with its first cell at the cell. movedId names
    // the building being moved (noBuilding when none); its own cells do not block it.
    static bool can_build(const CScenarioCommon& scenario, const CPoint& cell, const CBuildingType& type,
                          int32_t movedId, bool moving);

private:
    bool is_valid() const;
    void check(const char* text) const;
    // The footprint of the type at the cell; empty for a cell off every map or without a type.
    static CRect footprint(const CPoint& cell, const CBuildingType* type);

    int32_t m_id = 0;
    CBuildingTypeId m_typeID;
    const CBuildingType* m_type = nullptr;
    int32_t m_owner = kNoPlayer;
    int32_t m_colour = 6;
    uint32_t m_highlight = 0;
    int32_t m_showCounter = 0;
    CRect m_area;
    int32_t m_currentArmour = 0;
};

static_assert(sizeof(CBuilding::storage) == 32);
static_assert(offsetof(CBuilding::storage, armour) == 12);
static_assert(offsetof(CBuilding::storage, top) == 16);
static_assert(offsetof(CBuilding::storage, left) == 20);
static_assert(offsetof(CBuilding::storage, bottom) == 24);
static_assert(offsetof(CBuilding::storage, right) == 28);

inline bool ObjList2OrdersBefore(const CBuilding& a, const CBuilding& b) { return a.get_id() < b.get_id(); }
inline bool ObjList2Matches(const CBuilding& b, int32_t id) { return b.get_id() == id; }

class CBuildingList : public CObjList2<CBuilding, int32_t, mslBuildings> {
public:
    using CObjList2::CObjList2;

    // From pos on, the next building whose owner is not 0; pos moves past it. Null at the end.
    CBuilding* get_next_owned(iterator& pos);
    // The first building of the type id; of any owner when the owner is 5.
    CBuilding* find_by_type(const CBuildingTypeId& type, int32_t owner) const;
    // The first building of the same type id as the type.
    CBuilding* has_type(const CBuildingType& type) const;
};
