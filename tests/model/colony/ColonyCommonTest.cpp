/*
 * Checks the shared reader for colony databases and province records. Each test describes a colony
 * in memory, writes it to a database in a temporary folder and reads it back through a small
 * derived class that opens the file and marks provinces as captured. Damaged input is made by
 * running SQL on a good file before loading it. The rules the reader needs are generated once and
 * shared by all tests. The last test does the same with the demo campaign and loads its scenarios
 * too.
 */
#include "model/colony/DBcolonyCommon.h"

#include "model/colony/ProvinceCommon.h"
#include "model/db/DaoHelpers.h"
#include "model/db/DbPasswords.h"
#include "model/scenario/ScenarioServer.h"
#include "model/types/GlobalTypes.h"
#include "platform/db/Dao.h"
#include "support/TempDir.h"
#include "tools/gendata/GenColonies.h"
#include "tools/gendata/GenRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const CGlobalTypes& Globals()
{
    // The folder is constructed before the rules object and so is destroyed after it, which keeps
    // the database file in place while the rules exist.
    static TempDir dir;
    // Built at the first call and kept for the whole run, since writing and reading the rules for
    // each test would be repeated work.
    static const std::unique_ptr<CGlobalTypes> globals = [] {
        const std::string path = dir.file("Global.mdb");
        WriteRulesDb(path);
        return std::make_unique<CGlobalTypes>(0, 0, ScenarioPalette(), path);
    }();
    return *globals;
}

std::string ErrorOf(const std::function<void()>& f)
{
    // Only CStringError is turned into text; another exception type passes through and fails the
    // test. The fallback text matches no expected message, so a load that wrongly succeeds shows
    // up as a plain mismatch.
    try {
        f();
    } catch (const CStringError& e) {
        return e.text();
    }
    return "(no error)";
}

// The common reader with a way to open its file and to mark provinces captured, as the server's
// and the client's readers do.
class TestColony : public CDBcolonyCommon {
public:
    using CDBcolonyCommon::CDBcolonyCommon;
    void load(const ContinentInfoOutputs& out = {})
    {
        CDaoDatabase db;
        db.Open(m_name, true, true, DaoConnectString(DbPasswords().m_colony));
        // The caller's outputs are passed on unchanged. With the default argument all of them are
        // left out and only the reader's own fields are filled.
        load_continent_info(db, Globals(), out);
        db.Close();
    }
    // Sets the flag directly, by index and without a range check. Load the colony first and pass a
    // province it contains.
    void capture(int32_t province) { m_captured[size_t(province_index(CProvinceNo(province)))] = 1; }
};

ColonyDescription ThreeProvinces()
{
    ColonyDescription c;
    c.continent = 2;
    c.name = "Test";
    c.startCash = 4500;
    c.playerCity = 1;
    c.alienCity = 3;
    c.intro = "INTRO3";
    c.smackProvFrameQty = 3;
    // The numbers are chosen so that mix-ups show: credits of 100, 200 and 300 add up to 600, and
    // each province has its own name and animation.
    c.provinces = {{1, "One", 100, 1, "A1"}, {2, "Two", 200, 2, "A2"}, {3, "Three", 300, 3, "A3"}};
    // Each pair is one row from a province to its neighbour. There are no rows for the way back,
    // which the adjacency test relies on.
    c.adjacent = {{1, 2}, {2, 3}};
    c.buildingsAvailable = {1, 6};
    return c;
}

class Colony : public ::testing::Test {
protected:
    // A test that needs two colonies must give the second another file name, as both land in the
    // same folder.
    std::string write(const ColonyDescription& c, const std::string& name = "C9.mdb")
    {
        const std::string path = m_dir.file(name);
        WriteColonyDb(path, c);
        return path;
    }
    void change(const std::string& path, const std::string& sql)
    {
        CDaoDatabase db;
        // Uses the same password as the reader but opens with both flags false, because the
        // statement changes the file.
        db.Open(path, false, false, DaoConnectString(DbPasswords().m_colony));
        db.Execute(sql);
        db.Close();
    }
    TempDir m_dir;
};

