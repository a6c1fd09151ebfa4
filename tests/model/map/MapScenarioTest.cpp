/*
 * Checks a square map that holds a terrain type for each cell and registers objects on layers
 * above it, along with two small lists for terrain changes and layers. A map gets its sides once,
 * from CreateMap or from the number of rows in the [map] table, and keeps them from then on.
 * Changing terrain marks the map dirty, and that mark decides whether SaveMap writes anything. Bad
 * input is reported by error texts and must leave the map and the table as they were. Terrain
 * types come from the shared rules and are compared by pointer.
 */
#include "model/map/MapScenario.h"
#include "model/map/ScenarioLayerList.h"
#include "model/map/TerrainChangeList.h"

#include "RulesFixture.h"
#include "platform/sys/Error.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>

namespace {

using map_test::Rules;

// Provides an empty [map] table and a map without sides.
class MapDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.Create(m_dir.file("Scenario.mdb"));
        m_db.Execute("CREATE TABLE [map] (PosX LONG, PosY LONG, TerrainImg TEXT);");
    }
    // Every cell of side x side with the terrain, then the extra rows.
    void fill(int32_t side, const std::string& terrain = "GRASS", const std::string& extra = "")
    {
        // The recursive query counts from 0 to side - 1, and joining it with itself gives one row
        // for each of the side * side cells. The extra SQL runs afterwards in the same call, so it
        // can alter the rows just inserted.
        m_db.Execute("INSERT INTO [map] WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < " +
                     std::to_string(side - 1) + ") SELECT a.n, b.n, '" + terrain + "' FROM c a, c b;" + extra);
    }
    // The default condition "1" is true for all rows and counts the whole table.
    int32_t rows(const std::string& where = "1")
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenSnapshot, "SELECT * FROM [map] WHERE " + where + ";");
        return rs.GetRecordCount();
    }

    TempDir m_dir;
    CDaoDatabase m_db;
    CMapScenario m_map;
};

TEST(MapScenario, NewMapIsEmpty)
{
    CMapScenario map;
    EXPECT_EQ(map.get_side_x(), 0);
    EXPECT_EQ(map.get_side_y(), 0);
    EXPECT_FALSE(map.is_dirty());
    // Without sides there are no cells, and look-ups answer null instead of failing.
    EXPECT_EQ(map.get_terrain(CPoint(0, 0)), nullptr);
    EXPECT_EQ(map.object_at(CPoint(0, 0), mslUnits), nullptr);
}

TEST(MapScenario, CreateMapAcceptsSides24To96)
{
    const CTerrainType* grass = Rules::terrain("GRASS");
    // 24 and 96 are the smallest and largest sides accepted.
    for (int32_t side : {24, 48, 96}) {
        CMapScenario map;
        EXPECT_TRUE(map.CreateMap(side, side, grass));
        EXPECT_EQ(map.get_side_x(), side);
        EXPECT_EQ(map.get_terrain(CPoint(side - 1, side - 1)), grass);
        // The first cell past the right edge.
        EXPECT_EQ(map.get_terrain(CPoint(side, 0)), nullptr);
        // Filling a new map does not count as a change.
        EXPECT_FALSE(map.is_dirty());
    }
    struct Case {
        int32_t x, y;
        const char* error;
    };
    // 23 and 97 lie just outside the limits. 40 and 48 are each allowed, so the last case can fail
    // only because they differ.
    for (const Case& c : {Case{23, 23, "CMapScenario ctor\nsides are of invalid size"},
                          Case{97, 97, "CMapScenario ctor\nsides are of invalid size"},
                          Case{0, 0, "CMapScenario ctor\nsides are of invalid size"},
                          Case{40, 48, "CMapScenario ctor\nmap sides must be of equal size"}}) {
        CMapScenario map;
        EXPECT_EQ(ErrorOf([&] { map.CreateMap(c.x, c.y, grass); }), c.error) << c.x << " x " << c.y;
        // A refused call leaves the map without sides, so it could still be created properly.
        EXPECT_EQ(map.get_side_x(), 0);
    }
}

