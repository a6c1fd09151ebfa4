/*
 * Checks the server's scenario on real database files: loading with its error texts, id counters,
 * adding and removing objects, fitting a battle to fewer human players, ruins, saving and
 * refreshing. Most tests write Battle() into a temporary folder and load it, so the coordinates
 * and counts they expect come from that description. Refusals come in two forms that the tests
 * keep apart: bad arguments throw a CStringError, while deploying on unusable ground answers null.
 * A save that fails answers false and leaves the file's content as it was.
 */
#include "model/scenario/ScenarioServer.h"

#include "ScenarioFixture.h"
#include "model/rules/RuleRandom.h"
#include "tools/gendata/GenScenarios.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace scen_test;

namespace {

// Answers the text of a CStringError so it can be compared whole. Other exception types pass
// through and fail the test, which shows whether a database error was wrapped.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CStringError& e) {
        return e.text();
    }
    return "(no error)";
}

// Counts through a connection of its own, so it sees what has been committed to the file, not what
// a loaded scenario holds in memory.
int32_t CountRows(const std::string& path, const std::string& table)
{
    CDaoDatabase db;
    db.Open(path, false, true, DaoConnectString(DbPasswords().m_scenario));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [" + table + "];");
    const int32_t n = rs.GetRecordCount();
    rs.Close();
    db.Close();
    return n;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A 24-cell battle: every player with a zone, a unit and, for 1 and 2, a headquarters.
ScenarioDescription Battle()
{
    ScenarioDescription s;
    s.side = 24;
    s.nextIdUnits = 1;
    s.nextIdBuildings = 1000000;
    // The right edge is exclusive: columns 20 to 23 are water, and column 24 is already off the
    // map. The tests rely on x = 21 and 22 being wet.
    s.areas = {{CRect(20, 0, 24, 24), "RIVER"}};
    // The two headquarters stand on the cells listed in hq, which lets the tests check that
    // building and position disappear together. The factory belongs to owner 0.
    s.buildings = {{1000000, bHQ, 1, 2, 2}, {1000001, bHQ, 2, 2, 12}, {1000002, bFactory, 0, 12, 2}};
    s.hq = {{2, 2, 1}, {2, 12, 2}};
    // Owner is id minus one here, so unit 1 belongs to owner 0 and unit 5 to player 4.
    s.units = {{1, uInfantry, 0, 0, 10, 10}, {2, uInfantry, 0, 1, 8, 8}, {3, uTank, 0, 2, 8, 9},
               {4, uInfantry, 0, 3, 8, 10}, {5, uInfantry, 1, 4, 8, 11}};
    // The zones hold 4, 2, 1 and 1 cells, which the merged sizes are added up from.
    s.zones = {{1, CRect(6, 6, 8, 8)}, {2, CRect(6, 9, 8, 10)}, {3, CRect(6, 12, 7, 13)}, {4, CRect(6, 15, 7, 16)}};
    s.objective = {6, 20, {}, {}};
    // Id 12 is the highest unit id, so a loaded battle hands out 13 next, although nextIdUnits
    // says 1.
    s.reinforcements = {{12, uTank, 1, 1, 3}};
    s.oneOffUnits = {{uInfantry}, {uTank}, {uInfantry}, {uBoat, false}};
    s.oneOffAutomated = {{1}, {1}, {3}};
    return s;
}

class ServerScenario : public ::testing::Test {
protected:
    std::string write(const ScenarioDescription& s, const std::string& name = "battle.mdb")
    {
        return WriteScenario(m_dir, name, s);
    }
    std::unique_ptr<CScenarioServer> load(const std::string& path)
    {
        return std::make_unique<CScenarioServer>(path, Rules::get());
    }
    TempDir m_dir;
};

TEST_F(ServerScenario, LoadsEveryTableOfTheDemoProvince)
{
    const DemoScenario province = DemoScenarios().back();
    const std::string path = write(province.scenario, "province.mdb");
    const auto s = load(path);
    EXPECT_EQ(s->get_map().get_side_x(), 96);
    EXPECT_EQ(s->get_units().size(), province.scenario.units.size());
    EXPECT_EQ(s->get_buildings().size(), province.scenario.buildings.size());
    EXPECT_EQ(s->get_roads().size(), province.scenario.roads.size());
    EXPECT_EQ(s->get_reinforcements().size(), 3u);
    EXPECT_EQ(s->counter_attack_list().size(), 3u);
    EXPECT_EQ(s->get_automated_units().size(), 3u);
    ASSERT_NE(s->get_objective(), nullptr);
    EXPECT_EQ(s->get_objective()->get_type_id(), 0);
    EXPECT_EQ(s->deployment_zone(1).size(), 12u * 20u + 8u * 6u);
    // Slot 0 can be asked for and is empty; 5 is the first number refused.
    EXPECT_TRUE(s->deployment_zone(0).empty());
    EXPECT_EQ(s->get_one_off_units().size(), 3u);
    EXPECT_EQ(s->get_one_off_automated().size(), 4u);
    EXPECT_EQ(s->peek_next_unit_id(), 200);
    EXPECT_EQ(s->peek_next_building_id(), 1000100);
    EXPECT_EQ(ErrorOf([&] { s->deployment_zone(5); }), "CScenarioServer::deployment_zone: invalid player");
}

TEST_F(ServerScenario, OneOffListsHoldEachTypeOnce)
{
    const auto s = load(write(Battle()));
    ASSERT_EQ(s->get_one_off_units().size(), 2u);
    EXPECT_EQ(s->get_one_off_units().front().value(), int32_t(uInfantry));
    EXPECT_EQ(s->get_one_off_automated().size(), 2u);
    EXPECT_EQ(s->get_objective()->get_type_id(), 6);
}

TEST_F(ServerScenario, LoadErrorsAreWrapped)
{
    // A CStringError raised further down is joined with one more line break, while a database
    // error met directly follows the prefix at once. That is why the expected texts below differ
    // by a newline.
    const std::string prefix = "CScenarioServer\nError trying to load the scenario\n";
    ScenarioDescription wet = Battle();
    wet.units.push_back({9, uInfantry, 0, 1, 21, 5});  // a ground unit in the river
    const std::string path = write(wet, "wet.mdb");
    EXPECT_EQ(ErrorOf([&] { load(path); }), prefix + "\n" + "CScenarioServer::load_units");

    const std::string broken = write(Battle(), "broken.mdb");
    {
        CDaoDatabase db;
        db.Open(broken, false, false, DaoConnectString(DbPasswords().m_scenario));
        db.Execute("DROP TABLE [Walls On Map];");
        db.Close();
    }
    // A database error met directly, and one that a loader turned into its text first.
    EXPECT_EQ(ErrorOf([&] { load(broken); }), prefix + "DAO Exception\nno such table: Walls On Map");
    const std::string late = write(Battle(), "late.mdb");
    {
        CDaoDatabase db;
        db.Open(late, false, false, DaoConnectString(DbPasswords().m_scenario));
        db.Execute("DROP TABLE [Counter Attack];");
        db.Close();
    }
    EXPECT_EQ(ErrorOf([&] { load(late); }), prefix + "\nDAO Exception\nno such table: Counter Attack");
    EXPECT_EQ(ErrorOf([&] { load(m_dir.file("missing.mdb")); }).rfind(prefix, 0), 0u);
}

TEST_F(ServerScenario, IdCountersRiseAboveTheIdsInUse)
{
    ScenarioDescription s = Battle();
    s.units = {{12, uInfantry, 0, 1, 8, 8}, {500, uInfantry, 0, 1, 9, 8}};
    s.reinforcements = {};
    s.buildings = {};
    s.hq = {};
    s.nextIdUnits = 500;
    // The counter becomes the stored value or the highest id plus one, whichever is greater. Here
    // 500 is taken, so 501 comes next; below, the stored 600 already lies above 500 and stays.
    EXPECT_EQ(load(write(s, "a.mdb"))->peek_next_unit_id(), 501);
    s.nextIdUnits = 600;
    EXPECT_EQ(load(write(s, "b.mdb"))->peek_next_unit_id(), 600);
    // A reinforcement's id counts as well; no building leaves the counter as read.
    s.reinforcements = {{700, uTank, 1, 1, 3}};
    s.nextIdBuildings = 1000007;
    const auto c = load(write(s, "c.mdb"));
    EXPECT_EQ(c->peek_next_unit_id(), 701);
    EXPECT_EQ(c->peek_next_building_id(), 1000007);
}

TEST_F(ServerScenario, DeployingUnits)
{
    const auto s = load(write(Battle()));
    const int32_t next = s->peek_next_unit_id();
    // Water and an occupied cell are ordinary refusals: the answer is null and no id is used up.
    EXPECT_EQ(s->deploy_unit(Rules::unit(uInfantry), 1, CPoint(21, 3), Rules::get()), nullptr);
    EXPECT_EQ(s->deploy_unit(Rules::unit(uInfantry), 1, CPoint(8, 8), Rules::get()), nullptr);  // taken
    EXPECT_EQ(s->peek_next_unit_id(), next);
    CMilitaryUnit* u = s->deploy_unit(Rules::unit(uInfantry), 3, CPoint(15, 15), Rules::get());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->get_id(), next);
    EXPECT_EQ(u->get_owner(), 3);
    EXPECT_EQ(u->get_available_ap(), 0);
    EXPECT_EQ(s->get_units().object_at(CPoint(15, 15)), u);

    EXPECT_EQ(ErrorOf([&] { s->deploy_unit(nullptr, 1, CPoint(1, 1), Rules::get()); }),
              "CScenarioServer::deploy_unit: invalid unit type");
    EXPECT_EQ(ErrorOf([&] { s->deploy_unit(Rules::unit(uInfantry), 5, CPoint(1, 1), Rules::get()); }),
              "CScenarioServer::deploy_unit: invalid player");
    EXPECT_EQ(ErrorOf([&] { s->deploy_unit(Rules::unit(uInfantry), 1, CPoint(24, 1), Rules::get()); }),
              "CScenarioServer::deploy_unit: invalid pos");

    CTypeList_Unit_search key{Rules::unit_id(uTank), 0};
    // An AI unit brings its own id. Id 2 is already in use, which is an error, as is a level the
    // catalogue does not have.
    EXPECT_EQ(ErrorOf([&] { s->deploy_ai_unit(key, CPoint(16, 16), 2, Rules::get()); }),
              "CScenarioServer::deploy_ai_unit");
    CTypeList_Unit_search unknown{Rules::unit_id(uTank), 9};
    EXPECT_EQ(ErrorOf([&] { s->deploy_ai_unit(unknown, CPoint(16, 16), 90, Rules::get()); }),
              "CScenarioServer::deploy_ai_unit");
    CMilitaryUnit* ai = s->deploy_ai_unit(key, CPoint(16, 16), 90, Rules::get());
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->get_owner(), 0);
    // The counter has moved by the one deploy_unit above; the AI unit's own id does not touch it.
    EXPECT_EQ(s->peek_next_unit_id(), next + 1);
    EXPECT_EQ(s->deploy_ai_unit(key, CPoint(22, 16), 91, Rules::get()), nullptr);

    s->move_unit(90, CPoint(17, 16));
    EXPECT_EQ(s->get_units().object_at(CPoint(17, 16))->get_id(), 90);
    s->remove_unit(90);
    EXPECT_EQ(ErrorOf([&] { s->remove_unit(90); }), "CObjList2::remove");
    s->remove_all_units();
    EXPECT_TRUE(s->get_units().empty());
}

