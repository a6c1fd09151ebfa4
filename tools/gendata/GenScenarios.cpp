/*
 * Writes scenario descriptions out as databases, one file per demo scenario. GenerateScenarios
 * loads the rules catalogue once and passes it along, so Global.mdb has to be there first. For
 * each scenario WriteScenarioDb lays out and checks the terrain grid, creates the file, makes the
 * empty tables and lets the Write functions fill them through RowWriter, inside one transaction.
 * The catalogue supplies map colours, and armour and action points where the description gives a
 * negative value. A failure while filling closes and removes the file.
 */
#include "tools/gendata/GenScenarios.h"

#include "model/db/DaoHelpers.h"
#include "model/db/DbPasswords.h"
#include "model/types/BuildingType.h"
#include "model/types/EnumValues.h"
#include "model/types/GlobalTypes.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <filesystem>
#include <initializer_list>
#include <utility>

namespace {

struct Column {
    const char* name;
    const char* type;
};

// Table and field names go into the SQL in brackets, since many hold spaces. They must match the
// names passed to RowWriter later; both are plain strings, so the compiler can't notice a
// difference.
void CreateTable(CDaoDatabase& db, const std::string& name, std::initializer_list<Column> columns)
{
    std::string sql = "CREATE TABLE [" + name + "] (";
    bool first = true;
    for (const Column& c : columns) {
        sql += (first ? "[" : ", [") + std::string(c.name) + "] " + c.type;
        first = false;
    }
    db.Execute(sql + ");");
}

// Adds rows to one table through a recordset, so every value goes in typed, never as SQL text.
class RowWriter {
public:
    // Opens a dynaset on a table that must exist already, which is why CreateTables runs before
    // the Write functions. A row is begin(), then the set calls, then end(); without end() it
    // isn't stored.
    RowWriter(CDaoDatabase& db, const std::string& table) : m_rs(&db)
    {
        m_rs.Open(dbOpenDynaset, "SELECT * FROM [" + table + "];");
    }
    // Writers are local to a block or function, so their recordsets close before WriteScenarioDb
    // commits or closes the database. When an exception passes through, unwinding closes them
    // before the handler runs.
    ~RowWriter() { m_rs.Close(); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    RowWriter& begin()
    {
        m_rs.AddNew();
        return *this;
    }
    RowWriter& set(const char* field, int32_t value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Long(value));
        return *this;
    }
    // For the fields created as SHORT, facing and Probability. The cast keeps 16 bits, so the
    // value has to lie within -32768 to 32767.
    RowWriter& set_short(const char* field, int32_t value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Short(static_cast<int16_t>(value)));
        return *this;
    }
    RowWriter& set_bool(const char* field, bool value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Bool(value));
        return *this;
    }
    RowWriter& set_text(const std::string& field, const std::string& value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Text(value));
        return *this;
    }
    RowWriter& set_binary(const std::string& field, std::vector<uint8_t> value)
    {
        m_rs.SetFieldValue(field, CDaoValue::Binary(std::move(value)));
        return *this;
    }
    void end() { m_rs.Update(); }

private:
    CDaoRecordset m_rs;
};

