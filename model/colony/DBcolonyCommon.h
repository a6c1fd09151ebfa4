#pragma once
// The part of a colony database reader that the server's and the client's readers share: the
// continent's number and province count, which provinces are adjacent, which are captured and
// which scenario variant each plays, and the buildings the colony may build.
#include "model/colony/ProvinceCommon.h"
#include "model/types/BuildingType.h"

#include <cstdint>
#include <string>
#include <vector>

class CDaoDatabase;
class CGlobalTypes;

// The outputs of load_continent_info: each field is read only when its output is given (the
// continent number and the province count are always kept by the reader as well).
struct ContinentInfoOutputs {
    int32_t* continentNumber = nullptr;
    std::string* name = nullptr;
    int32_t* provinces = nullptr;
    int32_t* startCash = nullptr;
    int32_t* playerCity = nullptr;
    int32_t* alienCity = nullptr;
    int32_t* aiAutoUnitChanceCall = nullptr;
    int32_t* aiAutoUnitRes = nullptr;
    std::string* intro = nullptr;
    std::string* end = nullptr;
    std::string* smackProvinces = nullptr;
    int32_t* smackProvFrameBegin = nullptr;
    int32_t* smackProvFrameQty = nullptr;
};

class CDBcolonyCommon {
public:
    static constexpr int32_t noContinent = 32767;
    static constexpr uint32_t noVariant = 255;
    // The adjacency holds count x count entries; a count beyond this is refused.
    static constexpr int32_t maxProvinces = 1024;

    // ".mdb" is appended unless the name already ends so, in any case.
    explicit CDBcolonyCommon(const std::string& name);
    virtual ~CDBcolonyCommon() = default;
    CDBcolonyCommon(const CDBcolonyCommon&) = delete;
    CDBcolonyCommon& operator=(const CDBcolonyCommon&) = delete;

    // Reads the first row of [Continent Info], then the adjacency; every province is then
    // uncaptured with variant 255. A province count outside 0..maxProvinces, an adjacency row
    // naming a province outside 1..count, or a database error is thrown as a text.
    void load_continent_info(CDaoDatabase& db, const CGlobalTypes& globals, const ContinentInfoOutputs& out);
    void load_adjacency(CDaoDatabase& db);

    // A province outside 1..count is not captured, has variant 255 and no neighbours.
    bool is_captured(CProvinceNo province) const;
    bool has_captured_neighbour(CProvinceNo province) const;
    uint32_t get_variant(CProvinceNo province) const;
    bool is_adjacent(CProvinceNo from, CProvinceNo to) const;

    int32_t get_province_count() const { return m_provinceCount; }
    int32_t get_continent_number() const { return m_continentNumber; }
    std::string get_db_name() const { return m_name; }
    const CBuildingTypeIdList& get_buildings_available() const { return m_buildingsAvailable; }

protected:
    // The index of the province in the per-province arrays; -1 outside 1..count.
    int32_t province_index(CProvinceNo province) const;

    std::string m_name;
    std::vector<uint8_t> m_captured;
    std::vector<uint32_t> m_variants;
    std::vector<uint8_t> m_adjacency;
    int32_t m_continentNumber = noContinent;
    int32_t m_provinceCount = 0;
    CBuildingTypeIdList m_buildingsAvailable;
};
