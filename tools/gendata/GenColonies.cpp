// The colony databases of the demo campaign and their province battles. Type values are those of
// the generated rules database.
#include "tools/gendata/GenColonies.h"

#include "model/db/DaoHelpers.h"
#include "model/db/DbPasswords.h"
#include "model/types/GlobalTypes.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <filesystem>
#include <set>

namespace {

// The enums are unscoped so that their values convert to int32_t without a cast inside the braced
// rows below.
enum : int32_t { uInfantry = 0, uTank = 1, uHover = 2, uArtillery = 5 };
enum : int32_t { bHQ = 0, bFactory = 6, bRefinery = 8 };

// Brackets go round the table name because names such as "Adjacent Provinces" hold spaces. Both
// strings are spliced into the SQL as they stand, so they must come from constants or checked
// numbers, as they do in WriteColonyDb.
void Execute(CDaoDatabase& db, const std::string& table, const std::string& columns)
{
    db.Execute("CREATE TABLE [" + table + "] (" + columns + ");");
}

// Adds rows through a recordset, so every value goes in typed, never as SQL text.
class Rows {
public:
    // Opens the whole table for adding, so the table must have been created first.
    Rows(CDaoDatabase& db, const std::string& table) : m_rs(&db)
    {
        m_rs.Open(dbOpenDynaset, "SELECT * FROM [" + table + "];");
    }
    // Closing here lets a plain block end the use of a table. On an exception the recordset is
    // closed during unwinding, before the handler in WriteColonyDb closes the database.
    ~Rows() { m_rs.Close(); }
    // A copy would close the same recordset a second time.
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    // Starts a new row. The setters fill that row until end() stores it, so each begin() needs its
    // end() before the next one.
    Rows& begin()
    {
        m_rs.AddNew();
        return *this;
    }
    Rows& set(const std::string& field, int32_t value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Long(value));
        return *this;
    }
    Rows& set_bool(const std::string& field, bool value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Bool(value));
        return *this;
    }
    Rows& text(const std::string& field, const std::string& value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Text(value));
        return *this;
    }
    // The text in both languages.
    Rows& texts(const std::string& base, const std::string& value)
    {
        // The base "Name" fills NameENGLISH and NameGERMAN, so a table used with this needs both
        // columns.
        return text(base + "ENGLISH", value).text(base + "GERMAN", value);
    }
    Rows& binary(const std::string& field, std::vector<uint8_t> value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Binary(std::move(value)));
        return *this;
    }
    // Stores the row begun by begin(); without this call its values are dropped.
    void end() { m_rs.Update(); }

private:
    CDaoRecordset m_rs;
};

// Appends the low 16 bits, low byte first, as BMP headers need: 0x1234 becomes 34 12. Higher bits
// are lost.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, which keeps the whole value little-endian: 1078 (0x436) becomes 36 04 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A map-screen picture as the picture fields hold it, a packed 8-bit BMP file in the scenario
// palette: a field of one colour with a frame of another.
std::vector<uint8_t> MapScreen(uint8_t fill, uint8_t frame)
{
    // BMP rows are padded to a multiple of four bytes. 64 is one already, so the pixel loop writes
    // no padding; a width of 62 would need two more bytes per row.
    constexpr uint32_t width = 64;
    constexpr uint32_t height = 48;
    // File header, info header and 256 palette entries of four bytes: 1078 bytes before the first
    // pixel.
    constexpr uint32_t bitsOffset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // The file size: 1078 + 64 * 48 = 4150 bytes.
    Put32(out, bitsOffset + width * height);
    Put32(out, 0);
    Put32(out, bitsOffset);
    // The info header starts here with its own size.
    Put32(out, 40);
    Put32(out, width);
    // A positive height means that rows are stored bottom up. The picture is symmetric, so the
    // loop below need not care.
    Put32(out, height);
    // One plane, then 8 bits per pixel.
    Put16(out, 1);
    Put16(out, 8);
    // No compression, the size of the pixel data, two resolutions left open, and two colour counts
    // where 0 stands for the full palette.
    for (uint32_t v : {0u, width * height, 0u, 0u, 0u, 0u})
        Put32(out, v);
    // BMP wants blue, green, red and a zero byte, not the order of PALETTEENTRY. The palette must
    // have exactly 256 entries, or the pixels would not start at bitsOffset.
    for (const PALETTEENTRY& e : ScenarioPalette()) {
        out.push_back(e.peBlue);
        out.push_back(e.peGreen);
        out.push_back(e.peRed);
        out.push_back(0);
    }
    // The frame is two pixels wide: columns 0, 1, 62, 63 and rows 0, 1, 46, 47.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            out.push_back(x < 2 || y < 2 || x >= width - 2 || y >= height - 2 ? frame : fill);
    return out;
}

