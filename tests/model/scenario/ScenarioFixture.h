/*
 * Takes a scenario from a description to a file, into memory and back. WriteScenario turns a
 * description into a database, TestScenario::load reads it table by table into the lists of
 * CScenarioCommon and its own members, and save replaces the rows of the object tables. One shared
 * rules catalogue serves both the writing and the loading, since rows name types that are looked
 * up in it. The order inside load and save matters, because later steps depend on what earlier
 * ones read or emptied.
 */
#pragma once
// Shared by the scenario and map-object tests: the generated rules catalogue, loaded once per
// test program, and a scenario that loads and saves every table of a scenario database in the
// order the server does, so that a generated file can be read, written and read again.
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
#include "model/scenario/AIautomated.h"
#include "model/scenario/AutoUnit.h"
#include "model/scenario/Objective.h"
#include "model/scenario/Reinforcement.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/AutoUnitType.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "model/util/Strings.h"
#include "platform/db/Dao.h"
#include "support/TempDir.h"
#include "tools/gendata/GenRules.h"
#include "tools/gendata/GenScenarios.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace scen_test {

// Writes the rules database into its own temporary folder on first use and loads it from there.
// The type pointers handed out belong to this one catalogue and stay valid until the program ends,
// so tests may compare them by address.
class Rules {
public:
    static const CGlobalTypes& get() { return *instance().m_globals; }
    static const std::string& path() { return instance().m_path; }

    static const CTerrainType* terrain(const std::string& id) { return get().get_terrain_types()->lookup(id); }
    static const CRoadType* road(int32_t id) { return get().get_road_types()->find(static_cast<roadtype>(id)); }
    static const CWallType* wall(int32_t id) { return get().get_wall_types()->find(static_cast<walltype>(id)); }
    static const CRuinType* ruin(const std::string& id) { return get().get_ruin_types()->find(id); }
    static const CUnitType* unit(int32_t value, int32_t level = 0)
    {
        // The catalogue finds unit types by id and level, and the id is made from an index, so the
        // type value is first turned into its index in the list of ids.
        const CUnitTypeId id(get().get_unit_type_ids()->get_index(long(value)));
        return get().get_unit_types()->find(id, level);
    }
    static const CBuildingType* building(int32_t value)
    {
        const CBuildingTypeId id(get().get_building_type_ids()->get_index(long(value)));
        return get().get_building_types()->find(id);
    }
    static CUnitTypeId unit_id(int32_t value)
    {
        return CUnitTypeId(get().get_unit_type_ids()->get_index(long(value)));
    }

private:
    // m_path is built from m_dir, which therefore has to stay declared before it. The catalogue is
    // created in the body because the file must be written first.
    Rules() : m_path(m_dir.file("Global.mdb"))
    {
        WriteRulesDb(m_path);
        m_globals = std::make_unique<CGlobalTypes>(0, 0, ScenarioPalette(), m_path);
    }
    static Rules& instance()
    {
        // Built by the first caller, so even path() answers with a file that exists.
        static Rules rules;
        return rules;
    }

    TempDir m_dir;
    std::string m_path;
    std::unique_ptr<CGlobalTypes> m_globals;
};

// Unit and building type values of the generated rules.
enum : int32_t { uInfantry = 0, uTank = 1, uBoat = 4 };
enum : int32_t { bHQ = 0, bFactory = 6 };

// A scenario with what the server keeps beside the common part.
class TestScenario : public CScenarioCommon {
public:
    explicit TestScenario(const std::string& name = "test") : CScenarioCommon(name)
    {
        // The zones are given the map before it has content. load and make_map refill that same
        // object instead of replacing it, so the pointer stays valid.
        for (auto& z : zones)
            z = std::make_unique<CMapZoneList>(m_map.get());
    }

    void set_turn_qty(int32_t turns) { m_turnQty = turns; }
    // A new map of the side and terrain.
    void make_map(int32_t side, const std::string& terrain = "GRASS")
    {
        m_map->CreateMap(side, side, Rules::terrain(terrain));
    }

