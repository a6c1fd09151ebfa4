/*
 * Checks mines as single objects, as members of a scenario's list and as rows of a database table.
 * The cases build mines through the constructor, from ten-word records or from SQL rows, then
 * compare who knows of them through one helper that asks for players 0 to 4. The fixtures supply a
 * 24 by 24 map, smaller than the 96-cell limit that the mine itself enforces, so a cell can be
 * valid for a mine and still be refused by the list. Refusals are matched by their exact error
 * text, and several cases also check that the refused call changed nothing.
 */
#include "model/objects/MineUnit.h"

#include "../map/RulesFixture.h"
#include "model/scenario/ScenarioCommon.h"
#include "platform/sys/Error.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using map_test::Rules;

// Builds a record from 32-bit words so that cases can be written as plain numbers. Each word is
// split into four bytes, lowest first: 12 becomes 12, 0, 0, 0. The order is type, x, y, owner,
// armed, then one hidden flag for each of the players 0 to 4.
CMineUnit::storage Record(std::vector<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    return map_record::from_bytes<CMineUnit::storage>(bytes.data(), bytes.size(), "CMineUnit");
}

// Element p tells whether player p knows of the mine. Player 0 is the computer side, so one vector
// comparison covers all five sides at once.
std::vector<bool> Knowledge(const CMineUnit& m)
{
    std::vector<bool> v;
    for (int32_t p = 0; p < 5; ++p)
        v.push_back(m.is_visible_to(p));
    return v;
}

// The two references are bound to parts of m_scenario, so m_scenario has to stay declared before
// them: members are initialised in declaration order.
class MineTest : public ::testing::Test {
protected:
    void SetUp() override { map_test::MakeMap(m_map, 24); }
    CScenarioCommon m_scenario{"Test"};
    CMapScenario& m_map = m_scenario.get_map();
    CMineList& m_mines = m_scenario.get_mines();
};

TEST_F(MineTest, NewMinesAreArmedAndKnownToTheirSideOnly)
{
    // A mine laid by any of the players 1 to 4 starts out known to all four of them and hidden
    // from 0 only. One laid by player 0 is known to 0 alone.
    const CMineUnit human(Rules::mine(0), CPoint(3, 4), 3);
    EXPECT_TRUE(human.is_armed());
    EXPECT_EQ(Knowledge(human), (std::vector<bool>{false, true, true, true, true}));
    const CMineUnit computer(Rules::mine(1), CPoint(3, 4), 0);
    EXPECT_EQ(Knowledge(computer), (std::vector<bool>{true, false, false, false, false}));
    // The right and bottom edges are exclusive, so the single cell (3, 4) gives the rectangle 3,
    // 4, 4, 5.
    EXPECT_EQ(computer.get_area(), CRect(3, 4, 4, 5));

    // A null type has its own message. An owner above 4 and a coordinate of 96 share the other
    // one.
    EXPECT_EQ(ErrorOf([] { CMineUnit m(nullptr, CPoint(3, 4), 1); }), "CMineUnit std ctor: invalid mine type");
    EXPECT_EQ(ErrorOf([] { CMineUnit m(Rules::mine(0), CPoint(3, 4), 5); }), "CMineUnit std ctor: invalid");
    EXPECT_EQ(ErrorOf([] { CMineUnit m(Rules::mine(0), CPoint(96, 4), 1); }), "CMineUnit std ctor: invalid");
}

TEST_F(MineTest, StorageRecordByteForByte)
{
    // Owner 2, armed, revealed to the computer side: known to everybody.
    CMineUnit m(Rules::mine(1), CPoint(7, 12), 2);
    // Owner 2 leaves only player 0 in the dark, so this one call clears the last hidden flag and
    // words 5 to 9 are all expected to be 0.
    m.reveal(0);
    m.set_highlight(true);  // display state does not travel
    CMineUnit::storage s{};
    m.get_storage(s);
    const auto bytes = map_record::to_bytes(s);
    const uint32_t words[10] = {1, 7, 12, 2, 1, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(map_record::get_u32(bytes.data() + 4 * i), words[i]) << "word " << i;

    // Owner 2, armed, known to players 0 and 2 only.
    const CMineUnit hidden(Record({1, 7, 12, 2, 1, 0, 1, 0, 1, 1}), Rules::get());
    // Counting from 0, words 5 to 9 are 0, 1, 0, 1, 1. They are hidden flags, so a zero means that
    // the player knows the mine: players 0 and 2. Writing the mine out again must give the same 40
    // bytes.
    EXPECT_EQ(Knowledge(hidden), (std::vector<bool>{true, false, true, false, false}));
    CMineUnit::storage back{};
    hidden.get_storage(back);
    const auto again = map_record::to_bytes(back);
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                                           0, 0, 0, 0, 1, 0, 0, 0, 0,  0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), expected);
}