// A field added here needs a set call of the same type in the Write functions: SHORT goes with
// set_short, YESNO with set_bool, LONGBINARY with set_binary.
void CreateTables(CDaoDatabase& db)
{
    CreateTable(db, "Scenario Info",
                {{"TitleENGLISH", "TEXT"}, {"TitleGERMAN", "TEXT"}, {"ProvinceNameENGLISH", "TEXT"},
                 {"ProvinceNameGERMAN", "TEXT"}, {"DescriptionENGLISH", "TEXT"},
                 {"DescriptionGERMAN", "TEXT"}, {"AftermathENGLISH", "TEXT"}, {"AftermathGERMAN", "TEXT"},
                 {"turn_qty", "LONG"}, {"necessary_unit", "LONG"}, {"MapScreen640", "LONGBINARY"},
                 {"MapScreen1024", "LONGBINARY"}, {"NextID_Units", "LONG"}, {"NextID_Buildings", "LONG"},
                 {"One Off Deployment", "LONG"}, {"Credits", "LONG"}, {"CounterAttack", "YESNO"}});
    CreateTable(db, "map", {{"PosX", "LONG"}, {"PosY", "LONG"}, {"TerrainImg", "TEXT"}});
    CreateTable(db, "Terrain Change List", {{"PosX", "LONG"}, {"PosY", "LONG"}, {"Id", "TEXT"}});
    CreateTable(db, "Roads On Map",
                {{"roadtype", "LONG"}, {"PosX", "LONG"}, {"PosY", "LONG"}, {"playerOwner", "LONG"}});
    CreateTable(db, "Mines On Map",
                {{"typeID", "LONG"}, {"PosX", "LONG"}, {"PosY", "LONG"}, {"armed", "YESNO"},
                 {"hidden_AI", "YESNO"}, {"hidden_1", "YESNO"}, {"hidden_2", "YESNO"},
                 {"hidden_3", "YESNO"}, {"hidden_4", "YESNO"}, {"playerOwner", "LONG"}});
    // The wall type is stored in a field called roadtype, as in the roads table, and WriteObjects
    // uses that name.
    CreateTable(db, "Walls On Map",
                {{"roadtype", "LONG"}, {"currentAR", "LONG"}, {"PosX", "LONG"}, {"PosY", "LONG"},
                 {"playerOwner", "LONG"}, {"isDamaged", "YESNO"}});
    CreateTable(db, "Buildings On Map",
                {{"id", "LONG"}, {"buildingType", "LONG"}, {"playerOwner", "LONG"}, {"currentAR", "LONG"},
                 {"PosX", "LONG"}, {"PosY", "LONG"}});
    CreateTable(db, "Units On Map",
                {{"ID", "LONG"}, {"unitType", "LONG"}, {"unitTL", "LONG"}, {"playerOwner", "LONG"},
                 {"facing", "SHORT"}, {"currentAR", "LONG"}, {"currentAP", "LONG"}, {"negAP", "LONG"},
                 {"PosX", "LONG"}, {"PosY", "LONG"}, {"OrderID", "LONG"}, {"Turn", "LONG"},
                 {"Probability", "SHORT"}, {"EnemyUnitType", "LONG"}});
    CreateTable(db, "Unit Order Pos List", {{"Unit Id", "LONG"}, {"PosX", "LONG"}, {"PosY", "LONG"}});
    CreateTable(db, "Unit Order ID List", {{"Unit Id", "LONG"}, {"Id", "LONG"}});
    for (const char* arrivals : {"Reinforcement", "Counter Attack"})
        CreateTable(db, arrivals,
                    {{"UnitID", "LONG"}, {"type", "LONG"}, {"PosX", "LONG"}, {"PosY", "LONG"},
                     {"turn", "LONG"}});
    CreateTable(db, "Ruins On Map", {{"id", "TEXT"}, {"PosX", "LONG"}, {"PosY", "LONG"}});
    CreateTable(db, "HQ On Map", {{"PosX", "LONG"}, {"PosY", "LONG"}, {"playerOwner", "LONG"}});
    CreateTable(db, "Deployment", {{"player", "LONG"}, {"PosX", "LONG"}, {"PosY", "LONG"}, {"Turn", "LONG"}});
    CreateTable(db, "Objective", {{"ObjectifId", "LONG"}, {"TurnNumber", "LONG"}});
    CreateTable(db, "Objectives ID List", {{"Id", "LONG"}});
    CreateTable(db, "Objectives Pos List", {{"PosX", "LONG"}, {"PosY", "LONG"}});
    CreateTable(db, "Automated Units",
                {{"AutomatedType", "LONG"}, {"StartX", "LONG"}, {"StartY", "LONG"}, {"DestX", "LONG"},
                 {"DestY", "LONG"}, {"TurnArrival", "LONG"}});
    CreateTable(db, "One Off Units Available", {{"Enum", "LONG"}, {"Available", "YESNO"}});
    CreateTable(db, "One Off Automated Available", {{"Enum", "LONG"}, {"Available", "YESNO"}});
}