TEST_F(Colony, TheNameGetsItsExtension)
{
    // The extension is added only where it is missing. The comparison ignores case, so .MDB is
    // kept as it stands.
    EXPECT_EQ(TestColony("C1").get_db_name(), "C1.mdb");
    EXPECT_EQ(TestColony("colonies/c1.MDB").get_db_name(), "colonies/c1.MDB");
    const TestColony fresh("C1");
    // 32767 marks a continent that has not been loaded. Asking about a province at this stage
    // gives false rather than an error.
    EXPECT_EQ(fresh.get_continent_number(), 32767);
    EXPECT_EQ(fresh.get_province_count(), 0);
    EXPECT_FALSE(fresh.is_captured(CProvinceNo(1)));
}

TEST_F(Colony, ContinentInfoAndItsOutputs)
{
    const std::string path = write(ThreeProvinces());
    // Cuts off the four characters of ".mdb", so the load succeeds only if the constructor puts
    // them back.
    TestColony colony(path.substr(0, path.size() - 4));
    std::string name, intro;
    int32_t cash = 0, player = 0, alien = 0, frames = 0;
    // Every output is an optional pointer, and setting one asks for that value. The variables
    // belong to the test and must outlive the load.
    ContinentInfoOutputs out;
    out.name = &name;
    out.intro = &intro;
    out.startCash = &cash;
    out.playerCity = &player;
    out.alienCity = &alien;
    out.smackProvFrameQty = &frames;
    colony.load(out);
    EXPECT_EQ(colony.get_continent_number(), 2);
    EXPECT_EQ(colony.get_province_count(), 3);
    EXPECT_EQ(name, "Test");
    EXPECT_EQ(intro, "INTRO3");
    EXPECT_EQ(cash, 4500);
    EXPECT_EQ(player, 1);
    EXPECT_EQ(alien, 3);
    EXPECT_EQ(frames, 3);
    for (int32_t p = 1; p <= 3; ++p) {
        EXPECT_FALSE(colony.is_captured(CProvinceNo(p)));
        EXPECT_EQ(colony.get_variant(CProvinceNo(p)), 255u);
    }
    // Province 4 does not exist, and it gives the same 255 as a province whose variant has not
    // been set.
    EXPECT_EQ(colony.get_variant(CProvinceNo(4)), 255u);
}

TEST_F(Colony, AdjacencyGoesOneWayPerRow)
{
    TestColony colony(write(ThreeProvinces()));
    colony.load();
    // With province 2 captured, row (1, 2) gives province 1 a captured neighbour. Province 3 has
    // no row of its own, so row (2, 3) does not help it.
    colony.capture(2);
    EXPECT_TRUE(colony.has_captured_neighbour(CProvinceNo(1)));
    EXPECT_FALSE(colony.has_captured_neighbour(CProvinceNo(3)));
    TestColony other(write(ThreeProvinces(), "C8.mdb"));
    other.load();
    // The reverse case: province 1 is captured, but the only row of province 2 leads to 3, so the
    // answer is false.
    other.capture(1);
    EXPECT_FALSE(other.has_captured_neighbour(CProvinceNo(2)));
    // Numbers outside the colony, below and above, answer false instead of throwing.
    EXPECT_FALSE(other.has_captured_neighbour(CProvinceNo(0)));
    EXPECT_FALSE(other.has_captured_neighbour(CProvinceNo(99)));
}