// A battle for a province: the players enter from the west, the computer side holds a command
// centre in the east. The variant chooses the ground.
ScenarioDescription ProvinceBattle(int32_t continent, const ColonyDescription::Province& p, int32_t variant,
                                   bool alienCity)
{
    ScenarioDescription s;
    s.side = 32;
    s.title = p.name + " (" + std::to_string(variant) + ")";
    s.provinceName = p.name;
    s.description = "Take " + p.name + " from the enemy.";
    s.aftermath = p.name + " is ours.";
    // Province 3 gets 23 turns. This has to be set before the objective below, which copies it.
    s.turnQty = 20 + p.number;
    s.credits = 1000 + 500 * continent;
    // Both counters start above the ids used below: units go up to 21 and buildings up to 1000001.
    s.nextIdUnits = 100;
    s.nextIdBuildings = 1000010;
    // Variant 1 takes the default branch and keeps the description's own ground with no areas.
    switch (variant) {
    case 2:  // a river with a crossing place
        // Right and bottom edges are exclusive, so the river fills columns 15 and 16, with one
        // shallow column on either side.
        s.areas = {{CRect(14, 0, 15, 32), "SHALLOW"}, {CRect(15, 0, 17, 32), "RIVER"}, {CRect(17, 0, 18, 32), "SHALLOW"}};
        break;
    case 3:
        s.ground = "DESERT";
        s.areas = {{CRect(12, 4, 18, 10), "FOREST"}, {CRect(12, 22, 18, 28), "FOREST"}};
        break;
    case 4:
        s.ground = "BURNT";
        s.areas = {{CRect(14, 10, 18, 22), "ROCK"}, {CRect(0, 0, 32, 1), "CLIFF"}};
        break;
    default:
        break;
    }
    // Building 1000000 is the command centre. The objective names it by this id and s.hq repeats
    // its cell (26, 14), so the three must change together.
    s.buildings = {{1000000, bHQ, 0, 26, 14}, {1000001, bRefinery, 0, 22, 4}};
    s.hq = {{26, 14, 0}};
    s.units = {{1, uInfantry, 0, 0, 24, 8},  {2, uInfantry, 0, 0, 27, 10}, {3, uTank, 0, 0, 23, 20},
               {4, uTank, continent > 1 ? 1 : 0, 0, 26, 24}, {5, uArtillery, 0, 0, 29, 18}};
    // The first colony's battles go without the hover unit.
    if (continent > 0)
        s.units.push_back({6, uHover, 0, 0, 21, 27, 2});
    // Four squares of five cells down the west side, two rows apart: zone 1 covers rows 2 to 6 and
    // zone 4 rows 23 to 27.
    for (int32_t k = 0; k < 4; ++k)
        s.zones.push_back({k + 1, CRect(2, 2 + 7 * k, 7, 7 + 7 * k), 0});
    s.roads = {};
    for (int32_t x = 20; x < 26; ++x)
        s.roads.push_back({0, x, 15, 0});
    s.walls = {{1, 24, 12, 0}, {1, 25, 12, 0}};
    s.mines = {{0, 20, 20, 0}};
    // The last province gets objective 6 without targets, the others objective 0 aimed at building
    // 1000000. The type is spelled out in both branches because a bare braced list cannot be an
    // operand of the conditional.
    s.objective = alienCity ? ScenarioDescription::Objective{6, s.turnQty, {}, {}}
                            : ScenarioDescription::Objective{0, s.turnQty, {1000000}, {}};
    s.reinforcements = {{20, uTank, 3, 3, 4}, {21, uInfantry, 3, 10, 6}};
    // The last value grows with the variant, from 6 for variant 1 to 9 for variant 4.
    s.automated = {{0, 31, 31, 10, 10, 5 + variant}};
    s.oneOffUnits = {{uInfantry}, {uTank}};
    s.oneOffAutomated = {{0}, {1}};
    return s;
}