// The terrain of every cell, x-major as the map keeps it.
std::vector<std::string> TerrainGrid(const ScenarioDescription& s)
{
    if (s.side < 1 || s.side > 96)
        throw CStringError("WriteScenarioDb: invalid map side " + std::to_string(s.side));
    // Three layers, later ones winning: the ground fills the map, the text rows overwrite it, and
    // the areas overwrite both.
    std::vector<std::string> grid(size_t(s.side) * size_t(s.side), s.ground);
    // Cell (2, 3) on a map of side 10 is at index 2 * 10 + 3 = 23. OverviewPicture and WriteMap
    // repeat this formula, so the three have to change together.
    auto at = [&](int32_t x, int32_t y) -> std::string& { return grid[size_t(x) * size_t(s.side) + size_t(y)]; };
    // Rows are read as text, so the row number is y and the place in the row is x. Rows and
    // letters beyond the side are ignored, and cells that a short row doesn't reach keep the
    // ground.
    for (size_t y = 0; y < s.rows.size() && y < size_t(s.side); ++y)
        for (size_t x = 0; x < s.rows[y].size() && x < size_t(s.side); ++x) {
            const std::string id = TerrainLetter(s.rows[y][x]);
            if (id.empty())
                throw CStringError(std::string("WriteScenarioDb: unknown terrain letter '") + s.rows[y][x] + "'");
            at(int32_t(x), int32_t(y)) = id;
        }
    // Areas are clipped to the map, with right and bottom exclusive: on side 10, left 8 and right
    // 12 cover x 8 and 9. Where areas overlap, the later one wins.
    for (const ScenarioDescription::Area& a : s.areas)
        for (int32_t x = std::max(a.rect.left, 0); x < std::min(a.rect.right, s.side); ++x)
            for (int32_t y = std::max(a.rect.top, 0); y < std::min(a.rect.bottom, s.side); ++y)
                at(x, y) = a.terrain;
    return grid;
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, giving the little-endian order that BMP files use: 1078 (0x436) comes out as 36
// 04 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The overview picture as the picture fields hold it, a packed 8-bit BMP file: every cell a
// square of its terrain's map colour in the scenario palette.
std::vector<uint8_t> OverviewPicture(const std::vector<std::string>& grid, int32_t side, int32_t scale,
                                     const CGlobalTypes& globals)
{
    const uint32_t width = uint32_t(side * scale);
    // BMP rows are padded to a multiple of four bytes. Side 30 at scale 3 gives width 90, stride
    // 92 and a file of 1078 + 92 * 90 = 9358 bytes. The map is square, so width also serves as the
    // height.
    const uint32_t stride = (width + 3) & ~3u;
    const uint32_t bitsOffset = 14 + 40 + 256 * 4;
    const uint32_t fileSize = bitsOffset + stride * width;
    std::vector<uint8_t> out;
    out.reserve(fileSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, fileSize);
    Put32(out, 0);
    Put32(out, bitsOffset);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, width);  // positive: the bottom row comes first
    Put16(out, 1);
    Put16(out, 8);
    for (uint32_t v : {0u, stride * width, 0u, 0u, 0u, 0u})
        Put32(out, v);
    // BMP palette entries run blue, green, red and a spare byte, unlike PALETTEENTRY, which starts
    // with red. GenerateScenarios builds the catalogue with this same palette, so the colour
    // indices written below fit it.
    for (const PALETTEENTRY& e : ScenarioPalette()) {
        out.push_back(e.peBlue);
        out.push_back(e.peGreen);
        out.push_back(e.peRed);
        out.push_back(0);
    }
    // Counts down from width - 1 to 0; testing before the decrement ends the loop without using a
    // wrapped unsigned value. Integer division maps several picture rows to one cell: at scale 3,
    // rows 3 to 5 show y = 1.
    for (uint32_t row = width; row-- > 0;) {
        const int32_t y = int32_t(row) / scale;
        for (uint32_t column = 0; column < stride; ++column) {
            uint8_t index = 0;
            if (column < width) {
                const int32_t x = int32_t(column) / scale;
                // The lookup result is used without a test because WriteScenarioDb has already
                // thrown for a terrain id the catalogue doesn't know.
                globals.get_terrain_types()->lookup(grid[size_t(x) * size_t(side) + size_t(y)])->get_map_colour(index);
            }
            out.push_back(index);
        }
    }
    return out;
}

