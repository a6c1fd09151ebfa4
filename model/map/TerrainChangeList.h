#pragma once
// Cells whose terrain the campaign changes between battles, kept in the order added.
#include <cstdint>
#include <list>
#include <string>

class CDaoDatabase;

struct CTerrainChange {
    int32_t m_posX = 0;
    int32_t m_posY = 0;
    std::string m_id;  // the id of the terrain type the cell takes
};

class CTerrainChangeList : public std::list<CTerrainChange> {
public:
    // Appends every row of "Terrain Change List". A database error is thrown as its text.
    void load(CDaoDatabase& db);
    // Replaces every row of the table by one row per change, in list order; a failure keeps the
    // old rows.
    void save(CDaoDatabase& db) const;
};
