/*
 * Exercises buildings in their three forms: the 32-byte storage record, the database row and the
 * live object in a scenario's list. Objects come from the shared rules catalogue through make, or
 * from raw words through Record, and are then changed, copied, moved or saved. Refusals are
 * checked by comparing the text of the thrown error, and often by checking that the old state
 * survived. Placement tests also rely on the map, whose layers must agree with the building list
 * after inserts, moves and loads. The database tests reuse the same fixture and add a scratch
 * database to it.
 */
#include "model/objects/Building.h"

#include "../map/RulesFixture.h"
#include "model/scenario/ScenarioCommon.h"
#include "model/util/ColorPlayerTable.h"
#include "platform/sys/Error.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using map_test::Rules;

// Splits each word into four bytes, low byte first, so 1000001 (0x0F4241) becomes 41 42 0F 00. A
// record takes eight words in the order id, type, owner, armour, top, left, bottom, right.
// Negative values are passed as their unsigned pattern, 0xFFFFFFFF for -1.
CBuilding::storage Record(std::vector<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    return map_record::from_bytes<CBuilding::storage>(bytes.data(), bytes.size(), "CBuilding");
}

// The map and list members are references into m_scenario, so m_scenario has to stay declared
// before them: members are initialised in declaration order. Tests need the map made in SetUp
// before they place anything on it.
class BuildingTest : public ::testing::Test {
protected:
    void SetUp() override { map_test::MakeMap(m_map, 24); }

    // Builds a building that stands apart from the scenario. It does not show on the map or in the
    // list until a test inserts it.
    CBuilding make(int32_t type, int32_t id, CPoint cell, int32_t owner)
    {
        return CBuilding(Rules::building(type), id, cell, owner);
    }

    CScenarioCommon m_scenario{"Test"};
    CMapScenario& m_map = m_scenario.get_map();
    CBuildingList& m_buildings = m_scenario.get_buildings();
};