// Goes from the number in the description to a catalogue index and from there to the type. It
// throws rather than return null, so callers can use the result at once. UnitType does the same
// with the tech level as part of the key.
const CBuildingType* BuildingType(const CGlobalTypes& globals, int32_t value)
{
    const CBuildingTypeId id(globals.get_building_type_ids()->get_index(long(value)));
    const CBuildingType* type = globals.get_building_types()->find(id);
    if (!type)
        throw CStringError("WriteScenarioDb: no building type " + std::to_string(value));
    return type;
}

const CUnitType* UnitType(const CGlobalTypes& globals, int32_t value, int32_t level)
{
    const CUnitTypeId id(globals.get_unit_type_ids()->get_index(long(value)));
    const CUnitType* type = globals.get_unit_types()->find(id, level);
    if (!type)
        throw CStringError("WriteScenarioDb: no unit type " + std::to_string(value) + " level " +
                           std::to_string(level));
    return type;
}

void WriteInfo(CDaoDatabase& db, const ScenarioDescription& s, const std::vector<std::string>& grid,
               const CGlobalTypes& globals)
{
    RowWriter w(db, "Scenario Info");
    w.begin();
    // The description has one text for each of these fields, so both languages receive the same
    // words.
    for (const char* language : {"ENGLISH", "GERMAN"}) {
        w.set_text(std::string("Title") + language, s.title);
        w.set_text(std::string("ProvinceName") + language, s.provinceName);
        w.set_text(std::string("Description") + language, s.description);
        w.set_text(std::string("Aftermath") + language, s.aftermath);
    }
    w.set("turn_qty", s.turnQty).set("necessary_unit", s.necessaryUnit);
    // The same picture at two and three pixels per cell: a side of 96 gives squares of 192 and 288
    // pixels.
    w.set_binary("MapScreen640", OverviewPicture(grid, s.side, 2, globals));
    w.set_binary("MapScreen1024", OverviewPicture(grid, s.side, 3, globals));
    w.set("NextID_Units", s.nextIdUnits).set("NextID_Buildings", s.nextIdBuildings);
    w.set("One Off Deployment", s.oneOffDeployment).set("Credits", s.credits);
    w.set_bool("CounterAttack", s.counterAttack);
    w.end();
}

void WriteMap(CDaoDatabase& db, const ScenarioDescription& s, const std::vector<std::string>& grid)
{
    RowWriter w(db, "map");
    for (int32_t y = 0; y < s.side; ++y)
        for (int32_t x = 0; x < s.side; ++x) {
            const std::string& id = grid[size_t(x) * size_t(s.side) + size_t(y)];
            w.begin().set("PosX", x).set("PosY", y).set_text("TerrainImg", id).end();
        }
}

