#pragma once
// The ground of a map cell, and the terrain catalogue: a hash table by terrain id.
#include "model/core/HashTable.h"
#include "model/lists/StringList2.h"
#include "model/util/Palette.h"

#include <cstdint>
#include <string>

class CDaoDatabase;
class CDaoRecordset;
class CGlobalTypes;

class CTerrainType {
public:
    CTerrainType() = default;
    // Reads the current row; the map colour is the palette's nearest index to the row's colour.
    CTerrainType(const CDaoRecordset& rs, const CGlobalTypes& globals, const LogPalette256& palette);
    virtual ~CTerrainType() = default;

    std::string check() const;
    bool invalid() const { return false; }

    const std::string& get_id() const { return m_id; }
    const std::string& get_burned_id() const { return m_burnedID; }
    void get_map_colour(uint8_t& out) const { out = m_mapColour; }
    bool get_image_overlap() const { return m_imageOverlap; }
    int32_t get_type() const { return m_type; }
    bool can_fire_through() const { return m_canFireThrough; }
    // 2000 for a terrain that cannot burn, else the stored resistance.
    int32_t burn_resistance() const;
    bool withstands_fire(int32_t damage, bool flag) const;

private:
    std::string m_id;
    int32_t m_burnResistance = 0;
    std::string m_burnedID;
    bool m_canFireThrough = false;
    int32_t m_type = 7;
    uint8_t m_mapColour = 0;
    bool m_imageOverlap = false;
};

class CTypeList_Terrain {
public:
    // Reads "Terrain Types" into a table of 101 buckets. A database error is thrown as its text.
    CTypeList_Terrain(CDaoDatabase& db, const CGlobalTypes& globals, const PaletteEntries256& palette);
    virtual ~CTypeList_Terrain() = default;
    CTypeList_Terrain(const CTypeList_Terrain&) = delete;
    CTypeList_Terrain& operator=(const CTypeList_Terrain&) = delete;

    // The terrain type of that id (exact, case-sensitive), or null.
    const CTerrainType* lookup(const std::string& id) const { return m_table.lookup(id); }
    uint32_t list_keys(CStringList2& keys) const { return m_table.list_keys(keys); }
    uint32_t count() const { return m_table.count(); }

private:
    CHashTable<std::string, const CTerrainType*, HashOwnership::Owned> m_table{101};
};
