/*
 * Checks the single record types and their lists: costs, damage, image names, frame numbers, mine
 * triggers, ordering and the rules that check() reports. Helpers turn a symbol into an id and then
 * into a record. Tests of ordinary values use Rules(), while edge cases change rows through
 * Variant and load the result as a separate CGlobalTypes. References returned by the helpers point
 * into that object, so it must stay alive while they are used.
 */
#include "RulesFixture.h"

#include "model/types/AutoUnitType.h"
#include "model/types/BuildingType.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"

namespace {

CUnitTypeId UnitId(const CGlobalTypes& g, const char* name)
{
    return CUnitTypeId(g.get_unit_type_ids()->get_index(std::string(name)));
}

CBuildingTypeId BuildingId(const CGlobalTypes& g, const char* name)
{
    return CBuildingTypeId(g.get_building_type_ids()->get_index(std::string(name)));
}

// Throws instead of returning null, so callers can use the reference directly and a missing record
// ends the test with the name of the unit. Without a level it takes the record of tech level 0.
const CUnitType& Unit(const CGlobalTypes& g, const char* name, int32_t level = 0)
{
    const CUnitType* u = g.get_unit_types()->find(UnitId(g, name), level);
    if (!u)
        throw std::runtime_error(std::string("no unit type ") + name);
    return *u;
}

const CBuildingType& Building(const CGlobalTypes& g, const char* name)
{
    const CBuildingType* b = g.get_building_types()->find(BuildingId(g, name));
    if (!b)
        throw std::runtime_error(std::string("no building type ") + name);
    return *b;
}

} // namespace

using UnitTypeTest = RulesTest;

TEST_F(UnitTypeTest, CostAtTechLevel)
{
    // The expected costs grow by a fifth of the base cost per level, with fractions dropped: 333
    // at level 1 is 399.6 and gives 399, and 250 at level 10 triples to 750. The level is a plain
    // factor, so it may exceed the highest level the unit has a record for.
    const struct {
        const char* unit;
        int32_t cost;
        int32_t level;
        int32_t expected;
    } cases[] = {
        {"H_Tank", 150, 3, 240}, {"H_Grav", 333, 1, 399}, {"H_Infantry", 100, 5, 200},
        {"H_Infantry", 100, 0, 100}, {"H_Artillery", 250, 10, 750},
    };
    for (const auto& c : cases) {
        const CUnitType& u = Unit(Rules(), c.unit);
        // Confirms the base cost first, so that a change in the generated data is not mistaken for
        // an error in the calculation.
        ASSERT_EQ(u.get_cost(), c.cost) << c.unit;
        int32_t out = 0;
        u.get_cost_at_tl(out, c.level);
        EXPECT_EQ(out, c.expected) << c.unit << " at " << c.level;
    }
}

