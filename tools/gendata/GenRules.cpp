/*
 * Builds the rules database of the demo data set from values held in the code, and lists the
 * picture names that a loaded catalogue derives. WriteRulesDb creates the database and hands it to
 * a chain of writers; each declares its tables through Table, which issues the CREATE TABLE and
 * then one INSERT per row. The tables refer to one another by number or text id, so type ids,
 * terrain ids and building prerequisites must agree between writers. ListRulesImageNames works
 * from the loaded types instead: it asks them for names and returns a sorted list without repeats.
 */
#include "tools/gendata/GenRules.h"

#include "model/db/DaoHelpers.h"
#include "model/db/DbPasswords.h"
#include "model/lists/StringList2.h"
#include "model/objects/WallChunk.h"
#include "model/types/AutoUnitType.h"
#include "model/types/BuildingType.h"
#include "model/types/GlobalTypes.h"
#include "model/types/MineType.h"
#include "model/types/RoadType.h"
#include "model/types/RuinType.h"
#include "model/types/TerrainType.h"
#include "model/types/UnitType.h"
#include "model/types/WallType.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<long long, std::string>;
using Row = std::vector<Value>;

struct Column {
    const char* name;
    const char* type;
};

// Makes a SQL text literal. A quote inside the text is doubled, or it would end the literal early:
// colony's becomes 'colony''s'. The encyclopedia text in WriteUnits needs this.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// One table being filled. Constructing it creates the table, so a second Table with the same name
// would fail; add() then appends rows. It holds a reference to the database, which has to outlive
// it.
class Table {
public:
    Table(CDaoDatabase& db, std::string name, std::vector<Column> columns)
        : m_db(db), m_name(std::move(name)), m_columns(std::move(columns))
    {
        std::string sql = "CREATE TABLE [" + m_name + "] (";
        for (size_t i = 0; i < m_columns.size(); ++i)
            sql += (i ? ", [" : "[") + std::string(m_columns[i].name) + "] " + m_columns[i].type;
        m_db.Execute(sql + ");");
    }

    void add(const Row& row)
    {
        // The INSERT names no columns, so values are matched by position alone and a value left
        // out would shift the ones after it. The count check stops that before any SQL runs; it
        // can't notice two values that have changed places.
        if (row.size() != m_columns.size())
            throw CStringError("GenerateRulesDb: row of [" + m_name + "] has " +
                               std::to_string(row.size()) + " values for " +
                               std::to_string(m_columns.size()) + " columns");
        std::string sql = "INSERT INTO [" + m_name + "] VALUES (";
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                sql += ", ";
            // The type held by the variant picks the SQL form: numbers go in bare, text goes
            // through Quote. Yes and No are plain numbers, so a YESNO column receives -1 or 0.
            if (const auto* n = std::get_if<long long>(&row[i]))
                sql += std::to_string(*n);
            else
                sql += Quote(std::get<std::string>(row[i]));
        }
        m_db.Execute(sql + ");");
    }

private:
    CDaoDatabase& m_db;
    std::string m_name;
    std::vector<Column> m_columns;
};

// Jet keeps a true YESNO value as -1, not 1.
constexpr long long Yes = -1;
constexpr long long No = 0;
// Marks an absent type or frame. Zero can't serve, because 0 is the infantry and the headquarters.
// It fills the Prerequisite of the headquarters, the transformIntoUnit of buildings that name no
// unit, and the lookup rows called NONE.
constexpr long long None = 65535;

// Unit type ids.
enum : long long { uInfantry, uTank, uHover, uGrav, uBoat, uArtillery, uTeleporter, uConvoy, uTurret, uMax = 99 };
// Building type ids.
enum : long long {
    // Numbered from 0 in this order: bHQ 0, bFactory 6, bAirfield 11. The numbers are stored as
    // typeID and Prerequisite and also feed the frame arithmetic in WriteBuildings, so a new type
    // belongs at the end.
    bHQ, bSatellite, bDeploy, bDeploy2, bDeploy3, bDeploy4, bFactory, bResearch, bRefinery,
    bHarbour, bTurret, bAirfield
};