// The players' city: a headquarters site and building for each of the four players, roads
// between them, and the computer's counter-attack force.
ScenarioDescription City(int32_t continent, const ColonyDescription::Province& p)
{
    ScenarioDescription s;
    s.side = 48;
    s.title = p.name;
    s.provinceName = p.name;
    s.description = "The colony's city.";
    s.turnQty = 25;
    s.credits = 2000 + 1000 * continent;
    s.nextIdUnits = 100;
    s.nextIdBuildings = 1000010;
    s.counterAttack = true;
    // The river lies in rows 41 to 43, south of all four sites, whose lowest zone ends at row 32.
    s.areas = {{CRect(0, 40, 48, 41), "SHALLOW"}, {CRect(0, 41, 48, 44), "RIVER"}, {CRect(0, 44, 48, 45), "SHALLOW"}};
    const CPoint sites[4] = {{15, 15}, {27, 15}, {15, 27}, {27, 27}};
    // Index k serves player k + 1. The zone is five cells wide and two high, starting four rows
    // below the site: site (15, 15) gives columns 13 to 17 and rows 19 and 20.
    for (int32_t k = 0; k < 4; ++k) {
        s.hq.push_back({sites[k].x, sites[k].y, k + 1});
        s.buildings.push_back({1000000 + k, bHQ, k + 1, sites[k].x, sites[k].y});
        s.zones.push_back({k + 1, CRect(sites[k].x - 2, sites[k].y + 4, sites[k].x + 3, sites[k].y + 6), 0});
    }
    // The id follows the four headquarters, 1000000 to 1000003.
    s.buildings.push_back({1000004, bFactory, 1, 19, 15});
    for (int32_t x = 14; x <= 31; ++x)
        s.roads.push_back({0, x, 22, 1});
    // This spur stops at row 21 because the road above already covers (16, 22).
    for (int32_t y = 18; y <= 21; ++y)
        s.roads.push_back({0, 16, y, 1});
    s.units = {{1, uInfantry, 0, 1, 20, 20}, {2, uTank, 0, 1, 21, 20}};
    // The 99 is independent of turnQty here, unlike in ProvinceBattle.
    s.objective = {7, 99, {}, {}};
    // The force starts near the east edge, and its ids 70 to 73 stay clear of the units above and
    // below nextIdUnits.
    s.counterAttackForce = {{70, uTank, 45, 10, 1}, {71, uTank, 45, 12, 1}, {72, uInfantry, 44, 30, 2},
                            {73, uArtillery, 46, 20, 3}};
    s.oneOffUnits = {{uInfantry}, {uTank}};
    return s;
}

// Continent 1, province 2, variant 3 gives "SCEN3/s2-2-3.mdb". GenerateColonies compares these
// strings with the paths of DemoScenarios(), so the spelling and the forward slash must agree with
// those.
std::string ScenarioPath(int32_t continent, int32_t province, int32_t variant)
{
    // "SCEN%d\s%d-%d-%d" with the variant, continent + 1, province and variant.
    return "SCEN" + std::to_string(variant) + "/s" + std::to_string(continent + 1) + "-" +
           std::to_string(province) + "-" + std::to_string(variant) + ".mdb";
}

