/*
 * Loads the whole rules catalogue from one database inside the constructor and afterwards only
 * answers lookups. Each list receives this half-built object and reaches earlier lists through its
 * getters, which return null until the member is set, so the loading order matters. The colour
 * groups and objective symbols come last and depend on none of the lists. If a step fails, the
 * database is closed, what was loaded is released, and a CStringError reaches the caller.
 */
#include "model/types/GlobalTypes.h"

#include "model/db/DaoHelpers.h"
#include "model/db/DbPasswords.h"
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
#include "model/util/Strings.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <cstdio>

CGlobalTypes::CGlobalTypes(int32_t language, int32_t resolution, const PaletteEntries256& palette,
                           const std::string& path)
    : m_resolution(resolution), m_language(language)
{
    CDaoDatabase db;
    try {
        db.Open(path, true, true, DaoConnectString(DbPasswords().m_rules));
        // The two id tables come first because records turn their type numbers into rows of these
        // tables while they are being read.
        m_unitTypeIds = std::make_unique<CEnumValues>(db, "SELECT * from [Unit Type Id Lookup];", "UnitTypeId");
        m_buildingTypeIds =
            std::make_unique<CEnumValues>(db, "SELECT * from [Building Type Id Lookup];", "BuildingTypeId");
        m_terrainTypes = std::make_unique<CTypeList_Terrain>(db, *this, palette);
        m_roadTypes = std::make_unique<CTypeList_Road>(db, *this);
        m_mineTypes = std::make_unique<CTypeList_Mine>(db, *this);
        m_wallTypes = std::make_unique<CTypeList_Wall>(db, *this);
        m_unitTypes = std::make_unique<CTypeList_Unit>(db, *this);
        // Must follow the unit types: a building that turns into a unit looks up that unit's
        // record while loading.
        m_buildingTypes = std::make_unique<CTypeList_Building>(db, *this);
        m_autoTypes = std::make_unique<CTypeList_Auto>(db, *this);
        m_ruinTypes = std::make_unique<CTypeList_Ruin>(db, *this);
        m_aiPriority = std::make_unique<CAIpriority>(db);
        // Reads the wall, mine, building and road lists, so it comes after all four; the unit list
        // below then raises the unit maxima in this same object.
        m_encyMaximums = std::make_unique<CEncyMaximums>(*this);
        m_encyUnitList = std::make_unique<CEncyUnitList>(*this, *m_encyMaximums);
        const LogPalette256 logPalette(palette);
        // The groups are 0 for buildings, 1 for units, 2 for roads and 3 for walls.
        for (int32_t group = 0; group < 4; ++group)
            load_colours(db, group, logPalette);
        load_objective_symbols(db);
        db.Close();
    } catch (const CDaoException& e) {
        // Reached by readers that let CDaoException through, such as CEnumValues and the two
        // loaders below. CBuildingType turns its database errors into CStringError, so those end
        // in the generic text of the next handler.
        db.Close();
        // The destructor does not run for an object whose constructor throws, so the release is
        // called explicitly.
        destroy();
        throw CStringError(DaoExceptionText(e));
    } catch (const CStringError& e) {
        // The caller sees only the generic text; the cause is kept in the error log.
        std::fprintf(stderr, "CGlobalTypes ctor: %s\n", e.text().c_str());
        db.Close();
        destroy();
        throw CStringError("CGlobalTypes ctor" + NewlineString() + "error loading read-only values");
    }
}

CGlobalTypes::~CGlobalTypes()
{
    destroy();
}

// Building records and encyclopedia entries hold plain pointers into the unit catalogue, and
// building ids point into the id tables. Their destructors do not follow these pointers, so the
// tables and units may go first. A second call does no harm.
void CGlobalTypes::destroy()
{
    m_unitTypeIds.reset();
    m_buildingTypeIds.reset();
    m_unitTypes.reset();
    m_buildingTypes.reset();
    m_mineTypes.reset();
    m_roadTypes.reset();
    m_wallTypes.reset();
    m_terrainTypes.reset();
    m_autoTypes.reset();
    m_ruinTypes.reset();
    m_aiPriority.reset();
    m_encyMaximums.reset();
    m_encyUnitList.reset();
    m_objectiveSymbols.clear();
}