TEST_F(BuildingTest, StorageRecordByteForByte)
{
    // The type's size gives the far edges: right is 4 + 3 = 7 and bottom is 5 + 2 = 7.
    CBuilding b = make(map_test::bFactory, 1000007, CPoint(4, 5), 2);  // 3 x 2
    b.set_armour(123);
    CBuilding::storage s{};
    b.get_storage(s);
    const auto bytes = map_record::to_bytes(s);
    // As words: id 1000007 (0x0F4247), type 6, owner 2, armour 123, then top 5, left 4, bottom 7,
    // right 7. This layout is fixed; reordering the fields of the storage struct breaks the test.
    const std::vector<uint8_t> expected = {0x47, 0x42, 0x0F, 0, 6, 0, 0, 0, 2, 0, 0, 0, 123, 0, 0, 0,
                                           5,    0,    0,    0, 4, 0, 0, 0, 7, 0, 0, 0, 7,   0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    // The record carries just the type's number, so the rules are needed to turn it back into the
    // catalogue's type object. The check on get_type below expects that very object, not an equal
    // one.
    const CBuilding back(map_record::from_bytes<CBuilding::storage>(bytes.data(), bytes.size(), "CBuilding"),
                         Rules::get());
    EXPECT_EQ(back.get_id(), 1000007);
    EXPECT_EQ(back.get_type(), Rules::building(map_test::bFactory));
    EXPECT_EQ(back.get_area(), CRect(4, 5, 7, 7));
    EXPECT_EQ(back.get_armour(), 123);
    // One byte short of the 32 the record needs: the size is checked before a building is made.
    EXPECT_EQ(ErrorOf([&] { map_record::from_bytes<CBuilding::storage>(bytes.data(), 31, "CBuilding"); }),
              "CBuilding: invalid record size");
}

TEST_F(BuildingTest, StorageRecordListsTopBeforeLeft)
{
    // Top 3, left 7, bottom 5, right 9. In the byte test above both far edges are 7, so it could
    // not tell bottom from right; here all four numbers differ.
    const CBuilding b(Record({1000001, map_test::bSatellite, 1, 10, 3, 7, 5, 9}), Rules::get());
    EXPECT_EQ(b.get_area(), CRect(7, 3, 9, 5));
}

TEST_F(BuildingTest, InvalidStorageRecordsAreRefused)
{
    // Each row spoils one thing in the valid record {1000001, bSatellite, 1, 10, 3, 7, 5, 9}, so
    // the error can be traced to that field.
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        const char* error;
    };
    // Two messages are possible for a bad type: 4242 already fails in the enum lookup, while 65535
    // gets through it and is refused by the constructor. Building ids begin at 1000000, so 999999
    // is one too low, and armour 301 is one above the satellite's 300. No map is passed in, so the
    // area can be held only against a general limit, which a far edge of 97 breaks.
    const Case cases[] = {
        {"id of a unit", {999999, map_test::bSatellite, 1, 10, 3, 7, 5, 9}, "CBuilding network msg ctor"},
        {"no such type", {1000001, 65535, 1, 10, 3, 7, 5, 9}, "CBuilding network msg ctor"},
        {"type value unknown", {1000001, 4242, 1, 10, 3, 7, 5, 9}, "CEnumValues::get_index(This value does not exist)"},
        {"owner 5", {1000001, map_test::bSatellite, 5, 10, 3, 7, 5, 9}, "CBuilding network msg ctor"},
        {"armour above the type's", {1000001, map_test::bSatellite, 1, 301, 3, 7, 5, 9}, "CBuilding network msg ctor"},
        {"negative armour", {1000001, map_test::bSatellite, 1, 0xFFFFFFFF, 3, 7, 5, 9}, "CBuilding network msg ctor"},
        {"empty area", {1000001, map_test::bSatellite, 1, 10, 3, 7, 3, 9}, "CBuilding network msg ctor"},
        {"off every map", {1000001, map_test::bSatellite, 1, 10, 95, 95, 97, 97}, "CBuilding network msg ctor"},
        {"negative cell", {1000001, map_test::bSatellite, 1, 10, 0xFFFFFFFF, 7, 1, 9}, "CBuilding network msg ctor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { CBuilding b(Record(c.words), Rules::get()); }), c.error) << c.name;
}

TEST_F(BuildingTest, StandardConstructorChecksItsArguments)
{
    // The lowest id a building may have; 999999 is refused in the record test above.
    const CBuilding b = make(map_test::bHQ, 1000000, CPoint(1, 2), 0);
    // A new building starts with the full armour of its type.
    EXPECT_EQ(b.get_armour(), Rules::building(map_test::bHQ)->get_armor());
    EXPECT_EQ(b.get_area(), CRect(1, 2, 4, 5));
    EXPECT_EQ(b.get_colour(), 6);
    // A null type has its own message, apart from the one shared by a bad id, owner or cell.
    EXPECT_EQ(ErrorOf([] { CBuilding x(nullptr, 1000000, CPoint(1, 2), 0); }), "CBuilding std ctor: BuildingType is NULL");
    EXPECT_EQ(ErrorOf([&] { make(map_test::bHQ, 5, CPoint(1, 2), 0); }), "CBuilding std ctor: invalid");
    EXPECT_EQ(ErrorOf([&] { make(map_test::bHQ, 1000000, CPoint(1, 2), 5); }), "CBuilding std ctor: invalid");
    // The HQ is 3 cells wide, so its right edge would be 95 + 3 = 98.
    EXPECT_EQ(ErrorOf([&] { make(map_test::bHQ, 1000000, CPoint(95, 2), 1); }), "CBuilding std ctor: invalid");
}

TEST_F(BuildingTest, AssignmentAndUpdate)
{
    const CBuilding a = make(map_test::bFactory, 1000001, CPoint(1, 1), 1);
    // Copy construction is allowed, but assigning to a building that is already filled is refused,
    // even when the source is the same building. Changes to an existing building go through update
    // instead.
    CBuilding copy(a);
    EXPECT_EQ(copy.get_area(), a.get_area());
    EXPECT_EQ(ErrorOf([&] { copy = a; }), "CBuilding::operator =");
    // A default-built building is not a valid source for a copy.
    CBuilding empty;
    EXPECT_EQ(ErrorOf([&] { CBuilding b(empty); }), "CBuilding assignment operator: invalid");

    CBuilding damaged(a);
    damaged.set_armour(17);
    // update carries the armour over from another state of the same building, here 17.
    copy.update(damaged);
    EXPECT_EQ(copy.get_armour(), 17);

    // Same id but another type: refused, armour unchanged.
    const CBuilding other = make(map_test::bRefinery, 1000001, CPoint(1, 1), 1);
    EXPECT_EQ(ErrorOf([&] { copy.update(other); }), "CBuilding::update\ninvalis parm");
    EXPECT_EQ(copy.get_armour(), 17);
    // An update that would leave the building invalid keeps the old armour.
    damaged.set_armour(-4);
    EXPECT_EQ(ErrorOf([&] { copy.update(damaged); }), "CBuilding::update: invalid building");
    EXPECT_EQ(copy.get_armour(), 17);
}

TEST_F(BuildingTest, DamageAndRepair)
{
    CBuilding b = make(map_test::bSatellite, 1000001, CPoint(1, 1), 1);  // armor 300
    b.set_armour(20);
    // A hit larger than the armour left returns false and stops at 0, not at 20 - 30 = -10.
    EXPECT_FALSE(b.take_damage(30, false));
    EXPECT_EQ(b.get_armour(), 0);
    b.set_armour(20);
    // With true as second argument the same hit of 30 leaves the armour at 20 and returns true.
    EXPECT_TRUE(b.take_damage(30, true));
    EXPECT_EQ(b.get_armour(), 20);
    EXPECT_TRUE(b.take_damage(5, false));
    EXPECT_EQ(b.get_armour(), 15);

    CBuilding turret = make(map_test::bTurret, 1000002, CPoint(5, 5), 1);  // not destructible
    // A type that cannot be destroyed loses no armour, however large the hit, and never reports
    // its end.
    EXPECT_TRUE(turret.take_damage(10000, false));
    EXPECT_EQ(turret.get_armour(), Rules::building(map_test::bTurret)->get_armor());

    // The limit itself still counts as damaged: 99 shows damage, 100 does not.
    b.set_armour(99);  // 0.33 x 300
    EXPECT_TRUE(b.shows_damage());
    b.set_armour(100);
    EXPECT_FALSE(b.shows_damage());
    b.repair();
    EXPECT_EQ(b.get_armour(), 300);
}

TEST_F(BuildingTest, Relations)
{
    const CBuilding of3 = make(map_test::bFactory, 1000001, CPoint(1, 1), 3);
    const CBuilding of2 = make(map_test::bFactory, 1000002, CPoint(1, 1), 2);
    const CBuilding ai = make(map_test::bFactory, 1000003, CPoint(1, 1), 0);          // an AI target
    const CBuilding aiOwn = make(map_test::bRefinery, 1000004, CPoint(1, 1), 0);      // not a target
    struct Case {
        int32_t player;
        const CBuilding* building;
        bool allied;
        ObjectRelation expected;
    };
    // An owner 0 building does not always side with player 0: the factory, a target, is hostile to
    // that player, while the refinery is friendly. The allied flag matters between two different
    // human players, as with 2 and 3, and changes nothing where side 0 is involved: player 2 stays
    // hostile to the AI factory and player 0 to the building of 2 even when it is true.
    const Case cases[] = {
        {2, &of3, true, relationAllied}, {2, &of3, false, relationHostile}, {2, &of2, false, relationFriendly},
        {2, &ai, true, relationHostile}, {0, &aiOwn, false, relationFriendly}, {0, &ai, false, relationHostile},
        {0, &of2, true, relationHostile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBuilding::relation(c.player, *c.building, c.allied), c.expected)
            << "player " << c.player << " building " << c.building->get_id();
}

TEST_F(BuildingTest, Colours)
{
    // set_colour looks up the owner, 2, in the table, keeps the colour found and returns it.
    // get_map_colour then goes through the palette of the rules.
    CBuilding b = make(map_test::bFactory, 1000001, CPoint(1, 1), 2);
    ColorPlayerTable colours;
    colours.set(2, colorplayer(4));
    EXPECT_EQ(b.set_colour(colours), 4);
    EXPECT_EQ(b.get_map_colour(Rules::get()), 4);  // the test palette maps colour i to index i
    // The computer side's colour comes from the type: category 1 gives 9, category 0 of race 0
    // gives 0.
    EXPECT_EQ(make(map_test::bFactory, 1000002, CPoint(1, 1), 0).get_map_colour(Rules::get()), 9);
    EXPECT_EQ(make(map_test::bHQ, 1000003, CPoint(1, 1), 0).get_map_colour(Rules::get()), 0);
}

TEST_F(BuildingTest, MovingRebuildsTheLayerAndStaysOnTheMap)
{
    m_buildings.insert(make(map_test::bSatellite, 1000001, CPoint(1, 1), 1));
    // The list holds its own object, so the test has to fetch a pointer to that one; moving the
    // temporary passed to insert would change nothing on the map.
    CBuilding* b = m_buildings.find(1000001);
    // The scenario is passed in because a move must also redo the building layer that object_at
    // reads, or the old cells would still answer.
    b->area(CPoint(10, 10), m_scenario);
    EXPECT_EQ(b->get_area(), CRect(10, 10, 12, 12));
    // The far edges are exclusive, so (11, 11) is the last cell of the rectangle 10 to 12.
    EXPECT_EQ(m_buildings.object_at(CPoint(11, 11)), b);
    EXPECT_EQ(m_buildings.object_at(CPoint(1, 1)), nullptr);
    // 23 + 2 = 25 passes the edge of the 24-cell map. A refused move must leave both the area and
    // the layer as they were, which the last two checks confirm.
    EXPECT_EQ(ErrorOf([&] { b->area(CPoint(23, 10), m_scenario); }), "CBuilding::area");
    EXPECT_EQ(ErrorOf([&] { b->area(CPoint(-1, 10), m_scenario); }), "CBuilding::area");
    EXPECT_EQ(b->get_area(), CRect(10, 10, 12, 12));
    EXPECT_EQ(m_buildings.object_at(CPoint(10, 10)), b);
}

TEST_F(BuildingTest, CanBuildChecksEveryCellOfTheFootprint)
{
    const CBuildingType& factory = *Rules::building(map_test::bFactory);  // 3 x 2, position 3
    // The footprint may end exactly at the map's edge: 21 + 3 = 24 and 22 + 2 = 24. One cell
    // further in either direction gives 25 and is refused.
    EXPECT_TRUE(CBuilding::can_build(m_scenario, CPoint(21, 22), factory, CBuilding::noBuilding, false));
    EXPECT_FALSE(CBuilding::can_build(m_scenario, CPoint(22, 0), factory, CBuilding::noBuilding, false));
    EXPECT_FALSE(CBuilding::can_build(m_scenario, CPoint(0, 23), factory, CBuilding::noBuilding, false));

    // Terrain must be of the type's position.
    m_map.SetTerrain(7, 6, Rules::terrain("ROCK"));
    EXPECT_FALSE(CBuilding::can_build(m_scenario, CPoint(5, 5), factory, CBuilding::noBuilding, false));
    EXPECT_TRUE(CBuilding::can_build(m_scenario, CPoint(5, 7), factory, CBuilding::noBuilding, false));

    // Roads, units, walls and mines block; a ruin does not.
    int thing = 0;
    for (int32_t layer : {mslRoads, mslUnits, mslWalls, mslMines, mslRuins}) {
        // Fills just (12, 13), the far corner of a factory at (10, 12), so a check of the first
        // cell alone would miss it.
        m_map.set_layer_in_rect(CRect(12, 13, 13, 14), layer, &thing);
        EXPECT_EQ(CBuilding::can_build(m_scenario, CPoint(10, 12), factory, CBuilding::noBuilding, false),
                  layer == mslRuins)
            << "layer " << layer;
        // Without this the layer would still block the next round, and the ruin could not be shown
        // to be harmless.
        m_map.clear_layer(layer);
    }

    // A building blocks, except the one being moved over its own cells.
    m_buildings.insert(make(map_test::bFactory, 1000005, CPoint(10, 12), 1));
    // The factory at (10, 12) covers columns 10 to 12, so the new place shares columns 11 and 12
    // with it. Passing its own id lifts the block; passing another id, 1000004, does not.
    EXPECT_FALSE(CBuilding::can_build(m_scenario, CPoint(11, 12), factory, CBuilding::noBuilding, true));
    EXPECT_FALSE(CBuilding::can_build(m_scenario, CPoint(11, 12), factory, 1000004, true));
    EXPECT_TRUE(CBuilding::can_build(m_scenario, CPoint(11, 12), factory, 1000005, true));

    // A type unique on the map cannot be built twice, but its building can be moved.
    const CBuildingType& hq = *Rules::building(map_test::bHQ);
    m_buildings.insert(make(map_test::bHQ, 1000006, CPoint(0, 0), 1));
    // The ground at (15, 15) is free, so the refusal comes from the HQ already standing at (0, 0).
    EXPECT_FALSE(CBuilding::can_build(m_scenario, CPoint(15, 15), hq, CBuilding::noBuilding, false));
    EXPECT_TRUE(CBuilding::can_build(m_scenario, CPoint(15, 15), hq, 1000006, true));
}

TEST_F(BuildingTest, ListQueries)
{
    // Inserted out of id order on purpose: the list keeps itself sorted by id, and the results
    // below depend on it.
    m_buildings.insert(make(map_test::bFactory, 1000003, CPoint(1, 1), 0));
    m_buildings.insert(make(map_test::bFactory, 1000001, CPoint(5, 1), 2));
    m_buildings.insert(make(map_test::bSatellite, 1000002, CPoint(10, 1), 3));

    const CBuildingTypeId factory = Rules::building(map_test::bFactory)->get_type_id();
    // No building belongs to 5, yet a factory is found, namely 1000001, the first in id order.
    // With 0 and 3 the owner has to fit; player 3 has just a satellite, so the answer is null.
    EXPECT_EQ(m_buildings.find_by_type(factory, 5)->get_id(), 1000001);
    EXPECT_EQ(m_buildings.find_by_type(factory, 0)->get_id(), 1000003);
    EXPECT_EQ(m_buildings.find_by_type(factory, 3), nullptr);
    // has_type returns the building itself, or null when the list has none of that type.
    EXPECT_EQ(m_buildings.has_type(*Rules::building(map_test::bSatellite))->get_id(), 1000002);
    EXPECT_EQ(m_buildings.has_type(*Rules::building(map_test::bHQ)), nullptr);

    std::vector<int32_t> owned;
    // get_next_owned moves pos past the building it returns and gives null at the end, which stops
    // the loop. Buildings of owner 0 are skipped, so 1000003 is missing from the result.
    auto pos = m_buildings.begin();
    while (CBuilding* b = m_buildings.get_next_owned(pos))
        owned.push_back(b->get_id());
    EXPECT_EQ(owned, (std::vector<int32_t>{1000001, 1000002}));
}

// Members are destroyed in reverse order, so m_db goes before m_dir, the folder its file lies in.
// Keep them declared this way round.
class BuildingDbTest : public BuildingTest {
protected:
    void SetUp() override
    {
        // The map has to exist before a load, since loading checks positions against it and fills
        // its building layer.
        BuildingTest::SetUp();
        m_db.Create(m_dir.file("Scenario.mdb"));
        // A row stores just the corner cell. The size comes from the type on load, so type 6 at
        // (10, 11) becomes the area (10, 11, 13, 13).
        m_db.Execute("CREATE TABLE [Buildings On Map] (id LONG, buildingType LONG, playerOwner LONG, "
                     "currentAR LONG, PosX LONG, PosY LONG);");
    }
    bool load() { return m_buildings.load(m_db, "SELECT * From [Buildings On Map];", Rules::get()); }
    TempDir m_dir;
    CDaoDatabase m_db;
};

TEST_F(BuildingDbTest, RowsLoadWithArmourCappedAndSaveBack)
{
    // Armour above the type's maximum is cut here, 5000 to 300, whereas a storage record with too
    // much armour is refused. The rows are also out of id order, and the list has to sort them.
    m_db.Execute("INSERT INTO [Buildings On Map] VALUES (1000002, 1, 2, 5000, 3, 4), (1000001, 6, 0, 12, 10, 11);");
    ASSERT_TRUE(load());
    ASSERT_EQ(m_buildings.size(), 2u);
    const CBuilding& first = *m_buildings.begin();
    EXPECT_EQ(first.get_id(), 1000001);
    EXPECT_EQ(first.get_area(), CRect(10, 11, 13, 13));
    EXPECT_EQ(first.get_armour(), 12);
    EXPECT_EQ(m_buildings.find(1000002)->get_armour(), 300);
    // Comparing addresses shows that the layer points at the object inside the list, not at a
    // copy.
    EXPECT_EQ(m_buildings.object_at(CPoint(12, 12)), &first);

    // Emptied first, so that whatever is read back can come only from save.
    m_db.Execute("DELETE FROM [Buildings On Map];");
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenDynaset, "SELECT * From [Buildings On Map];");
        for (const CBuilding& b : m_buildings) {
            rs.AddNew();
            // save fills the fields of the current record, so it has to stand between AddNew,
            // which starts one, and Update, which writes it.
            b.save(rs);
            rs.Update();
        }
    }
    // The second list gets a map of its own, so its layer entries do not mix with those of the
    // first. The map is declared first and therefore outlives the list.
    CMapScenario map2;
    map_test::MakeMap(map2, 24);
    CBuildingList again(&map2);
    ASSERT_TRUE(again.load(m_db, "SELECT * From [Buildings On Map];", Rules::get()));
    ASSERT_EQ(again.size(), 2u);
    // Both lists are sorted by id, so they can be walked in step; the size check above keeps a
    // from running past the end.
    auto a = m_buildings.begin();
    for (const CBuilding& b : again) {
        EXPECT_EQ(b.get_id(), a->get_id());
        EXPECT_EQ(b.get_area(), a->get_area());
        EXPECT_EQ(b.get_armour(), a->get_armour());
        EXPECT_EQ(b.get_owner(), a->get_owner());
        EXPECT_EQ(b.get_type(), a->get_type());
        ++a;
    }
}

TEST_F(BuildingDbTest, InvalidRowsAreRefused)
{
    struct Case {
        const char* name;
        const char* row;
        const char* error;
    };
    // The first five rows fail while the building is made, the last one later in the list: column
    // 23 is within the general limit, but the building would reach past this 24-cell map.
    const Case cases[] = {
        {"type not in the catalogue", "(1000001, 65535, 1, 10, 3, 4)", "CBuilding load ctor: invalid"},
        {"type value unknown", "(1000001, 777, 1, 10, 3, 4)", "CEnumValues::get_index(This value does not exist)"},
        {"negative cell", "(1000001, 1, 1, 10, -1, 4)", "CBuilding load ctor: invalid"},
        {"off every map", "(1000001, 1, 1, 10, 200, 4)", "CBuilding load ctor: invalid"},
        {"owner 7", "(1000001, 1, 7, 10, 3, 4)", "CBuilding load ctor: invalid"},
        {"outside this map", "(1000001, 1, 1, 10, 23, 4)", "CObjList2::load: object outside the map"},
    };
    for (const Case& c : cases) {
        // Clears the row of the previous case, which would otherwise be loaded as well.
        m_db.Execute(std::string("DELETE FROM [Buildings On Map]; INSERT INTO [Buildings On Map] VALUES ") + c.row + ";");
        EXPECT_EQ(ErrorOf([&] { load(); }), c.error) << c.name;
        // A refused load must leave no partly read building behind.
        EXPECT_TRUE(m_buildings.empty());
    }
    m_db.Execute("DROP TABLE [Buildings On Map]; CREATE TABLE [Buildings On Map] (id LONG);"
                 "INSERT INTO [Buildings On Map] VALUES (1000001);");
    // The table now lacks the other columns. rfind with position 0 tests for a prefix, so the rest
    // of the database message may differ.
    EXPECT_EQ(ErrorOf([&] { load(); }).rfind("DAO Exception\n", 0), 0u);
}

}  // namespace
