/*
 * Builds and tears down the map with the lists of objects standing on it, reads the general values
 * of a scenario from its database, and answers what occupies a cell. The lists are created on a
 * plain pointer to the map, which therefore has to exist before them and outlive them. A derived
 * scenario fills these members; the cell query then asks the map and the lists in turn.
 */
#include "model/scenario/ScenarioCommon.h"

#include "model/db/DaoHelpers.h"
#include "model/map/MapScenario.h"
#include "model/objects/Building.h"
#include "model/objects/HQPos.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/RuinChunk.h"
#include "model/objects/WallChunk.h"
#include "model/types/GlobalTypes.h"

CScenarioCommon::CScenarioCommon(const std::string& name)
    : m_name(WithDatabaseExtension(name)), m_map(std::make_unique<CMapScenario>())
{
    // Each list but the headquarters one receives the raw map pointer, so the map made in the
    // initializer list must never be replaced while they live.
    m_buildings = std::make_unique<CBuildingList>(m_map.get());
    m_units = std::make_unique<CUnitList>(m_map.get());
    m_walls = std::make_unique<CWallList>(m_map.get());
    m_roads = std::make_unique<CRoadList>(m_map.get());
    m_ruins = std::make_unique<CRuinList>(m_map.get());
    m_mines = std::make_unique<CMineList>(m_map.get());
    m_hqPositions = std::make_unique<CHQPosList>();
}

CScenarioCommon::~CScenarioCommon()
{
    // The drawing grid points into the lists, the lists into the map.
    m_visualMap.reset();
    m_buildings.reset();
    m_units.reset();
    m_walls.reset();
    m_roads.reset();
    m_mines.reset();
    m_ruins.reset();
    m_hqPositions.reset();
    m_map.reset();
}

void CScenarioCommon::load_scenario_info(CDaoDatabase& db, const CGlobalTypes& globals,
                                         const ScenarioInfoOutputs& out)
{
    // The language text is the suffix of the column names, so the four texts come from columns
    // that differ per language.
    const std::string language = globals.get_language();
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * From [Scenario Info];", dbForwardOnly);
        // This error is not a database exception, so it passes the handler below and reaches the
        // caller unchanged.
        if (rs.IsEOF())
            throw CStringError("CScenarioCommon::load_scenario_info: no scenario information");
        DAO_GetStringField(out.title, "Title" + language, rs);
        DAO_GetStringField(out.provinceName, "ProvinceName" + language, rs);
        DAO_GetStringField(out.description, "Description" + language, rs);
        DAO_GetStringField(out.aftermath, "Aftermath" + language, rs);
        // Skips outputs left null, so a caller pays only for the numbers it asks for. Values
        // already written stay written if a later field throws.
        auto read = [&](int32_t* target, const char* field) {
            if (target)
                *target = DAO_GetLongField(field, rs);
        };
        read(out.turnQty, "turn_qty");
        read(out.necessaryUnit, "necessary_unit");
        if (out.mapScreen)
            out.mapScreen(rs, "MapScreen" + globals.get_resolution());
        read(out.nextIdUnits, "NextID_Units");
        read(out.nextIdBuildings, "NextID_Buildings");
        read(out.oneOffDeployment, "One Off Deployment");
        read(out.credits, "Credits");
        if (out.counterAttack)
            *out.counterAttack = rs.GetFieldValue("CounterAttack").AsBool();
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

// Clears the output before the bounds check, so results of an earlier query never survive. The
// pointers refer to elements of the lists and are not to be kept past their removal.
void CScenarioCommon::objects_at_cell(const CPoint& cell, CObjectsAtCell& out) const
{
    out = CObjectsAtCell();
    if (!m_map->is_inside(cell))
        return;
    out.terrain = m_map->get_terrain(cell);
    out.building = m_buildings->object_at(cell);
    out.unit = m_units->object_at(cell);
    out.wall = m_walls->object_at(cell);
    out.road = m_roads->object_at(cell);
    out.mine = m_mines->object_at(cell);
    out.ruin = m_ruins->object_at(cell);
}

void CScenarioCommon::damage_wall_neighbours(const CPoint& cell)
{
    // For cell (5,7) these are (4,7), (6,7), (5,6) and (5,8); diagonal cells and the cell itself
    // are left alone.
    const CPoint neighbours[4] = {{cell.x - 1, cell.y}, {cell.x + 1, cell.y}, {cell.x, cell.y - 1},
                                  {cell.x, cell.y + 1}};
    for (const CPoint& n : neighbours)
        if (CWallChunk* w = m_walls->object_at(n); w && w->get_type_id() == 0)
            w->set_damaged(true);
}