// Each bad record breaks a single rule and is otherwise acceptable, so a refusal can be put down
// to the field named in the case. In the last one the owner is 2 and word 7, the hidden flag of
// player 2, is set.
TEST_F(MineTest, InvalidStorageRecordsAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {"type 2", {2, 7, 12, 2, 1, 1, 1, 0, 1, 1}},
        {"owner 5", {1, 7, 12, 5, 1, 1, 1, 0, 1, 1}},
        {"x off every map", {1, 96, 12, 2, 1, 1, 1, 0, 1, 1}},
        {"negative y", {1, 7, 0xFFFFFFFF, 2, 1, 1, 1, 0, 1, 1}},
        {"hidden from its owner", {1, 7, 12, 2, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { CMineUnit m(Record(c.words), Rules::get()); }), "CMineUnit network msg ctor") << c.name;
    // Any non-zero flag word reads as set.
    const CMineUnit m(Record({0, 1, 1, 1, 7, 9, 0, 9, 9, 9}), Rules::get());
    EXPECT_TRUE(m.is_armed());
    EXPECT_EQ(Knowledge(m), (std::vector<bool>{false, true, false, false, false}));
}

// An update merges what both mines know instead of copying the record. Knowledge is added and
// never taken back, an armed mine can become disarmed but not the reverse, and the types must
// agree.
TEST_F(MineTest, UpdateOnlyDisarmsAndReveals)
{
    CMineUnit mine(Rules::mine(0), CPoint(3, 4), 1);  // hidden from 0 only
    CMineUnit record(Rules::mine(0), CPoint(3, 4), 0);  // armed, known to 0 only
    mine.update(record);
    EXPECT_TRUE(mine.is_armed());
    EXPECT_EQ(Knowledge(mine), (std::vector<bool>{true, true, true, true, true}));

    // The owners differ here, 0 against 3, and the update is still accepted. Player 0 keeps its
    // own knowledge and gains that of 2 and 3, which leaves 1 and 4 without it.
    CMineUnit laid(Rules::mine(0), CPoint(3, 4), 0);
    CMineUnit known2(Record({0, 3, 4, 3, 1, 1, 1, 0, 0, 1}), Rules::get());  // armed, known to 2 and 3
    laid.update(known2);
    EXPECT_TRUE(laid.is_armed());
    EXPECT_EQ(Knowledge(laid), (std::vector<bool>{true, false, true, true, false}));

    // Taking over the disarmed state also makes the mine known to everybody, including players 1
    // and 4, who knew nothing of it before.
    CMineUnit gone(Rules::mine(0), CPoint(3, 4), 0);
    gone.disarm();
    laid.update(gone);
    EXPECT_FALSE(laid.is_armed());
    EXPECT_EQ(Knowledge(laid), (std::vector<bool>{true, true, true, true, true}));
    // Never armed or hidden again.
    laid.update(CMineUnit(Rules::mine(0), CPoint(3, 4), 0));
    EXPECT_FALSE(laid.is_armed());
    EXPECT_TRUE(laid.is_visible_to(4));

    const CMineUnit sea(Rules::mine(1), CPoint(3, 4), 0);
    CMineUnit land(Rules::mine(0), CPoint(3, 4), 1);
    EXPECT_EQ(ErrorOf([&] { land.update(sea); }), "CMineUnit::update: invalid parm");
    // The refused update must not have leaked its knowledge: sea is known to player 0, land still
    // is not.
    EXPECT_FALSE(land.is_visible_to(0));
}

TEST_F(MineTest, RevealChecksThePlayer)
{
    CMineUnit mine(Rules::mine(0), CPoint(3, 4), 0);
    // Asking about a player outside 0 to 4 just gives false, whereas revealing to one is an error.
    EXPECT_FALSE(mine.is_visible_to(5));
    EXPECT_FALSE(mine.is_visible_to(-1));
    EXPECT_EQ(ErrorOf([&] { mine.reveal(5); }), "CMineUnit::reveal: invalid player");
    // Reveal works for one player at a time: telling 4 does not tell 3, although both are on the
    // human side.
    mine.reveal(4);
    EXPECT_TRUE(mine.is_visible_to(4));
    EXPECT_FALSE(mine.is_visible_to(3));
}

