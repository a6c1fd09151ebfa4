/*
 * Exercises units as 48-byte storage records, as database rows with their order lists, and as live
 * objects in a scenario. Units are made from a type and tech level in the shared rules, then
 * damaged, moved, turned or given orders, and the results are read back through the getters.
 * Armour and action points follow different rules, since action points lost beyond what is left
 * become a debt that later refills must pay. Relation tests cover who counts as friend or foe,
 * where convoys break the plain owner rule. List tests check that the map's layers, the id order
 * and the search functions agree.
 */
#include "model/objects/MilitaryUnit.h"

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

// Takes twelve words: id, type, tech level, owner, facing, top, left, bottom, right, armour,
// action points, owed action points. Each is written low byte first, which gives the 48 bytes that
// from_bytes expects.
CMilitaryUnit::storage Record(std::vector<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
    return map_record::from_bytes<CMilitaryUnit::storage>(bytes.data(), bytes.size(), "CMilitaryUnit");
}

// A unit's type is found by number and tech level together, so two levels of one type are
// different type objects with their own armour and points.
CMilitaryUnit Make(int32_t type, int32_t id, CPoint cell, int32_t owner, int32_t level = 0)
{
    return CMilitaryUnit(Rules::unit(type, level), id, cell, owner, Rules::get());
}

using NextUnit = CMilitaryUnit* (CUnitList::*)(CUnitList::iterator&);

// m_map and m_units refer into m_scenario, which therefore has to be declared before them.
class UnitTest : public ::testing::Test {
protected:
    void SetUp() override { map_test::MakeMap(m_map, 24); }
    CScenarioCommon m_scenario{"Test"};
    CMapScenario& m_map = m_scenario.get_map();
    CUnitList& m_units = m_scenario.get_units();
};

TEST_F(UnitTest, StorageRecordByteForByte)
{
    CMilitaryUnit u = Make(map_test::uBoat, 0x010203, CPoint(6, 9), 3, 1);  // 2 x 1
    u.set_facing(5);
    u.set_armour(50);
    u.set_current_ap(7);
    // Of the 9 points, 7 come off the current ones and the remaining 2 are kept as a debt, so the
    // record below ends in 0 and 2.
    u.take_damage(9, damagetype_ap);  // 7 spent, 2 owed
    CMilitaryUnit::storage s{};
    u.get_storage(s);
    const auto bytes = map_record::to_bytes(s);
    ASSERT_EQ(bytes.size(), 48u);
    // The area goes out as top 9, left 6, bottom 10, right 8: the boat is 2 wide and 1 high, so a
    // swap of the axes would show.
    const uint32_t words[12] = {0x010203, 4, 1, 3, 5, 9, 6, 10, 8, 50, 0, 2};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(map_record::get_u32(bytes.data() + 4 * i), words[i]) << "word " << i;
    // Checks the byte order directly, since get_u32 alone would not notice if reading and writing
    // shared the same wrong order.
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_EQ(bytes[2], 0x01);

    const CMilitaryUnit back(s, Rules::get());
    EXPECT_EQ(back.get_area(), CRect(6, 9, 8, 10));
    EXPECT_EQ(back.get_facing(), 5);
    EXPECT_EQ(back.get_type(), Rules::unit(map_test::uBoat, 1));
    EXPECT_EQ(back.get_negative_ap(), 2);
    // The record has no field for the enemy unit type, so a unit loaded from one reports MAX.
    EXPECT_EQ(back.get_enemy_unit_type().name(), "MAX");
}

TEST_F(UnitTest, FacingIsReadFromTheLowSixteenBits)
{
    // 0x7FFF0005 has 5 in its low half; the upper half is ignored, not refused.
    const CMilitaryUnit u(Record({1, map_test::uTank, 0, 1, 0x7FFF0005, 3, 4, 4, 5, 10, 10, 0}), Rules::get());
    EXPECT_EQ(u.get_facing(), 5);
}