TEST(MapScenario, CreateMapKeepsItsSides)
{
    CMapScenario map;
    map.CreateMap(30, 30, Rules::terrain("GRASS"));
    // Once the map has sides, other sides are refused. The same sides are accepted and fill the
    // map anew.
    EXPECT_EQ(ErrorOf([&] { map.CreateMap(32, 32, Rules::terrain("GRASS")); }), "CMapScenario::CreateMap");
    EXPECT_TRUE(map.CreateMap(30, 30, Rules::terrain("ROCK")));
    EXPECT_EQ(map.get_terrain(CPoint(3, 3)), Rules::terrain("ROCK"));
    EXPECT_EQ(ErrorOf([&] { map.CreateMap(30, 30, nullptr); }), "CMapScenario::FillMap: terrain type is NULL");
}

TEST(MapScenario, TerrainChangesAreCheckedAndMarkTheMapDirty)
{
    CMapScenario map;
    map_test::MakeMap(map, 24);
    EXPECT_EQ(ErrorOf([&] { map.SetTerrain(24, 0, Rules::terrain("ROCK")); }), "CMapScenario::SetTerrain");
    EXPECT_EQ(ErrorOf([&] { map.SetTerrain(0, -1, Rules::terrain("ROCK")); }), "CMapScenario::SetTerrain");
    EXPECT_EQ(ErrorOf([&] { map.SetTerrain(0, 0, nullptr); }), "CMapScenario::SetTerrain");
    EXPECT_EQ(ErrorOf([&] { map.FillMap(nullptr); }), "CMapScenario::FillMap: terrain type is NULL");
    // The five refused calls must not mark the map dirty, or the next save would rewrite an
    // unchanged table.
    EXPECT_FALSE(map.is_dirty());
    map.SetTerrain(23, 5, Rules::terrain("ROCK"));
    EXPECT_TRUE(map.is_dirty());
    EXPECT_EQ(map.get_terrain(CPoint(23, 5)), Rules::terrain("ROCK"));
    // Looking at the mirrored cell shows that x and y are not swapped.
    EXPECT_EQ(map.get_terrain(CPoint(5, 23)), Rules::terrain("GRASS"));
}

TEST(MapScenario, LayersAreRegisteredOnlyOnTheMap)
{
    CMapScenario map;
    map_test::MakeMap(map, 24);
    int a = 0, b = 0;
    // Reaches past every side of the map: only the cells on the map take the object.
    map.set_layer_in_rect(CRect(-3, 20, 30, 40), mslBuildings, &a);
    EXPECT_EQ(map.object_at(CPoint(0, 20), mslBuildings), &a);
    EXPECT_EQ(map.object_at(CPoint(23, 23), mslBuildings), &a);
    EXPECT_EQ(map.object_at(CPoint(23, 19), mslBuildings), nullptr);
    EXPECT_EQ(map.object_at(CPoint(24, 23), mslBuildings), nullptr);
    EXPECT_EQ(map.object_at(CPoint(-1, 20), mslBuildings), nullptr);
    EXPECT_EQ(map.object_at(CPoint(5, 21), mslUnits), nullptr);
    // The mask has one bit for each layer that is occupied at the cell.
    EXPECT_EQ(map.get_mask(CPoint(5, 21)), 1u << mslBuildings);

    // A second object on the same layer keeps the first; another layer is independent.
    map.set_layer_in_rect(CRect(5, 21, 6, 22), mslBuildings, &b);
    map.set_layer_in_rect(CRect(5, 21, 6, 22), mslRoads, &b);
    EXPECT_EQ(map.object_at(CPoint(5, 21), mslBuildings), &a);
    EXPECT_EQ(map.object_at(CPoint(5, 21), mslRoads), &b);
    EXPECT_EQ(map.get_mask(CPoint(5, 21)), (1u << mslBuildings) | (1u << mslRoads));

    // Reaches x = 5 and y = 21 at most, so (5, 21) is cleared and its neighbour (6, 21) keeps the
    // object. The roads layer is not touched.
    map.clear_layer_in_rect(CRect(-10, -10, 6, 22), mslBuildings);
    EXPECT_EQ(map.object_at(CPoint(5, 21), mslBuildings), nullptr);
    EXPECT_EQ(map.object_at(CPoint(5, 21), mslRoads), &b);
    EXPECT_EQ(map.object_at(CPoint(6, 21), mslBuildings), &a);
    map.clear_layer(mslBuildings);
    EXPECT_EQ(map.object_at(CPoint(6, 21), mslBuildings), nullptr);

    // Changing an invalid layer throws, while the look-up at the end just answers null.
    EXPECT_EQ(ErrorOf([&] { map.set_layer_in_rect(CRect(0, 0, 1, 1), 7, &a); }),
              "CMapScenario::set_layer_in_rect: invalid layer");
    EXPECT_EQ(ErrorOf([&] { map.clear_layer(-1); }), "CMapScenario::clear_layer_in_rect: invalid layer");
    EXPECT_EQ(map.object_at(CPoint(0, 0), 31), nullptr);
}