// Ties the numeric type ids to text ids, one table for units and one for buildings. A type added
// to the enums needs a row here as well.
void WriteLookups(CDaoDatabase& db)
{
    Table units(db, "Unit Type Id Lookup", {{"Enum", "LONG"}, {"UnitTypeId", "TEXT"}});
    for (const auto& [v, n] : std::initializer_list<std::pair<long long, const char*>>{
             {uInfantry, "H_Infantry"}, {uTank, "H_Tank"}, {uHover, "H_Hover"}, {uGrav, "H_Grav"},
             {uBoat, "H_Boat"}, {uArtillery, "H_Artillery"}, {uTeleporter, "H_Teleporter"},
             {uConvoy, "H_Convoy"}, {uTurret, "H_Turret"}, {uMax, "MAX"}, {None, "NONE"}})
        units.add({v, std::string(n)});

    Table buildings(db, "Building Type Id Lookup", {{"Enum", "LONG"}, {"BuildingTypeId", "TEXT"}});
    for (const auto& [v, n] : std::initializer_list<std::pair<long long, const char*>>{
             {bHQ, "H_Center_HQ"}, {bSatellite, "H_Center_Satellite"},
             {bDeploy, "H_Center_Deployment"}, {bDeploy2, "H_Center_Deployment2"},
             {bDeploy3, "H_Center_Deployment3"}, {bDeploy4, "H_Center_Deployment4"},
             {bFactory, "H_Factory"}, {bResearch, "H_Research"}, {bRefinery, "H_Refinery"},
             {bHarbour, "H_Harbour"}, {bTurret, "H_Turret"}, {bAirfield, "H_Airfield"},
             {None, "NONE"}})
        buildings.add({v, std::string(n)});
}

// The ids written here are the words that TerrainLetter returns for the scenario maps, and
// WriteScenarioDb rejects a map with a terrain the catalogue can't find. Renaming a terrain means
// changing both places.
void WriteTerrain(CDaoDatabase& db)
{
    Table t(db, "Terrain Types",
            {{"id", "TEXT"}, {"can_fire_through", "YESNO"}, {"burned_id", "TEXT"}, {"type", "LONG"},
             {"Overlapping", "YESNO"}, {"Color_RED", "LONG"}, {"Color_GREEN", "LONG"},
             {"Color_BLUE", "LONG"}});
    // One terrain or more for every terrain class of the movement and placement rules.
    t.add({std::string("DEEPSEA"), Yes, std::string(""), 0LL, No, 0LL, 0LL, 128LL});
    t.add({std::string("RIVER"), Yes, std::string(""), 1LL, No, 0LL, 96LL, 255LL});
    t.add({std::string("SHALLOW"), Yes, std::string(""), 2LL, No, 64LL, 160LL, 255LL});
    // GRASS and FOREST give BURNT as their burned_id, which has a row of its own below. GRASS,
    // DESERT and BURNT share type 3, so the type doesn't identify a terrain; the id does.
    t.add({std::string("GRASS"), Yes, std::string("BURNT"), 3LL, No, 0LL, 160LL, 0LL});
    t.add({std::string("DESERT"), Yes, std::string(""), 3LL, No, 224LL, 200LL, 120LL});
    t.add({std::string("BURNT"), Yes, std::string(""), 3LL, No, 64LL, 48LL, 32LL});
    t.add({std::string("ROCK"), No, std::string(""), 4LL, Yes, 128LL, 128LL, 128LL});
    t.add({std::string("FOREST"), No, std::string("BURNT"), 5LL, Yes, 0LL, 96LL, 0LL});
    t.add({std::string("CLIFF"), No, std::string(""), 6LL, Yes, 96LL, 64LL, 48LL});
}

