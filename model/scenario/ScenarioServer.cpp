/*
 * Keeps the full state of one battle: it loads a scenario from its database, changes it during
 * play and writes it back in one transaction. Construction opens the file and fills the map first,
 * then the objects, zones and objective that depend on it, and finally raises the id counters
 * above the ids in use. Adding an object checks the request, inserts it into its list and reads it
 * back from the cell, so callers get a pointer into the list. Further steps leave ruins behind and
 * fit the scenario to fewer human players.
 */
#include "model/scenario/ScenarioServer.h"

#include "model/db/DaoHelpers.h"
#include "model/db/DbPasswords.h"
#include "model/map/MapScenario.h"
#include "model/objects/Building.h"
#include "model/objects/DeployZone.h"
#include "model/objects/HQPos.h"
#include "model/objects/MilitaryUnit.h"
#include "model/objects/MineUnit.h"
#include "model/objects/RoadChunk.h"
#include "model/objects/RuinChunk.h"
#include "model/objects/WallChunk.h"
#include "model/rules/CanBuild.h"
#include "model/rules/MoveCost.h"
#include "model/rules/RuleRandom.h"
#include "model/scenario/Objective.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/WallType.h"
#include "model/util/Strings.h"

#include <algorithm>
#include <vector>

namespace {

const char* const kLoadError = "CScenarioServer\nError trying to load the scenario\n";

// Expects the cursor on the first row, as after opening. The move follows each delete because a
// deleted row stays current in DAO until the cursor leaves it.
void DeleteRows(CDaoRecordset& rs)
{
    while (!rs.IsEOF()) {
        rs.Delete();
        rs.MoveNext();
    }
}

void EmptyTable(CDaoDatabase& db, const std::string& sql)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql);
    DeleteRows(rs);
    rs.Close();
}

// Works for lists whose elements have a save(rs) that fills the current row. Old rows go first, so
// removed objects vanish from the table as well, and an empty list leaves it empty. AddNew and
// Update must enclose the save, since DAO drops a new row that is never updated.
template <typename List>
void RewriteTable(CDaoDatabase& db, const std::string& sql, const List& list)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql);
    DeleteRows(rs);
    for (const auto& e : list) {
        rs.AddNew();
        e.save(rs);
        rs.Update();
    }
    rs.Close();
}

} // namespace

CScenarioServer::CScenarioServer(const std::string& name, const CGlobalTypes& globals) : CScenarioCommon(name)
{
    // Each zone list gets a map of its own, separate from the battle map, and is bound to it by
    // raw pointer, so the map is made first. Both arrays are indexed by player number.
    for (size_t p = 0; p < m_zones.size(); ++p) {
        m_zoneMaps[p] = std::make_unique<CMapScenario>();
        m_zones[p] = std::make_unique<CMapZoneList>(m_zoneMaps[p].get());
    }
    try {
        CDaoDatabase db;
        // Opened exclusively and read-only; saving opens the file again for writing.
        db.Open(m_name, true, true, DaoConnectString(DbPasswords().m_scenario));
        load(db, globals);
        db.Close();
    } catch (const CDaoException& e) {
        throw CStringError(std::string(kLoadError) + DaoExceptionText(e));
    } catch (const CStringError& e) {
        // Both handlers put the same heading before the cause. A unit on a forbidden cell gives
        // the heading, an empty line and "CScenarioServer::load_units".
        throw CStringError(std::string(kLoadError) + "\n" + e.text());
    }
}

// The zone lists point into their maps, so they are released first; the base class then releases
// the battle map and its lists.
CScenarioServer::~CScenarioServer()
{
    for (auto& zone : m_zones)
        zone.reset();
    for (auto& map : m_zoneMaps)
        map.reset();
}

