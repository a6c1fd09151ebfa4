/*
 * Loads the generated rules database into CGlobalTypes and checks the result as a whole: record
 * checks, lookups by id, image names, map colours, encyclopedia maxima and the texts of load
 * errors. Tests of the unaltered data read Rules(). Tests that need other data hand SQL to
 * Variant, which gives back a database path, and pass that path to Load for a usable object or to
 * LoadError for the failure text. Expected numbers depend on the generated content, so a change to
 * the generator has to be matched here.
 */
#include "RulesFixture.h"

#include "model/lists/StringList2.h"
#include "model/types/AIpriority.h"
#include "model/types/AutoUnitType.h"
#include "model/types/BuildingType.h"
#include "model/types/EncyMaximums.h"
#include "model/types/EnumValues.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "tools/gendata/GenRules.h"

#include <algorithm>

namespace {

// The text a failed load gives when the cause is not reported in the database's own words. It is
// compared as a whole string, line break included.
const std::string Generic = "CGlobalTypes ctor\nerror loading read-only values";

// Goes from symbol to id through the loaded lookup table, so the tests need not repeat type
// numbers.
CUnitTypeId UnitId(const CGlobalTypes& g, const char* name)
{
    return CUnitTypeId(g.get_unit_type_ids()->get_index(std::string(name)));
}

CBuildingTypeId BuildingId(const CGlobalTypes& g, const char* name)
{
    return CBuildingTypeId(g.get_building_type_ids()->get_index(std::string(name)));
}

} // namespace

using GlobalTypesTest = RulesTest;

// For every record list, an empty string from check() means that the record keeps its rules;
// otherwise the text names the broken one. The name or id streamed after each expectation tells
// which record failed.
TEST_F(GlobalTypesTest, GeneratedDatabaseLoadsWholeAndEveryRecordKeepsItsRules)
{
    const CGlobalTypes& g = Rules();
    EXPECT_EQ(g.get_language(), "ENGLISH");
    EXPECT_EQ(g.get_resolution(), "640");

    const CTypeList_Unit& units = *g.get_unit_types();
    EXPECT_GE(units.size(), 20u);
    std::vector<int32_t> moves;
    for (const CUnitType& u : units) {
        EXPECT_EQ(u.check(), "") << u.get_name();
        moves.push_back(u.get_movement());
    }
    // Each of these movement kinds must occur in at least one unit. The mine trigger test in
    // RecordsTest.cpp has a case for each of the same seven kinds, so a generator that dropped one
    // would leave that test without its unit.
    for (int32_t kind : {0, 1, 2, 3, 6, 7, 9})
        EXPECT_NE(std::find(moves.begin(), moves.end(), kind), moves.end()) << kind;

    EXPECT_GE(g.get_building_types()->size(), 8u);
    for (const CBuildingType& b : *g.get_building_types())
        EXPECT_EQ(b.check(), "") << b.get_name();
    for (const CRoadType& r : *g.get_road_types())
        EXPECT_EQ(r.check(), "") << r.get_name();
    for (const CWallType& w : *g.get_wall_types())
        EXPECT_EQ(w.check(), "") << w.get_name();
    for (const CMineType& m : *g.get_mine_types())
        EXPECT_EQ(m.check(), "") << m.get_name();
    for (const CAutoUnitType& a : *g.get_auto_types())
        EXPECT_EQ(a.check(), "") << a.name();
    for (const CRuinTypePtr& r : *g.get_ruin_types())
        EXPECT_EQ(r->check(), "") << r->get_id();
    CStringList2 terrainIds;
    // list_keys fills the list and also returns the number of keys, nine here.
    EXPECT_EQ(g.get_terrain_types()->list_keys(terrainIds), 9u);
    std::vector<int32_t> classes;
    for (const std::string& id : terrainIds) {
        const CTerrainType* t = g.get_terrain_types()->lookup(id);
        // A null record would be dereferenced on the next line, so the test has to stop here
        // rather than carry on.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->check(), "") << id;
        classes.push_back(t->get_type());
    }
    // Nine terrains share the seven classes 0 to 6, so classes may repeat but none may be missing.
    for (int32_t c = 0; c <= 6; ++c)
        EXPECT_NE(std::find(classes.begin(), classes.end(), c), classes.end()) << c;
}

