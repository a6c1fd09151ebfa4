/*
 * Checks how a scenario completes its file name, finds the objects lying on a cell and reads its
 * info record. The cell test builds a map in memory, while the info tests write a small database
 * first and read it back through the outputs the caller hands in. Failures are expected as a
 * CStringError with a known text or prefix.
 */
#include "ScenarioFixture.h"

#include <gtest/gtest.h>

using namespace scen_test;

namespace {

TEST(ScenarioCommon, NameGetsTheDatabaseExtension)
{
    // The extension is added unless the name already ends in it, whatever the letter case. In
    // a.mdbx it is not at the end, so it is added there too, and an empty name becomes the bare
    // extension.
    EXPECT_EQ(CScenarioCommon("SCEN1\\s1-1-1").get_name(), "SCEN1\\s1-1-1.mdb");
    EXPECT_EQ(CScenarioCommon("Skirmish.MDB").get_name(), "Skirmish.MDB");
    EXPECT_EQ(CScenarioCommon("a.mdbx").get_name(), "a.mdbx.mdb");
    EXPECT_EQ(CScenarioCommon("").get_name(), ".mdb");
}

TEST(ScenarioCommon, ObjectsAtACellOnEveryLayer)
{
    TestScenario s;
    s.make_map(24);
    s.get_roads().insert(CRoadChunk(Rules::road(0), {2, 2}, 1));
    s.get_walls().insert(CWallChunk(Rules::wall(1), {3, 2}, 1));
    s.get_ruins().insert(CRuinChunk(Rules::ruin("BHRUI000"), {2, 2}));
    s.get_units().insert(CMilitaryUnit(Rules::unit(uInfantry), 7, {2, 2}, 1, Rules::get()));
    s.get_buildings().insert(CBuilding(Rules::building(bHQ), 1000000, {10, 10}, 1));
    s.get_mines().insert(CMineUnit(Rules::get().get_mine_types()->find(static_cast<minetypeID>(0)), {4, 4}, 0));

    CObjectsAtCell at;
    s.objects_at_cell({2, 2}, at);
    EXPECT_EQ(at.terrain, Rules::terrain("GRASS"));
    EXPECT_EQ(at.road, s.get_roads().find({2, 2}));
    EXPECT_EQ(at.ruin, s.get_ruins().find({2, 2}));
    EXPECT_EQ(at.unit, s.get_units().find(7));
    EXPECT_EQ(at.wall, nullptr);
    EXPECT_EQ(at.building, nullptr);
    EXPECT_EQ(at.mine, nullptr);
    // The building stands at (10,10), so a hit at (12,12) shows that the lookup goes by the area a
    // building covers, not by the cell it was placed at.
    s.objects_at_cell({12, 12}, at);
    EXPECT_EQ(at.building, s.get_buildings().find(1000000));
    s.objects_at_cell({4, 4}, at);
    EXPECT_NE(at.mine, nullptr);
    s.objects_at_cell({3, 2}, at);
    EXPECT_EQ(at.wall, s.get_walls().find({3, 2}));

    // The side of 24 is exclusive, so 24 is the first cell outside on either axis. The result
    // still holds the terrain and wall of (3,2) here, so these checks also show that a miss clears
    // what an earlier call left.
    for (const CPoint& outside : {CPoint(-1, 0), CPoint(24, 3), CPoint(3, 24)}) {
        s.objects_at_cell(outside, at);
        EXPECT_EQ(at.terrain, nullptr);
        EXPECT_EQ(at.building, nullptr);
        EXPECT_EQ(at.unit, nullptr);
        EXPECT_EQ(at.wall, nullptr);
        EXPECT_EQ(at.road, nullptr);
        EXPECT_EQ(at.mine, nullptr);
        EXPECT_EQ(at.ruin, nullptr);
    }
}

// Keeps a written info record open for reading. Its values differ from what an unread scenario
// holds, such as 17 turns against 0, so a value that was read can be told from one left alone.
class ScenarioInfoTest : public ::testing::Test {
protected:
    ScenarioInfoTest()
    {
        ScenarioDescription d;
        d.title = "Title";
        d.description = "Briefing";
        d.turnQty = 17;
        d.necessaryUnit = 5;
        d.nextIdUnits = 42;
        d.credits = 900;
        d.counterAttack = true;
        path = WriteScenario(dir, "info.mdb", d);
        db.Open(path, true, true, DaoConnectString(DbPasswords().m_scenario));
    }
    ~ScenarioInfoTest() override { db.Close(); }