TEST_F(ServerScenario, AddingObjectsChecksTypePlayerAndCell)
{
    const auto s = load(write(Battle()));
    const CMineType* land = Rules::get().get_mine_types()->find(minetypeID(0));
    const CWallType* wall = Rules::wall(1);
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    // The rows of a call go through its checks: type, player, cell and, for mines and walls, the
    // ground. (22,1) is water and (8,8) holds unit 2.
    const std::vector<Case> cases = {
        {[&] { s->add_mine(nullptr, 1, CPoint(1, 1)); }, "CScenarioServer::add_mine: invalid type"},
        {[&] { s->add_mine(land, 7, CPoint(1, 1)); }, "CScenarioServer::add_mine: invalid player"},
        {[&] { s->add_mine(land, 1, CPoint(-1, 1)); }, "CScenarioServer::add_mine: invalid pos"},
        {[&] { s->add_mine(land, 1, CPoint(22, 1)); }, "CScenarioServer::add_mine: invalid terrain"},
        {[&] { s->add_wall(nullptr, 1, CPoint(1, 1)); }, "CScenarioServer::add_wall: invalid type"},
        {[&] { s->add_wall(wall, -1, CPoint(1, 1)); }, "CScenarioServer::add_wall: invalid player"},
        {[&] { s->add_wall(wall, 1, CPoint(1, 24)); }, "CScenarioServer::add_wall: invalid pos"},
        {[&] { s->add_wall(wall, 1, CPoint(8, 8)); }, "CScenarioServer::add_wall: invalid terrain"},
        {[&] { s->add_building(nullptr, 1, CPoint(1, 1)); }, "CScenarioServer::add_building: invalid type"},
        {[&] { s->add_building(Rules::building(bFactory), 9, CPoint(1, 1)); },
         "CScenarioServer::add_building: invalid player"},
        {[&] { s->add_building(Rules::building(bFactory), 1, CPoint(30, 1)); },
         "CScenarioServer::add_building: invalid pos"},
        {[&] { s->add_road(nullptr, 1, CPoint(1, 1)); }, "CScenarioServer::add_road"},
        {[&] { s->add_road(Rules::road(0), 1, CPoint(8, 8)); }, "CScenarioServer::add_road"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.call), c.text);

    // Column 15 is dry and these cells are free, so the calls succeed and answer the new object.
    // Mines, walls and roads are removed by cell, the building by its id.
    EXPECT_EQ(s->add_mine(land, 1, CPoint(15, 2))->get_cell(), CPoint(15, 2));
    EXPECT_EQ(s->add_wall(wall, 1, CPoint(15, 3))->get_pos(), CPoint(15, 3));
    EXPECT_EQ(s->add_road(Rules::road(0), 1, CPoint(15, 4))->get_pos(), CPoint(15, 4));
    const int32_t next = s->peek_next_building_id();
    EXPECT_EQ(s->add_building(Rules::building(bFactory), 1, CPoint(15, 18))->get_id(), next);
    s->remove_mine(CPoint(15, 2));
    s->remove_wall(CPoint(15, 3));
    s->remove_road(CPoint(15, 4));
    s->remove_building(next);
    EXPECT_EQ(s->get_buildings().find(next), nullptr);
}