// The encyclopedia frames of the three tables follow on from one another: roads 1 and 2, walls 3
// to 5, mines 6 and 7. Units start at 10, buildings at 20 and automated units at 40, which leaves
// 8 and 9 free here.
void WriteRoadsWallsMines(CDaoDatabase& db)
{
    Table r(db, "Road Types",
            {{"nameENGLISH", "TEXT"}, {"nameGERMAN", "TEXT"}, {"RoadType", "LONG"},
             {"canBeBuilt", "YESNO"}, {"Cost", "LONG"}, {"Recycle", "LONG"}, {"ar", "LONG"},
             {"img_id", "TEXT"}, {"EncyclopediaENGLISH", "TEXT"}, {"EncyclopediaGERMAN", "TEXT"},
             {"EncyclopediaFrame", "LONG"}});
    r.add({std::string("Road"), std::string("Strasse"), 0LL, Yes, 10LL, 5LL, 20LL, std::string("RD"),
           std::string("A paved road: units move faster on it."),
           std::string("Eine befestigte Strasse."), 1LL});
    r.add({std::string("Bridge road"), std::string("Brueckenstrasse"), 1LL, Yes, 40LL, 20LL, 60LL,
           std::string("BR"), std::string("A road that can cross rivers on bridges."),
           std::string("Eine Strasse mit Bruecken."), 2LL});

    // Prerequisite holds a building type id. Stronger walls need a later building: the fence bHQ,
    // the wall bFactory, the fortress wall bResearch.
    Table w(db, "Wall Types",
            {{"nameENGLISH", "TEXT"}, {"nameGERMAN", "TEXT"}, {"WallType", "LONG"},
             {"canBeBuilt", "YESNO"}, {"Cost", "LONG"}, {"Recycle", "LONG"}, {"Armor", "LONG"},
             {"img_id", "TEXT"}, {"EncyclopediaENGLISH", "TEXT"}, {"EncyclopediaGERMAN", "TEXT"},
             {"EncyclopediaFrame", "LONG"}, {"Prerequisite", "LONG"}});
    w.add({std::string("Fence"), std::string("Zaun"), 0LL, Yes, 5LL, 2LL, 30LL, std::string("WF"),
           std::string("A light fence."), std::string("Ein leichter Zaun."), 3LL, bHQ});
    w.add({std::string("Wall"), std::string("Mauer"), 1LL, Yes, 20LL, 10LL, 120LL, std::string("WL"),
           std::string("A concrete wall."), std::string("Eine Betonmauer."), 4LL, bFactory});
    w.add({std::string("Fortress wall"), std::string("Festungsmauer"), 2LL, Yes, 60LL, 30LL, 300LL,
           std::string("WH"), std::string("A heavy fortress wall."), std::string("Eine Festungsmauer."),
           5LL, bResearch});

    Table m(db, "Mine Types",
            {{"nameENGLISH", "TEXT"}, {"nameGERMAN", "TEXT"}, {"typeID", "LONG"},
             {"affectUnit_grav", "YESNO"}, {"affectUnit_ground", "YESNO"}, {"affectUnit_water", "YESNO"},
             {"damageType", "LONG"}, {"damageBase", "LONG"}, {"damageRandom", "LONG"},
             {"deployTerrain", "LONG"}, {"CanBuy", "YESNO"}, {"Cost", "LONG"}, {"Recycle", "LONG"},
             {"listboxImageID", "TEXT"}, {"ImageID", "TEXT"}, {"EncyclopediaENGLISH", "TEXT"},
             {"EncyclopediaGERMAN", "TEXT"}, {"EncyclopediaFrame", "LONG"}, {"Prerequisite", "LONG"},
             {"ExplosionAnimation", "LONG"}});
    m.add({std::string("Land mine"), std::string("Landmine"), 0LL, No, Yes, No, 0LL, 40LL, 20LL, 3LL,
           Yes, 15LL, 5LL, std::string("LMINE"), std::string("MNL"),
           std::string("A mine that goes off under ground units."), std::string("Eine Landmine."), 6LL,
           bFactory, 1LL});
    m.add({std::string("Sea mine"), std::string("Seemine"), 1LL, Yes, Yes, Yes, 1LL, 30LL, 30LL, 1LL,
           Yes, 25LL, 10LL, std::string("SMINE"), std::string("MNS"),
           std::string("A mine that drains action points."), std::string("Eine Seemine."), 7LL,
           bHarbour, 1LL});
}

// Base values of one unit type, from which WriteUnits derives a row per tech level. convoy and aa
// hold Yes or No as numbers. In a long run of fields of one type, two swapped numbers still
// compile, so count positions when you edit a definition.
struct UnitDef {
    long long type;
    const char* name;
    const char* image;
    long long movement;
    long long category;
    long long race;
    long long sizeX, sizeY;
    long long cost;
    long long armor;
    long long ap;
    long long apShoot;
    long long weaponRange;  // 0: unarmed
    long long damageBase, damageRandom, damageArea;
    long long aiCategory;
    long long prerequisite;
    long long levels;
    long long convoy;
    long long aa;
    const char* ruin;
};

