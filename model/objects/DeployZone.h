#pragma once
// Deployment zones: the cells in which a player may deploy units, each marked with the turn from
// which it serves. The scenario keeps one list per player.
#include "model/map/ObjList2.h"
#include "model/util/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CDaoRecordset;
class CGlobalTypes;

class CMapZone {
public:
    // The record in which a zone cell travels in update messages: three little-endian 32-bit
    // words turn, x, y.
#pragma pack(push, 1)
    struct storage {
        uint32_t turn;
        uint32_t x;
        uint32_t y;

        std::array<uint8_t, 12> to_bytes() const;
        // Throws "CMapZone::storage: invalid record size" unless exactly 12 bytes are given.
        static storage from_bytes(const uint8_t* data, size_t size);
    };
#pragma pack(pop)

    CMapZone() = default;
    CMapZone(const CMapZone& other);
    CMapZone(const CPoint& cell, int32_t turn);
    // Reads "PosX", "PosY" and "Turn"; the rules catalogue is not used.
    CMapZone(const CDaoRecordset& rs, const CGlobalTypes& globals);
    explicit CMapZone(const storage& record);
    CMapZone& operator=(const CMapZone& other) = default;
    virtual ~CMapZone() = default;

    int32_t get_turn() const { return m_turn; }
    CPoint get_pos() const { return CPoint(m_x, m_y); }
    CRect get_area() const { return CRect(m_x, m_y, m_x + 1, m_y + 1); }
    void get_storage(storage& record) const;

    bool invalid() const;

private:
    int32_t m_x = -1;
    int32_t m_y = -1;
    int32_t m_turn = 0;
};

static_assert(sizeof(CMapZone::storage) == 12);
static_assert(offsetof(CMapZone::storage, turn) == 0);
static_assert(offsetof(CMapZone::storage, x) == 4);
static_assert(offsetof(CMapZone::storage, y) == 8);

inline bool ObjList2OrdersBefore(const CMapZone& a, const CMapZone& b)
{
    return OrdersBeforeByRowThenColumn(a.get_pos(), b.get_pos());
}
inline bool ObjList2Matches(const CMapZone& z, const CPoint& cell) { return z.get_pos() == cell; }

class CMapZoneList : public CObjList2<CMapZone, CPoint, mslZones> {
public:
    explicit CMapZoneList(CMapScenario* map) : CObjList2(map) {}

    bool is_zone_of_turn(const CPoint& cell, int32_t turn) const;
    // "DEPL", the number, and the border piece of the zone cell from its neighbours of the same
    // turn, as two digits.
    std::string piece_image_name(const CMapZone& zone, int32_t turn, int32_t number) const;
};