TEST(MapScenario, RectInsideTestsTheFourCorners)
{
    CMapScenario map;
    map_test::MakeMap(map, 24);
    // Right and bottom are excluded, so 24 is a valid edge although the last cell is 23.
    EXPECT_TRUE(map.is_rect_inside(CRect(0, 0, 24, 24)));
    EXPECT_TRUE(map.is_rect_inside(CRect(22, 22, 24, 24)));
    EXPECT_FALSE(map.is_rect_inside(CRect(23, 0, 25, 1)));
    EXPECT_FALSE(map.is_rect_inside(CRect(0, 23, 1, 25)));
    EXPECT_FALSE(map.is_rect_inside(CRect(-1, 0, 2, 2)));
}

TEST_F(MapDbTest, LoadTakesTheSideFromTheRowCount)
{
    // The changed cell lies off the diagonal, and its mirror (3, 47) is checked as well, so
    // swapped columns would be noticed.
    fill(48, "GRASS", "UPDATE [map] SET TerrainImg = 'ROCK' WHERE PosX = 47 AND PosY = 3;");
    EXPECT_EQ(rows(), 2304);
    EXPECT_TRUE(m_map.LoadMap(m_db, *Rules::get().get_terrain_types()));
    EXPECT_EQ(m_map.get_side_x(), 48);
    EXPECT_EQ(m_map.get_side_y(), 48);
    EXPECT_EQ(m_map.get_terrain(CPoint(47, 3)), Rules::terrain("ROCK"));
    EXPECT_EQ(m_map.get_terrain(CPoint(3, 47)), Rules::terrain("GRASS"));
    EXPECT_FALSE(m_map.is_dirty());
}

TEST_F(MapDbTest, OneRowMoreStillGivesTheIntegerSquareRoot)
{
    // 2305 rows still give 48, since 48 * 48 = 2304 and 49 * 49 = 2401. The extra row repeats cell
    // (0, 0), so it stays on the map.
    fill(48, "GRASS", "INSERT INTO [map] VALUES (0, 0, 'ROCK');");
    EXPECT_TRUE(m_map.LoadMap(m_db, *Rules::get().get_terrain_types()));
    EXPECT_EQ(m_map.get_side_x(), 48);
}