// Expands the unit definitions into one row per tech level, with the rising values computed from
// the base. The full set gives 24 rows; the small one gives 11, from six types with at most two
// levels.
void WriteUnits(CDaoDatabase& db, bool small)
{
    Table u(db, "Unit Types",
            {{"NameENGLISH", "TEXT"}, {"NameGERMAN", "TEXT"}, {"typeID", "LONG"}, {"category", "LONG"},
             {"Race", "LONG"}, {"isConvoy", "YESNO"}, {"isAiTarget", "YESNO"}, {"Facings", "LONG"},
             {"SizeX", "LONG"}, {"SizeY", "LONG"}, {"Cost", "LONG"}, {"IsLeader", "YESNO"},
             {"IsAA", "YESNO"}, {"MineDetectionRange", "LONG"}, {"Movement", "LONG"},
             {"immunityToPermanentEffects", "YESNO"}, {"affectedByOverwatch", "YESNO"},
             {"canOverwatch", "YESNO"}, {"WeaponRange", "LONG"}, {"WeaponMinimumRange", "LONG"},
             {"WeaponType", "LONG"}, {"unitTechLevel", "LONG"}, {"costToNextTL", "LONG"},
             {"ActionPoints", "LONG"}, {"actionpointsShoot", "LONG"}, {"Armor", "LONG"},
             {"unitHasWeapon", "YESNO"}, {"DamageType", "LONG"}, {"Damagebase", "LONG"},
             {"DamageRandom", "LONG"}, {"DamageArea", "LONG"}, {"DamageAA", "LONG"},
             {"AIcategory", "LONG"}, {"facingsImageId", "TEXT"}, {"ruinImageId", "TEXT"},
             {"EncyclopediaENGLISH", "TEXT"}, {"EncyclopediaGERMAN", "TEXT"},
             {"EncyclopediaFrame", "LONG"}, {"weaponNameENGLISH", "TEXT"},
             {"weaponNameGERMAN", "TEXT"}, {"Prerequisite", "LONG"},
             {"MoveStartAnimation_Begin", "LONG"}, {"MoveAnimation_Begin", "LONG"},
             {"MoveAnimation_PixSpeed", "LONG"}, {"MoveEndAnimation_Begin", "LONG"},
             {"ShootBeginAnimation_Begin", "LONG"}, {"ShootShootAnimation_Begin", "LONG"},
             {"ShootEndAnimation_Begin", "LONG"}, {"ShootProjectileAnimation_Begin", "LONG"},
             {"ShootProjectileAnimation_PixOffset", "LONG"},
             {"ShootProjectileAnimation_PixSpeed", "LONG"}, {"ShootProjectileAnimation_Curve", "LONG"},
             {"ShootImpactAnimation_Begin", "LONG"}, {"ExplosionAnimation_Begin", "LONG"}});

    // Movement kinds: 1 infantry, 2 tracked, 3 hover, 9 grav, 6 water, 7 teleport, 0 fixed.
    const std::vector<UnitDef> all = {
        {uInfantry, "Infantry", "INF", 1, 0, 0, 1, 1, 100, 30, 12, 4, 4, 8, 4, 1, 0, bHQ, 4, No, No, "UHRUI000"},
        {uTank, "Battle tank", "TANK", 2, 1, 0, 1, 1, 150, 120, 10, 5, 6, 25, 10, 1, 1, bFactory, 4, No, No, "UHRUI001"},
        {uHover, "Hover craft", "HOV", 3, 1, 0, 1, 1, 180, 80, 14, 5, 5, 18, 6, 1, 2, bFactory, 3, No, No, "UHRUI001"},
        {uGrav, "Grav fighter", "GRV", 9, 2, 1, 1, 1, 333, 70, 16, 4, 7, 20, 10, 1, 3, bAirfield, 3, No, Yes, ""},
        {uBoat, "Patrol boat", "BOAT", 6, 1, 0, 2, 1, 200, 90, 12, 6, 8, 22, 8, 1, 4, bHarbour, 2, No, No, "UHRUI002"},
        {uArtillery, "Artillery", "ART", 2, 1, 0, 1, 1, 250, 60, 8, 8, 14, 35, 15, 3, 5, bResearch, 3, No, No, "UHRUI001"},
        {uTeleporter, "Phase trooper", "PHT", 7, 0, 1, 1, 1, 300, 40, 12, 6, 3, 15, 5, 1, 6, bResearch, 2, No, No, "UTRUI000"},
        {uConvoy, "Supply convoy", "CNV", 2, 2, 0, 1, 1, 120, 50, 10, 1, 0, 0, 0, 1, 9, bFactory, 2, Yes, No, "UBRUIXXX"},
        {uTurret, "Gun turret", "TUR", 0, 1, 0, 1, 1, 200, 150, 8, 4, 7, 30, 10, 1, 10, bTurret, 1, No, Yes, "UHRUI002"},
    };
    // Covers the movement kinds in the list except hover (3), with one type for each. The convoy
    // is left out too, so the small catalogue has no unarmed unit.
    const std::vector<long long> smallSet = {uInfantry, uTank, uGrav, uBoat, uTeleporter, uTurret};

    for (const UnitDef& s : all) {
        if (small && std::find(smallSet.begin(), smallSet.end(), s.type) == smallSet.end())
            continue;
        // Capped before the loop because the last level is found by comparing with this count. In
        // the small set the tank's level 1 is its last and gets costToNextTL 0, where the full set
        // gives 150.
        const long long levels = small ? std::min<long long>(s.levels, 2) : s.levels;
        for (long long tl = 0; tl < levels; ++tl) {
            // Taken from the base range, not from the stored WeaponRange, which grows by one per
            // level. The convoy has base range 0 and so counts as unarmed at level 1 too.
            const bool armed = s.weaponRange > 0;
            const bool teleport = s.movement == 7;
            const bool fixed = s.movement == 0;
            // Gives a type a block of 100 frames, shared by its tech levels. The tank (type 1)
            // starts at 101: moving begins at 109, shooting at 125, the explosion at 149. Offsets
            // go up to 48, so blocks don't overlap. Starting from 1 also keeps the first infantry
            // frame distinct from the 0 written where a unit has no such animation.
            const long long frame = 1 + 100 * s.type;  // frames counted from 1
            // The values follow the column order above. In the full set the tank at tl 1 becomes
            // "Battle tank Mk2" with range 6 + 1 = 7, action points 11, armour 120 + 10 = 130,
            // base damage 25 + 3 = 28 and 150 to the next level. The purchase cost doesn't change
            // with the level.
            u.add({std::string(s.name) + (tl ? " Mk" + std::to_string(tl + 1) : std::string()),
                   std::string(s.name) + (tl ? " Typ " + std::to_string(tl + 1) : std::string()),
                   s.type, s.category, s.race, s.convoy, Yes, fixed ? 0LL : 1LL, s.sizeX, s.sizeY,
                   s.cost, tl == 0 && s.type == uInfantry ? Yes : No, s.aa,
                   s.type == uInfantry ? 2LL : 0LL, s.movement, No,
                   s.movement == 9 ? No : Yes, armed ? Yes : No, s.weaponRange + tl,
                   s.type == uArtillery ? 2LL : 0LL, armed ? (s.aa == Yes ? 1LL : 0LL) : 2LL, tl,
                   tl + 1 < levels ? 100LL + 50LL * tl : 0LL, s.ap + tl, armed ? s.apShoot : 1LL,
                   s.armor + 10 * tl, armed ? Yes : No, s.type == uGrav ? 1LL : 0LL,
                   s.damageBase + 3 * tl, s.damageRandom, s.damageArea, s.aa == Yes ? 60LL : 0LL,
                   s.aiCategory, std::string(s.image), std::string(s.ruin),
                   std::string("The ") + s.name + " of the colony's army.",
                   std::string("Einheit ") + s.name + ".", 10LL + s.type,
                   armed ? std::string(s.name) + " gun" : std::string("None"),
                   armed ? std::string(s.name) + " Kanone" : std::string("Keine"), s.prerequisite,
                   fixed || teleport ? 0LL : frame, teleport || fixed ? None : frame + 8,
                   fixed ? 0LL : 4LL, fixed || teleport ? 0LL : frame + 16, armed ? frame + 24 : 0LL,
                   armed ? frame + 28 : 0LL, armed ? frame + 32 : 0LL, armed ? frame + 36 : 0LL,
                   armed ? 10LL : None, armed ? 12LL : None, s.type == uArtillery ? 30LL : 0LL,
                   armed ? frame + 40 : 0LL, frame + 48});
        }
    }
}