void WriteObjects(CDaoDatabase& db, const ScenarioDescription& s, const CGlobalTypes& globals)
{
    {
        RowWriter w(db, "Roads On Map");
        for (const auto& r : s.roads)
            w.begin().set("roadtype", r.type).set("PosX", r.x).set("PosY", r.y).set("playerOwner", r.owner).end();
    }
    {
        RowWriter w(db, "Mines On Map");
        for (const auto& m : s.mines) {
            // A new mine is known to its own side only.
            const bool computer = m.owner == 0;
            w.begin().set("typeID", m.type).set("PosX", m.x).set("PosY", m.y).set_bool("armed", m.armed);
            // Owner 0 is the computer. A mine of player 2 gets hidden_AI set and hidden_1 to
            // hidden_4 clear; a mine of the computer gets the opposite.
            w.set_bool("hidden_AI", !computer);
            for (const char* f : {"hidden_1", "hidden_2", "hidden_3", "hidden_4"})
                w.set_bool(f, computer);
            w.set("playerOwner", m.owner).end();
        }
    }
    {
        RowWriter w(db, "Walls On Map");
        for (const auto& wall : s.walls) {
            const CWallType* type = globals.get_wall_types()->find(static_cast<walltype>(wall.type));
            // A negative armour asks for the value of the type, while 0 is kept as given. An
            // unknown wall type doesn't throw, as an unknown unit type does; it yields 0.
            const int32_t armour = wall.armour >= 0 ? wall.armour : type ? type->get_armor() : 0;
            w.begin().set("roadtype", wall.type).set("currentAR", armour).set("PosX", wall.x);
            w.set("PosY", wall.y).set("playerOwner", wall.owner).set_bool("isDamaged", wall.damaged).end();
        }
    }
    {
        RowWriter w(db, "Buildings On Map");
        for (const auto& b : s.buildings) {
            const int32_t armour = b.armour >= 0 ? b.armour : BuildingType(globals, b.type)->get_armor();
            w.begin().set("id", b.id).set("buildingType", b.type).set("playerOwner", b.owner);
            w.set("currentAR", armour).set("PosX", b.x).set("PosY", b.y).end();
        }
    }
    {
        // Three recordsets are open together, since a unit and its order lists are written in one
        // pass. The lists refer back through Unit Id; a unit without orders adds nothing to them.
        RowWriter units(db, "Units On Map");
        RowWriter cells(db, "Unit Order Pos List");
        RowWriter ids(db, "Unit Order ID List");
        for (const auto& u : s.units) {
            // Looked up even when armour and action points are given, so an unknown type or level
            // stops the export.
            const CUnitType* type = UnitType(globals, u.type, u.level);
            units.begin().set("ID", u.id).set("unitType", u.type).set("unitTL", u.level);
            units.set("playerOwner", u.owner).set_short("facing", u.facing);
            units.set("currentAR", u.armour >= 0 ? u.armour : type->get_armor());
            units.set("currentAP", u.actionPoints >= 0 ? u.actionPoints : type->get_action_points());
            units.set("negAP", u.negativeAp).set("PosX", u.x).set("PosY", u.y).set("OrderID", u.order);
            units.set("Turn", u.turn).set_short("Probability", u.probability).set("EnemyUnitType", u.enemyType);
            units.end();
            for (const CPoint& c : u.orderCells)
                cells.begin().set("Unit Id", u.id).set("PosX", c.x).set("PosY", c.y).end();
            for (int32_t id : u.orderIds)
                ids.begin().set("Unit Id", u.id).set("Id", id).end();
        }
    }
    {
        RowWriter w(db, "Ruins On Map");
        for (const auto& r : s.ruins)
            w.begin().set_text("id", r.id).set("PosX", r.x).set("PosY", r.y).end();
    }
    {
        RowWriter w(db, "HQ On Map");
        for (const auto& h : s.hq)
            w.begin().set("PosX", h.x).set("PosY", h.y).set("playerOwner", h.owner).end();
    }
    {
        RowWriter w(db, "Deployment");
        // A zone becomes one row per cell, with right and bottom exclusive: left 0, right 3, top
        // 0, bottom 2 gives 6 rows.
        for (const auto& z : s.zones)
            for (int32_t y = z.cells.top; y < z.cells.bottom; ++y)
                for (int32_t x = z.cells.left; x < z.cells.right; ++x)
                    w.begin().set("player", z.player).set("PosX", x).set("PosY", y).set("Turn", z.turn).end();
    }
}

void WriteSchedule(CDaoDatabase& db, const ScenarioDescription& s)
{
    {
        RowWriter w(db, "Objective");
        w.begin().set("ObjectifId", s.objective.type).set("TurnNumber", s.objective.turnNumber).end();
    }
    {
        RowWriter w(db, "Objectives ID List");
        for (int32_t id : s.objective.ids)
            w.begin().set("Id", id).end();
    }
    {
        RowWriter w(db, "Objectives Pos List");
        for (const CPoint& c : s.objective.cells)
            w.begin().set("PosX", c.x).set("PosY", c.y).end();
    }
    // Shared by two tables, which therefore need the same fields; CreateTables makes both in one
    // loop.
    auto arrivals = [&](const char* table, const std::vector<ScenarioDescription::Arrival>& list) {
        RowWriter w(db, table);
        for (const auto& a : list)
            w.begin().set("UnitID", a.unitId).set("type", a.type).set("PosX", a.x).set("PosY", a.y)
                .set("turn", a.turn).end();
    };
    arrivals("Reinforcement", s.reinforcements);
    arrivals("Counter Attack", s.counterAttackForce);
    {
        RowWriter w(db, "Automated Units");
        for (const auto& a : s.automated)
            w.begin().set("AutomatedType", a.type).set("StartX", a.startX).set("StartY", a.startY)
                .set("DestX", a.destX).set("DestY", a.destY).set("TurnArrival", a.turn).end();
    }
    auto available = [&](const char* table, const std::vector<ScenarioDescription::Available>& list) {
        RowWriter w(db, table);
        for (const auto& a : list)
            w.begin().set("Enum", a.value).set_bool("Available", a.available).end();
    };
    available("One Off Units Available", s.oneOffUnits);
    available("One Off Automated Available", s.oneOffAutomated);
}

} // namespace