std::string CGlobalTypes::LanguageWord(int32_t language)
{
    switch (language) {
    case 0: return "ENGLISH";
    case 1: return "GERMAN";
    default: return std::string();
    }
}

std::string CGlobalTypes::ResolutionWord(int32_t resolution)
{
    switch (resolution) {
    case 0: return "640";
    case 1: return "1024";
    default: return std::string();
    }
}

void CGlobalTypes::load_colours(CDaoDatabase& db, int32_t group, const LogPalette256& palette)
{
    std::string query = "SELECT * From [Colors] WHERE ( [Type] = %TYPE% );";
    // For group 2 the condition becomes [Type] = 2.
    ReplaceStringWithNumber(query, "%TYPE%", group);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, query, dbForwardOnly);
    while (!rs.IsEOF()) {
        const int32_t i = DAO_GetLongField("Enum", rs);
        // The cast keeps the low eight bits: 255 stays 255, while 256 would become 0.
        const auto r = static_cast<uint8_t>(DAO_GetLongField("Color_RED", rs));
        const auto g = static_cast<uint8_t>(DAO_GetLongField("Color_GREEN", rs));
        const auto b = static_cast<uint8_t>(DAO_GetLongField("Color_BLUE", rs));
        // What is stored is the position of the closest palette entry, not the colour itself, so
        // the result holds only for the palette given to the constructor.
        const uint8_t index = palette.GetNearestPaletteIndex(RGB(r, g, b));
        // A row whose index lies outside its group has no place to go and is skipped.
        switch (group) {
        case 0:
            // If two rows carry the same index, the later one wins.
            if (i >= 0 && i < buildingColours)
                m_buildingColours[i] = index;
            break;
        case 1:
            if (i >= 0 && i < unitColours)
                m_unitColours[i] = index;
            break;
        case 2:
            // Roads, like walls below, have a single colour, so only row 0 counts.
            if (i == 0)
                m_roadColour = index;
            break;
        case 3:
            if (i == 0)
                m_wallColour = index;
            break;
        default:
            break;
        }
        rs.MoveNext();
    }
    rs.Close();
}

void CGlobalTypes::load_objective_symbols(CDaoDatabase& db)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, "SELECT * From [Objectives Id Lookup];", dbForwardOnly);
    while (!rs.IsEOF()) {
        const int32_t v = DAO_GetLongField("Enum", rs);
        std::string symbol;
        DAO_GetStringField(&symbol, "SymbolID", rs);
        // The array grows to the largest kind; a kind outside the bound would only waste memory.
        if (v >= 0 && v < maxObjectiveKinds) {
            // Grows only when needed, so rows may come in any order. Kind 5 as the first row makes
            // six entries, with 0 to 4 empty until their own rows arrive; a later kind 3 fills its
            // place without resizing.
            if (static_cast<size_t>(v) >= m_objectiveSymbols.size())
                m_objectiveSymbols.resize(static_cast<size_t>(v) + 1);
            m_objectiveSymbols[static_cast<size_t>(v)] = symbol;
        }
        rs.MoveNext();
    }
    rs.Close();
}

void CGlobalTypes::get_unit_map_colour(uint8_t& out, int32_t i) const
{
    out = i >= 0 && i < unitColours ? m_unitColours[i] : 0;
}

void CGlobalTypes::get_building_map_colour(uint8_t& out, int32_t i) const
{
    out = i >= 0 && i < buildingColours ? m_buildingColours[i] : 0;
}

void CGlobalTypes::get_road_map_colour(uint8_t& out, int32_t) const
{
    out = m_roadColour;
}

void CGlobalTypes::get_wall_map_colour(uint8_t& out, int32_t) const
{
    out = m_wallColour;
}

std::string CGlobalTypes::get_objective_symbol(int32_t kind) const
{
    // The upper bound is the largest kind loaded, not maxObjectiveKinds. A gap below it holds an
    // empty string, so it gives the same answer as a kind out of range.
    if (kind < 0 || static_cast<size_t>(kind) >= m_objectiveSymbols.size())
        return std::string();
    return m_objectiveSymbols[static_cast<size_t>(kind)];
}