TEST_F(UnitTest, InvalidStorageRecordsAreRefused)
{
    // Each row changes one thing in the valid record {1, uTank, 0, 1, 0, 3, 4, 4, 5, 10, 10, 0}.
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        const char* error;
    };
    // Facing 0xFFFF is read as a signed 16-bit number and so becomes -1. In the empty area the
    // bottom equals the top, 3. An unknown type number fails in the enum lookup, while a known
    // type with a missing tech level gets as far as the constructor's own check.
    const Case cases[] = {
        {"facing 8", {1, map_test::uTank, 0, 1, 8, 3, 4, 4, 5, 10, 10, 0}, "CMilitaryUnit store load ctor: invalid"},
        {"facing -1", {1, map_test::uTank, 0, 1, 0xFFFF, 3, 4, 4, 5, 10, 10, 0}, "CMilitaryUnit store load ctor: invalid"},
        {"tech level the catalogue lacks", {1, map_test::uTank, 9, 1, 0, 3, 4, 4, 5, 10, 10, 0},
         "CMilitaryUnit store load ctor: invalid"},
        {"type value unknown", {1, 4242, 0, 1, 0, 3, 4, 4, 5, 10, 10, 0}, "CEnumValues::get_index(This value does not exist)"},
        {"owner 5", {1, map_test::uTank, 0, 5, 0, 3, 4, 4, 5, 10, 10, 0}, "CMilitaryUnit store load ctor: invalid"},
        {"off every map", {1, map_test::uTank, 0, 1, 0, 200, 4, 201, 5, 10, 10, 0}, "CMilitaryUnit store load ctor: invalid"},
        {"empty area", {1, map_test::uTank, 0, 1, 0, 3, 4, 3, 5, 10, 10, 0}, "CMilitaryUnit store load ctor: invalid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { CMilitaryUnit u(Record(c.words), Rules::get()); }), c.error) << c.name;
}

TEST_F(UnitTest, StandardConstructor)
{
    const CMilitaryUnit u = Make(map_test::uTank, 12, CPoint(2, 3), 0, 1);
    // Armour and action points start full, taken from the level 1 type and not from level 0.
    EXPECT_EQ(u.get_armour(), Rules::unit(map_test::uTank, 1)->get_armor());
    EXPECT_EQ(u.get_current_ap(), Rules::unit(map_test::uTank, 1)->get_action_points());
    EXPECT_EQ(u.get_tech_level(), 1);
    EXPECT_EQ(u.get_area(), CRect(2, 3, 3, 4));
    EXPECT_EQ(u.get_probability(), 100);
    // (-1, -1) lies off any map and means that no target is set.
    EXPECT_EQ(u.get_move_target(), CPoint(-1, -1));
    // The type, the owner and the remaining checks have separate messages, and the test keeps them
    // apart.
    EXPECT_EQ(ErrorOf([] { CMilitaryUnit x(nullptr, 1, CPoint(0, 0), 1, Rules::get()); }),
              "CMilitaryUnit std ctor: invalid unit type");
    EXPECT_EQ(ErrorOf([] { Make(map_test::uTank, 1, CPoint(0, 0), 5); }), "CMilitaryUnit std ctor: invalid owner");
    // The tank covers one cell, so at x = 96 its right edge would be 97.
    EXPECT_EQ(ErrorOf([] { Make(map_test::uTank, 1, CPoint(96, 0), 1); }), "CMilitaryUnit std ctor: invalid");
}

TEST_F(UnitTest, AssignmentAndUpdate)
{
    CMilitaryUnit a = Make(map_test::uTank, 12, CPoint(2, 3), 2);
    // The highlight belongs to the single object and is dropped in a copy, while the order is
    // copied.
    a.set_highlight(true);
    a.set_order(3);
    CMilitaryUnit copy(a);
    EXPECT_EQ(copy.get_order(), 3);
    EXPECT_FALSE(copy.get_highlight());
    // A filled unit cannot be assigned to; update is the way to bring it up to date.
    EXPECT_EQ(ErrorOf([&] { copy = a; }), "CMilitaryUnit::operator=: initialized object");
    const CMilitaryUnit empty;
    // Unlike an empty building, an empty unit may be copied, and the copy keeps id 0.
    const CMilitaryUnit emptyCopy(empty);
    EXPECT_EQ(emptyCopy.get_id(), 0);

    CMilitaryUnit hit(a);
    hit.take_damage(5, damagetype_armor);
    hit.spend_ap(3);
    hit.set_facing(6);
    // Takes over armour (5 less) and action points (3 less) from the other state of the unit.
    copy.update(hit);
    EXPECT_EQ(copy.get_armour(), a.get_armour() - 5);
    EXPECT_EQ(copy.get_current_ap(), a.get_current_ap() - 3);
    EXPECT_EQ(copy.get_facing(), 0);  // facing is not taken over

    // Same id, type and cell, but another owner. The refusal has to come before anything is
    // copied, so the armour stays as it was.
    const CMilitaryUnit otherOwner = Make(map_test::uTank, 12, CPoint(2, 3), 3);
    EXPECT_EQ(ErrorOf([&] { copy.update(otherOwner); }), "CMilitaryUnit::update: incompatible unit");
    EXPECT_EQ(copy.get_armour(), a.get_armour() - 5);
    // A different tech level means a different type object, so it is refused in the same way.
    const CMilitaryUnit otherLevel = Make(map_test::uTank, 12, CPoint(2, 3), 2, 1);
    EXPECT_EQ(ErrorOf([&] { copy.update(otherLevel); }), "CMilitaryUnit::update: incompatible unit");
}

TEST_F(UnitTest, ActionPoints)
{
    CMilitaryUnit u = Make(map_test::uTank, 1, CPoint(0, 0), 1);  // 10 action points
    u.set_current_ap(4);
    // 4 points are lost at once and the other 6 are owed.
    EXPECT_TRUE(u.take_damage(10, damagetype_ap));
    EXPECT_EQ(u.get_current_ap(), 0);
    EXPECT_EQ(u.get_negative_ap(), 6);
    // The debt would grow to 6 + 10 = 16 but stops at the type's 10, so one refill is always
    // enough to pay it off.
    u.take_damage(10, damagetype_ap);
    EXPECT_EQ(u.get_negative_ap(), 10);  // capped at the type's points
    // The refill pays the debt first: 10 - 10 leaves 0 points, and nothing is owed afterwards.
    u.refill_ap();
    EXPECT_EQ(u.get_current_ap(), 0);
    EXPECT_EQ(u.get_negative_ap(), 0);

    u.set_current_ap(3);
    u.take_damage(5, damagetype_ap);
    // Setting the current points leaves the debt of 2 in place, so current and available points
    // differ until the next refill.
    u.set_current_ap(3);
    EXPECT_EQ(u.get_available_ap(), 1);  // 3 - 2
    u.set_current_ap(1);
    EXPECT_EQ(u.get_available_ap(), 0);  // never negative
    // 10 - 2 = 8; the 1 point still left is not added.
    u.refill_ap();
    EXPECT_EQ(u.get_current_ap(), 8);
    EXPECT_EQ(u.get_negative_ap(), 0);

    EXPECT_TRUE(u.take_damage(5, 7));  // unknown damage type: nothing changes
    EXPECT_EQ(u.get_current_ap(), 8);
}

TEST_F(UnitTest, SpendingMoreThanAvailable)
{
    // What happens on overspending depends on how the type moves. The grav and boat types drop to
    // 0, while infantry and tank ignore the call and keep their 4 points.
    struct Case {
        int32_t type;
        int32_t expected;  // current action points after spend_ap(6) with 4 available
    };
    for (const Case& c : {Case{map_test::uGrav, 0}, Case{map_test::uBoat, 0}, Case{map_test::uInfantry, 4},
                          Case{map_test::uTank, 4}}) {
        CMilitaryUnit u = Make(c.type, 1, CPoint(0, 0), 1);
        u.set_current_ap(4);
        u.spend_ap(6);
        EXPECT_EQ(u.get_current_ap(), c.expected) << "movement " << Rules::unit(c.type)->get_movement();
        u.set_current_ap(4);
        // A cost within the available points is simply taken off for all four types: 4 - 3 = 1.
        u.spend_ap(3);
        EXPECT_EQ(u.get_current_ap(), 1);
    }
}

TEST_F(UnitTest, DamageToArmourAndShooting)
{
    CMilitaryUnit u = Make(map_test::uBoat, 1, CPoint(0, 0), 1);  // shooting costs 6
    u.set_armour(10);
    // 10 - 9 leaves 1 and the unit lives. The second hit would give -8, so armour stops at 0 and
    // false reports the loss.
    EXPECT_TRUE(u.take_damage(9, damagetype_armor));
    EXPECT_FALSE(u.take_damage(9, damagetype_armor));
    EXPECT_EQ(u.get_armour(), 0);
    u.repair();
    EXPECT_EQ(u.get_armour(), Rules::unit(map_test::uBoat)->get_armor());

    // Exactly the shot cost is enough; one point less is not.
    u.set_current_ap(6);
    EXPECT_TRUE(u.can_shoot());
    u.set_current_ap(5);
    EXPECT_FALSE(u.can_shoot());
    EXPECT_EQ(u.get_draw_mark(), 0);  // below the shot cost but not below 4
    u.set_current_ap(3);
    EXPECT_EQ(u.get_draw_mark(), 1);
    // A mark that was set takes the place of the one worked out from the action points, which are
    // still 3 here.
    u.set_draw_mark(7);
    EXPECT_EQ(u.get_draw_mark(), 7);
    EXPECT_FALSE(Make(map_test::uConvoy, 2, CPoint(0, 0), 1).can_shoot());  // no weapon
}

TEST_F(UnitTest, FacingAndOrders)
{
    // Facings run from 0 to 7, so a quarter turn is 2 steps: +y is 0, -x is 2 and +x is 6.
    CMilitaryUnit u = Make(map_test::uTank, 1, CPoint(5, 5), 1);
    EXPECT_TRUE(u.face_towards(CPoint(9, 5)));
    EXPECT_EQ(u.get_facing(), 6);  // towards +x
    EXPECT_TRUE(u.face_towards(CPoint(5, 9)));
    EXPECT_EQ(u.get_facing(), 0);  // towards +y
    EXPECT_TRUE(u.face_towards(CPoint(1, 5)));
    EXPECT_EQ(u.get_facing(), 2);  // towards -x
    // A refused facing throws and keeps the old one, 2.
    EXPECT_EQ(ErrorOf([&] { u.set_facing(8); }), "CMilitaryUnit::set_facing: invalid facing");
    EXPECT_EQ(u.get_facing(), 2);

    // With a single facing, face_towards returns false, and set_facing(3) is accepted without an
    // error but stays at 0.
    CMilitaryUnit turret = Make(map_test::uTurret, 2, CPoint(5, 5), 1);  // one facing only
    EXPECT_FALSE(turret.face_towards(CPoint(9, 5)));
    turret.set_facing(3);
    EXPECT_EQ(turret.get_facing(), 0);

    // 7 is the highest order number; 8 and -1 throw and leave it in place.
    u.set_order(7);
    EXPECT_EQ(ErrorOf([&] { u.set_order(8); }), "CMilitaryUnit::set_order invalid");
    EXPECT_EQ(ErrorOf([&] { u.set_order(-1); }), "CMilitaryUnit::set_order invalid");
    EXPECT_EQ(u.get_order(), 7);

    // The answer depends on the argument as well as on the type: the tank says yes to 5 but no to
    // 3, and the infantry says no to 5.
    EXPECT_TRUE(u.uses_alt_facings(5));
    EXPECT_FALSE(u.uses_alt_facings(3));
    EXPECT_FALSE(Make(map_test::uInfantry, 3, CPoint(0, 0), 1).uses_alt_facings(5));

    u.hide_for_animation(true);
    EXPECT_FALSE(u.is_drawn());
    u.hide_for_animation(false);
    EXPECT_TRUE(u.is_drawn());
}

TEST_F(UnitTest, Relations)
{
    const CMilitaryUnit p2 = Make(map_test::uTank, 1, CPoint(0, 0), 2);
    const CMilitaryUnit p3 = Make(map_test::uTank, 2, CPoint(0, 0), 3);
    const CMilitaryUnit side0 = Make(map_test::uTank, 3, CPoint(0, 0), 0);
    // Both convoys belong to owner 0, but their race decides whose side they are on, which the
    // tables below rely on.
    const CMilitaryUnit convoy0 = Make(map_test::uConvoy, 4, CPoint(0, 0), 0);       // convoy of race 0
    const CMilitaryUnit convoy1 = Make(map_test::uTeleporter, 5, CPoint(0, 0), 0);   // convoy of race 1
    const CMilitaryUnit convoy1p2 = Make(map_test::uTeleporter, 6, CPoint(0, 0), 2);

    struct Case {
        int32_t player;
        const CMilitaryUnit* unit;
        bool allied;
        ObjectRelation expected;
    };
    // Player 0 sees the race 0 convoy as hostile although owning it, and player 2 sees it as
    // allied when the flag is set. The race 1 convoy is friendly to player 0. For ordinary units
    // the same owner is friendly, side 0 against a player is hostile whatever the flag says, and
    // the flag decides between two players.
    const Case cases[] = {
        {0, &convoy0, false, relationHostile}, {0, &convoy0, true, relationHostile},
        {2, &convoy0, true, relationAllied},   {2, &convoy0, false, relationHostile},
        {2, &p2, false, relationFriendly},     {2, &p3, true, relationAllied},
        {2, &p3, false, relationHostile},      {2, &side0, true, relationHostile},
        {0, &side0, false, relationFriendly},  {0, &convoy1, false, relationFriendly},
        {0, &p3, true, relationHostile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMilitaryUnit::relation(c.player, *c.unit, c.allied), c.expected)
            << "player " << c.player << " unit " << c.unit->get_id() << " allied " << c.allied;

    struct ShotCase {
        const CMilitaryUnit* shooter;
        const CMilitaryUnit* target;
        bool allied;
        ObjectRelation expected;
    };
    // Here the viewer is itself a unit. The race 0 convoy acts as a partner of the players: allied
    // with p2 if the flag is set, hostile to side 0 in any case, and allied, not friendly, to
    // itself. The race 1 convoy goes with side 0, even when player 2 owns it, as convoy1p2 shows.
    const ShotCase shots[] = {
        {&convoy0, &convoy0, false, relationAllied},  {&convoy0, &convoy1, true, relationHostile},
        {&convoy1, &p2, false, relationHostile},      {&convoy1, &side0, false, relationFriendly},
        {&convoy0, &side0, true, relationHostile},    {&convoy0, &p2, true, relationAllied},
        {&convoy0, &p2, false, relationHostile},      {&p2, &p2, false, relationFriendly},
        {&p2, &side0, true, relationHostile},         {&side0, &p3, true, relationHostile},
        {&p2, &p3, true, relationAllied},             {&p2, &p3, false, relationHostile},
        {&p2, &convoy1, false, relationHostile},      {&side0, &convoy1p2, false, relationFriendly},
        {&side0, &convoy0, true, relationHostile},    {&p3, &convoy0, true, relationAllied},
        {&p3, &convoy0, false, relationHostile},
    };
    for (const ShotCase& c : shots)
        EXPECT_EQ(CMilitaryUnit::relation_to_unit(*c.shooter, *c.target, c.allied), c.expected)
            << "shooter " << c.shooter->get_id() << " target " << c.target->get_id() << " allied " << c.allied;
}

TEST_F(UnitTest, Colours)
{
    CMilitaryUnit u = Make(map_test::uTank, 1, CPoint(0, 0), 3);
    ColorPlayerTable colours;
    // set_colour looks up owner 3 in this table and returns the colour it stored, which
    // get_map_colour then uses.
    colours.set(3, colorplayer(2));
    EXPECT_EQ(u.set_colour(colours), 2);
    EXPECT_EQ(u.get_map_colour(Rules::get()), 2);
    // For owner 0 the map colour follows the race of the type, so two units of the same owner can
    // differ: 0 for the tank, 5 for the grav type.
    EXPECT_EQ(Make(map_test::uTank, 2, CPoint(0, 0), 0).get_map_colour(Rules::get()), 0);   // race 0
    EXPECT_EQ(Make(map_test::uGrav, 3, CPoint(0, 0), 0).get_map_colour(Rules::get()), 5);   // race 1
}

TEST_F(UnitTest, ListMovesAndQueries)
{
    // The ids go in as 3, 1, 2, while searches visit them in id order.
    m_units.insert(Make(map_test::uBoat, 3, CPoint(1, 1), 0));
    m_units.insert(Make(map_test::uTurret, 1, CPoint(5, 5), 0));
    m_units.insert(Make(map_test::uTank, 2, CPoint(8, 8), 2));
    CMilitaryUnit* boat = m_units.find(3);
    // The boat is 2 cells wide, so (2, 1) is its second cell and has to answer as well.
    EXPECT_EQ(m_units.object_at(CPoint(2, 1)), boat);
    // The move also redoes the unit layer: the second cell is now (21, 20), and the old one is
    // free.
    boat->area(CPoint(20, 20), m_scenario);
    EXPECT_EQ(m_units.object_at(CPoint(21, 20)), boat);
    EXPECT_EQ(m_units.object_at(CPoint(2, 1)), nullptr);
    // 23 + 2 = 25 is past the edge of 24. The unit must stay where it was.
    EXPECT_EQ(ErrorOf([&] { boat->area(CPoint(23, 20), m_scenario); }), "CMilitaryUnit::area");
    EXPECT_EQ(boat->get_area(), CRect(20, 20, 22, 21));

    CUnitList& units = m_units;
    // Runs one of the search functions to its end. Each takes the position by reference, moves it
    // on and returns null when no unit is left, so a single loop serves them all.
    auto collect = [&units](NextUnit next) {
        std::vector<int32_t> ids;
        auto pos = units.begin();
        while (CMilitaryUnit* u = (units.*next)(pos))
            ids.push_back(u->get_id());
        return ids;
    };
    // Of the three units just the tank belongs to a player; the other two are owned by side 0.
    EXPECT_EQ(collect(&CUnitList::next_hostile_to_side0), (std::vector<int32_t>{2}));
    EXPECT_EQ(collect(&CUnitList::next_side0_mobile_unit), (std::vector<int32_t>{3}));  // the turret is fixed
    // The turret has no order either but is left out, so this search too passes over units that
    // cannot move.
    EXPECT_EQ(collect(&CUnitList::next_side0_unit_without_order), (std::vector<int32_t>{3}));
    // Giving the boat an order moves it from one search to the other.
    boat->set_order(2);
    EXPECT_EQ(collect(&CUnitList::next_side0_unit_without_order), (std::vector<int32_t>{}));
    EXPECT_EQ(collect(&CUnitList::next_side0_unit_with_order), (std::vector<int32_t>{3}));
}

// Adds a scratch database to the unit fixture. m_db is declared after m_dir so that it is
// destroyed before the folder holding its file.
class UnitDbTest : public UnitTest {
protected:
    void SetUp() override
    {
        UnitTest::SetUp();
        m_db.Create(m_dir.file("Scenario.mdb"));
        // Orders are spread over three tables: the unit's row holds the order number, while its
        // positions and ids lie in two list tables, tied to it by [Unit Id].
        m_db.Execute("CREATE TABLE [Units On Map] (ID LONG, unitType LONG, unitTL LONG, playerOwner LONG, "
                     "facing SHORT, currentAR LONG, currentAP LONG, negAP LONG, PosX LONG, PosY LONG, "
                     "OrderID LONG, Turn LONG, Probability SHORT, EnemyUnitType LONG);"
                     "CREATE TABLE [Unit Order Pos List] ([Unit Id] LONG, PosX LONG, PosY LONG);"
                     "CREATE TABLE [Unit Order ID List] ([Unit Id] LONG, Id LONG);");
    }
    // The list is a parameter so that a second one can read back what the first one saved.
    bool load(CUnitList& units) { return units.load(m_db, "SELECT * From [Units On Map];", Rules::get()); }
    TempDir m_dir;
    CDaoDatabase m_db;
};

TEST_F(UnitDbTest, RowsLoadWithOrdersAndSaveBack)
{
    // Armour 500 for a type of armor 120 loads as 120; action points above the type's are cut too.
    m_db.Execute("INSERT INTO [Units On Map] VALUES (7, 1, 0, 0, 3, 500, 99, 1, 4, 5, 2, 6, 80, 0),"
                 "(2, 0, 1, 1, 1, -3, 5, 0, 10, 10, 0, 0, 100, 99);"
                 "INSERT INTO [Unit Order Pos List] VALUES (7, 1, 2), (7, 3, 4), (8, 9, 9);"
                 "INSERT INTO [Unit Order ID List] VALUES (7, 1000001), (2, 55);");
    // Row 7 has order 2, so its lists are read. The position row for unit 8 has no unit and must
    // not end up with 7. Row 2 has order 0, so its id 55 is not read.
    ASSERT_TRUE(load(m_units));
    ASSERT_EQ(m_units.size(), 2u);
    const CMilitaryUnit& tank = *m_units.find(7);
    EXPECT_EQ(tank.get_armour(), 120);
    // 99 is cut to the type's 10.
    EXPECT_EQ(tank.get_current_ap(), 10);
    EXPECT_EQ(tank.get_facing(), 3);
    EXPECT_EQ(tank.get_probability(), 80);
    EXPECT_EQ(tank.get_turn(), 6);
    // The last column, 0, is turned into a type by the enum lookup; 99 in the other row gives MAX.
    EXPECT_EQ(tank.get_enemy_unit_type().name(), "H_Infantry");
    EXPECT_EQ(tank.get_order_positions(), (CPosList{CPoint(1, 2), CPoint(3, 4)}));
    EXPECT_EQ(tank.get_order_ids(), (CIdList{1000001}));
    const CMilitaryUnit& infantry = *m_units.find(2);
    EXPECT_EQ(infantry.get_armour(), -3);  // a negative armour stays
    EXPECT_TRUE(infantry.get_order_ids().empty());  // no order: no lists
    EXPECT_EQ(m_units.begin()->get_id(), 2);

    // The list tables are emptied too, or old entries would hide a save that failed to write them.
    m_db.Execute("DELETE FROM [Units On Map]; DELETE FROM [Unit Order Pos List]; DELETE FROM [Unit Order ID List];");
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenDynaset, "SELECT * From [Units On Map];");
        for (const CMilitaryUnit& u : m_units) {
            rs.AddNew();
            // Besides the open record, save gets the database itself, because the order lists go
            // into their own tables.
            u.save(rs, m_db);
            rs.Update();
        }
    }
    // A separate map keeps the layer entries of the two lists apart. It has to outlive the list
    // that refers to it.
    CMapScenario map2;
    map_test::MakeMap(map2, 24);
    CUnitList again(&map2);
    ASSERT_TRUE(load(again));
    const CMilitaryUnit& tank2 = *again.find(7);
    // The positions have to come back in the same order, since the lists are compared element by
    // element.
    EXPECT_EQ(tank2.get_order_positions(), tank.get_order_positions());
    EXPECT_EQ(tank2.get_order_ids(), tank.get_order_ids());
    EXPECT_EQ(tank2.get_probability(), 80);
    EXPECT_EQ(tank2.get_area(), tank.get_area());
    EXPECT_EQ(tank2.get_facing(), 3);
    EXPECT_EQ(again.find(2)->get_enemy_unit_type().name(), "MAX");
}