struct Adaptation {
    int32_t humans;
    std::vector<int32_t> owners;  // of units 1..5, -1 removed
    size_t zone1, zone2;
    size_t hqCount;
};

class AdaptToHumans : public ServerScenario, public ::testing::WithParamInterface<Adaptation> {};

TEST_P(AdaptToHumans, ZonesUnitsAndHeadquarters)
{
    const Adaptation& a = GetParam();
    const auto s = load(write(Battle()));
    // Damages player 3's unit so that its armour tells afterwards whether it was created anew.
    s->get_units().find(4)->set_armour(1);
    s->merge_deployment_zones(a.humans);
    s->reassign_units(a.humans, Rules::get());
    s->remove_absent_players_hq(a.humans, Rules::get());
    for (int32_t id = 1; id <= 5; ++id) {
        const CMilitaryUnit* u = s->get_units().find(id);
        EXPECT_EQ(u ? u->get_owner() : -1, a.owners[size_t(id - 1)]) << "unit " << id;
    }
    EXPECT_EQ(s->deployment_zone(1).size(), a.zone1);
    // Each player's zone answers for its own cells only.
    EXPECT_TRUE(s->deployment_zone(1).is_zone_of_turn(CPoint(6, 6), 0));
    // Player 4's cell joins zone 1 when there is a single human, yet it stays in zone 4 for all
    // four counts: merging copies cells and does not move them.
    EXPECT_EQ(s->deployment_zone(1).is_zone_of_turn(CPoint(6, 15), 0), a.humans == 1);
    EXPECT_EQ(s->deployment_zone(4).is_zone_of_turn(CPoint(6, 15), 0), true);
    EXPECT_FALSE(s->deployment_zone(2).is_zone_of_turn(CPoint(6, 6), 0));
    EXPECT_EQ(s->deployment_zone(2).size(), a.zone2);
    EXPECT_EQ(s->get_hq_positions().count(), a.hqCount);
    // The headquarters building goes with its position; the one extra is the factory of owner 0,
    // which stays.
    EXPECT_EQ(s->get_buildings().size(), a.hqCount + 1);
    // A re-created unit comes back whole.
    if (a.humans <= 2) {
        EXPECT_EQ(s->get_units().find(4)->get_armour(), Rules::unit(uInfantry)->get_armor());
    }
}