TEST_F(UnitTypeTest, ImageNames)
{
    const CGlobalTypes& g = Rules();
    const CUnitType& tank = Unit(g, "H_Tank");
    EXPECT_EQ(tank.get_picture_name(), "TANK999");
    // The name is the image id followed by the level and three positions. With the flag set, the
    // first of these turns into a letter counted from A: 5 becomes F, and 0 becomes A in the last
    // case.
    EXPECT_EQ(tank.get_cell_image_name(2, false, 5, 1, 0), "TANK2510");
    EXPECT_EQ(tank.get_cell_image_name(2, true, 5, 1, 0), "TANK2F10");
    EXPECT_EQ(tank.get_cell_image_name(0, true, 0, 0, 0), "TANK0A00");

    // An animation name is built as id, folder P with the colour, then id, colour, a letter for
    // the kind and the facing. Kind 1 gives M, 0 gives L, 6 gives P and 8 gives E. A kind the unit
    // lacks, or one that does not exist, gives an empty name.
    const struct {
        const char* unit;
        int32_t kind, facing, colour;
        const char* name;
    } cases[] = {
        {"H_Tank", 1, 3, 2, "TANK\\P2\\TANK2M3"},
        {"H_Tank", 0, 7, 4, "TANK\\P4\\TANK4L7"},
        {"H_Tank", 1, 3, 0, "TANK\\P1\\TANK1M3"},   // race 0, colour 0, no convoy: colour 1
        {"H_Tank", 6, 5, 3, "TANK\\P1\\TANK1P0"},   // projectile: colour 1, facing 0
        {"H_Tank", 8, 5, 0, "TANK\\P1\\TANK1E0"},
        {"H_Convoy", 1, 2, 0, "CNV\\P0\\CNV0M2"},   // a convoy keeps colour 0
        {"H_Grav", 1, 2, 0, "GRV\\P0\\GRV0M2"},     // race 1 keeps colour 0
        {"H_Teleporter", 1, 0, 2, ""},              // no move animation
        {"H_Convoy", 4, 0, 2, ""},                  // unarmed: no shot
        {"H_Tank", 9, 0, 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unit(g, c.unit).get_anim_image_name(c.kind, c.facing, c.colour), c.name)
            << c.unit << " kind " << c.kind;
}

TEST_F(UnitTypeTest, FramesRuinIdsAndChecks)
{
    // Types 1, 2 and 7 are the tank, the hover and the convoy. The tank gets a different first
    // frame at each of three levels, and the other two get values that break a rule.
    const std::string path = Variant(
        "UPDATE [Unit Types] SET MoveAnimation_Begin = 12, ruinImageId = 'ubruixxx',"
        " Damagebase = 10, DamageRandom = 5 WHERE typeID = 1 AND unitTechLevel = 0;"
        "UPDATE [Unit Types] SET MoveAnimation_Begin = 0 WHERE typeID = 1 AND unitTechLevel = 1;"
        "UPDATE [Unit Types] SET MoveAnimation_Begin = 65535, ruinImageId = 'uhrui002'"
        " WHERE typeID = 1 AND unitTechLevel = 2;"
        "UPDATE [Unit Types] SET actionpointsShoot = 2 WHERE typeID = 7 AND unitTechLevel = 0;"
        "UPDATE [Unit Types] SET DamageArea = 4 WHERE typeID = 2 AND unitTechLevel = 0;");
    auto g = Load(path);
    const CUnitType& t0 = Unit(*g, "H_Tank", 0);
    // The column counts frames from one and the record from zero, so 12 becomes 11. Both 0 and
    // 65535 in the column mean no animation and are kept as 65535, as the next two levels show.
    EXPECT_EQ(t0.get_anim_frame(1), 11);
    // The id ending in xxx reads as no ruin at all, whereas a real id, like the one at level 2, is
    // stored in capitals.
    EXPECT_EQ(t0.get_ruin_image_id(), "");
    int32_t avg = 0, lo = 0, hi = 0, max = 0;
    t0.get_average_damage(avg);
    t0.get_damage_range(lo, hi);
    t0.get_damage_max(max);
    // Damage runs from the base to base plus random, here 10 to 15. The average is 10 + 5 / 2 in
    // whole numbers, which is 12.
    EXPECT_EQ(avg, 12);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 15);
    EXPECT_EQ(max, 15);

    const CUnitType& t1 = Unit(*g, "H_Tank", 1);
    EXPECT_EQ(t1.get_anim_frame(1), 65535);
    // Without a first frame there is no image name either.
    EXPECT_EQ(t1.get_anim_image_name(1, 0, 2), "");
    const CUnitType& t2 = Unit(*g, "H_Tank", 2);
    EXPECT_EQ(t2.get_anim_frame(1), 65535);
    EXPECT_EQ(t2.get_ruin_image_id(), "UHRUI002");

    // Broken field rules load; check reports them.
    EXPECT_EQ(Unit(*g, "H_Convoy").check(), "AP shoot");
    EXPECT_EQ(Unit(*g, "H_Hover").check(), "dam area");
    EXPECT_EQ(t0.check(), "");
}