// The third argument is the mine type. Type 0 is accepted on grass but not on rock, type 1 on rock
// and forest but not on shallow water. The last argument names a mine already on the map that
// should not count as an obstacle.
TEST_F(MineTest, CanBuildFollowsTerrainAndWhatStandsThere)
{
    m_map.SetTerrain(5, 5, Rules::terrain("ROCK"));      // terrain type 4
    m_map.SetTerrain(6, 5, Rules::terrain("FOREST"));    // 5
    m_map.SetTerrain(7, 5, Rules::terrain("SHALLOW"));   // 2
    EXPECT_TRUE(CMineUnit::can_build(CPoint(5, 5), m_scenario, 1, nullptr));
    EXPECT_FALSE(CMineUnit::can_build(CPoint(5, 5), m_scenario, 0, nullptr));
    EXPECT_TRUE(CMineUnit::can_build(CPoint(6, 5), m_scenario, 1, nullptr));
    EXPECT_FALSE(CMineUnit::can_build(CPoint(7, 5), m_scenario, 1, nullptr));
    EXPECT_TRUE(CMineUnit::can_build(CPoint(8, 5), m_scenario, 0, nullptr));  // grass, type 3
    EXPECT_FALSE(CMineUnit::can_build(CPoint(24, 5), m_scenario, 0, nullptr));

    // The address of a plain int serves as the road, because only the presence of something in the
    // layer matters here. The rectangle covers x = 5 to 7, and the road makes both the rock and
    // the shallow cell acceptable where they were refused above.
    int road = 0;
    m_map.set_layer_in_rect(CRect(5, 5, 8, 6), mslRoads, &road);
    EXPECT_TRUE(CMineUnit::can_build(CPoint(5, 5), m_scenario, 0, nullptr));
    EXPECT_TRUE(CMineUnit::can_build(CPoint(7, 5), m_scenario, 1, nullptr));

    int thing = 0;
    for (int32_t layer : {mslUnits, mslBuildings, mslWalls}) {
        m_map.set_layer_in_rect(CRect(8, 5, 9, 6), layer, &thing);
        EXPECT_FALSE(CMineUnit::can_build(CPoint(8, 5), m_scenario, 0, nullptr)) << "layer " << layer;
        // Each layer is emptied before the next is tried. Otherwise the earlier obstacle would
        // still block the cell and hide a layer that is not checked.
        m_map.clear_layer(layer);
    }

    m_mines.insert(CMineUnit(Rules::mine(0), CPoint(8, 5), 1));
    const CMineUnit* laid = m_mines.object_at(CPoint(8, 5));
    ASSERT_NE(laid, nullptr);
    EXPECT_FALSE(CMineUnit::can_build(CPoint(8, 5), m_scenario, 0, nullptr));
    // The same cell is free when the mine lying there is itself the one to ignore, as when a mine
    // is checked at its own place.
    EXPECT_TRUE(CMineUnit::can_build(CPoint(8, 5), m_scenario, 0, laid));
}

TEST_F(MineTest, ListOrderAndMoves)
{
    // The list is ordered by x: the mine at x = 2 comes first although it was inserted last. The
    // two at x = 4 appear in the order in which they were inserted.
    m_mines.insert(CMineUnit(Rules::mine(0), CPoint(4, 9), 1));
    m_mines.insert(CMineUnit(Rules::mine(0), CPoint(4, 1), 1));
    m_mines.insert(CMineUnit(Rules::mine(1), CPoint(2, 20), 1));
    std::vector<CPoint> cells;
    for (const CMineUnit& m : m_mines)
        cells.push_back(m.get_cell());
    EXPECT_EQ(cells, (std::vector<CPoint>{CPoint(2, 20), CPoint(4, 9), CPoint(4, 1)}));

    // Moving a mine through area also moves its entry on the map, and the pointer stays the same.
    // Row 24 is the first one outside the map, so the second move is refused and the mine stays at
    // (10, 10).
    CMineUnit* m = m_mines.find(CPoint(4, 1));
    m->area(CPoint(10, 10), m_scenario);
    EXPECT_EQ(m_mines.object_at(CPoint(10, 10)), m);
    EXPECT_EQ(m_mines.object_at(CPoint(4, 1)), nullptr);
    EXPECT_EQ(ErrorOf([&] { m->area(CPoint(10, 24), m_scenario); }), "CMineUnit::area");
    EXPECT_EQ(m->get_cell(), CPoint(10, 10));
    m_mines.remove(CPoint(10, 10));
    EXPECT_EQ(m_mines.object_at(CPoint(10, 10)), nullptr);
}

