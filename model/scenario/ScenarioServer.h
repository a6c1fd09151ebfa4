#pragma once
// The server's copy of a scenario: everything of the common part, loaded in a fixed order with
// its checks, plus what only the server keeps (objective, deployment zones, reinforcements, the
// counter-attack force, scheduled automated units, one-off availability, id counters), and the
// operations through which the server's rules change the battle.
#include "model/lists/PosList.h"
#include "model/scenario/AIautomated.h"
#include "model/scenario/Reinforcement.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/types/AutoUnitType.h"
#include "model/types/UnitType.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CBuilding;
class CBuildingType;
class CMapZoneList;
class CMilitaryUnit;
class CMineType;
class CMineUnit;
class CObjective;
class CRoadChunk;
class CRoadType;
class CTerrainType;
class CWallChunk;
class CWallType;

class CScenarioServer : public CScenarioCommon {
public:
    static constexpr int32_t playerCount = 5;

    // Builds the common part and loads the database (exclusive, read-only). Every failure is
    // thrown as "CScenarioServer\nError trying to load the scenario\n" and the reason.
    CScenarioServer(const std::string& name, const CGlobalTypes& globals);
    ~CScenarioServer() override;

    // Writes the scenario to the named file, or to its own when the name is empty, in one
    // transaction: on any failure nothing is written and the answer is false.
    bool save_scenario(const std::string& name = "");
    void set_objective(std::unique_ptr<CObjective> objective);

    int32_t one_off_deployment() const { return m_oneOffDeployment; }
    bool is_counter_attack() const { return m_counterAttack != 0; }
    CReinforcementList& counter_attack_list() { return m_counterAttackForce; }
    CReinforcementList& get_reinforcements() { return m_reinforcements; }
    CAIautomatedList& get_automated_units() { return m_automated; }
    CObjective* get_objective() const { return m_objective.get(); }
    const CUnitTypeIdList& get_one_off_units() const { return m_oneOffUnits; }
    const CAutoTypeIdList& get_one_off_automated() const { return m_oneOffAutomated; }
    // The zone list of player 0..4; any other player throws
    // "CScenarioServer::deployment_zone: invalid player".
    CMapZoneList& deployment_zone(int32_t player) const;

    // A new unit of the type for the player on the cell, with all its action points spent;
    // none when the type may not stand there.
    CMilitaryUnit* deploy_unit(const CUnitType* type, int32_t player, const CPoint& cell,
                               const CGlobalTypes& globals);
    // The same for the computer side with a given id; an id in use or an unknown type throws.
    CMilitaryUnit* deploy_ai_unit(const CTypeList_Unit_search& key, const CPoint& cell, int32_t unitId,
                                  const CGlobalTypes& globals);
    void remove_unit(int32_t unitId);
    void remove_all_units();
    void move_unit(int32_t unitId, const CPoint& cell);

    CMineUnit* add_mine(const CMineType* type, int32_t player, const CPoint& cell);
    void remove_mine(const CPoint& cell);
    CBuilding* add_building(const CBuildingType* type, int32_t player, const CPoint& cell);
    void remove_building(int32_t buildingId);
    CWallChunk* add_wall(const CWallType* type, int32_t player, const CPoint& cell);
    void remove_wall(const CPoint& cell);
    CRoadChunk* add_road(const CRoadType* type, int32_t player, const CPoint& cell);
    void remove_road(const CPoint& cell);
    void set_terrain(const CPoint& cell, const CTerrainType* terrain);

    // The ruin of a destroyed unit on open ground; its cell is appended to the list.
    void add_unit_ruin(CPosList& cells, const CUnitType* type, const CPoint& cell, const CGlobalTypes& globals);
    // The ruins of a destroyed building, on random free cells of open ground of its area; the
    // list holds their cells.
    void make_ruins(CPosList& cells, const CBuildingType* type, const CRect& area, const CGlobalTypes& globals);
    void remove_all_ruins();
    static void shuffle_positions(CPosList& cells);

    // Adaptation of a scenario made for four human players to the humans of the game.
    void merge_deployment_zones(int32_t humans);
    void reassign_units(int32_t humans, const CGlobalTypes& globals);
    void remove_absent_players_hq(int32_t humans, const CGlobalTypes& globals);

    // Full armour for everything, new action points for every unit.
    void refresh_all_objects();

    int32_t next_building_id() { return m_nextBuildingId++; }
    int32_t next_unit_id() { return m_nextUnitId++; }
    int32_t peek_next_building_id() const { return m_nextBuildingId; }
    int32_t peek_next_unit_id() const { return m_nextUnitId; }
    void adjust_next_building_id();
    void adjust_next_unit_id();

private:
    void load(CDaoDatabase& db, const CGlobalTypes& globals);
    void load_units(CDaoDatabase& db, const CGlobalTypes& globals);
    void load_one_offs(CDaoDatabase& db, const CGlobalTypes& globals);
    void save_tables(CDaoDatabase& db, std::unique_ptr<CDaoRecordset>& objectiveRows) const;
    void recreate_unit(const CMilitaryUnit& unit, int32_t owner, const CGlobalTypes& globals);
    CMilitaryUnit* place_unit(const CUnitType* type, int32_t player, const CPoint& cell, int32_t id,
                              const CGlobalTypes& globals, const char* errorText);

    std::unique_ptr<CObjective> m_objective;
    // Each player's zones keep a grid of their own: lists that shared the scenario's zone layer
    // would each rebuild it with their own cells alone, and a zone lookup would answer for the
    // list that changed last.
    std::array<std::unique_ptr<CMapScenario>, playerCount> m_zoneMaps;
    std::array<std::unique_ptr<CMapZoneList>, playerCount> m_zones;
    CUnitTypeIdList m_oneOffUnits;
    CAutoTypeIdList m_oneOffAutomated;
    int32_t m_nextBuildingId = -1;
    int32_t m_nextUnitId = -1;
    CReinforcementList m_reinforcements;
    CAIautomatedList m_automated;
    uint8_t m_counterAttack = 0;
    CReinforcementList m_counterAttackForce;
};