// One human: player 1 takes over the units and cells of 2, 3 and 4, giving 4 + 2 + 1 + 1 = 8. Two:
// player 3 falls to 1 and player 4 to 2, giving 5 and 3. Three: unit 5 is removed and zone 4 is
// not merged. Four: owners and zones stay as written. The unit of owner 0 keeps its owner
// throughout.
INSTANTIATE_TEST_SUITE_P(
    Humans, AdaptToHumans,
    ::testing::Values(Adaptation{1, {0, 1, 1, 1, 1}, 4 + 2 + 1 + 1, 2, 1},
                      Adaptation{2, {0, 1, 2, 1, 2}, 4 + 1, 2 + 1, 2},
                      Adaptation{3, {0, 1, 2, 3, -1}, 4, 2, 2},
                      Adaptation{4, {0, 1, 2, 3, 4}, 4, 2, 2}));

TEST_F(ServerScenario, RuinsOfBuildingsAndUnits)
{
    SeedRuleRand(7);
    const auto s = load(write(Battle()));
    CPosList cells;
    // The 3 x 3 area gets four ruins, not nine. The list is refilled by each call: after the next
    // one it holds a single cell, not five.
    s->make_ruins(cells, Rules::building(bHQ), CRect(12, 12, 15, 15), Rules::get());
    EXPECT_EQ(cells.size(), 4u);
    s->make_ruins(cells, Rules::building(10), CRect(16, 12, 17, 13), Rules::get());
    EXPECT_EQ(cells.size(), 1u);
    // A 2 x 2 area with one cell of open ground.
    s->set_terrain(CPoint(19, 6), Rules::terrain("RIVER"));
    s->make_ruins(cells, Rules::building(7), CRect(19, 5, 21, 7), Rules::get());
    EXPECT_EQ(cells, (CPosList{CPoint(19, 5)}) );
    for (const CPoint& c : cells)
        EXPECT_NE(s->get_ruins().object_at(c), nullptr);

    CPosList unitRuins;
    // A call that places no ruin leaves the list as it was, so one cell remains after the three
    // refusals below.
    s->add_unit_ruin(unitRuins, Rules::unit(uInfantry), CPoint(5, 20), Rules::get());
    s->add_unit_ruin(unitRuins, Rules::unit(uInfantry), CPoint(5, 20), Rules::get());  // taken
    s->add_unit_ruin(unitRuins, Rules::unit(3), CPoint(5, 21), Rules::get());      // names no ruin
    s->add_unit_ruin(unitRuins, Rules::unit(uInfantry), CPoint(22, 20), Rules::get()); // water
    EXPECT_EQ(unitRuins, (CPosList{CPoint(5, 20)}));
    // The buildings left 4 + 1 + 1 ruins and the infantry one more.
    EXPECT_EQ(s->get_ruins().size(), 7u);
    s->remove_all_ruins();
    EXPECT_TRUE(s->get_ruins().empty());
}

