#pragma once
// The part of a scenario that the server's and the client's copies share: the database file
// name, the map, one list per kind of map object, the headquarters positions and the common
// values of "Scenario Info", with the query for everything that stands on a cell.
#include "model/util/Rect.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBuilding;
class CBuildingList;
class CGlobalTypes;
class CHQPosList;
class CMapScenario;
class CMilitaryUnit;
class CMineList;
class CMineUnit;
class CRoadChunk;
class CRoadList;
class CRuinChunk;
class CRuinList;
class CTerrainType;
class CUnitList;
class CVisualMap;
class CWallChunk;
class CWallList;

// Everything on one cell, none of it owned; all null outside the map.
struct CObjectsAtCell {
    const CTerrainType* terrain = nullptr;
    CBuilding* building = nullptr;
    CMilitaryUnit* unit = nullptr;
    CWallChunk* wall = nullptr;
    CRoadChunk* road = nullptr;
    CMineUnit* mine = nullptr;
    CRuinChunk* ruin = nullptr;
};

// The outputs of load_scenario_info: each field is read only when its output is given.
struct ScenarioInfoOutputs {
    std::string* title = nullptr;
    std::string* provinceName = nullptr;
    std::string* description = nullptr;
    std::string* aftermath = nullptr;
    int32_t* turnQty = nullptr;
    int32_t* necessaryUnit = nullptr;
    // Reads the overview picture from the named field of the row (see load_dib_field).
    std::function<void(const CDaoRecordset& rs, const std::string& field)> mapScreen;
    int32_t* nextIdUnits = nullptr;
    int32_t* nextIdBuildings = nullptr;
    int32_t* oneOffDeployment = nullptr;
    int32_t* credits = nullptr;
    bool* counterAttack = nullptr;
};

// Reads a picture field into a picture that can read itself from a field value (the engine's
// CDIB); nothing when there is no picture. A field that holds no valid picture throws
// "Unable to load DIB".
template <typename Picture>
void load_dib_field(Picture* picture, const std::string& field, const CDaoRecordset& rs)
{
    if (picture == nullptr)
        return;
    if (!picture->ReadFromVariant(rs.GetFieldValue(field)))
        throw CStringError("Unable to load DIB");
}

// The mapScreen output of load_scenario_info for such a picture.
template <typename Picture>
std::function<void(const CDaoRecordset&, const std::string&)> dib_field_output(Picture* picture)
{
    return [picture](const CDaoRecordset& rs, const std::string& field) {
        load_dib_field(picture, field, rs);
    };
}

class CScenarioCommon {
public:
    // The client's drawing grid belongs to the engine; the common part only owns it.
    using VisualMapOwner = std::unique_ptr<CVisualMap, void (*)(CVisualMap*)>;

    // Sets the name (".mdb" appended unless it already ends so, in any case) and makes the map
    // and the empty lists bound to it; loads nothing.
    explicit CScenarioCommon(const std::string& name);
    virtual ~CScenarioCommon();
    CScenarioCommon(const CScenarioCommon&) = delete;
    CScenarioCommon& operator=(const CScenarioCommon&) = delete;

    std::string get_name() const { return m_name; }

    // Opens "SELECT * From [Scenario Info];" and reads the first row into the given outputs:
    // texts from the language column, the picture from the resolution column. A database error
    // is thrown as its text.
    void load_scenario_info(CDaoDatabase& db, const CGlobalTypes& globals,
                            const ScenarioInfoOutputs& out);

    void objects_at_cell(const CPoint& cell, CObjectsAtCell& out) const;
    // After a wall piece is destroyed: every wall of wall type 0 on the four orthogonal
    // neighbours of the cell becomes damaged.
    void damage_wall_neighbours(const CPoint& cell);

    CMapScenario& get_map() const { return *m_map; }
    CBuildingList& get_buildings() const { return *m_buildings; }
    CUnitList& get_units() const { return *m_units; }
    CWallList& get_walls() const { return *m_walls; }
    CRoadList& get_roads() const { return *m_roads; }
    CRuinList& get_ruins() const { return *m_ruins; }
    CMineList& get_mines() const { return *m_mines; }
    CHQPosList& get_hq_positions() const { return *m_hqPositions; }

    int32_t get_turn_qty() const { return m_turnQty; }
    int32_t get_necessary_unit() const { return m_necessaryUnit; }
    int32_t get_one_off_deployment() const { return m_oneOffDeployment; }
    int32_t get_credits() const { return m_credits; }

    void set_visual_map(VisualMapOwner grid) { m_visualMap = std::move(grid); }
    CVisualMap* get_visual_map() const { return m_visualMap.get(); }

protected:
    std::string m_name;
    VisualMapOwner m_visualMap{nullptr, nullptr};
    int32_t m_turnQty = 0;
    int32_t m_necessaryUnit = 3;
    int32_t m_oneOffDeployment = 0;
    int32_t m_credits = 0;
    std::unique_ptr<CMapScenario> m_map;
    std::unique_ptr<CBuildingList> m_buildings;
    std::unique_ptr<CUnitList> m_units;
    std::unique_ptr<CWallList> m_walls;
    std::unique_ptr<CRoadList> m_roads;
    std::unique_ptr<CRuinList> m_ruins;
    std::unique_ptr<CMineList> m_mines;
    std::unique_ptr<CHQPosList> m_hqPositions;
};