// Writes one row per building type. Race 0 and the flags isDestructible, hasRuin and IsAiTarget
// are the same for the whole table, so the add call puts them in and the definitions leave them
// out.
void WriteBuildings(CDaoDatabase& db)
{
    Table b(db, "Building Types",
            {{"NameENGLISH", "TEXT"}, {"NameGERMAN", "TEXT"}, {"Race", "LONG"}, {"typeID", "LONG"},
             {"CanBuild", "YESNO"}, {"uniqueOnMap", "YESNO"}, {"BuildingCat", "LONG"},
             {"isDestructible", "YESNO"}, {"hasRuin", "YESNO"}, {"transformIntoUnit", "LONG"},
             {"SizeX", "LONG"}, {"SizeY", "LONG"}, {"position", "LONG"}, {"Cost", "LONG"},
             {"Recycle", "LONG"}, {"ResProduction", "LONG"}, {"Production", "TEXT"},
             {"TechReward", "LONG"}, {"armor", "LONG"}, {"AIcategory", "LONG"}, {"IsAiTarget", "YESNO"},
             {"ImageId", "TEXT"}, {"DamagedImages", "YESNO"}, {"Prerequisite", "LONG"},
             {"EncyclopediaENGLISH", "TEXT"}, {"EncyclopediaGERMAN", "TEXT"},
             {"EncyclopediaFrame", "LONG"}, {"ExplosionAnimation_Begin", "LONG"}});
    // Filled by position, like UnitDef. unit goes to transformIntoUnit: the gun turret gives
    // uTurret, the others None.
    struct BuildingDef {
        long long type;
        const char* name;
        const char* image;
        long long canBuild, unique, category, unit, sx, sy, position, cost, recycle, resProduction;
        const char* production;
        long long techReward, armor, aiCategory, damaged, prerequisite;
    };
    // Prerequisites lead back to the headquarters, which has None: factory, then research lab,
    // then airfield, and the deployment centres one after another. Keep them free of loops, since
    // a building in a loop would depend on itself.
    const std::vector<BuildingDef> defs = {
        {bHQ, "Headquarters", "HQ1", No, Yes, 0, None, 3, 3, 3, 1000, 0, 50, "Command", 0, 800, 7, Yes, None},
        {bSatellite, "Satellite uplink", "SAT", Yes, Yes, 0, None, 2, 2, 3, 600, 300, 0, "Intelligence", 0, 300, 8, Yes, bHQ},
        {bDeploy, "Deployment centre", "DEP1", Yes, No, 1, None, 2, 2, 3, 300, 150, 0, "Deployment", 0, 250, 9, Yes, bHQ},
        {bDeploy2, "Deployment centre II", "DEP2", Yes, No, 1, None, 2, 2, 3, 350, 170, 0, "Deployment", 0, 280, 9, Yes, bDeploy},
        {bDeploy3, "Deployment centre III", "DEP3", Yes, No, 1, None, 2, 2, 3, 400, 200, 0, "Deployment", 0, 310, 9, Yes, bDeploy2},
        {bDeploy4, "Deployment centre IV", "DEP4", Yes, No, 1, None, 2, 2, 3, 450, 220, 0, "Deployment", 0, 340, 9, Yes, bDeploy3},
        {bFactory, "Factory", "FAC", Yes, No, 1, None, 3, 2, 3, 500, 250, 0, "Units", 0, 400, 10, Yes, bHQ},
        {bResearch, "Research lab", "LAB", Yes, No, 2, None, 2, 2, 3, 700, 350, 0, "Technology", 2, 300, 8, No, bFactory},
        {bRefinery, "Refinery", "REF", Yes, No, 2, None, 2, 2, 3, 400, 200, 120, "Resources", 0, 350, 8, Yes, bHQ},
        {bHarbour, "Harbour", "HRB", Yes, No, 1, None, 2, 2, 1, 450, 200, 0, "Ships", 0, 300, 10, No, bFactory},
        {bTurret, "Gun turret", "TURB", Yes, No, 1, uTurret, 1, 1, 3, 200, 100, 0, "Defence", 0, 150, 10, No, bFactory},
        {bAirfield, "Airfield", "AIR", Yes, No, 1, None, 3, 3, 3, 800, 400, 0, "Aircraft", 1, 350, 10, Yes, bResearch},
    };
    // The explosion frame is 1 + 5 * type, so the factory (6) gets 31 and the airfield (11) gets
    // 56; the headquarters gets None instead. Encyclopedia frames are 20 + type, here 20 to 31.
    for (const BuildingDef& s : defs)
        b.add({std::string(s.name), std::string(s.name) + " (de)", 0LL, s.type, s.canBuild, s.unique,
               s.category, Yes, Yes, s.unit, s.sx, s.sy, s.position, s.cost, s.recycle, s.resProduction,
               std::string(s.production), s.techReward, s.armor, s.aiCategory, Yes,
               std::string(s.image), s.damaged, s.prerequisite,
               std::string("The ") + s.name + " of the colony.", std::string("Gebaeude ") + s.name + ".",
               20LL + s.type, s.type == bHQ ? None : 1 + 5 * s.type});
}