TEST_F(ServerScenario, ShuffleFollowsTheDraws)
{
    std::vector<int32_t> draws = {0, 1, 2, 3};
    size_t i = 0;
    SetRuleRand([&] { return draws[i++ % draws.size()]; });
    CPosList cells{CPoint(1, 0), CPoint(2, 0), CPoint(3, 0), CPoint(4, 0)};
    // Cells move one by one to a new order, a draw choosing the end to take from and the end to
    // put at. By x: 1 goes first, giving [1]; 4 from the tail gives [1,4]; 2 put at the head gives
    // [2,1,4]; the last cell, 3, put at the head gives [3,2,1,4].
    CScenarioServer::shuffle_positions(cells);
    // The lambda refers to locals of this test, so it must not stay installed after they are gone.
    SetRuleRand(nullptr);
    // head to tail, tail to tail, head to head, tail to head.
    EXPECT_EQ(cells, (CPosList{CPoint(3, 0), CPoint(2, 0), CPoint(1, 0), CPoint(4, 0)}));
}

TEST_F(ServerScenario, SaveWritesTheBattleAndItsRuins)
{
    const std::string path = write(Battle());
    {
        const auto s = load(path);
        s->remove_unit(5);
        s->move_unit(2, CPoint(9, 2));
        s->add_building(Rules::building(bFactory), 1, CPoint(15, 18));
        CPosList cells;
        s->add_unit_ruin(cells, Rules::unit(uInfantry), CPoint(5, 20), Rules::get());
        s->set_terrain(CPoint(0, 0), Rules::terrain("DESERT"));
        EXPECT_TRUE(s->save_scenario());
    }
    // The first scenario is gone by now, so what is checked comes from the file.
    const auto again = load(path);
    EXPECT_EQ(again->get_units().find(5), nullptr);
    EXPECT_EQ(again->get_units().object_at(CPoint(9, 2))->get_id(), 2);
    EXPECT_EQ(again->get_buildings().size(), 4u);
    EXPECT_NE(again->get_ruins().object_at(CPoint(5, 20)), nullptr);
    EXPECT_EQ(again->get_map().get_terrain(CPoint(0, 0)), Rules::terrain("DESERT"));
    EXPECT_EQ(again->get_objective()->get_type_id(), 6);
}