// The order matters. The scenario values come first because the objective takes its turn number
// from turn_qty, and the terrain comes before everything placed on it. Roads, mines, walls and
// buildings precede the units, whose cells are checked against the scenario as loaded so far. The
// id counters come last, when the buildings, units and reinforcements are all known. An exception
// anywhere ends the load.
void CScenarioServer::load(CDaoDatabase& db, const CGlobalTypes& globals)
{
    ScenarioInfoOutputs info;
    info.turnQty = &m_turnQty;
    info.necessaryUnit = &m_necessaryUnit;
    info.nextIdUnits = &m_nextUnitId;
    info.nextIdBuildings = &m_nextBuildingId;
    info.oneOffDeployment = &m_oneOffDeployment;
    info.credits = &m_credits;
    bool counterAttack = false;
    info.counterAttack = &counterAttack;
    load_scenario_info(db, globals, info);
    m_counterAttack = counterAttack ? 1 : 0;

    m_map->LoadMap(db, *globals.get_terrain_types());
    // The zone maps need the battle map's size, known only once it is loaded; they are given the
    // terrain of its cell (0,0).
    for (auto& zoneMap : m_zoneMaps)
        zoneMap->CreateMap(m_map->get_side_x(), m_map->get_side_y(), m_map->get_terrain(CPoint(0, 0)));
    // The bridge positions are worked out from the terrain before the roads are read, and the road
    // list is validated once it is complete.
    m_roads->build_bridge_positions(*this);
    m_roads->load(db, "SELECT * From [Roads On Map];", globals);
    m_roads->validate_list(*this);
    m_mines->load(db, "SELECT * From [Mines On Map];", globals);
    m_walls->load(db, "SELECT * From [Walls On Map];", globals);
    m_buildings->load(db, "SELECT * From [Buildings On Map];", globals);
    load_units(db, globals);
    m_reinforcements.load(db, "SELECT * From [Reinforcement];", globals);
    m_ruins->load(db, "SELECT * from [Ruins On Map];", globals);
    m_hqPositions->load(db, "SELECT * from [HQ On Map];");
    // Human players are 1 to 4; the placeholder in the query is replaced by the number, so each
    // list gets only its own player's rows.
    for (int32_t player = 1; player <= 4; ++player) {
        std::string sql = "SELECT * From [Deployment] WHERE ((Deployment.player)=%PLAYER%)";
        ReplaceStringWithNumber(sql, "%PLAYER%", player);
        m_zones[size_t(player)]->load(db, sql, globals);
    }
    // The kind is known only after reading, so a plain objective is loaded and then copied into
    // the class for its kind. A kind outside 0..7 leaves m_objective null, which save_tables
    // allows for.
    CObjective plain(this);
    plain.load(db, globals);
    m_objective = MakeObjective(plain);
    m_automated.load(db, "SELECT * From [Automated Units];");
    m_counterAttackForce.load(db, "SELECT * From [Counter Attack];", globals);
    load_one_offs(db, globals);
    adjust_next_building_id();
    adjust_next_unit_id();
}

void CScenarioServer::load_units(CDaoDatabase& db, const CGlobalTypes& globals)
{
    m_units->load(db, "SELECT * From [Units On Map];", globals);
    for (const CMilitaryUnit& u : *m_units) {
        const CPoint cell(u.get_area().left, u.get_area().top);
        // A unit must stand where its kind may stop, judged at its top left cell. One that may not
        // makes the whole scenario fail to load, instead of being skipped.
        if (!move_cost::may_stop(unit_cell_cost(u, cell, *this, true).word))
            throw CStringError("CScenarioServer::load_units");
    }
}

// Fills the two lists of what may be bought as one-off deployment from the rows marked available;
// -1 is how Jet stores true. A type listed twice is added once. The inner block closes the first
// recordset before the second is opened.
void CScenarioServer::load_one_offs(CDaoDatabase& db, const CGlobalTypes& globals)
{
    {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * From [One Off Units Available] WHERE (Available = -1 )", dbForwardOnly);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const CUnitTypeId id(globals.get_unit_type_ids()->get_index(long(DAO_GetLongField("Enum", rs))));
            if (!m_oneOffUnits.contains(id))
                m_oneOffUnits.add(id);
        }
        rs.Close();
    }
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, "SELECT * from [One Off Automated Available]  WHERE (Available = -1 );",
            dbForwardOnly);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const auto type = static_cast<autotypeID>(DAO_GetLongField("Enum", rs));
        if (!m_oneOffAutomated.contains(type))
            m_oneOffAutomated.add(type);
    }
    rs.Close();
}