// Fills two tables side by side: one row per type in the first, and numbered properties with text
// values in the second. typeID links them.
void WriteAutomatedUnits(CDaoDatabase& db)
{
    Table a(db, "Automated Units",
            {{"nameENGLISH", "TEXT"}, {"nameGERMAN", "TEXT"}, {"typeID", "LONG"}, {"Cost", "LONG"},
             {"Race", "LONG"}, {"Category", "LONG"}, {"facingsImageID", "TEXT"}, {"cursorID", "TEXT"},
             {"Prerequisite", "LONG"}, {"AnimationOK_Begin", "LONG"}, {"AnimationOK_Qty", "LONG"},
             {"AnimationDamaged_Begin", "LONG"}, {"AnimationDamaged_Qty", "LONG"},
             {"AnimationDestroyed_Begin", "LONG"}, {"AnimationDestroyed_Qty", "LONG"},
             {"AAPosX", "LONG"}, {"AAPosY", "LONG"}, {"FrameAA", "LONG"}, {"FrameAction", "LONG"},
             {"EncyclopediaENGLISH", "TEXT"}, {"EncyclopediaGERMAN", "TEXT"},
             {"EncyclopediaFrame", "LONG"}, {"ExplainENGLISH", "TEXT"}, {"ExplainGERMAN", "TEXT"}});
    Table p(db, "Automated Units Infos", {{"typeID", "LONG"}, {"Property", "LONG"}, {"Value", "TEXT"}});
    struct AutoDef {
        long long type;
        const char* name;
        const char* image;
        const char* cursor;
        long long cost, prerequisite;
    };
    // Categories follow the type ids: 0 destroy, 1 repair, 2 build, 3 mine, 4 drop, 5 transport.
    const std::vector<AutoDef> defs = {
        {0, "Bomber", "BMB", "CBOMB", 300, bAirfield}, {1, "Repair drone", "REP", "CREPAIR", 150, bFactory},
        {2, "Bridge layer", "BLD", "CBUILD", 200, bFactory}, {3, "Mine scanner", "MDT", "CMINE", 120, bResearch},
        {4, "Drop ship", "DRP", "CDROP", 400, bAirfield}, {5, "Transporter", "TRN", "CTRANS", 250, bAirfield},
    };
    for (const AutoDef& s : defs) {
        // The animation frames lie end to end: 8 from frame 1, 4 from frame 9 and 6 from frame 13.
        // Changing a quantity shifts the begin values after it.
        a.add({std::string(s.name), std::string(s.name) + " (de)", s.type, s.cost, 0LL, s.type,
               std::string(s.image), std::string(s.cursor), s.prerequisite, 1LL, 8LL, 9LL, 4LL, 13LL,
               6LL, 40LL, 20LL, 5LL, 7LL, std::string("The ") + s.name + " flies in on call.",
               std::string("Der ") + s.name + ".", 40LL + s.type,
               std::string("Call in a ") + s.name + ".", std::string("Rufe ") + s.name + "."});
        auto prop = [&](long long n, const std::string& v) { p.add({s.type, n, v}); };
        prop(0, "100");
        // Properties 18 to 27 repeat, in order, the ten values from AnimationOK_Begin to
        // FrameAction in the row above. A change to one has to be made in the other.
        prop(18, "1");
        prop(19, "8");
        prop(20, "9");
        prop(21, "4");
        prop(22, "13");
        prop(23, "6");
        prop(24, "40");
        prop(25, "20");
        prop(26, "5");
        prop(27, "7");
        // Extra properties for some types. Bomber and repair drone end up with 14 rows, the mine
        // scanner with 12 and the drop ship with 19; bridge layer and transporter keep the common
        // 11.
        switch (s.type) {
        case 0:
            prop(1, "40");
            prop(2, "AR");
            prop(4, "3");
            break;
        case 1:
            prop(4, "3");
            prop(28, "1");
            prop(35, "1");
            break;
        case 3:
            prop(3, "4");
            break;
        case 4:
            prop(5, std::to_string(uInfantry));
            prop(7, "2");
            prop(8, "0");
            prop(9, "1");
            prop(10, "1");
            prop(11, "0");
            prop(29, "0");
            prop(30, "2");
            break;
        default:
            break;
        }
    }
}