TEST_F(MapDbTest, BadTablesAreRefusedAndTheMapStaysAsItWas)
{
    struct Case {
        const char* name;
        int32_t side;
        const char* extra;
        const char* error;
    };
    // The row count is checked first, then each row, then whether all cells were given. The last
    // case moves one row onto (0, 0): there are still 576 rows and the side is 24, but cell (3, 4)
    // is left without terrain.
    const Case cases[] = {
        {"23 x 23", 23, "", "CMapScenario ctor\nsides are of invalid size"},
        {"no rows", 0, "DELETE FROM [map];", "CMapScenario ctor\nsides are of invalid size"},
        {"unknown terrain", 24, "UPDATE [map] SET TerrainImg = 'LAVA' WHERE PosX = 3 AND PosY = 4;",
         "CMapScenario::SetTerrain"},
        {"empty terrain", 24, "UPDATE [map] SET TerrainImg = NULL WHERE PosX = 3 AND PosY = 4;",
         "CMapScenario::SetTerrain"},
        {"cell outside", 24, "UPDATE [map] SET PosX = 24 WHERE PosX = 3 AND PosY = 4;", "CMapScenario::SetTerrain"},
        {"cell left out", 24, "UPDATE [map] SET PosX = 0, PosY = 0 WHERE PosX = 3 AND PosY = 4;",
         "CMapScenario::LoadMap: no terrain at cell (3, 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_db.Execute("DELETE FROM [map];");
        // fill cannot make an empty table: its recursion starts with the row for 0, so even a side
        // of 0 would insert one cell.
        if (c.side > 0)
            fill(c.side, "GRASS", c.extra);
        else
            m_db.Execute(c.extra);
        CMapScenario map;
        EXPECT_EQ(ErrorOf([&] { map.LoadMap(m_db, *Rules::get().get_terrain_types()); }), c.error);
        // Rows that were read before the bad one leave no trace. The map gets neither sides nor
        // terrain from a failed load.
        EXPECT_EQ(map.get_side_x(), 0);
        EXPECT_EQ(map.get_terrain(CPoint(0, 0)), nullptr);
    }
}

TEST_F(MapDbTest, LoadIntoAMapOfOtherSidesIsRefused)
{
    fill(30);
    // Another terrain than in the table shows whether any cell was taken over before the refusal.
    map_test::MakeMap(m_map, 24, "ROCK");
    EXPECT_EQ(ErrorOf([&] { m_map.LoadMap(m_db, *Rules::get().get_terrain_types()); }), "CMapScenario::LoadMap");
    EXPECT_EQ(m_map.get_terrain(CPoint(0, 0)), Rules::terrain("ROCK"));
}

TEST_F(MapDbTest, DatabaseErrorsComeAsText)
{
    m_db.Execute("DROP TABLE [map];");
    const std::string error = ErrorOf([&] { m_map.LoadMap(m_db, *Rules::get().get_terrain_types()); });
    EXPECT_EQ(error.rfind("DAO Exception\n", 0), 0u) << error;
}

TEST_F(MapDbTest, SaveWritesOnlyAChangedMap)
{
    fill(24);
    ASSERT_TRUE(m_map.LoadMap(m_db, *Rules::get().get_terrain_types()));
    // A marker row shows whether the table was rewritten.
    m_db.Execute("INSERT INTO [map] VALUES (99, 99, 'MARK');");
    // Nothing has changed since loading, so the table is not touched and the marker stays.
    m_map.SaveMap(m_db);
    EXPECT_EQ(rows("PosX = 99"), 1);

    m_map.SetTerrain(5, 7, Rules::terrain("FOREST"));
    m_map.SaveMap(m_db);
    // The marker is gone because a save deletes all rows before it writes 24 * 24 = 576 new ones.
    EXPECT_EQ(rows("PosX = 99"), 0);
    EXPECT_EQ(rows(), 576);
    EXPECT_EQ(rows("PosX = 5 AND PosY = 7 AND TerrainImg = 'FOREST'"), 1);
    {
        // Rows go out y by y, x inside.
        CDaoRecordset rs(&m_db);
        // In SQLite _rowid_ follows the order of insertion here, so the rows come back as they
        // were written.
        rs.Open(dbOpenSnapshot, "SELECT * FROM [map] ORDER BY _rowid_;");
        EXPECT_EQ(rs.GetFieldValue("PosX").AsLong(), 0);
        rs.MoveNext();
        EXPECT_EQ(rs.GetFieldValue("PosX").AsLong(), 1);
        EXPECT_EQ(rs.GetFieldValue("PosY").AsLong(), 0);
    }
    CMapScenario again;
    ASSERT_TRUE(again.LoadMap(m_db, *Rules::get().get_terrain_types()));
    // Compares all 576 cells between the saved map and the reloaded one.
    for (int32_t x = 0; x < 24; ++x)
        for (int32_t y = 0; y < 24; ++y)
            ASSERT_EQ(again.get_terrain(CPoint(x, y)), m_map.get_terrain(CPoint(x, y)));
}

TEST_F(MapDbTest, AFailedSaveKeepsTheOldRows)
{
    fill(24);
    ASSERT_TRUE(m_map.LoadMap(m_db, *Rules::get().get_terrain_types()));
    // Marks the map dirty; without a change SaveMap would write nothing and could not fail.
    m_map.SetTerrain(1, 1, Rules::terrain("ROCK"));
    // The table keeps its rows but no longer has the column that saving writes, so the failure
    // comes inside the transaction and the deletion must be rolled back.
    m_db.Execute("ALTER TABLE [map] RENAME COLUMN TerrainImg TO Picture;");
    EXPECT_EQ(ErrorOf([&] { m_map.SaveMap(m_db); }).rfind("DAO Exception\n", 0), 0u);
    EXPECT_EQ(rows(), 576);
    EXPECT_FALSE(m_db.InTransaction());
}

TEST_F(MapDbTest, LoadEmptiesTheLayers)
{
    fill(24);
    // The map already has the sides that the table gives, so the load is accepted and has
    // registered objects to remove.
    map_test::MakeMap(m_map, 24);
    int a = 0;
    m_map.set_layer_in_rect(CRect(0, 0, 2, 2), mslUnits, &a);
    ASSERT_TRUE(m_map.LoadMap(m_db, *Rules::get().get_terrain_types()));
    EXPECT_EQ(m_map.object_at(CPoint(1, 1), mslUnits), nullptr);
    EXPECT_EQ(m_map.get_mask(CPoint(1, 1)), 0u);
}

TEST(TerrainChangeList, SavesAndLoadsInOrder)
{
    TempDir dir;
    CDaoDatabase db;
    db.Create(dir.file("Colony.mdb"));
    db.Execute("CREATE TABLE [Terrain Change List] (PosX LONG, PosY LONG, Id TEXT);"
               "INSERT INTO [Terrain Change List] VALUES (1, 1, 'OLD');");
    CTerrainChangeList changes;
    changes.push_back({4, 9, "BURNT"});
    changes.push_back({2, 3, "GRASS"});
    // Replaces the OLD row, as the count of 3 after loading confirms: one entry kept and two
    // loaded.
    changes.save(db);

    CTerrainChangeList loaded;
    // Loading appends to what the list already holds.
    loaded.push_back({0, 0, "KEPT"});
    loaded.load(db);
    ASSERT_EQ(loaded.size(), 3u);
    auto it = loaded.begin();
    EXPECT_EQ(it->m_id, "KEPT");
    ++it;
    EXPECT_EQ(it->m_posX, 4);
    EXPECT_EQ(it->m_posY, 9);
    EXPECT_EQ(it->m_id, "BURNT");
    ++it;
    EXPECT_EQ(it->m_id, "GRASS");

    db.Execute("DROP TABLE [Terrain Change List];");
    EXPECT_EQ(ErrorOf([&] { loaded.load(db); }).rfind("DAO Exception\n", 0), 0u);
    // A failed load neither clears nor extends the list.
    EXPECT_EQ(loaded.size(), 3u);
}

TEST(ScenarioLayerList, HoldsEachLayerOnce)
{
    ScenarioLayerList a;
    EXPECT_TRUE(a.add(mslUnits));
    EXPECT_FALSE(a.add(mslUnits));
    EXPECT_TRUE(a.add(mslRoads));
    ScenarioLayerList b;
    b.add(mslRoads);
    // add_all returns true if at least one layer was new. Here b holds just mslRoads, which a
    // already has.
    EXPECT_FALSE(a.add_all(b));
    b.add(mslWalls);
    EXPECT_TRUE(a.add_all(b));
    // The layers stay in the order in which they were first added.
    EXPECT_EQ(std::list<MapScenarioLayer>(a), (std::list<MapScenarioLayer>{mslUnits, mslRoads, mslWalls}));
    // Adding the list to itself must end and change nothing, since each layer is already present.
    EXPECT_FALSE(a.add_all(a));
}

}  // namespace