TEST_F(Colony, BadRowsAreRefused)
{
    struct Case {
        const char* sql;
        const char* text;
    };
    // The rows cover a province number just past the last, a zero, a negative and a huge count, an
    // empty table and a missing one. The first five are caught by the reader's own checks. The
    // last error comes from the database layer and reaches the caller with its text unchanged.
    const Case cases[] = {
        {"INSERT INTO [Adjacent Provinces] VALUES (4, 1);", "CDBcolonyCommon::load_adjacency: invalid province (4, 1)"},
        {"INSERT INTO [Adjacent Provinces] VALUES (1, 0);", "CDBcolonyCommon::load_adjacency: invalid province (1, 0)"},
        {"UPDATE [Continent Info] SET Provinces = -3;", "CDBcolonyCommon::load_continent_info: invalid province count"},
        {"UPDATE [Continent Info] SET Provinces = 100000;", "CDBcolonyCommon::load_continent_info: invalid province count"},
        {"DELETE FROM [Continent Info];", "CDBcolonyCommon::load_continent_info: no continent information"},
        {"DROP TABLE [Adjacent Provinces];", "DAO Exception\nno such table: Adjacent Provinces"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case gets a fresh file, bad0.mdb, bad1.mdb and so on, so the damage of one cannot
        // hide the error of the next.
        const std::string path = write(ThreeProvinces(), "bad" + std::to_string(n++) + ".mdb");
        change(path, c.sql);
        TestColony colony(path);
        EXPECT_EQ(ErrorOf([&] { colony.load(); }), c.text) << c.sql;
    }
}

TEST_F(Colony, ProvinceRecordsReadTheirLanguageColumns)
{
    const std::string path = write(ThreeProvinces());
    CDaoDatabase db;
    db.Open(path, true, true, DaoConnectString(DbPasswords().m_colony));
    CDaoRecordset rs(&db);
    // A forward-only recordset can be read once from start to end, which is all the loop below
    // needs.
    rs.Open(dbOpenSnapshot, "SELECT * From [Province List];", dbForwardOnly);
    std::vector<std::string> names;
    int32_t creditSum = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CProvinceCommon province;
        std::string name, anim;
        int32_t number = 0, credits = 0;
        ProvinceRecordOutputs out;
        out.number = &number;
        out.provinceName = &name;
        out.credits = &credits;
        out.anim = &anim;
        // Only the outputs that were set are filled; they point at locals declared anew for each
        // row, so no value carries over from the row before.
        province.load_province_record(rs, Globals(), out);
        names.push_back(name + "/" + anim + "/" + std::to_string(number));
        creditSum += credits;
        EXPECT_EQ(province.get_number(), CProvinceNo(0));  // the derived records keep what they read
    }
    // The recordset is closed before the database it reads from.
    rs.Close();
    db.Close();
    // Comparing the joined texts checks the columns and the row order in one step.
    EXPECT_EQ(names, (std::vector<std::string>{"One/A1/1", "Two/A2/2", "Three/A3/3"}));
    EXPECT_EQ(creditSum, 600);
}

TEST_F(Colony, TheDemoCampaignLoads)
{
    // Province scenarios are named "SCEN<variant>\\s<continent + 1>-<province>-<variant>".
    const std::vector<DemoColony> demos = DemoColonies();
    // Must be an ASSERT, as the lines below index into the list.
    ASSERT_EQ(demos.size(), 4u);
    EXPECT_EQ(demos[1].path, "C2.mdb");
    EXPECT_EQ(demos[1].scenarios.front().path, "SCEN1/s2-1-1.mdb");
    EXPECT_EQ(demos[2].scenarios.back().path, "SCEN4/s3-5-4.mdb");
    // Every demo colony reads, and every province scenario it names loads as the server loads it.
    for (const DemoColony& demo : demos) {
        TestColony colony(write(demo.colony, demo.path));
        colony.load();
        EXPECT_EQ(colony.get_province_count(), int32_t(demo.colony.provinces.size()));
        // No province is captured after a plain load, so even a province with neighbours answers
        // false.
        EXPECT_FALSE(colony.has_captured_neighbour(CProvinceNo(2)));
        for (const DemoScenario& s : demo.scenarios) {
            const std::string file = m_dir.file(s.path);
            // The scenario path has a folder part such as SCEN1, which must exist before the
            // database can be written.
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            WriteScenarioDb(file, s.scenario, Globals());
            EXPECT_NO_THROW(CScenarioServer(file, Globals())) << s.path;
        }
    }
}

} // namespace