TEST_F(GlobalTypesTest, ValuesEndToEnd)
{
    const CGlobalTypes& g = Rules();
    const CBuildingType* hq = g.get_building_types()->find(BuildingId(g, "H_Center_HQ"));
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(hq->get_name(), "Headquarters");
    EXPECT_EQ(hq->get_size(), std::make_pair(3, 3));
    EXPECT_TRUE(hq->is_unique_on_map());
    EXPECT_EQ(hq->get_prerequisite().value(), 65535);
    EXPECT_EQ(hq->get_explosion_image(), "");

    // Unit records are found by type and tech level together. The generated name counts from one
    // while the level counts from zero, so level 2 is the Mk3.
    const CUnitType* tank = g.get_unit_types()->find(UnitId(g, "H_Tank"), 2);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->get_name(), "Battle tank Mk3");
    EXPECT_EQ(tank->get_tech_level(), 2);
    CBuildingTypeId pre;
    tank->get_prerequisite(pre);
    EXPECT_EQ(pre.name(), "H_Factory");

    // The turret exists under the same symbol as a building and as a unit. transforms_into_unit
    // goes from building to unit and fills the pointer on success; find_by_unit goes back the
    // other way and gives null for a unit that no building turns into, such as the tank.
    const CBuildingType* turret = g.get_building_types()->find(BuildingId(g, "H_Turret"));
    ASSERT_NE(turret, nullptr);
    const CUnitType* becomes = nullptr;
    // The pointer is read right after this, so a false result must end the test.
    ASSERT_TRUE(turret->transforms_into_unit(&becomes));
    EXPECT_EQ(becomes->get_type_id().name(), "H_Turret");
    EXPECT_EQ(g.get_building_types()->find_by_unit(UnitId(g, "H_Turret")), turret);
    EXPECT_EQ(g.get_building_types()->find_by_unit(UnitId(g, "H_Tank")), nullptr);

    int32_t priority = 0;
    g.get_ai_priority()->get(priority, 3, 4);
    // Repeats the formula behind the generated table: 3 * 7 + 4 * 13 is 73, 73 % 90 stays 73, and
    // adding 10 gives 83. The remainder keeps such priorities between 10 and 99, so none is zero.
    EXPECT_EQ(priority, 10 + (3 * 7 + 4 * 13) % 90);

    const CAutoUnitType* drop = g.get_auto_types()->find(static_cast<autotypeID>(4));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->category(), 4);
    // Properties are kept as text, hence the string and not the number 2.
    EXPECT_EQ(drop->property(7), "2");
    EXPECT_EQ(drop->first_frame(1, true), 0);
    EXPECT_EQ(drop->first_frame(1, false), 0);
    EXPECT_EQ(drop->frame_count(3, false), 6);

    EXPECT_EQ(g.get_ruin_types()->count(0), 3);
    EXPECT_EQ(g.get_ruin_types()->count(1), 2);
    EXPECT_NE(g.get_ruin_types()->find("UHRUI001"), nullptr);

    // Eight symbols have the indexes 0 to 7. Index 8 and index -1 lie just outside and give an
    // empty string instead of an error.
    EXPECT_EQ(g.get_objective_symbols().size(), 8u);
    EXPECT_EQ(g.get_objective_symbol(2), "OBJ_TAKE");
    EXPECT_EQ(g.get_objective_symbol(8), "");
    EXPECT_EQ(g.get_objective_symbol(-1), "");

    const CEncyMaximums& max = *g.get_ency_maximums();
    EXPECT_EQ(max.m_buildingCost, 1000);
    EXPECT_EQ(max.m_unitTechLevel, 3);
    EXPECT_EQ(max.m_roadAr, 60);
    EXPECT_EQ(max.m_wallArmor, 300);
    EXPECT_EQ(max.m_mineCost, 25);
    EXPECT_EQ(g.get_ency_unit_list()->size(), 9u);
    // An encyclopedia entry points at two unit records, and for the front entry they are the
    // records of tech levels 0 and 3.
    const CEncyUnitMax& first = *g.get_ency_unit_list()->front();
    EXPECT_EQ(first.get_lowest()->get_tech_level(), 0);
    EXPECT_EQ(first.get_highest()->get_tech_level(), 3);
}

