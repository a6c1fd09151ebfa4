#pragma once
// The square map of a scenario: the terrain of every cell and, per object layer, the one map
// object standing there, so that "what stands on this cell" is a lookup, not a list walk.
#include "model/util/Rect.h"

#include <array>
#include <cstdint>
#include <vector>

class CDaoDatabase;
class CTerrainType;
class CTypeList_Terrain;

// One list of map objects each; the number is also the bit of the layer in a cell's mask.
enum MapScenarioLayer : int32_t {
    mslRoads = 0,
    mslZones = 1,
    mslMines = 2,
    mslRuins = 3,
    mslBuildings = 4,
    mslWalls = 5,
    mslUnits = 6,
    mslCount = 7
};

class CMapScenario {
public:
    // Every map fits the fixed cell array, so a cell is found by index arithmetic alone.
    static constexpr int32_t maxSide = 96;
    static constexpr int32_t minSide = 24;

    CMapScenario();
    virtual ~CMapScenario() = default;
    CMapScenario(const CMapScenario&) = delete;
    CMapScenario& operator=(const CMapScenario&) = delete;

    // A new map of the sides with every cell of the terrain. Throws "CMapScenario::CreateMap"
    // when the map already has other sides, and the side check's texts.
    bool CreateMap(int32_t sideX, int32_t sideY, const CTerrainType* terrain);
    // Reads the "map" table; its row count gives the sides. A map whose rows leave a cell
    // without terrain is refused. On any error the map stays as it was.
    bool LoadMap(CDaoDatabase& db, const CTypeList_Terrain& terrains);
    // Rewrites the "map" table when the terrain changed since the map was created or loaded.
    void SaveMap(CDaoDatabase& db) const;

    void FillMap(const CTerrainType* terrain);
    void SetTerrain(int32_t x, int32_t y, const CTerrainType* terrain);
    // Null outside the sides.
    const CTerrainType* get_terrain(const CPoint& cell) const;

    // The object registered on the layer at the cell; null outside the sides or when the layer
    // is empty there.
    void* object_at(const CPoint& cell, int32_t layer) const;
    // Registers the object on the layer over every cell of the rectangle that lies on the map;
    // a cell that already holds an object of that layer keeps it.
    void set_layer_in_rect(const CRect& rect, int32_t layer, void* object);
    void clear_layer_in_rect(const CRect& rect, int32_t layer);
    void clear_layer(int32_t layer);
    // Whether the four corner cells lie inside the sides.
    bool is_rect_inside(const CRect& rect) const;
    bool is_inside(const CPoint& cell) const;

    int32_t get_side_x() const { return m_sideX; }
    int32_t get_side_y() const { return m_sideY; }
    bool is_dirty() const { return m_dirty != 0; }
    // The occupied-layer bits of the cell; 0 outside the sides.
    uint32_t get_mask(const CPoint& cell) const;

private:
    struct Cell {
        const CTerrainType* terrain = nullptr;
        std::array<void*, mslCount> objects{};
        uint32_t mask = 0;
    };

    static void check_sides(int32_t sideX, int32_t sideY);
    static void check_layer(int32_t layer, const char* operation);
    static size_t index(int32_t x, int32_t y) { return size_t(x) * maxSide + size_t(y); }
    void empty_cells();
    // The part of the rectangle that lies on the map.
    CRect clip(const CRect& rect) const;

    int32_t m_sideX = 0;
    int32_t m_sideY = 0;
    std::vector<Cell> m_cells;
    uint8_t m_dirty = 0;
};