// Whether a mine goes off depends on the unit's movement kind, the mine type and a flag. The table
// holds both flag values for the land mine and then for the sea mine. The flag matters only for
// kinds 6 and 7, which set off nothing when it is true.
TEST_F(UnitTypeTest, MineTriggers)
{
    const CGlobalTypes& g = Rules();
    const CMineType* land = g.get_mine_types()->find(static_cast<minetypeID>(0));
    const CMineType* sea = g.get_mine_types()->find(static_cast<minetypeID>(1));
    // Both pointers are dereferenced for every case, so a missing mine type must stop the test
    // here.
    ASSERT_TRUE(land && sea);
    const struct {
        const char* unit;  // movement kind in brackets
        bool land, landFlag, sea, seaFlag;
    } cases[] = {
        {"H_Turret", false, false, false, false},     // 0
        {"H_Infantry", true, true, true, true},       // 1
        {"H_Tank", true, true, true, true},           // 2
        {"H_Hover", false, false, true, true},        // 3
        {"H_Boat", true, false, true, false},         // 6
        {"H_Teleporter", false, false, true, false},  // 7
        {"H_Grav", false, false, false, false},       // 9
    };
    for (const auto& c : cases) {
        const CUnitType& u = Unit(g, c.unit);
        EXPECT_EQ(u.triggers_mine(*land, false), c.land) << c.unit;
        EXPECT_EQ(u.triggers_mine(*land, true), c.landFlag) << c.unit;
        EXPECT_EQ(u.triggers_mine(*sea, false), c.sea) << c.unit;
        EXPECT_EQ(u.triggers_mine(*sea, true), c.seaFlag) << c.unit;
    }
}

TEST_F(UnitTypeTest, CatalogueOrderAndNavigation)
{
    // A level-7 tank row and a level-0 row of a new type arrive last; both are sorted in.
    const std::string path = Variant(
        "CREATE TEMP TABLE x AS SELECT * FROM [Unit Types] WHERE typeID = 1 AND unitTechLevel = 0;"
        "UPDATE x SET unitTechLevel = 7, NameENGLISH = 'late';"
        "INSERT INTO [Unit Types] SELECT * FROM x;");
    auto g = Load(path);
    const CTypeList_Unit& units = *g->get_unit_types();
    // Both start below any real type or level, so the first record passes the comparison.
    int32_t lastType = -1, lastLevel = -1;
    for (const CUnitType& u : units) {
        const int32_t t = u.get_type_id().value();
        // Records must be ordered by type and, within a type, by tech level. The lookups and
        // neighbour steps below rely on this grouping.
        EXPECT_TRUE(t > lastType || (t == lastType && u.get_tech_level() >= lastLevel));
        lastType = t;
        lastLevel = u.get_tech_level();
    }
    auto late = units.find_node(UnitId(*g, "H_Tank"), 7);
    ASSERT_NE(late, units.end());
    EXPECT_EQ(late->get_name(), "late");
    // The late row has to stand behind the tank's level 3 and before the next type, although it
    // was the last row inserted.
    EXPECT_EQ(std::prev(late)->get_tech_level(), 3);
    EXPECT_EQ(std::next(late)->get_type_id().name(), "H_Hover");

    // Five tank records exist now, at levels 0 to 3 and 7, but the count is 4: it stops at the
    // first missing level. A type without records counts 0.
    EXPECT_EQ(units.count_tech_levels(UnitId(*g, "H_Tank")), 4);
    EXPECT_EQ(units.count_tech_levels(UnitId(*g, "MAX")), 0);

    const CUnitTypeId first = units.get_first_type();
    const CUnitTypeId last = units.get_last_type();
    EXPECT_EQ(first.name(), "H_Infantry");
    EXPECT_EQ(last.name(), "H_Turret");
    // At either end, stepping further returns the same type, so a caller has to compare ids to
    // notice the end.
    EXPECT_EQ(units.prev_type(first), first);
    EXPECT_EQ(units.next_type(last), last);
    EXPECT_EQ(units.next_type(first).name(), "H_Tank");
    EXPECT_EQ(units.prev_type(UnitId(*g, "H_Hover")).name(), "H_Tank");
    // A type without records has no place in the order, so both steps throw instead of returning a
    // neighbour.
    try {
        units.next_type(UnitId(*g, "MAX"));
        ADD_FAILURE() << "no throw";
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "CTypeList_Unit::next_type");
    }
    EXPECT_THROW(units.prev_type(UnitId(*g, "MAX")), CStringError);
}

using BuildingTypeTest = RulesTest;