// --- saving ------------------------------------------------------------------------------------

bool CScenarioServer::save_scenario(const std::string& name)
{
    // An empty name saves to the file the scenario came from. Another name is used exactly as
    // given, without an extension being added, and m_name keeps its value.
    const std::string path = name.empty() ? m_name : name;
    CDaoDatabase db;
    // Declared outside the try block so that the recordset of the objective outlives save_tables
    // and is still there for the commit or the clean-up.
    std::unique_ptr<CDaoRecordset> objectiveRows;
    try {
        // Opened exclusively for writing. If that fails, nothing has been changed and there is no
        // transaction to undo.
        db.Open(path, true, false, DaoConnectString(DbPasswords().m_scenario));
    } catch (const CDaoException&) {
        return false;
    }
    try {
        db.BeginTrans();
        // All tables are rewritten inside one transaction, so a failure halfway brings back the
        // old contents instead of leaving emptied tables.
        save_tables(db, objectiveRows);
        db.CommitTrans();
        if (objectiveRows)
            objectiveRows->Close();
        db.Close();
        return true;
    } catch (const CDaoException&) {
    } catch (const CStringError&) {
    }
    // Reached only after a failure. The open recordset is let go before the rollback and the
    // closing of its database; errors during this clean-up are swallowed, as the answer is already
    // false.
    objectiveRows.reset();
    try {
        if (db.InTransaction())
            db.Rollback();
        db.Close();
    } catch (const CDaoException&) {
    }
    return false;
}

// Must run inside the caller's transaction, since it empties tables before refilling them.
// Database errors leave as CStringError, which save_scenario turns into false. The objective's
// recordset is handed out still open for the caller to close after the commit.
void CScenarioServer::save_tables(CDaoDatabase& db, std::unique_ptr<CDaoRecordset>& objectiveRows) const
{
    try {
        // A scenario without an objective leaves the objective tables as they are.
        if (m_objective)
            objectiveRows = m_objective->save(db);
        RewriteTable(db, "SELECT * From [Buildings On Map];", *m_buildings);
        RewriteTable(db, "SELECT * From [Mines On Map];", *m_mines);
        RewriteTable(db, "SELECT * From [Roads On Map];", *m_roads);
        RewriteTable(db, "SELECT * From [Walls On Map];", *m_walls);
        // The order tables are emptied once before the units are written. Emptying them inside the
        // loop would throw away what earlier units had stored there.
        EmptyTable(db, "Select * from [Unit Order Pos List];");
        EmptyTable(db, "Select * from [Unit Order ID List];");
        {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, "SELECT * From [Units On Map];");
            DeleteRows(rs);
            // Written out instead of using RewriteTable because a unit's save takes the database
            // as well as the row.
            for (const CMilitaryUnit& u : *m_units) {
                rs.AddNew();
                u.save(rs, db);
                rs.Update();
            }
            rs.Close();
        }
        m_automated.save(db, "SELECT * From [Automated Units];");
        m_reinforcements.save(db, "SELECT * From [Reinforcement];");
        m_map->SaveMap(db);
        m_hqPositions->save(db, "SELECT * from [HQ On Map];");
        // Ruins left during play belong to the battle's state as much as the buildings do.
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, "SELECT * from [Ruins On Map];");
        DeleteRows(rs);
        for (const CRuinChunk& r : *m_ruins) {
            // A ruin without a type has no id to store, so it is left out of the table.
            if (!r.get_type())
                continue;
            rs.AddNew();
            DAO_SetStringField(rs, "id", r.get_type()->get_id());
            DAO_SetLongField(r.get_pos().x, "PosX", rs);
            DAO_SetLongField(r.get_pos().y, "PosY", rs);
            rs.Update();
        }
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(e.Description());
    }
}

void CScenarioServer::set_objective(std::unique_ptr<CObjective> objective) { m_objective = std::move(objective); }