    // Every table, in the order the server reads them.
    void load(const std::string& path)
    {
        const CGlobalTypes& g = Rules::get();
        CDaoDatabase db;
        db.Open(path, true, true, DaoConnectString(DbPasswords().m_scenario));
        // Outputs left unset, such as the texts and the picture, are not read.
        ScenarioInfoOutputs info;
        info.turnQty = &m_turnQty;
        info.necessaryUnit = &m_necessaryUnit;
        info.nextIdUnits = &nextUnitId;
        info.nextIdBuildings = &nextBuildingId;
        info.oneOffDeployment = &m_oneOffDeployment;
        info.credits = &m_credits;
        info.counterAttack = &counterAttack;
        load_scenario_info(db, g, info);
        // Objects are checked against the map, and one outside it is refused, so the map has to be
        // there before the first list is loaded.
        m_map->LoadMap(db, *g.get_terrain_types());
        // Works from the scenario as loaded so far, so it needs the map and has to come before the
        // roads are validated.
        m_roads->build_bridge_positions(*this);
        m_roads->load(db, "SELECT * From [Roads On Map];", g);
        m_roads->validate_list(*this);
        m_mines->load(db, "SELECT * From [Mines On Map];", g);
        m_walls->load(db, "SELECT * From [Walls On Map];", g);
        m_buildings->load(db, "SELECT * From [Buildings On Map];", g);
        m_units->load(db, "SELECT * From [Units On Map];", g);
        reinforcements.load(db, "SELECT * From [Reinforcement];", g);
        m_ruins->load(db, "SELECT * from [Ruins On Map];", g);
        m_hqPositions->load(db, "SELECT * from [HQ On Map];");
        for (int32_t player = 1; player <= 4; ++player) {
            // For player 3 the condition becomes ((Deployment.player)=3).
            std::string sql = "SELECT * From [Deployment] WHERE ((Deployment.player)=%PLAYER%)";
            ReplaceStringWithNumber(sql, "%PLAYER%", player);
            zones[size_t(player)]->load(db, sql, g);
        }
        // A plain objective takes the row first, because its type is not known until then.
        // MakeObjective answers the matching one, and save allows for a null.
        CObjective plain(this);
        plain.load(db, g);
        objective = MakeObjective(plain);
        automated.load(db, "SELECT * From [Automated Units];");
        counterAttackForce.load(db, "SELECT * From [Counter Attack];", g);
        // An Access yes/no field stores true as -1.
        oneOffUnits = enum_values(db, "SELECT * From [One Off Units Available] WHERE (Available = -1 )");
        oneOffAutomated = enum_values(db, "SELECT * from [One Off Automated Available]  WHERE (Available = -1 );");
        db.Close();
    }

    // The tables the server writes, in its order, in one transaction.
    void save(const std::string& path) const
    {
        CDaoDatabase db;
        db.Open(path, true, false, DaoConnectString(DbPasswords().m_scenario));
        // The deletes and inserts up to CommitTrans take effect together, so no table is left
        // emptied but not refilled.
        db.BeginTrans();
        // Declared outside the if because the recordset stays open until after the commit.
        std::unique_ptr<CDaoRecordset> objectiveRows;
        if (objective)
            objectiveRows = objective->save(db);
        rewrite(db, "SELECT * From [Buildings On Map];", *m_buildings);
        rewrite(db, "SELECT * From [Mines On Map];", *m_mines);
        rewrite(db, "SELECT * From [Roads On Map];", *m_roads);
        rewrite(db, "SELECT * From [Walls On Map];", *m_walls);
        // The order rows of the units live in two tables of their own, which CMilitaryUnit::save
        // fills through db. They have to be emptied before the first unit is saved, or the new
        // rows would go too.
        empty(db, "Select * from [Unit Order Pos List];");
        empty(db, "Select * from [Unit Order ID List];");
        {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, "SELECT * From [Units On Map];");
            delete_rows(rs);
            for (const CMilitaryUnit& u : *m_units) {
                rs.AddNew();
                u.save(rs, db);
                rs.Update();
            }
            rs.Close();
        }
        automated.save(db, "SELECT * From [Automated Units];");
        reinforcements.save(db, "SELECT * From [Reinforcement];");
        m_map->SaveMap(db);
        m_hqPositions->save(db, "SELECT * from [HQ On Map];");
        db.CommitTrans();
        if (objectiveRows)
            objectiveRows->Close();
        db.Close();
    }

    // Indexed by player number; load leaves slot 0 empty.
    std::array<std::unique_ptr<CMapZoneList>, 5> zones;
    std::unique_ptr<CObjective> objective;
    CReinforcementList reinforcements;
    CReinforcementList counterAttackForce;
    CAIautomatedList automated;
    std::vector<int32_t> oneOffUnits;
    std::vector<int32_t> oneOffAutomated;
    int32_t nextUnitId = -1;
    int32_t nextBuildingId = -1;
    bool counterAttack = false;

private:
    static std::vector<int32_t> enum_values(CDaoDatabase& db, const std::string& sql)
    {
        std::vector<int32_t> values;
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, sql, dbForwardOnly);
        for (; !rs.IsEOF(); rs.MoveNext())
            values.push_back(DAO_GetLongField("Enum", rs));
        rs.Close();
        return values;
    }
    static void delete_rows(CDaoRecordset& rs)
    {
        // Delete leaves no current row, so MoveNext is needed before the next test or delete.
        while (!rs.IsEOF()) {
            rs.Delete();
            rs.MoveNext();
        }
    }
    static void empty(CDaoDatabase& db, const std::string& sql)
    {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, sql);
        delete_rows(rs);
        rs.Close();
    }
    template <typename List>
    static void rewrite(CDaoDatabase& db, const std::string& sql, const List& list)
    {
        // Replaces the table's content: the old rows go first, then the objects are added in list
        // order. A new row is stored at Update; without it the row begun by AddNew is dropped.
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, sql);
        delete_rows(rs);
        for (const auto& e : list) {
            rs.AddNew();
            e.save(rs);
            rs.Update();
        }
        rs.Close();
    }
};

// Writes the scenario into the folder under the name and answers its path.
inline std::string WriteScenario(const TempDir& dir, const std::string& name, const ScenarioDescription& s)
{
    const std::string path = dir.file(name);
    WriteScenarioDb(path, s, Rules::get());
    return path;
}

} // namespace scen_test
