#pragma once
// The rules record of a ruin, and the ruin catalogue (sorted by id, holding each record
// through a shared pointer), which also counts the building ruins of each race.
#include "model/types/RefPtr.h"
#include "model/types/TypeList.h"

#include <array>
#include <cstdint>
#include <string>

class CDaoRecordset;
class CGlobalTypes;

class CRuinType {
public:
    CRuinType() = default;
    CRuinType(const CDaoRecordset& rs, const CGlobalTypes& globals);
    virtual ~CRuinType() = default;

    std::string check() const;
    bool invalid() const { return false; }

    const std::string& get_id() const { return m_id; }
    bool blocks_fire() const { return !m_canFireThrough; }
    bool blocks_movement() const { return !m_canMoveThrough; }
    // red + 256 x green + 65536 x blue, not mapped to the palette.
    uint32_t get_colour() const { return m_colour; }

    // "B" or "U", the race letter (H, T, B, M for races 0 to 3), "RUI" and the number as 3 digits.
    static std::string make_id(bool building, int32_t race, int32_t number);

private:
    std::string m_id;
    bool m_canFireThrough = false;
    bool m_canMoveThrough = false;
    uint32_t m_colour = 0;
};

// The catalogue's record: a shared pointer made by the load constructor.
class CRuinTypePtr : public CRefPtr<CRuinType> {
public:
    CRuinTypePtr() = default;
    CRuinTypePtr(const CDaoRecordset& rs, const CGlobalTypes& globals);
};

bool TypeListOrdersBefore(const CRuinTypePtr& a, const CRuinTypePtr& b);
bool TypeListMatches(const CRuinTypePtr& r, const std::string& key);

class CTypeList_Ruin : public CTypeList<CRuinTypePtr, std::string> {
public:
    CTypeList_Ruin(CDaoDatabase& db, const CGlobalTypes& globals);

    // The ruin type with that id, or null.
    const CRuinType* find(const std::string& id) const;
    // The ruin type B/U + race letter + "RUI" + number, or null.
    const CRuinType* find_ruin(bool building, int32_t race, int32_t number) const;
    // The number of building ruins of the race (numbered from 000 without a gap); 0 outside 0..3.
    int32_t count(int32_t race) const;

private:
    std::array<int32_t, 4> m_counts{};
};