// The directory is declared before the database, so the database object is destroyed first, while
// its file's directory still exists.
class MineDbTest : public MineTest {
protected:
    void SetUp() override
    {
        // This override replaces the base version, so the call is needed to give the list a map
        // before anything is loaded.
        MineTest::SetUp();
        m_db.Create(m_dir.file("Scenario.mdb"));
        m_db.Execute("CREATE TABLE [Mines On Map] (typeID LONG, PosX LONG, PosY LONG, armed YESNO, hidden_AI YESNO, "
                     "hidden_1 YESNO, hidden_2 YESNO, hidden_3 YESNO, hidden_4 YESNO, playerOwner LONG);");
    }
    bool load(CMineList& mines) { return mines.load(m_db, "SELECT * From [Mines On Map];", Rules::get()); }
    TempDir m_dir;
    CDaoDatabase m_db;
};

TEST_F(MineDbTest, RowsLoadAndSaveBack)
{
    // YESNO columns hold -1 for true. The first row is thus armed, hidden from player 0 only and
    // owned by 2; the second is disarmed and hidden from nobody.
    m_db.Execute("INSERT INTO [Mines On Map] VALUES (1, 5, 6, -1, -1, 0, 0, 0, 0, 2), (0, 2, 3, 0, 0, 0, 0, 0, 0, 0);");
    ASSERT_TRUE(load(m_mines));
    ASSERT_EQ(m_mines.size(), 2u);
    const CMineUnit& sea = *m_mines.find(CPoint(5, 6));
    EXPECT_TRUE(sea.is_armed());
    EXPECT_EQ(Knowledge(sea), (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(sea.get_type(), Rules::mine(1));
    // The row at x = 2 was written second but comes first, since loading follows the list's order
    // and not the table's.
    EXPECT_EQ(m_mines.begin()->get_cell(), CPoint(2, 3));

    // The original rows must go first, or the reload would read them along with the saved ones.
    m_db.Execute("DELETE FROM [Mines On Map];");
    {
        // The mine only fills in the fields of the current row. AddNew has to open that row and
        // Update has to store it. The inner block ends the recordset before the table is read
        // again.
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenDynaset, "SELECT * From [Mines On Map];");
        for (const CMineUnit& m : m_mines) {
            rs.AddNew();
            m.save(rs);
            rs.Update();
        }
    }
    // The second list gets its own map, so its mines do not meet those of the first. The map is
    // declared before the list that points to it and therefore outlives it.
    CMapScenario map2;
    map_test::MakeMap(map2, 24);
    CMineList again(&map2);
    ASSERT_TRUE(load(again));
    const CMineUnit& sea2 = *again.find(CPoint(5, 6));
    EXPECT_EQ(Knowledge(sea2), Knowledge(sea));
    EXPECT_EQ(sea2.get_owner(), 2);
    EXPECT_FALSE(again.find(CPoint(2, 3))->is_armed());
}

// The first four rows are refused by the mine itself. In the last one x = 24 is below the general
// limit of 96 but outside this 24-cell map, so the error comes from the list. No mine may remain
// in the list after a failed load.
TEST_F(MineDbTest, InvalidRowsAreRefused)
{
    struct Case {
        const char* name;
        const char* row;
        const char* error;
    };
    const Case cases[] = {
        {"hidden from its owner", "(0, 5, 6, -1, 1, 0, -1, 0, 0, 2)", "CMineUnit load ctor: invalid"},
        {"type the catalogue lacks", "(2, 5, 6, -1, -1, 0, 0, 0, 0, 2)", "CMineUnit load ctor: invalid"},
        {"owner 9", "(0, 5, 6, -1, -1, 0, 0, 0, 0, 9)", "CMineUnit load ctor: invalid"},
        {"off every map", "(0, 500, 6, -1, -1, 0, 0, 0, 0, 2)", "CMineUnit load ctor: invalid"},
        {"outside this map", "(0, 24, 6, -1, -1, 0, 0, 0, 0, 2)", "CObjList2::load: object outside the map"},
    };
    for (const Case& c : cases) {
        m_db.Execute(std::string("DELETE FROM [Mines On Map]; INSERT INTO [Mines On Map] VALUES ") + c.row + ";");
        EXPECT_EQ(ErrorOf([&] { load(m_mines); }), c.error) << c.name;
        EXPECT_TRUE(m_mines.empty());
    }
}

}  // namespace