TEST_F(UnitDbTest, InvalidRowsAreRefused)
{
    struct Case {
        const char* name;
        const char* row;
        const char* error;
    };
    // Most rows fail in the unit's constructor or in the enum lookup, which the enemy type goes
    // through as well. Column 24 passes those checks, as it is within the general limit, and is
    // refused by the list because this map ends at column 23.
    const Case cases[] = {
        {"tech level the catalogue lacks", "(1, 1, 9, 0, 0, 10, 10, 0, 4, 5, 0, 0, 100, 99)", "CMilitaryUnit db ctor: invalid"},
        {"facing 9", "(1, 1, 0, 0, 9, 10, 10, 0, 4, 5, 0, 0, 100, 99)", "CMilitaryUnit db ctor: invalid"},
        {"owner 6", "(1, 1, 0, 6, 0, 10, 10, 0, 4, 5, 0, 0, 100, 99)", "CMilitaryUnit db ctor: invalid"},
        {"negative cell", "(1, 1, 0, 0, 0, 10, 10, 0, -4, 5, 0, 0, 100, 99)", "CMilitaryUnit db ctor: invalid"},
        {"unknown type", "(1, 4242, 0, 0, 0, 10, 10, 0, 4, 5, 0, 0, 100, 99)", "CEnumValues::get_index(This value does not exist)"},
        {"unknown enemy type", "(1, 1, 0, 0, 0, 10, 10, 0, 4, 5, 0, 0, 100, 4242)",
         "CEnumValues::get_index(This value does not exist)"},
        {"outside this map", "(1, 1, 0, 0, 0, 10, 10, 0, 24, 5, 0, 0, 100, 99)", "CObjList2::load: object outside the map"},
    };
    for (const Case& c : cases) {
        // Removes the row of the case before, so that a single bad row is loaded at a time.
        m_db.Execute(std::string("DELETE FROM [Units On Map]; INSERT INTO [Units On Map] VALUES ") + c.row + ";");
        EXPECT_EQ(ErrorOf([&] { load(m_units); }), c.error) << c.name;
        // Nothing from the failed load may stay in the list.
        EXPECT_TRUE(m_units.empty());
    }
    // An order whose lists cannot be read.
    m_db.Execute("DROP TABLE [Unit Order Pos List]; DELETE FROM [Units On Map];"
                 "INSERT INTO [Units On Map] VALUES (1, 1, 0, 0, 0, 10, 10, 0, 4, 5, 3, 0, 100, 99);");
    // Order 3 makes the load look for the unit's positions, and their table is gone. The message
    // is compared by its beginning alone, as the rest comes from the database.
    EXPECT_EQ(ErrorOf([&] { load(m_units); }).rfind("DAO Exception\n", 0), 0u);
}

}  // namespace