// The names returned must exist in the Terrain Types table of the rules database. An unknown
// letter gives an empty string, which TerrainGrid turns into an error.
std::string TerrainLetter(char letter)
{
    switch (letter) {
    case '.':
        return "GRASS";
    case ',':
        return "DESERT";
    case 'b':
        return "BURNT";
    case '~':
        return "RIVER";
    case 's':
        return "SHALLOW";
    case 'D':
        return "DEEPSEA";
    case 'r':
        return "ROCK";
    case 'f':
        return "FOREST";
    case 'c':
        return "CLIFF";
    default:
        return "";
    }
}

PaletteEntries256 ScenarioPalette()
{
    PaletteEntries256 p{};
    // A 6 by 6 by 6 colour cube in steps of 51, with blue changing fastest. Entry 100 has red 2 *
    // 51 = 102, green 4 * 51 = 204 and blue 204; entry 215 is white.
    for (int i = 0; i < 216; ++i)
        p[size_t(i)] = PALETTEENTRY{uint8_t(51 * (i / 36)), uint8_t(51 * (i / 6 % 6)), uint8_t(51 * (i % 6)), 0};
    // Forty greys fill the rest, from 0 at entry 216 and 6 at entry 217 up to 255 at entry 255.
    for (int i = 216; i < 256; ++i) {
        const auto grey = uint8_t((i - 216) * 255 / 39);
        p[size_t(i)] = PALETTEENTRY{grey, grey, grey, 0};
    }
    return p;
}

void WriteScenarioDb(const std::string& path, const ScenarioDescription& scenario,
                     const CGlobalTypes& globals)
{
    // These checks come before the file is made, so a bad side, letter or terrain leaves nothing
    // on disk.
    const std::vector<std::string> grid = TerrainGrid(scenario);
    for (const std::string& id : grid)
        if (!globals.get_terrain_types()->lookup(id))
            throw CStringError("WriteScenarioDb: unknown terrain " + id);
    CDaoDatabase db;
    try {
        // Creation has its own handler because it can fail when the path is already taken; the
        // cleanup below would then delete a file that this call didn't make.
        db.Create(path, DaoConnectString(DbPasswords().m_scenario));
    } catch (const CDaoException& e) {
        throw CStringError("WriteScenarioDb: " + DaoExceptionText(e));
    }
    // From here on the file is ours: a failure removes it rather than leave half a scenario.
    try {
        db.BeginTrans();
        CreateTables(db);
        WriteInfo(db, scenario, grid, globals);
        WriteMap(db, scenario, grid);
        WriteObjects(db, scenario, globals);
        WriteSchedule(db, scenario);
        db.CommitTrans();
        db.Close();
    } catch (const CDaoException& e) {
        // Closed before it is removed, since Windows normally refuses to delete a file that is
        // still open.
        db.Close();
        std::filesystem::remove(path);
        throw CStringError("WriteScenarioDb: " + DaoExceptionText(e));
    } catch (const CStringError&) {
        // Errors from BuildingType and UnitType arrive here. They already have the type callers
        // expect, so after the same cleanup they go on unchanged.
        db.Close();
        std::filesystem::remove(path);
        throw;
    }
}

void GenerateScenarios(const DataStepContext& ctx)
{
    const CGlobalTypes globals(0, 0, ScenarioPalette(), ctx.dataDir + "Global.mdb");
    for (const DemoScenario& demo : DemoScenarios()) {
        const std::filesystem::path path = std::filesystem::path(ctx.dataDir) / demo.path;
        // The folder is made for a path that lies in a subfolder; one that exists is no error. The
        // old file goes next, because WriteScenarioDb creates a new one.
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::remove(path);
        WriteScenarioDb(path.string(), demo.scenario, globals);
    }
}