// The first letter of the id decides both flags: ruins starting with U can be fired and moved
// through, those starting with B can't. UHRUI001, for example, is the ruin that WriteUnits gives
// the tank.
void WriteRuins(CDaoDatabase& db)
{
    Table r(db, "Ruin Types",
            {{"id", "TEXT"}, {"can_fire_through", "YESNO"}, {"can_move_through", "YESNO"},
             {"Color_RED", "LONG"}, {"Color_GREEN", "LONG"}, {"Color_BLUE", "LONG"}});
    for (const char* id : {"BHRUI000", "BHRUI001", "BHRUI002", "BTRUI000", "BTRUI001", "BBRUI000",
                           "BMRUI000", "UHRUI000", "UHRUI001", "UHRUI002", "UTRUI000"})
        r.add({std::string(id), id[0] == 'U' ? Yes : No, id[0] == 'U' ? Yes : No, 96LL, 80LL, 64LL});
}

void WriteAiAndTables(CDaoDatabase& db)
{
    Table ai(db, "AI Priority", {{"AiSource", "LONG"}, {"AiTarget", "LONG"}, {"Priority", "LONG"}});
    // Covers categories 0 to 10 on both sides, 121 rows, which takes in the AIcategory values of
    // the units and buildings above. The formula keeps priorities between 10 and 99: source 0
    // against target 10 gives 10 + 130 % 90 = 50. A category above 10 would have no row.
    for (long long s = 0; s <= 10; ++s)
        for (long long t = 0; t <= 10; ++t)
            ai.add({s, t, 10 + (s * 7 + t * 13) % 90});

    Table c(db, "Colors",
            {{"Type", "LONG"}, {"Enum", "LONG"}, {"Color_RED", "LONG"}, {"Color_GREEN", "LONG"},
             {"Color_BLUE", "LONG"}});
    const long long playerColours[10][3] = {{160, 160, 160}, {220, 40, 40}, {40, 80, 220}, {40, 180, 40},
                                            {230, 200, 40}, {200, 100, 220}, {240, 140, 40},
                                            {40, 200, 200}, {255, 255, 255}, {0, 0, 0}};
    // Type 0 takes the ten colours and type 1 the first eight of the same list, so a change in the
    // array reaches both.
    for (long long i = 0; i < 10; ++i)
        c.add({0LL, i, playerColours[i][0], playerColours[i][1], playerColours[i][2]});
    for (long long i = 0; i < 8; ++i)
        c.add({1LL, i, playerColours[i][0], playerColours[i][1], playerColours[i][2]});
    c.add({2LL, 0LL, 120LL, 120LL, 120LL});
    c.add({3LL, 0LL, 200LL, 200LL, 180LL});

    Table o(db, "Objectives Id Lookup", {{"Enum", "LONG"}, {"SymbolID", "TEXT"}});
    const char* symbols[] = {"OBJ_KILL", "OBJ_HOLD", "OBJ_TAKE", "OBJ_SAVE", "OBJ_ESCORT",
                             "OBJ_DESTROY", "OBJ_SURVIVE", "OBJ_REACH"};
    // The position in the array is the stored number, so a new symbol goes at the end, and the
    // limit of 8 has to follow the length of the array.
    for (long long i = 0; i < 8; ++i)
        o.add({i, std::string(symbols[i])});
}

} // namespace

