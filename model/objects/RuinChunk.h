#pragma once
// Rubble of a ruin type lying on one cell: it blocks movement and affects lines of fire. Ruins
// never move or travel; a new ruin on a cell replaces the one lying there.
#include "model/map/ObjList2.h"
#include "model/util/Rect.h"

#include <cstdint>

class CDaoRecordset;
class CGlobalTypes;
class CRuinType;

class CRuinChunk {
public:
    CRuinChunk() = default;
    CRuinChunk(const CRuinChunk& other);
    CRuinChunk(const CRuinType* type, const CPoint& cell);
    // Reads "id" (the ruin type's id, any case), "PosX" and "PosY".
    CRuinChunk(const CDaoRecordset& rs, const CGlobalTypes& globals);
    // Only into a ruin without a type.
    CRuinChunk& operator=(const CRuinChunk& other);
    virtual ~CRuinChunk();

    const CRuinType* get_type() const { return m_type; }
    CRect get_area() const { return CRect(m_x, m_y, m_x + 1, m_y + 1); }
    CPoint get_pos() const { return CPoint(m_x, m_y); }

    bool invalid() const;

private:
    const CRuinType* m_type = nullptr;
    int32_t m_x = -1;
    int32_t m_y = -1;
};

inline bool ObjList2OrdersBefore(const CRuinChunk& a, const CRuinChunk& b)
{
    return OrdersBeforeByColumn(a.get_pos(), b.get_pos());
}
inline bool ObjList2Matches(const CRuinChunk& r, const CPoint& cell) { return r.get_pos() == cell; }

class CRuinList : public CObjList2<CRuinChunk, CPoint, mslRuins> {
public:
    explicit CRuinList(CMapScenario* map) : CObjList2(map) {}

    // A ruin already lying on the cell is removed first. Loading keeps the template's rule, so two
    // rows on one cell both stay.
    void insert(const CRuinChunk& ruin) override;
};