TEST_F(BuildingTypeTest, ImageNamesAndExplosion)
{
    const CGlobalTypes& g = Rules();
    const CBuildingType& hq = Building(g, "H_Center_HQ");
    EXPECT_EQ(hq.get_picture_name(), "HQ1999");
    // After the image id HQ1 come 3, a digit for the flag, then 2 and 1, so setting the flag turns
    // HQ13021 into HQ13121. The laboratory and the turret ignore the flag and keep the 0.
    EXPECT_EQ(hq.get_cell_image_name(3, 2, 1, false), "HQ13021");
    EXPECT_EQ(hq.get_cell_image_name(3, 2, 1, true), "HQ13121");
    const CBuildingType& lab = Building(g, "H_Research");
    EXPECT_EQ(lab.get_cell_image_name(3, 0, 1, true), "LAB3001");
    EXPECT_EQ(Building(g, "H_Turret").get_cell_image_name(2, 0, 0, true), "TUR2000");
    EXPECT_EQ(Building(g, "H_Factory").get_explosion_image(), "Building\\TNUK");
    EXPECT_EQ(hq.get_explosion_image(), "");
}

TEST_F(BuildingTypeTest, TransformAndFramesFromRows)
{
    const std::string path = Variant(
        "UPDATE [Building Types] SET transformIntoUnit = 99 WHERE typeID = 10;"  // MAX: no records
        "UPDATE [Building Types] SET ExplosionAnimation_Begin = 1 WHERE typeID = 6;"
        "UPDATE [Building Types] SET ExplosionAnimation_Begin = 0 WHERE typeID = 7;"
        "UPDATE [Building Types] SET Recycle = 900 WHERE typeID = 8;"
        "UPDATE [Building Types] SET ImageId = 'abcde' WHERE typeID = 9;");
    auto g = Load(path);
    EXPECT_FALSE(Building(*g, "H_Turret").transforms_into_unit());
    // As with units, the column counts from one: 1 becomes frame 0, and 0 becomes 65535, which
    // also takes away the image name.
    EXPECT_EQ(Building(*g, "H_Factory").get_explosion_frame(), 0);
    EXPECT_EQ(Building(*g, "H_Factory").get_explosion_image(), "Building\\TNUK");
    EXPECT_EQ(Building(*g, "H_Research").get_explosion_frame(), 65535);
    EXPECT_EQ(Building(*g, "H_Research").get_explosion_image(), "");
    // A record that breaks a rule still loads; the fault shows only when check() is called.
    EXPECT_EQ(Building(*g, "H_Refinery").check(), "Recycle value is bigger than the cost");
    // The id is stored in capitals, and check() still objects to it.
    EXPECT_EQ(Building(*g, "H_Harbour").get_image_id(), "ABCDE");
    EXPECT_EQ(Building(*g, "H_Harbour").check(), "ImageID");
    EXPECT_FALSE(Building(*g, "H_Factory").transforms_into_unit());
}

TEST_F(BuildingTypeTest, AvailableBuildingsAndPointerLists)
{
    const std::string path = Variant(
        "CREATE TABLE [Buildings Available] ([buildingType] LONG);"
        "INSERT INTO [Buildings Available] VALUES (6); INSERT INTO [Buildings Available] VALUES (7);"
        "INSERT INTO [Buildings Available] VALUES (6);");
    CDaoDatabase db;
    db.Open(path);
    CBuildingTypeIdList ids;
    ids.load(Rules(), db);
    // Type 6 is listed twice but kept once, and the order of the rows is preserved.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids.front().name(), "H_Factory");
    EXPECT_TRUE(ids.contains(BuildingId(Rules(), "H_Research")));

    db.Execute("INSERT INTO [Buildings Available] VALUES (4242);");
    // Uses a fresh list because the earlier one is already filled. A number without a building
    // type makes load throw, so the row is not passed over.
    CBuildingTypeIdList bad;
    EXPECT_THROW(bad.load(Rules(), db), CStringError);
    db.Close();

    CBuildingTypeList list;
    for (const CBuildingType& b : *Rules().get_building_types())
        list.push_back(&b);
    const size_t n = list.size();
    list.remove(BuildingId(Rules(), "H_Factory"));
    // Removing an id that is not in the list changes nothing, so the size drops by one in total.
    list.remove(BuildingId(Rules(), "NONE"));
    EXPECT_EQ(list.size(), n - 1);
    // The list holds plain pointers to records that belong to the rules. Clearing it must leave
    // those records in place.
    list.clear();
    EXPECT_EQ(Rules().get_building_types()->size(), n);
}

using SmallTypesTest = RulesTest;