// Builds the colony's description first, then derives the scenarios from its finished province
// list. The continent indexes the tables below, so it must be 0 to 3.
DemoColony Colony(int32_t continent)
{
    // The first two colonies have four provinces. Their empty fifth name is not read, since count
    // is 4 for them.
    static const char* const names[4][5] = {
        {"Landing", "Delta", "Ridge", "Citadel", ""},
        {"Harbour Town", "Marshes", "Pass", "Fortress", ""},
        {"New Haven", "Dunes", "Oasis", "Canyon", "Spire"},
        {"Last Hope", "Ashes", "Crater", "Wastes", "Hive"}};
    static const std::vector<std::vector<int32_t>> buildings = {
        {1, 2, 6, 8}, {1, 2, 6, 7, 8, 9}, {1, 2, 3, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    DemoColony d;
    d.path = "C" + std::to_string(continent + 1) + ".mdb";
    ColonyDescription& c = d.colony;
    c.continent = continent;
    c.name = std::string("Continent ") + names[continent][0];
    const int32_t count = continent < 2 ? 4 : 5;
    c.startCash = 3000 + 1000 * continent;
    // Province 1 is the players' city and the last one the enemy's; the loops below rely on these
    // numbers.
    c.playerCity = 1;
    c.alienCity = count;
    c.aiAutoUnitChanceCall = 20 + 10 * continent;
    c.aiAutoUnitRes = 500 + 250 * continent;
    c.intro = "INTRO" + std::to_string(continent + 1);
    c.end = "END" + std::to_string(continent + 1);
    c.smackProvinces = "PROV" + std::to_string(continent + 1);
    c.smackProvFrameBegin = 0;
    c.smackProvFrameQty = count;
    for (int32_t p = 1; p <= count; ++p) {
        // Province 3 of continent 1 gets 700 credits, tech 3 and the animation "PANIM23". Only
        // province 1 starts captured.
        c.provinces.push_back({p, names[continent][p - 1], 400 + 100 * p, p,
                               "PANIM" + std::to_string(continent + 1) + std::to_string(p), p == 1, 1});
        // Links each province to the one before it. A row holds one direction, so both are added.
        if (p > 1) {
            c.adjacent.push_back({p - 1, p});
            c.adjacent.push_back({p, p - 1});
        }
    }
    // A shortcut beside the chain: province 1 borders both 2 and 3.
    c.adjacent.push_back({1, 3});
    c.adjacent.push_back({3, 1});
    c.buildingsAvailable = buildings[size_t(continent)];
    // Continent 0 gets types 0 and 1, continent 3 gets 0 to 4.
    for (int32_t a = 0; a <= std::min(5, continent + 1); ++a)
        c.aiAutomated.push_back(a);

    for (const ColonyDescription::Province& p : c.provinces) {
        if (p.number == c.playerCity) {
            // The first colony's city is the scenario step's campaign province.
            if (continent > 0)
                d.scenarios.push_back({ScenarioPath(continent, p.number, 1), City(continent, p)});
            continue;
        }
        // Four battles to match the default of ColonyDescription::variants, which sets the number
        // of map pictures per province. Change both together.
        for (int32_t v = 1; v <= 4; ++v)
            d.scenarios.push_back(
                {ScenarioPath(continent, p.number, v), ProvinceBattle(continent, p, v, p.number == c.alienCity)});
    }
    return d;
}

} // namespace

// Creates the file, then makes all tables and fills them within one transaction. A database error
// after creation removes the unfinished file, and errors reach the caller as CStringError.
void WriteColonyDb(const std::string& path, const ColonyDescription& colony)
{
    CDaoDatabase db;
    // Creation has its own handler: if it fails, for instance because the path is taken, the file
    // found there must not be deleted.
    try {
        db.Create(path, DaoConnectString(DbPasswords().m_colony));
    } catch (const CDaoException& e) {
        throw CStringError("WriteColonyDb: " + DaoExceptionText(e));
    }
    try {
        db.BeginTrans();
        // The column names here must match those given to Rows below letter for letter, including
        // the spelling "AdjacenTo".
        Execute(db, "Continent Info",
                "[No Continent] LONG, [NameENGLISH] TEXT, [NameGERMAN] TEXT, [Provinces] LONG, [StartCash] LONG, "
                "[PlayerCity] LONG, [AlienCity] LONG, [AiAutoUnitChanceCall] LONG, [AiAutoUnitRes] LONG, "
                "[Intro] TEXT, [End] TEXT, [SmackProvinces] TEXT, [SmackProvFrameBegin] LONG, "
                "[SmackProvFrameQty] LONG");
        Execute(db, "Adjacent Provinces", "[ProvinceNo] LONG, [AdjacenTo] LONG");
        std::string provinceColumns =
            "[NoProvince] LONG, [ProvinceNameENGLISH] TEXT, [ProvinceNameGERMAN] TEXT, [DescriptionENGLISH] TEXT, "
            "[DescriptionGERMAN] TEXT, [TitleENGLISH] TEXT, [TitleGERMAN] TEXT, [ObjectiveENGLISH] TEXT, "
            "[ObjectiveGERMAN] TEXT, [Credits] LONG, [Tech] LONG, [Anim] TEXT";
        // One picture column per variant, mapScreen1 onwards. The loop that fills the rows runs
        // over the same range.
        for (int32_t v = 1; v <= colony.variants; ++v)
            provinceColumns += ", [mapScreen" + std::to_string(v) + "] LONGBINARY";
        Execute(db, "Province List", provinceColumns);
        Execute(db, "Province List Captured", "[NoProvince] LONG, [Captured] YESNO, [RandomChosen] LONG");
        Execute(db, "Buildings Available", "[buildingType] LONG");
        Execute(db, "AI automated available", "[Enum] LONG");

        {
            Rows info(db, "Continent Info");
            info.begin()
                .set("No Continent", colony.continent)
                .texts("Name", colony.name)
                .set("Provinces", int32_t(colony.provinces.size()))
                .set("StartCash", colony.startCash)
                .set("PlayerCity", colony.playerCity)
                .set("AlienCity", colony.alienCity)
                .set("AiAutoUnitChanceCall", colony.aiAutoUnitChanceCall)
                .set("AiAutoUnitRes", colony.aiAutoUnitRes)
                .text("Intro", colony.intro)
                .text("End", colony.end)
                .text("SmackProvinces", colony.smackProvinces)
                .set("SmackProvFrameBegin", colony.smackProvFrameBegin)
                .set("SmackProvFrameQty", colony.smackProvFrameQty)
                .end();
        }
        {
            Rows rows(db, "Adjacent Provinces");
            for (const auto& [p, q] : colony.adjacent)
                rows.begin().set("ProvinceNo", p).set("AdjacenTo", q).end();
        }
        {
            Rows rows(db, "Province List");
            for (const ColonyDescription::Province& p : colony.provinces) {
                // The row stays open after this statement so that the loop can add the pictures;
                // rows.end() then stores it.
                rows.begin()
                    .set("NoProvince", p.number)
                    .texts("ProvinceName", p.name)
                    .texts("Description", "The province of " + p.name + ".")
                    .texts("Title", "Battle for " + p.name)
                    .texts("Objective", "Destroy the enemy command centre.")
                    .set("Credits", p.credits)
                    .set("Tech", p.tech)
                    .text("Anim", p.anim);
                // Fill and frame are palette indices: province 2, variant 3 gives 90 and 231. Both
                // must stay below 256; from variant 8 on the frame would wrap round to 0.
                for (int32_t v = 1; v <= colony.variants; ++v)
                    rows.binary("mapScreen" + std::to_string(v),
                                MapScreen(uint8_t(36 * (p.number % 6) + 6 * v), uint8_t(216 + 5 * v)));
                rows.end();
            }
        }
        {
            Rows rows(db, "Province List Captured");
            for (const ColonyDescription::Province& p : colony.provinces)
                rows.begin().set("NoProvince", p.number).set_bool("Captured", p.captured).set("RandomChosen", p.variant).end();
        }
        {
            Rows rows(db, "Buildings Available");
            for (int32_t b : colony.buildingsAvailable)
                rows.begin().set("buildingType", b).end();
        }
        {
            Rows rows(db, "AI automated available");
            for (int32_t a : colony.aiAutomated)
                rows.begin().set("Enum", a).end();
        }
        // By now each recordset has been closed by the end of its block.
        db.CommitTrans();
        db.Close();
    } catch (const CDaoException& e) {
        // The database is closed first because Windows does not delete a file that is still open.
        db.Close();
        std::filesystem::remove(path);
        throw CStringError("WriteColonyDb: " + DaoExceptionText(e));
    }
}

std::vector<DemoColony> DemoColonies()
{
    std::vector<DemoColony> out;
    for (int32_t c = 0; c < 4; ++c)
        out.push_back(Colony(c));
    return out;
}

// Needs the Global.mdb of the rules step, which is loaded once and shared by all scenario files.
void GenerateColonies(const DataStepContext& ctx)
{
    const CGlobalTypes globals(0, 0, ScenarioPalette(), ctx.dataDir + "Global.mdb");
    // Files of the scenario step must survive this one. Colony(0) already leaves out the one
    // shared path, so the check matters when either list changes.
    std::set<std::string> fromScenarioStep;
    for (const DemoScenario& s : DemoScenarios())
        fromScenarioStep.insert(s.path);
    for (const DemoColony& demo : DemoColonies()) {
        const std::filesystem::path path = std::filesystem::path(ctx.dataDir) / demo.path;
        // WriteColonyDb needs a free path. Removing a file that does not exist is no error.
        std::filesystem::remove(path);
        WriteColonyDb(path.string(), demo.colony);
        for (const DemoScenario& s : demo.scenarios) {
            if (fromScenarioStep.count(s.path))
                continue;
            const std::filesystem::path file = std::filesystem::path(ctx.dataDir) / s.path;
            // The SCEN folders appear with their first scenario; an existing folder is left as it
            // is.
            std::filesystem::create_directories(file.parent_path());
            std::filesystem::remove(file);
            WriteScenarioDb(file.string(), s.scenario, globals);
        }
    }
}