TEST_F(ServerScenario, AScenarioWithoutObjectiveLeavesTheObjectiveTables)
{
    ScenarioDescription d = Battle();
    // Type 8 loads as no objective. With none in memory the save must leave the objective rows
    // alone, or the two ids and the row itself would be lost.
    d.objective = {8, 3, {7, 8}, {CPoint(1, 1)}};
    const std::string path = write(d);
    const auto s = load(path);
    EXPECT_EQ(s->get_objective(), nullptr);
    EXPECT_TRUE(s->save_scenario());
    EXPECT_EQ(CountRows(path, "Objectives ID List"), 2);
    EXPECT_EQ(CountRows(path, "Objective"), 1);
}

TEST_F(ServerScenario, AFailedSaveChangesNothing)
{
    const std::string path = write(Battle());
    const auto s = load(path);
    // An empty unit list makes a save visible: if one got through, the unit table would drop from
    // 5 rows to 0.
    s->remove_all_units();
    {
        // A file open elsewhere cannot be saved.
        CDaoDatabase other;
        other.Open(path, false, true, DaoConnectString(DbPasswords().m_scenario));
        const std::string before = FileBytes(path);
        // The save needs the file for itself, so a second connection, even a reading one, makes it
        // answer false.
        EXPECT_FALSE(s->save_scenario());
        EXPECT_EQ(FileBytes(path), before);
        other.Close();
    }
    // A table missing half-way: the tables written before it are rolled back.
    {
        CDaoDatabase db;
        db.Open(path, false, false, DaoConnectString(DbPasswords().m_scenario));
        db.Execute("DROP TABLE [HQ On Map];");
        db.Close();
    }
    EXPECT_FALSE(s->save_scenario());
    EXPECT_EQ(CountRows(path, "Units On Map"), 5);
    // Another file by name.
    const std::string copy = m_dir.file("copy.mdb");
    std::filesystem::copy_file(write(Battle(), "fresh.mdb"), copy);
    EXPECT_TRUE(s->save_scenario(copy));
    EXPECT_EQ(CountRows(copy, "Units On Map"), 0);
}

TEST_F(ServerScenario, RefreshGivesBackArmourAndPoints)
{
    const auto s = load(write(Battle()));
    CMilitaryUnit* u = s->get_units().find(2);
    u->set_armour(1);
    u->set_current_ap(9);
    // The points go from 9 to 0 and the missing 3 are kept as a debt, which the refresh takes off
    // the new points once and then clears.
    u->take_damage(12, damagetype_ap);  // 3 owed
    s->get_buildings().find(1000002)->set_armour(3);
    s->refresh_all_objects();
    EXPECT_EQ(u->get_armour(), Rules::unit(uInfantry)->get_armor());
    EXPECT_EQ(u->get_current_ap(), Rules::unit(uInfantry)->get_action_points() - 3);
    EXPECT_EQ(u->get_negative_ap(), 0);
    EXPECT_EQ(s->get_buildings().find(1000002)->get_armour(), Rules::building(bFactory)->get_armor());
}

} // namespace