// Runs the writers in one transaction on a newly created database. No writer reads what another
// wrote, so their order is free, but a new one has to come before the commit.
void WriteRulesDb(const std::string& path, const RulesDbOptions& options)
{
    CDaoDatabase db;
    try {
        db.Create(path, DaoConnectString(DbPasswords().m_rules));
        db.BeginTrans();
        WriteLookups(db);
        WriteTerrain(db);
        WriteRoadsWallsMines(db);
        WriteUnits(db, options.small);
        WriteBuildings(db);
        WriteAutomatedUnits(db);
        WriteRuins(db);
        WriteAiAndTables(db);
        db.CommitTrans();
        db.Close();
    } catch (const CDaoException& e) {
        // Closes the database before reporting, and turns the DAO exception into a CStringError
        // that keeps the DAO text in its message.
        db.Close();
        throw CStringError("WriteRulesDb: " + DaoExceptionText(e));
    }
}

// Removes the old file first because WriteRulesDb creates a new one; remove does nothing when
// there is none. The path is joined by plain concatenation, so dataDir has to end with a
// separator. GenerateScenarios opens the result, so this step comes before it.
void GenerateRulesDb(const DataStepContext& ctx)
{
    const std::string path = ctx.dataDir + "Global.mdb";
    std::filesystem::remove(path);
    WriteRulesDb(path);
}

// Walks the catalogue type by type and asks for the name of each variant. The loop limits have to
// cover what the types can show, because a name that isn't asked for is missing from the list.
std::vector<std::string> ListRulesImageNames(const CGlobalTypes& types)
{
    constexpr int32_t colours = 5;
    // The set sorts the names and drops repeats, so the loops may ask for the same name twice.
    // Empty names are dropped by add, which spares the loops a test for pictures a type doesn't
    // have.
    std::set<std::string> names;
    auto add = [&](const std::string& n) {
        if (!n.empty())
            names.insert(n);
    };
    for (const CUnitType& u : *types.get_unit_types()) {
        add(u.get_picture_name());
        // Eight facings are asked for, even for the turret with its Facings value of 0. A 2 by 1
        // boat gives 5 * 8 * 2 cells * 2 flag values = 160 cell requests, plus 5 * 8 * 9 = 360 for
        // animations, as kind runs from 0 to 8 inclusive.
        for (int32_t c = 0; c < colours; ++c)
            for (int32_t f = 0; f < 8; ++f) {
                for (int32_t dx = 0; dx < u.get_size_x(); ++dx)
                    for (int32_t dy = 0; dy < u.get_size_y(); ++dy) {
                        add(u.get_cell_image_name(c, false, f, dx, dy));
                        add(u.get_cell_image_name(c, true, f, dx, dy));
                    }
                for (int32_t kind = 0; kind <= 8; ++kind)
                    add(u.get_anim_image_name(kind, f, c));
            }
    }
    for (const CBuildingType& b : *types.get_building_types()) {
        add(b.get_picture_name());
        add(b.get_explosion_image());
        // The cells follow the building's own size: the 3 by 3 headquarters gives 5 * 9 * 2 = 90
        // requests. The damaged name is asked for whether or not the type has DamagedImages set.
        const auto [sx, sy] = b.get_size();
        for (int32_t c = 0; c < colours; ++c)
            for (int32_t dx = 0; dx < sx; ++dx)
                for (int32_t dy = 0; dy < sy; ++dy)
                    for (bool damaged : {false, true})
                        add(b.get_cell_image_name(c, dx, dy, damaged));
    }
    for (const CRoadType& r : *types.get_road_types()) {
        add(r.get_picture_name());
        for (int32_t piece = 0; piece < 16; ++piece)
            for (int32_t state = 0; state < 3; ++state)
                add(r.get_image_name(piece, state));
    }
    for (const CWallType& w : *types.get_wall_types()) {
        add(w.get_picture_name());
        // The number of wall pieces comes from CWallChunk and follows a change there, while the 16
        // pieces and 3 states of the roads are fixed in this function.
        for (int32_t piece = 0; piece < CWallChunk::pieceCount; ++piece)
            for (bool damaged : {false, true})
                add(w.get_image_name(piece, damaged));
    }
    for (const CMineType& m : *types.get_mine_types()) {
        add(m.get_picture_name());
        add(m.get_listbox_image_id());
        add(m.get_image_name(0));
        add(m.get_image_name(1));
        add(m.get_explosion_image());
    }
    for (const CAutoUnitType& a : *types.get_auto_types()) {
        add(a.get_picture_name());
        for (int32_t outcome = 0; outcome < 4; ++outcome)
            for (bool first : {false, true})
                add(a.get_anim_image_name(outcome, first));
    }
    CStringList2 terrain;
    // Terrain ids serve as picture names themselves, so the keys are added unchanged. The same
    // goes for the ruin ids.
    types.get_terrain_types()->list_keys(terrain);
    for (const std::string& id : terrain)
        add(id);
    for (const CRuinTypePtr& r : *types.get_ruin_types())
        add(r->get_id());
    return {names.begin(), names.end()};
}
