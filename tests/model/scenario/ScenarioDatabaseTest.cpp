/*
 * Checks scenario loading and saving through a database file, and the generator that writes such
 * files. A description is written to a temporary folder, loaded into a TestScenario and compared
 * either with the description or, after a save and a second load, with the first scenario. The
 * remaining tests feed descriptions with bad rows, change the password setting, or hand the
 * generator rows it has to refuse.
 */
#include "ScenarioFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace scen_test;

namespace {

// Turns a list into the bytes of its storage records, one entry per object in list order. Two
// lists can then be compared with one EXPECT_EQ, which fails on a differing count, order or stored
// field without needing an equality operator on the objects.
template <typename List>
std::vector<std::vector<uint8_t>> Records(const List& list)
{
    std::vector<std::vector<uint8_t>> out;
    for (const auto& e : list) {
        typename std::decay_t<decltype(e)>::storage rec;
        e.get_storage(rec);
        std::vector<uint8_t> bytes;
        // Record types come in two kinds: some convert themselves, the others go through
        // map_record. The choice is made at compile time, so the branch that would not compile for
        // a type is dropped.
        if constexpr (requires { rec.to_bytes(); }) {
            const auto a = rec.to_bytes();
            bytes.assign(a.begin(), a.end());
        } else {
            const auto a = map_record::to_bytes(rec);
            bytes.assign(a.begin(), a.end());
        }
        out.push_back(bytes);
    }
    return out;
}

// Every list of the two scenarios holds the same objects in the same order.
void ExpectSameScenario(const TestScenario& a, const TestScenario& b)
{
    EXPECT_EQ(a.get_turn_qty(), b.get_turn_qty());
    EXPECT_EQ(a.get_credits(), b.get_credits());
    EXPECT_EQ(a.nextUnitId, b.nextUnitId);
    EXPECT_EQ(a.nextBuildingId, b.nextBuildingId);
    // The loop below reads b with a's coordinates, so a different width has to end the comparison
    // here.
    ASSERT_EQ(a.get_map().get_side_x(), b.get_map().get_side_x());
    for (int32_t x = 0; x < a.get_map().get_side_x(); ++x)
        for (int32_t y = 0; y < a.get_map().get_side_y(); ++y)
            ASSERT_EQ(a.get_map().get_terrain({x, y}), b.get_map().get_terrain({x, y})) << x << "," << y;

    EXPECT_EQ(Records(a.get_roads()), Records(b.get_roads()));
    EXPECT_EQ(Records(a.get_walls()), Records(b.get_walls()));
    EXPECT_EQ(Records(a.get_mines()), Records(b.get_mines()));
    EXPECT_EQ(Records(a.get_buildings()), Records(b.get_buildings()));
    EXPECT_EQ(Records(a.get_units()), Records(b.get_units()));
    EXPECT_EQ(Records(a.get_hq_positions()), Records(b.get_hq_positions()));
    for (size_t p = 0; p < a.zones.size(); ++p)
        EXPECT_EQ(Records(*a.zones[p]), Records(*b.zones[p]));

    std::vector<int32_t> piecesA, piecesB;
    for (const auto& r : a.get_roads())
        piecesA.push_back(r.get_piece());
    for (const auto& r : b.get_roads())
        piecesB.push_back(r.get_piece());
    for (const auto& w : a.get_walls())
        piecesA.push_back(w.get_piece());
    for (const auto& w : b.get_walls())
        piecesB.push_back(w.get_piece());
    EXPECT_EQ(piecesA, piecesB);

    auto ua = a.get_units().begin();
    // Both ends are tested because a differing unit count has been reported above by an EXPECT,
    // which lets the function go on.
    for (auto ub = b.get_units().begin(); ua != a.get_units().end() && ub != b.get_units().end(); ++ua, ++ub) {
        EXPECT_EQ(ua->get_order(), ub->get_order());
        EXPECT_EQ(ua->get_turn(), ub->get_turn());
        EXPECT_EQ(ua->get_probability(), ub->get_probability());
        EXPECT_EQ(ua->get_enemy_unit_type(), ub->get_enemy_unit_type());
        EXPECT_EQ(ua->get_order_ids(), ub->get_order_ids());
        EXPECT_EQ(ua->get_order_positions(), ub->get_order_positions());
    }

    // Has to be an ASSERT: the loop watches the end of a's list and would run past the end of a
    // shorter b.
    ASSERT_EQ(a.get_ruins().size(), b.get_ruins().size());
    for (auto ra = a.get_ruins().begin(), rb = b.get_ruins().begin(); ra != a.get_ruins().end(); ++ra, ++rb) {
        EXPECT_EQ(ra->get_type(), rb->get_type());
        EXPECT_EQ(ra->get_pos(), rb->get_pos());
    }

    // After this both are set or both are null, so testing one is enough to read the two.
    ASSERT_EQ(a.objective != nullptr, b.objective != nullptr);
    if (a.objective) {
        EXPECT_EQ(a.objective->get_type_id(), b.objective->get_type_id());
        EXPECT_EQ(a.objective->get_turn_number(), b.objective->get_turn_number());
        EXPECT_EQ(a.objective->get_ids(), b.objective->get_ids());
        EXPECT_EQ(a.objective->get_positions(), b.objective->get_positions());
    }
    // Flattens an arrival to id, type, x, y and turn, so whole lists compare as plain numbers.
    auto arrivals = [](const CReinforcementList& l) {
        std::vector<std::array<int32_t, 5>> out;
        for (const auto& r : l)
            out.push_back({r.get_unit_id(), r.get_type_id().value(), r.get_pos().x, r.get_pos().y, r.get_turn()});
        return out;
    };
    EXPECT_EQ(arrivals(a.reinforcements), arrivals(b.reinforcements));
    EXPECT_EQ(arrivals(a.counterAttackForce), arrivals(b.counterAttackForce));
    EXPECT_EQ(a.automated, b.automated);
}

// Runs its tests once per demo, with the parameter as index. The demos are built on first use and
// kept, and an index beyond them throws from at().
class DemoScenarioTest : public ::testing::TestWithParam<size_t> {
protected:
    const DemoScenario& demo() const
    {
        static const std::vector<DemoScenario> demos = DemoScenarios();
        return demos.at(GetParam());
    }
};

TEST_P(DemoScenarioTest, LoadsWithEveryListFilled)
{
    TempDir dir;
    const std::string path = WriteScenario(dir, "demo.mdb", demo().scenario);
    TestScenario s;
    ASSERT_NO_THROW(s.load(path)) << demo().path;
    const ScenarioDescription& d = demo().scenario;
    EXPECT_EQ(s.get_map().get_side_x(), d.side);
    EXPECT_EQ(s.get_roads().size(), d.roads.size());
    EXPECT_EQ(s.get_walls().size(), d.walls.size());
    EXPECT_EQ(s.get_mines().size(), d.mines.size());
    EXPECT_EQ(s.get_buildings().size(), d.buildings.size());
    EXPECT_EQ(s.get_units().size(), d.units.size());
    EXPECT_EQ(s.get_ruins().size(), d.ruins.size());
    EXPECT_EQ(s.get_hq_positions().count(), d.hq.size());
    EXPECT_EQ(s.reinforcements.size(), d.reinforcements.size());
    EXPECT_EQ(s.counterAttackForce.size(), d.counterAttackForce.size());
    EXPECT_EQ(s.automated.size(), d.automated.size());
    ASSERT_NE(s.objective, nullptr);
    // TestScenario::load picks the rows marked available, so the expected lists skip the others
    // but keep the order and the repeats.
    std::vector<int32_t> units, automated;
    for (const auto& a : d.oneOffUnits)
        if (a.available)
            units.push_back(a.value);
    for (const auto& a : d.oneOffAutomated)
        if (a.available)
            automated.push_back(a.value);
    EXPECT_EQ(s.oneOffUnits, units);
    EXPECT_EQ(s.oneOffAutomated, automated);
    for (int32_t player = 1; player <= 4; ++player)
        EXPECT_FALSE(s.zones[size_t(player)]->empty()) << "player " << player;
    // Every road lies where roads may lie, bridges included.
    for (const CRoadChunk& r : s.get_roads())
        EXPECT_NE(r.get_piece(), CRoadChunk::unsetPiece);
}

TEST_P(DemoScenarioTest, SavedAndLoadedAgainIsEqualInEveryList)
{
    TempDir dir;
    const std::string original = WriteScenario(dir, "demo.mdb", demo().scenario);
    TestScenario first;
    first.load(original);

    // The copy loses every row the save writes, so what comes back was written from memory.
    const std::string copy = dir.file("copy.mdb");
    std::filesystem::copy_file(original, copy);
    {
        CDaoDatabase db;
        db.Open(copy, false, false, DaoConnectString(DbPasswords().m_scenario));
        // Ruins, deployment zones and the counter attack force are not cleared, because
        // TestScenario::save does not write them; they compare equal from the rows the copy kept.
        for (const char* table : {"Objective", "Objectives ID List", "Objectives Pos List", "Buildings On Map",
                                  "Mines On Map", "Roads On Map", "Walls On Map", "Units On Map",
                                  "Unit Order Pos List", "Unit Order ID List", "Automated Units",
                                  "Reinforcement", "HQ On Map"})
            db.Execute(std::string("DELETE FROM [") + table + "];");
        db.Close();
    }
    // The save opens the file exclusively, which is why the clearing connection was closed first.
    first.save(copy);
    TestScenario second;
    second.load(copy);
    ExpectSameScenario(first, second);
}

// The indices have to match the number of demos; a fourth one would need 3u here to be tested.
INSTANTIATE_TEST_SUITE_P(Demos, DemoScenarioTest, ::testing::Values(0u, 1u, 2u),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(DemoScenarios, TheDataStepWritesEveryDemoUnderItsName)
{
    TempDir dir;
    // File names are appended directly, hence the trailing slashes. The rules database is copied
    // in before the step runs.
    DataStepContext ctx{dir.path().string() + "/", dir.path().string() + "/"};
    std::filesystem::copy_file(Rules::path(), ctx.dataDir + "Global.mdb");
    GenerateScenarios(ctx);
    std::vector<int32_t> sides;
    for (const DemoScenario& demo : DemoScenarios()) {
        TestScenario s;
        ASSERT_NO_THROW(s.load(ctx.dataDir + demo.path)) << demo.path;
        sides.push_back(s.get_map().get_side_x());
    }
    EXPECT_EQ(sides, (std::vector<int32_t>{24, 48, 96}));
    // The campaign finds its province by the game's name.
    TestScenario province;
    EXPECT_NO_THROW(province.load(ctx.dataDir + "SCEN1\\s1-1-1.mdb"));
}

// Each case spoils a default description, which loads by itself, in one way and expects the full
// error text. A null text would stand for a case that has to load.
TEST(ScenarioDatabase, BadRowsAreRefusedAndNothingIsKept)
{
    struct Case {
        const char* name;
        void (*change)(ScenarioDescription&);
        const char* error;
    };
    const Case cases[] = {
        {"road on rock", [](ScenarioDescription& d) {
             // The rectangle excludes its right and bottom edges, so it covers the single cell
             // (2,5), where the road lies. Such a road passes the load and is caught by
             // validate_list.
             d.areas = {{CRect(2, 5, 3, 6), "ROCK"}};
             d.roads = {{0, 2, 5, 1}};
         }, "CRoadList::validate_list\nRoad( 2,5at invalid pos"},
        {"road off the map", [](ScenarioDescription& d) { d.roads = {{0, 30, 5, 1}}; },
         "CObjList2::load: object outside the map"},
        {"wall of an unknown type", [](ScenarioDescription& d) { d.walls = {{3, 1, 1, 1}}; },
         "CWallChunk load ctor: invalid"},
        {"wall above its armour", [](ScenarioDescription& d) { d.walls = {{0, 1, 1, 1, 31}}; },
         "CWallChunk load ctor: invalid"},
        {"road of owner 5", [](ScenarioDescription& d) { d.roads = {{0, 1, 1, 5}}; },
         "CRoadChunk load ctor: invalid"},
        {"ruin off a small map", [](ScenarioDescription& d) { d.ruins = {{"BHRUI000", 40, 1}}; },
         "CObjList2::load: object outside the map"},
        {"HQ twice on a cell", [](ScenarioDescription& d) { d.hq = {{1, 1, 1}, {1, 1, 2}}; },
         "CHQPos duplicates"},
        {"map too small", [](ScenarioDescription& d) { d.side = 23; },
         "CMapScenario ctor\nsides are of invalid size"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ScenarioDescription d;
        c.change(d);
        const std::string path = WriteScenario(dir, "bad.mdb", d);
        TestScenario s;
        try {
            s.load(path);
            EXPECT_EQ(c.error, nullptr) << c.name << " loaded";
        } catch (const CStringError& e) {
            // Ends the test before a null text could reach the comparison.
            ASSERT_NE(c.error, nullptr) << c.name << ": " << e.text();
            EXPECT_EQ(e.text(), c.error) << c.name;
        }
    }
}

TEST(ScenarioDatabase, PasswordOfTheSettingProtectsTheFile)
{
    TempDir dir;
    const std::string saved = DbPasswords().m_scenario;
    // The setting is shared by the whole program and used both for writing and for opening, so it
    // is changed before the file is written.
    DbPasswords().m_scenario = "secret";
    const std::string path = WriteScenario(dir, "pwd.mdb", ScenarioDescription());
    TestScenario good;
    EXPECT_NO_THROW(good.load(path));
    DbPasswords().m_scenario = "wrong";
    TestScenario bad;
    // A wrong password fails when the file is opened, and load lets that exception through as it
    // is.
    EXPECT_THROW(bad.load(path), CDaoException);
    // EXPECT does not leave the test, so a failed check still reaches this line and later tests
    // open their files with the usual password.
    DbPasswords().m_scenario = saved;
}

TEST(ScenarioDatabase, GeneratorRefusesUnknownTerrainAndLeavesNoFile)
{
    TempDir dir;
    ScenarioDescription d;
    d.areas = {{CRect(0, 0, 1, 1), "LAVA"}};
    EXPECT_THROW(WriteScenario(dir, "x.mdb", d), CStringError);
    // Cleared so that the next refusal can come from the rows alone.
    d.areas.clear();
    d.rows = {"..?"};
    EXPECT_THROW(WriteScenario(dir, "x.mdb", d), CStringError);
    d.rows.clear();
    d.units = {{1, 1234, 0, 1, 2, 2}};
    EXPECT_THROW(WriteScenario(dir, "x.mdb", d), CStringError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.mdb")));
}

} // namespace