    TempDir dir;
    std::string path;
    CDaoDatabase db;
};

TEST_F(ScenarioInfoTest, OnlyTheGivenOutputsAreRead)
{
    TestScenario s;
    int32_t turns = 0;
    ScenarioInfoOutputs out;
    out.turnQty = &turns;
    s.load_scenario_info(db, Rules::get(), out);
    EXPECT_EQ(turns, 17);
    EXPECT_EQ(s.get_turn_qty(), 0);
    EXPECT_EQ(s.get_necessary_unit(), 3);
}

TEST_F(ScenarioInfoTest, EveryOutput)
{
    TestScenario s;
    std::string title, province, description, aftermath;
    // The -1 lets the expected 0 prove that the field was written.
    int32_t turns = 0, necessary = 0, nextUnit = 0, nextBuilding = 0, oneOff = -1, credits = 0;
    bool counter = false;
    std::vector<uint8_t> picture;
    ScenarioInfoOutputs out{&title, &province, &description, &aftermath, &turns, &necessary,
                            [&](const CDaoRecordset& rs, const std::string& field) {
                                EXPECT_EQ(field, "MapScreen640");
                                picture = rs.GetFieldValue(field).AsBinary();
                            },
                            &nextUnit, &nextBuilding, &oneOff, &credits, &counter};
    s.load_scenario_info(db, Rules::get(), out);
    EXPECT_EQ(title, "Title");
    EXPECT_EQ(description, "Briefing");
    EXPECT_EQ(necessary, 5);
    EXPECT_EQ(nextUnit, 42);
    EXPECT_EQ(nextBuilding, 1000000);
    EXPECT_EQ(oneOff, 0);
    EXPECT_EQ(credits, 900);
    EXPECT_TRUE(counter);
    // A packed 8-bit picture two pixels a cell.
    ASSERT_GT(picture.size(), 54u);
    EXPECT_EQ(picture[0], 'B');
    EXPECT_EQ(picture[1], 'M');
    // Byte 18 is the low byte of the bitmap's width: 24 cells at two pixels make 48.
    EXPECT_EQ(picture[18], 48);
}

TEST_F(ScenarioInfoTest, PictureThatDoesNotLoadIsAnError)
{
    // dib_field_output needs just a ReadFromVariant that answers success. The picture field is not
    // text, so this one answers false, and that has to surface as an error.
    struct Refusing {
        bool ReadFromVariant(const CDaoValue& v) { return v.kind() == CDaoValue::Kind::Text; }
    } picture;
    TestScenario s;
    ScenarioInfoOutputs out;
    out.mapScreen = dib_field_output(&picture);
    try {
        s.load_scenario_info(db, Rules::get(), out);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text(), "Unable to load DIB");
    }
}

TEST_F(ScenarioInfoTest, MissingTableIsADatabaseText)
{
    // The fixture holds the file exclusively and read-only, so it has to let go before a writable
    // connection can drop the table.
    db.Close();
    CDaoDatabase rw;
    rw.Open(path, false, false, DaoConnectString(DbPasswords().m_scenario));
    rw.Execute("DROP TABLE [Scenario Info];");
    TestScenario s;
    int32_t turns = 0;
    ScenarioInfoOutputs out;
    out.turnQty = &turns;
    try {
        s.load_scenario_info(rw, Rules::get(), out);
        FAIL();
    } catch (const CStringError& e) {
        EXPECT_EQ(e.text().rfind("DAO Exception\n", 0), 0u) << e.text();
    }
    rw.Close();
    db.Open(path, true, true, DaoConnectString(DbPasswords().m_scenario));
}

} // namespace
