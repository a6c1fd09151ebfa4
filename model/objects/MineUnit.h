#pragma once
// A mine laid on one cell: its type, owner, whether it is armed and which players know of it;
// its storage record; and the scenario's list of mines (map layer 2).
#include "model/map/ObjList2.h"
#include "model/objects/MapObject.h"
#include "model/types/TypeIds.h"
#include "model/util/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CDaoRecordset;
class CGlobalTypes;
class CMineList;
class CMineType;
class CScenarioCommon;

class CMineUnit {
public:
    static constexpr int32_t playerCount = 5;

    // 10 little-endian words. On the wire the update message swaps owner and armed; the record
    // keeps this order.
    struct storage {
        uint32_t type;
        uint32_t x;
        uint32_t y;
        uint32_t owner;
        uint32_t armed;
        uint32_t hidden[playerCount];  // 1: that player does not know of the mine
    };

    CMineUnit() = default;
    CMineUnit(const CMineUnit& other);
    // One row of the mines table; the type is the catalogue's mine type of "typeID". Throws
    // "CMineUnit load ctor: invalid" for a row that is not valid, a database error as its text.
    CMineUnit(const CDaoRecordset& rs, const CGlobalTypes& globals);
    // Throws "CMineUnit network msg ctor" for a record that is not valid.
    CMineUnit(const storage& record, const CGlobalTypes& globals);
    // A new armed mine, known to its own side only.
    CMineUnit(const CMineType* type, const CPoint& cell, int32_t owner);
    virtual ~CMineUnit() = default;

    // Copies every field; throws "CMineUnit::operator=: invalid" when the result is not valid.
    CMineUnit& operator=(const CMineUnit& other);
    // Takes over disarming and revealing from a record of the same mine type; never arms or
    // hides again. Throws "CMineUnit::update: invalid parm" for another type.
    void update(const CMineUnit& other);

    void get_storage(storage& record) const;
    // Sets the ten columns of the current row. Database errors pass on as CDaoException.
    void save(CDaoRecordset& rs) const;
    CRect get_area() const { return CRect(m_x, m_y, m_x + 1, m_y + 1); }
    // Moves the mine and rebuilds the layer of the scenario's mine list; throws
    // "CMineUnit::area" when the cell is off the map, the mine staying where it was.
    void area(const CPoint& cell, CScenarioCommon& scenario);

    const CMineType* get_type() const { return m_type; }
    int32_t get_type_id() const { return m_mineTypeID; }
    int32_t get_owner() const { return m_owner; }
    CPoint get_cell() const { return CPoint(m_x, m_y); }
    bool is_armed() const { return m_armed != 0; }
    uint32_t get_highlight() const { return m_highlight; }

    bool is_visible_to(int32_t player) const;
    // Throws "CMineUnit::reveal: invalid player" for a player outside 0..4.
    void reveal(int32_t player);
    // Disarmed mines are known to everybody.
    void disarm();
    void set_highlight(bool flag) { m_highlight = flag ? 1 : 0; }

    // Whether a mine of the type may lie on the cell; stay is a mine that may remain there.
    static bool can_build(const CPoint& cell, const CScenarioCommon& scenario, int32_t mineTypeId,
                          const CMineUnit* stay);

private:
    bool is_valid() const;
    void check(const char* text) const;

    const CMineType* m_type = nullptr;
    int32_t m_mineTypeID = minetypeID_MAX;
    int32_t m_owner = kNoPlayer;
    int32_t m_x = -1;
    int32_t m_y = -1;
    uint8_t m_armed = 0;
    std::array<uint8_t, playerCount> m_hidden{};
    uint32_t m_highlight = 0;
};

static_assert(sizeof(CMineUnit::storage) == 40);
static_assert(offsetof(CMineUnit::storage, owner) == 12);
static_assert(offsetof(CMineUnit::storage, armed) == 16);
static_assert(offsetof(CMineUnit::storage, hidden) == 20);

inline bool ObjList2OrdersBefore(const CMineUnit& a, const CMineUnit& b)
{
    return OrdersBeforeByColumn(a.get_cell(), b.get_cell());
}
inline bool ObjList2Matches(const CMineUnit& m, const CPoint& cell) { return m.get_cell() == cell; }

class CMineList : public CObjList2<CMineUnit, CPoint, mslMines> {
public:
    using CObjList2::CObjList2;
};
