#pragma once
// Whether a building, wall, road or mine may stand at a position of a province map, and when
// it may not, the failure code (shown as string-table text 384 + code).
#include "model/util/Rect.h"

#include <cstdint>

class CBuilding;
class CBuildingType;
class CGlobalTypes;
class CMineType;
class CMineUnit;
class CRoadChunk;
class CRoadType;
class CScenarioCommon;
class CWallChunk;
class CWallType;
struct CObjectsAtCell;

// The failure codes; the ones not listed here are the server's own.
enum CanBuildCode : int32_t {
    cbCantBuildThere = 0,
    cbWrongTerrain = 2,
    cbTooNearBuildings = 4,
    cbTooNearForeignHQ = 5,
    cbTooFarFromOwn = 6,
    cbHQSite = 9,
    cbProvinceBorder = 10,
    cbCantBuildBridge = 11,
    cbBridgeNeedsHiTech = 12,
    cbAroundHQ = 13,
    cbNeedsRoad = 15
};

// What is to be built: exactly one of the five is set.
struct CanBuildWhat {
    CanBuildWhat() = default;
    const CBuildingType* building = nullptr;
    const CBuildingType* transforming = nullptr;  // a building type that turns into a unit
    const CWallType* wall = nullptr;
    const CRoadType* road = nullptr;
    const CMineType* mine = nullptr;
};

class CCanBuild {
public:
    // Either a selection (a new object) or the objects-at-cell record of an object being moved,
    // in which only the moved object is set. Neither is owned.
    CCanBuild(const CScenarioCommon& scenario, const CGlobalTypes& globals, int32_t player,
              const CPoint& position, const CPoint& size, const CanBuildWhat* what,
              const CObjectsAtCell* moved);

    // True when the object may stand there; otherwise false with the code.
    bool check(int32_t& code) const;

    const CBuildingType* get_building_type() const;
    const CWallType* get_wall_type() const;
    const CRoadType* get_road_type() const;
    const CMineType* get_mine_type() const;
    const CBuilding* get_moved_building() const;
    const CWallChunk* get_moved_wall() const;
    const CRoadChunk* get_moved_road() const;
    const CMineUnit* get_moved_mine() const;
    bool is_building() const;
    bool is_transforming() const;
    bool is_road() const;
    bool is_wall() const;
    bool is_mine() const;

    // The building type of the "H_Center_HQ" id, or null when the rules lack it.
    static const CBuildingType* hq_building_type(const CGlobalTypes& globals);

private:
    bool class_placement() const;
    bool own_structure_near() const;
    bool inside_border() const;
    bool has_road_adjacent() const;
    bool has_wall_adjacent() const;
    bool touches_hq_site() const;
    bool clear_of_hq_sites() const;
    bool no_building_close() const;
    bool no_foreign_building_near() const;
    bool is_hq_building() const;
    bool on_bridge_cell() const;
    CRect hq_site_area(const CPoint& cell) const;
    // The cells of the footprint's orthogonal ring.
    template <typename Fn>
    bool any_in_ring(Fn fn) const;

    const CScenarioCommon& m_scenario;
    const CGlobalTypes& m_globals;
    const CanBuildWhat* m_what;
    const CObjectsAtCell* m_moved;
    CPoint m_pos;
    CPoint m_size;
    CRect m_rect;
    int32_t m_player;
};