// The player number is the index, so it is checked before the array is touched. The reference
// stays owned by the scenario.
CMapZoneList& CScenarioServer::deployment_zone(int32_t player) const
{
    if (!IsPlayer(player))
        throw CStringError("CScenarioServer::deployment_zone: invalid player");
    return *m_zones[size_t(player)];
}

// --- units -------------------------------------------------------------------------------------

CMilitaryUnit* CScenarioServer::place_unit(const CUnitType* type, int32_t player, const CPoint& cell,
                                           int32_t id, const CGlobalTypes& globals, const char* errorText)
{
    m_units->insert(CMilitaryUnit(type, id, cell, player, globals));
    // Reading the cell back proves that the insert took effect: if the cell is empty or shows
    // another id, the caller's error text is thrown. The list stores its own copy, so this
    // pointer, not the temporary, is the unit in play.
    CMilitaryUnit* unit = m_units->object_at(cell);
    if (!unit || unit->get_id() != id)
        throw CStringError(errorText);
    // Spends everything available, so a newly placed unit starts with nothing left to act with.
    unit->spend_ap(unit->get_available_ap());
    return unit;
}

// Distinguishes two kinds of refusal. A missing type, a wrong player or a cell off the map is a
// caller's mistake and throws; a cell where this type may not stop answers null.
CMilitaryUnit* CScenarioServer::deploy_unit(const CUnitType* type, int32_t player, const CPoint& cell,
                                            const CGlobalTypes& globals)
{
    if (!type)
        throw CStringError("CScenarioServer::deploy_unit: invalid unit type");
    if (!IsPlayer(player))
        throw CStringError("CScenarioServer::deploy_unit: invalid player");
    if (!m_map->is_inside(cell))
        throw CStringError("CScenarioServer::deploy_unit: invalid pos");
    if (!move_cost::may_stop(unit_type_cell_cost(*type, player, cell, *this).word))
        return nullptr;
    // The id is drawn only here, so a refused deployment uses none up.
    return place_unit(type, player, cell, next_unit_id(), globals, "CScenarioServer::deploy_unit: error");
}

CMilitaryUnit* CScenarioServer::deploy_ai_unit(const CTypeList_Unit_search& key, const CPoint& cell,
                                               int32_t unitId, const CGlobalTypes& globals)
{
    static const char* const text = "CScenarioServer::deploy_ai_unit";
    // The id comes from the caller, not from the counter, so it must not belong to a unit already
    // in play.
    if (m_units->find(unitId))
        throw CStringError(text);
    const CUnitType* type = globals.get_unit_types()->find(key.type, key.tech_level);
    if (!type || !m_map->is_inside(cell))
        throw CStringError(text);
    // As in deploy_unit, a cell where the type may not stop gives null and no exception; the owner
    // is always the computer side.
    if (!move_cost::may_stop(unit_type_cell_cost(*type, kComputerPlayer, cell, *this).word))
        return nullptr;
    return place_unit(type, kComputerPlayer, cell, unitId, globals, text);
}

void CScenarioServer::remove_unit(int32_t unitId) { m_units->remove(unitId); }

void CScenarioServer::remove_all_units()
{
    // Ids are gathered first because removing an element while iterating over the list would
    // invalidate the iterator.
    std::vector<int32_t> ids;
    for (const CMilitaryUnit& u : *m_units)
        ids.push_back(u.get_id());
    for (int32_t id : ids)
        m_units->remove(id);
}

// The unit does the move itself, with the scenario at hand. An unknown id throws, since there is
// nothing to move.
void CScenarioServer::move_unit(int32_t unitId, const CPoint& cell)
{
    CMilitaryUnit* unit = m_units->find(unitId);
    if (!unit)
        throw CStringError("CScenarioServer::move_unit");
    unit->area(cell, *this);
}

// --- other objects -----------------------------------------------------------------------------