TEST_F(SmallTypesTest, RoadWallMineNames)
{
    const CGlobalTypes& g = Rules();
    const CRoadType* road = g.get_road_types()->find(static_cast<roadtype>(0));
    ASSERT_NE(road, nullptr);
    // The second argument picks the letter, 0 for G, 1 for R and 2 for B, and the number is padded
    // to three digits.
    EXPECT_EQ(road->get_image_name(7, 1), "RDR007");
    EXPECT_EQ(road->get_image_name(12, 2), "RDB012");
    EXPECT_EQ(road->get_image_name(0, 0), "RDG000");
    EXPECT_EQ(road->get_picture_name(), "RD999");

    const CWallType* wall = g.get_wall_types()->find(static_cast<walltype>(1));
    ASSERT_NE(wall, nullptr);
    // A digit for the flag comes first, then the number with at least two digits. So 5 becomes 05,
    // while 123 is not cut and makes the name one character longer.
    EXPECT_EQ(wall->get_image_name(5, false), "WL005");
    EXPECT_EQ(wall->get_image_name(123, true), "WL1123");
    EXPECT_EQ(wall->get_ai_category(), 7);

    const CMineType* mine = g.get_mine_types()->find(static_cast<minetypeID>(0));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->get_picture_name(), "MNL999");
    EXPECT_EQ(mine->get_image_name(0), "MNL000");
    EXPECT_EQ(mine->get_image_name(1), "MNL001");
    EXPECT_EQ(mine->get_explosion_image(), "Mine\\MNL");
    EXPECT_EQ(mine->get_ai_category(), 8);
}

TEST_F(SmallTypesTest, MineAndTerrainRules)
{
    const std::string path = Variant(
        "UPDATE [Mine Types] SET damageBase = 0, damageRandom = 0, ExplosionAnimation = 65535 WHERE typeID = 1;"
        "UPDATE [Ruin Types] SET id = 'bhrui009' WHERE id = 'BHRUI002';");
    auto g = Load(path);
    const CMineType* sea = g->get_mine_types()->find(static_cast<minetypeID>(1));
    ASSERT_NE(sea, nullptr);
    EXPECT_EQ(sea->check(), "m_damageBase == 0 && m_damageRandom == 0");
    // The value 65535 in the animation column means that the mine has no explosion image.
    EXPECT_EQ(sea->get_explosion_image(), "");
    // A gap in the numbers ends the count; lower case is stored in capitals.
    EXPECT_EQ(g->get_ruin_types()->count(0), 2);
    EXPECT_NE(g->get_ruin_types()->find("BHRUI009"), nullptr);
    // The id is put together from the arguments: true gives B and false gives U, 0 gives H and 1
    // gives T, followed by RUI and a number of three digits. A ruin behind a gap can still be
    // found this way, though the count does not reach it.
    EXPECT_EQ(g->get_ruin_types()->find_ruin(true, 0, 9), g->get_ruin_types()->find("BHRUI009"));
    EXPECT_EQ(g->get_ruin_types()->find_ruin(false, 1, 0)->get_id(), "UTRUI000");
    EXPECT_EQ(g->get_ruin_types()->count(4), 0);

    const CTypeList_Terrain& terrain = *Rules().get_terrain_types();
    const CTerrainType* desert = terrain.lookup("DESERT");
    const CTerrainType* grass = terrain.lookup("GRASS");
    ASSERT_TRUE(desert && grass);
    // Terrain ids are matched with their case.
    EXPECT_EQ(terrain.lookup("desert"), nullptr);
    // The limit itself is excluded: desert withstands 1999 but not 2000. Grass gives way even at
    // 0, unless the flag is true, which overrides the strength.
    EXPECT_TRUE(desert->withstands_fire(1999, false));
    EXPECT_FALSE(desert->withstands_fire(2000, false));
    EXPECT_EQ(grass->get_burned_id(), "BURNT");
    EXPECT_FALSE(grass->withstands_fire(0, false));
    EXPECT_TRUE(grass->withstands_fire(5000, true));
    uint8_t colour = 0;
    grass->get_map_colour(colour);
    EXPECT_EQ(colour, NearestPaletteIndex(RulesTestPalette(), RGB(0, 160, 0)));
}