// The list has to hold names that the records build from their image ids, such as pictures, cells
// and animations, and not just ids stored in the database.
TEST_F(GlobalTypesTest, ImageNameListCoversTheDerivedNames)
{
    const std::vector<std::string> names = ListRulesImageNames(Rules());
    // binary_search below gives meaningful answers only on a sorted range, so the order is checked
    // first.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* n : {"TANK999", "TANK2500", "TANK2F00", "TANK\\P2\\TANK2M3", "HQ13021", "HQ13121",
                          "TUR3000", "Building\\TNUK", "RDR007", "WL105", "MNL001", "Mine\\MNL",
                          "AutoUnit\\BMB13", "GRASS", "BHRUI000"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), n)) << n;
    // Records without an image or animation answer with an empty name, which must not get into the
    // list.
    EXPECT_FALSE(std::binary_search(names.begin(), names.end(), std::string()));
}

// Both functions are static, so no database is loaded. Only 0 and 1 have words; 2 and -1 stand for
// the values on either side and give empty strings.
TEST(GlobalTypesWords, SuffixByLanguageAndResolution)
{
    const struct {
        int32_t value;
        const char* language;
        const char* resolution;
    } cases[] = {{0, "ENGLISH", "640"}, {1, "GERMAN", "1024"}, {2, "", ""}, {-1, "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CGlobalTypes::LanguageWord(c.value), c.language);
        EXPECT_EQ(CGlobalTypes::ResolutionWord(c.value), c.resolution);
    }
}

TEST_F(GlobalTypesTest, LanguageChoosesTheTextColumn)
{
    // The second argument of Load is the language number; 1 takes the texts from the German
    // columns.
    auto german = Load(GeneratedPath(), 1);
    const CBuildingType* hq = german->get_building_types()->find(BuildingId(*german, "H_Center_HQ"));
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(hq->get_name(), "Headquarters (de)");

    // Language 2 reads the bare column "Name", which the database lacks.
    EXPECT_EQ(LoadError(GeneratedPath(), 2), Generic);
    // With such columns it loads.
    const std::string bare = Variant(
        "ALTER TABLE [Unit Types] ADD COLUMN [Name] TEXT;"
        "ALTER TABLE [Unit Types] ADD COLUMN [Encyclopedia] TEXT;"
        "ALTER TABLE [Unit Types] ADD COLUMN [weaponName] TEXT;"
        "UPDATE [Unit Types] SET [Name] = 'plain';"
        "ALTER TABLE [Building Types] ADD COLUMN [Name] TEXT;"
        "ALTER TABLE [Building Types] ADD COLUMN [Encyclopedia] TEXT;"
        "UPDATE [Building Types] SET [Name] = 'plain';"
        "ALTER TABLE [Road Types] ADD COLUMN [name] TEXT;"
        "ALTER TABLE [Road Types] ADD COLUMN [Encyclopedia] TEXT;"
        "ALTER TABLE [Wall Types] ADD COLUMN [name] TEXT;"
        "ALTER TABLE [Wall Types] ADD COLUMN [Encyclopedia] TEXT;"
        "ALTER TABLE [Mine Types] ADD COLUMN [name] TEXT;"
        "ALTER TABLE [Mine Types] ADD COLUMN [Encyclopedia] TEXT;"
        "ALTER TABLE [Automated Units] ADD COLUMN [name] TEXT;"
        "ALTER TABLE [Automated Units] ADD COLUMN [Encyclopedia] TEXT;"
        "ALTER TABLE [Automated Units] ADD COLUMN [Explain] TEXT;");
    // Only the unit and building names are filled in. The other added columns stay NULL, so this
    // load also shows that a text column must exist but may be empty.
    auto plain = Load(bare, 2);
    EXPECT_EQ(plain->get_building_types()->begin()->get_name(), "plain");
}

// Sorts load failures into two groups. A missing colour, objective, unit id lookup or AI table
// comes through with the database's own text, while a missing unit, terrain or infos table and
// rows that contradict each other end in the generic text.
TEST_F(GlobalTypesTest, FailureTexts)
{
    const struct {
        const char* what;
        const char* sql;
        bool databaseText;  // the database error's own text, else the generic one
    } cases[] = {
        {"no Colors table", "DROP TABLE [Colors];", true},
        {"no objectives table", "DROP TABLE [Objectives Id Lookup];", true},
        {"no unit id lookup", "DROP TABLE [Unit Type Id Lookup];", true},
        {"no AI table", "DROP TABLE [AI Priority];", true},
        {"no unit table", "DROP TABLE [Unit Types];", false},
        {"no terrain table", "DROP TABLE [Terrain Types];", false},
        {"bad transformIntoUnit",
         "UPDATE [Building Types] SET transformIntoUnit = 12345 WHERE typeID = 10;", false},
        {"unit prerequisite unknown", "UPDATE [Unit Types] SET Prerequisite = 777 WHERE typeID = 2;", false},
        {"repeated building type", "UPDATE [Building Types] SET typeID = 6 WHERE typeID = 7;", false},
        {"AI pair twice", "INSERT INTO [AI Priority] VALUES (2, 5, 60);", false},
        {"no infos table", "DROP TABLE [Automated Units Infos];", false},
    };
    // Each case gets its own Variant, so one broken table can't influence the next case.
    for (const auto& c : cases) {
        const std::string error = LoadError(Variant(c.sql));
        if (c.databaseText) {
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // prefix test.
            EXPECT_EQ(error.rfind("DAO Exception\n", 0), 0u) << c.what << ": " << error;
            EXPECT_NE(error, Generic) << c.what;
        } else {
            EXPECT_EQ(error, Generic) << c.what;
        }
    }
    // A database file that does not exist is reported in the same way as a missing lookup table.
    EXPECT_EQ(LoadError(m_dir.file("absent.mdb")).rfind("DAO Exception\n", 0), 0u);
}

TEST_F(GlobalTypesTest, DatabaseIsClosedAfterLoadingAndAfterFailure)
{
    const std::string bad = Variant("DROP TABLE [Colors];");
    EXPECT_NE(LoadError(bad), "");
    CDaoDatabase db;
    // As in MFC, the second argument asks for exclusive access. The open would fail if the loader
    // still held the file after its error.
    EXPECT_NO_THROW(db.Open(bad, true));
    db.Close();
    EXPECT_NO_THROW(db.Open(GeneratedPath(), true));
}

TEST_F(GlobalTypesTest, ColourRows)
{
    const PaletteEntries256 p = RulesTestPalette();
    // Builds a row from the components of palette entry i, so the expected map colour is simply i.
    // The first argument is the group: 0 building, 1 unit, 2 road, 3 wall.
    auto row = [&](int type, int e, int i) {
        return "INSERT INTO [Colors] VALUES (" + std::to_string(type) + ", " + std::to_string(e) + ", " +
               std::to_string(p[i].peRed) + ", " + std::to_string(p[i].peGreen) + ", " +
               std::to_string(p[i].peBlue) + ");";
    };
    const std::string path = Variant("DELETE FROM [Colors];" + row(1, 3, 40) + row(1, 3, 77) +
                                     row(0, 9, 200) + row(0, 10, 11) + row(1, 8, 12) + row(1, -1, 13) +
                                     row(2, 0, 150) + row(2, 1, 14) + row(3, 0, 151) + row(4, 0, 15) +
                                     // only the low 8 bits of a component count
                                     "INSERT INTO [Colors] VALUES (0, 2, 256, 768, 511);");
    auto g = Load(path);
    uint8_t out = 1;
    g->get_unit_map_colour(out, 3);
    EXPECT_EQ(out, 77);  // the later row of the pair, the exact palette entry
    g->get_building_map_colour(out, 9);
    EXPECT_EQ(out, 200);
    // Of 256, 768 and 511 the low bytes are 0, 0 and 255, so the search is for pure blue.
    g->get_building_map_colour(out, 2);
    EXPECT_EQ(out, NearestPaletteIndex(p, RGB(0, 0, 255)));
    g->get_road_map_colour(out, 0);
    EXPECT_EQ(out, 150);
    // The row for road index 1 holds entry 14, yet index 1 also answers 150: a road has one
    // colour, taken from the row with index 0. The wall colour works alike and answers for index
    // 3.
    g->get_road_map_colour(out, 1);
    EXPECT_EQ(out, 150);
    g->get_wall_map_colour(out, 3);
    EXPECT_EQ(out, 151);
    // Rows outside their group were skipped; indexes outside give 0.
    for (int i : {0, 1, 2, 4, 5, 6, 7}) {
        // On the first pass out still holds 151 from the wall, so a getter that left it untouched
        // would be noticed.
        g->get_unit_map_colour(out, i);
        EXPECT_EQ(out, 0) << i;
    }
    // Units use the indexes 0 to 7 and buildings 0 to 9, so 8 and 10 are the first ones outside,
    // although the table has rows for them.
    g->get_unit_map_colour(out, 8);
    EXPECT_EQ(out, 0);
    g->get_building_map_colour(out, 10);
    EXPECT_EQ(out, 0);
}

TEST_F(GlobalTypesTest, ObjectiveSymbols)
{
    auto empty = Load(Variant("DELETE FROM [Objectives Id Lookup];"));
    EXPECT_TRUE(empty->get_objective_symbols().empty());

    auto five = Load(Variant("DELETE FROM [Objectives Id Lookup];"
                             "INSERT INTO [Objectives Id Lookup] VALUES (5, 'FIVE');"
                             "INSERT INTO [Objectives Id Lookup] VALUES (3, NULL);"
                             "INSERT INTO [Objectives Id Lookup] VALUES (100000, 'FAR');"
                             "INSERT INTO [Objectives Id Lookup] VALUES (-2, 'NEG');"));
    // The list reaches up to the highest accepted number, so 5 gives six entries. The far number
    // 100000 and the negative one are dropped without failing the load, and the NULL text at 3
    // reads as empty like the gaps around it.
    ASSERT_EQ(five->get_objective_symbols().size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five->get_objective_symbol(i), "") << i;
    EXPECT_EQ(five->get_objective_symbol(5), "FIVE");
}

TEST_F(GlobalTypesTest, SmallVariantLoads)
{
    // The option makes the generator write a smaller database, which must still load completely,
    // with fewer units and six encyclopedia entries instead of nine.
    WriteRulesDb(m_dir.file("Small.mdb"), RulesDbOptions{true});
    auto g = Load(m_dir.file("Small.mdb"));
    EXPECT_LT(g->get_unit_types()->size(), Rules().get_unit_types()->size());
    EXPECT_EQ(g->get_ency_unit_list()->size(), 6u);
}

TEST_F(GlobalTypesTest, MaximaNeverFallBelowZero)
{
    // Neither update has a WHERE clause, so every road and mine goes negative and no positive row
    // can hide the floor of zero. Walls are left alone and keep their maximum of 60.
    auto g = Load(Variant("UPDATE [Road Types] SET Cost = -5, ar = -1; UPDATE [Mine Types] SET Cost = -3;"));
    EXPECT_EQ(g->get_ency_maximums()->m_roadCost, 0);
    EXPECT_EQ(g->get_ency_maximums()->m_roadAr, 0);
    EXPECT_EQ(g->get_ency_maximums()->m_mineCost, 0);
    EXPECT_EQ(g->get_ency_maximums()->m_wallCost, 60);
}