CMineUnit* CScenarioServer::add_mine(const CMineType* type, int32_t player, const CPoint& cell)
{
    if (!type)
        throw CStringError("CScenarioServer::add_mine: invalid type");
    if (!IsPlayer(player))
        throw CStringError("CScenarioServer::add_mine: invalid player");
    if (!m_map->is_inside(cell))
        throw CStringError("CScenarioServer::add_mine: invalid pos");
    // The mine's type takes part in the decision, so a cell may suit one type and not another. All
    // checks precede the insert, leaving the list untouched on refusal.
    if (!CMineUnit::can_build(cell, *this, type->get_type_id(), nullptr))
        throw CStringError("CScenarioServer::add_mine: invalid terrain");
    m_mines->insert(CMineUnit(type, cell, player));
    CMineUnit* mine = m_mines->object_at(cell);
    if (!mine)
        throw CStringError("CScenarioServer::add_mine: error");
    return mine;
}

void CScenarioServer::remove_mine(const CPoint& cell) { m_mines->remove(cell); }

// Does not ask a can_build rule, unlike mines, walls and roads, so whether the site suits the
// building is for the caller to settle beforehand.
CBuilding* CScenarioServer::add_building(const CBuildingType* type, int32_t player, const CPoint& cell)
{
    if (!type)
        throw CStringError("CScenarioServer::add_building: invalid type");
    if (!IsPlayer(player))
        throw CStringError("CScenarioServer::add_building: invalid player");
    if (!m_map->is_inside(cell))
        throw CStringError("CScenarioServer::add_building: invalid pos");
    // Drawn before the insert, so a failed insert still uses up an id; gaps in the numbering are
    // harmless, repeats would not be.
    const int32_t id = next_building_id();
    m_buildings->insert(CBuilding(type, id, cell, player));
    CBuilding* building = m_buildings->object_at(cell);
    if (!building || building->get_id() != id)
        throw CStringError("CScenarioServer::add_building: error");
    return building;
}

void CScenarioServer::remove_building(int32_t buildingId) { m_buildings->remove(buildingId); }

CWallChunk* CScenarioServer::add_wall(const CWallType* type, int32_t player, const CPoint& cell)
{
    if (!type)
        throw CStringError("CScenarioServer::add_wall: invalid type");
    if (!IsPlayer(player))
        throw CStringError("CScenarioServer::add_wall: invalid player");
    if (!m_map->is_inside(cell))
        throw CStringError("CScenarioServer::add_wall: invalid pos");
    // Bounds are checked before this rule so that a cell off the map is reported as a position
    // error and not as a terrain one.
    if (!CWallChunk::can_build(cell, *this, nullptr))
        throw CStringError("CScenarioServer::add_wall: invalid terrain");
    m_walls->insert(CWallChunk(type, cell, player));
    CWallChunk* wall = m_walls->object_at(cell);
    if (!wall)
        throw CStringError("CScenarioServer::add_wall: error");
    return wall;
}

void CScenarioServer::remove_wall(const CPoint& cell) { m_walls->remove(cell); }

CRoadChunk* CScenarioServer::add_road(const CRoadType* type, int32_t player, const CPoint& cell)
{
    // Missing type, wrong player and unsuitable cell share one error text; the order of the tests
    // keeps can_build for last.
    if (!type || !IsPlayer(player) || !CRoadChunk::can_build(cell, *this, nullptr))
        throw CStringError("CScenarioServer::add_road");
    m_roads->insert(CRoadChunk(type, cell, player));
    CRoadChunk* road = m_roads->object_at(cell);
    if (!road)
        throw CStringError("CScenarioServer::add_road: error");
    return road;
}

void CScenarioServer::remove_road(const CPoint& cell) { m_roads->remove(cell); }

void CScenarioServer::set_terrain(const CPoint& cell, const CTerrainType* terrain)
{
    m_map->SetTerrain(cell.x, cell.y, terrain);
}

// --- ruins -------------------------------------------------------------------------------------

void CScenarioServer::add_unit_ruin(CPosList& cells, const CUnitType* type, const CPoint& cell,
                                    const CGlobalTypes& globals)
{
    // A ruin needs terrain of type 3 and a cell without one already. Every unmet condition,
    // including a unit type with no ruin image or an unknown one, ends quietly, and the cell is
    // added to the output only when a ruin was really placed.
    const CTerrainType* terrain = m_map->get_terrain(cell);
    if (!type || !terrain || terrain->get_type() != 3 || m_ruins->object_at(cell))
        return;
    const std::string id = type->get_ruin_image_id();
    if (id.empty())
        return;
    const CRuinType* ruin = globals.get_ruin_types()->find(id);
    if (!ruin)
        return;
    m_ruins->insert(CRuinChunk(ruin, cell));
    cells.push_back(cell);
}