TEST_F(SmallTypesTest, AutomatedUnitProperties)
{
    // Takes every property from type 1, gives type 2 one more and sets three columns of type 3 to
    // -1.
    const std::string path = Variant(
        "DELETE FROM [Automated Units Infos] WHERE typeID = 1;"
        "INSERT INTO [Automated Units Infos] VALUES (2, 24, '77');"
        "UPDATE [Automated Units] SET AAPosX = -1, AAPosY = -1, AnimationOK_Begin = -1 WHERE typeID = 3;");
    auto g = Load(path);
    const CAutoUnitType* repair = g->get_auto_types()->find(static_cast<autotypeID>(1));
    const CAutoUnitType* build = g->get_auto_types()->find(static_cast<autotypeID>(2));
    const CAutoUnitType* scan = g->get_auto_types()->find(static_cast<autotypeID>(3));
    ASSERT_TRUE(repair && build && scan);
    EXPECT_TRUE(repair->properties().empty());
    EXPECT_EQ(repair->property(18), "");
    // With the flag false, the first frame comes from property 18, and without that row the answer
    // is -1. With the flag true it comes from the table column, so deleting the properties does
    // not affect it.
    EXPECT_EQ(repair->first_frame(1, false), -1);
    EXPECT_EQ(repair->first_frame(1, true), 0);
    EXPECT_EQ(build->property(24), "77");
    EXPECT_EQ(scan->check(), "m_target_aa");
    EXPECT_EQ(scan->first_frame(1, true), -1);

    CPoint p;
    // The flag moves the target sideways only, with x at 20 or 38 and y at 10 both times.
    build->aa_target(p, 512, true);
    EXPECT_EQ(p, CPoint(20, 10));
    build->aa_target(p, 512, false);
    EXPECT_EQ(p, CPoint(38, 10));
    EXPECT_EQ(build->aa_frame(false), 4);
    EXPECT_EQ(build->action_frame(true), 6);

    const CAutoUnitType* bomber = Rules().get_auto_types()->find(static_cast<autotypeID>(0));
    ASSERT_NE(bomber, nullptr);
    // The digit after the id is 1 when the flag is false and 0 when it is true.
    EXPECT_EQ(bomber->get_anim_image_name(3, false), "AutoUnit\\BMB13");
    EXPECT_EQ(bomber->get_anim_image_name(3, true), "AutoUnit\\BMB03");
    EXPECT_EQ(bomber->get_picture_name(), "BMB999");
}

TEST_F(SmallTypesTest, AutoTypeListLoad)
{
    const std::string path = Variant(
        "CREATE TABLE [AI automated available] ([Enum] LONG);"
        "INSERT INTO [AI automated available] VALUES (4);"
        "INSERT INTO [AI automated available] VALUES (15);"
        "INSERT INTO [AI automated available] VALUES (0);");
    CDaoDatabase db;
    db.Open(path);
    CAutoTypeList list;
    list.load(db, "SELECT * FROM [AI automated available];", Rules());
    db.Close();
    // Number 15 has no automated unit and is left out without an error, unlike an unknown number
    // in the building id list, which throws. The others keep the order of the rows, so 4 comes
    // before 0.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front()->type(), 4);
    EXPECT_NE(list.find(static_cast<autotypeID>(0)), list.end());
    EXPECT_EQ(list.find(static_cast<autotypeID>(15)), list.end());
}

// Results that do not fit in 32 bits must stop at the limit instead of wrapping round. At level 10
// the cost would triple to 6000000000, the highest damage would pass INT32_MAX by 5, and the
// property text lies far below INT32_MIN.
TEST_F(UnitTypeTest, ExtremeValuesSaturate)
{
    auto g = Load(Variant("UPDATE [Unit Types] SET Cost = 2000000000, Damagebase = 2147483647,"
                          " DamageRandom = 5 WHERE typeID = 0 AND unitTechLevel = 0;"
                          "UPDATE [Automated Units Infos] SET Value = '-99999999999' WHERE Property = 18;"));
    const CUnitType& u = Unit(*g, "H_Infantry");
    int32_t out = 0;
    u.get_cost_at_tl(out, 10);
    EXPECT_EQ(out, INT32_MAX);
    int32_t lo = 0, hi = 0;
    u.get_damage_range(lo, hi);
    EXPECT_EQ(hi, INT32_MAX);
    u.get_average_damage(out);
    EXPECT_EQ(out, INT32_MAX);
    EXPECT_EQ(g->get_auto_types()->find(static_cast<autotypeID>(0))->first_frame(1, false), INT32_MIN);
}