// Scatters ruins over the area of a lost building and reports their cells. The candidates are
// collected, shuffled and taken from the front, so no cell is used twice. The output is cleared
// first, unlike in add_unit_ruin, which appends.
void CScenarioServer::make_ruins(CPosList& cells, const CBuildingType* type, const CRect& area,
                                 const CGlobalTypes& globals)
{
    cells.clear();
    if (!type || !type->has_ruin())
        return;
    CPosList free;
    // Right and bottom are exclusive: an area from (4,4) to (6,6) covers four cells.
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            const CTerrainType* terrain = m_map->get_terrain(CPoint(x, y));
            if (terrain && terrain->get_type() == 3 && !m_ruins->object_at(CPoint(x, y)))
                free.push_back(CPoint(x, y));
        }
    shuffle_positions(free);
    const auto [sx, sy] = type->get_size();
    // Half the building's cells, at least 1 and at most 7: a 1x1 building gives 0, raised to 1, a
    // 3x3 gives 4, and a 4x4 gives 8, cut to 7.
    int32_t count = std::clamp(sx * sy / 2, 1, 7);
    // Never more than the free cells, which is what allows front() below without a test for empty.
    count = std::min(count, int32_t(free.size()));
    const CTypeList_Ruin* ruins = globals.get_ruin_types();
    const int32_t kinds = ruins->count(type->get_race());
    // Guards the remainder below against division by zero when the race has no ruin types.
    if (kinds <= 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // The cell is taken before the ruin type is looked up, so a failed lookup costs that cell
        // and fewer ruins appear.
        const CPoint cell = free.front();
        free.pop_front();
        const CRuinType* ruin = ruins->find_ruin(true, type->get_race(), RuleRand() % kinds);
        if (!ruin)
            continue;
        m_ruins->insert(CRuinChunk(ruin, cell));
        cells.push_back(cell);
    }
}

void CScenarioServer::remove_all_ruins()
{
    // Cells are copied out first, since removing while iterating would invalidate the iterator.
    CPosList cells;
    for (const CRuinChunk& r : *m_ruins)
        cells.push_back(r.get_pos());
    for (const CPoint& c : cells)
        m_ruins->remove(c);
}

void CScenarioServer::shuffle_positions(CPosList& cells)
{
    CPosList result;
    while (!cells.empty()) {
        // Two random bits pick the end to take from and the end to put to. For A, B, C and draws
        // 0, 3, 1 the result grows as A, then C A, then C A B. Each pass moves exactly one cell,
        // so none is lost or doubled.
        switch (RuleRand() & 3) {
        case 0:
            result.push_back(cells.front());
            cells.pop_front();
            break;
        case 1:
            result.push_back(cells.back());
            cells.pop_back();
            break;
        case 2:
            result.push_front(cells.front());
            cells.pop_front();
            break;
        default:
            result.push_front(cells.back());
            cells.pop_back();
            break;
        }
    }
    cells.swap(result);
}

// --- fewer human players -----------------------------------------------------------------------

void CScenarioServer::merge_deployment_zones(int32_t humans)
{
    auto add_to = [&](int32_t to, int32_t from) {
        // Works on a copy of the source cells; the source zone itself is not emptied.
        std::vector<CMapZone> cells(m_zones[size_t(from)]->begin(), m_zones[size_t(from)]->end());
        for (const CMapZone& z : cells)
            m_zones[size_t(to)]->insert(z);
    };
    // One human receives the zones of players 2 to 4; with two, player 1 takes over zone 3 and
    // player 2 zone 4. Three or four humans change nothing.
    if (humans == 1) {
        add_to(1, 2);
        add_to(1, 3);
        add_to(1, 4);
    } else if (humans == 2) {
        add_to(1, 3);
        add_to(2, 4);
    }
}

void CScenarioServer::recreate_unit(const CMilitaryUnit& unit, int32_t owner, const CGlobalTypes& globals)
{
    // Built before the removal, because the argument may refer to the very element being removed.
    // Only type, id, top left cell and owner carry over; everything else starts as for a new unit.
    const CMilitaryUnit fresh(unit.get_type(), unit.get_id(), CPoint(unit.get_area().left, unit.get_area().top),
                              owner, globals);
    m_units->remove(unit.get_id());
    m_units->insert(fresh);
}

void CScenarioServer::reassign_units(int32_t humans, const CGlobalTypes& globals)
{
    // Changes are noted first and applied afterwards, because recreating a unit alters the list
    // being walked.
    std::vector<std::pair<int32_t, int32_t>> moves;  // unit id, new owner (5: removed)
    for (const CMilitaryUnit& u : *m_units) {
        const int32_t owner = u.get_owner();
        // With one human, every unit not owned by 0 or 1 goes to player 1. With two, owner 3
        // becomes 1 and owner 4 becomes 2, matching merge_deployment_zones. With three, only
        // player 4's units are removed.
        if (humans == 1) {
            if (owner != 0 && owner != 1)
                moves.emplace_back(u.get_id(), 1);
        } else if (humans == 2) {
            if (owner == 3)
                moves.emplace_back(u.get_id(), 1);
            else if (owner == 4)
                moves.emplace_back(u.get_id(), 2);
        } else if (owner == 4 && humans < 4) {
            // Player 4 is absent; with four humans everybody's units stay.
            moves.emplace_back(u.get_id(), kNoPlayer);
        }
    }
    for (const auto& [id, owner] : moves) {
        const CMilitaryUnit* unit = m_units->find(id);
        if (!unit)
            continue;
        if (owner == kNoPlayer)
            m_units->remove(id);
        else
            recreate_unit(*unit, owner, globals);
    }
}

void CScenarioServer::remove_absent_players_hq(int32_t humans, const CGlobalTypes& globals)
{
    const CBuildingType* hq = CCanBuild::hq_building_type(globals);
    if (!hq)
        return;
    for (int32_t player = 1; player <= 4; ++player) {
        // With two humans, players 1 and 2 keep theirs and only 3 and 4 are handled.
        if (player <= humans)
            continue;
        const CBuilding* building = m_buildings->find_by_type(hq->get_type_id(), player);
        if (!building)
            continue;
        // Copied before the removal, after which the building pointer is no longer valid. The
        // headquarters position is keyed by this cell and must go together with the building.
        const CPoint cell(building->get_area().left, building->get_area().top);
        m_buildings->remove(building->get_id());
        m_hqPositions->remove(cell);
    }
}

// Restores units, buildings and walls, and gives units their points back; roads, mines and ruins
// are not touched.
void CScenarioServer::refresh_all_objects()
{
    for (CMilitaryUnit& u : *m_units) {
        u.repair();
        u.refill_ap();
    }
    for (CBuilding& b : *m_buildings)
        b.repair();
    for (CWallChunk& w : *m_walls)
        w.repair();
}

// --- ids ---------------------------------------------------------------------------------------

void CScenarioServer::adjust_next_building_id()
{
    if (m_buildings->empty())
        return;
    int32_t largest = INT32_MIN;
    for (const CBuilding& b : *m_buildings)
        largest = std::max(largest, b.get_id());
    // The counter is only ever raised: with a largest id of 41, a stored 10 becomes 42, while a
    // stored 50 stays.
    if (m_nextBuildingId <= largest)
        m_nextBuildingId = largest + 1;
}

void CScenarioServer::adjust_next_unit_id()
{
    if (m_units->empty() && m_reinforcements.empty())
        return;
    int32_t largest = INT32_MIN;
    for (const CMilitaryUnit& u : *m_units)
        largest = std::max(largest, u.get_id());
    // Reinforcements already carry the ids they will arrive with, so they count too; otherwise a
    // unit deployed earlier could take one of them.
    for (const CReinforcementUnit& r : m_reinforcements)
        largest = std::max(largest, r.get_unit_id());
    if (m_nextUnitId <= largest)
        m_nextUnitId = largest + 1;
}
