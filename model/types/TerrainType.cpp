/*
 * Reads the terrain table row by row into a hash table keyed by upper-case id, and tests single
 * records. The palette is wrapped once before the loop, and each record uses it to turn its colour
 * into a palette index. Database errors leave as CStringError carrying their text, from a record
 * as well as from the catalogue.
 */
#include "model/types/TerrainType.h"

#include "model/db/DaoHelpers.h"
#include "model/types/TypeIds.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <memory>

CTerrainType::CTerrainType(const CDaoRecordset& rs, const CGlobalTypes&, const LogPalette256& palette)
{
    try {
        DAO_GetStringField(&m_id, "id", rs);
        // Lookups compare the exact text, so ids must be asked for in capitals.
        m_id = ToUpperAscii(m_id);
        m_canFireThrough = rs.GetFieldValue("can_fire_through").AsLong() != 0;
        DAO_GetStringField(&m_burnedID, "burned_id", rs);
        m_burnedID = ToUpperAscii(m_burnedID);
        m_type = rs.GetFieldValue("type").AsLong();
        m_imageOverlap = rs.GetFieldValue("Overlapping").AsLong() != 0;
        // Keeps the low 8 bits, so a column value of 256 counts as 0.
        const auto r = static_cast<uint8_t>(rs.GetFieldValue("Color_RED").AsLong());
        const auto g = static_cast<uint8_t>(rs.GetFieldValue("Color_GREEN").AsLong());
        const auto b = static_cast<uint8_t>(rs.GetFieldValue("Color_BLUE").AsLong());
        m_mapColour = palette.GetNearestPaletteIndex(RGB(r, g, b));
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

std::string CTerrainType::check() const
{
    if (m_id.size() < 4 || m_id.size() > 8)
        return "Length";
    if (m_burnedID.size() > 8)
        return "m_burned_id.GetLength";
    if (m_type < 0 || m_type > 6)
        return "m_type";
    return std::string();
}

int32_t CTerrainType::burn_resistance() const
{
    return m_burnedID.empty() ? 2000 : m_burnResistance;
}

bool CTerrainType::withstands_fire(int32_t damage, bool flag) const
{
    // The comparison is strict: terrain without a burned id has resistance 2000, so it withstands
    // damage 1999 but not 2000 unless flag is set.
    return flag || burn_resistance() > damage;
}

CTypeList_Terrain::CTypeList_Terrain(CDaoDatabase& db, const CGlobalTypes& globals,
                                     const PaletteEntries256& palette)
{
    const LogPalette256 logPalette(palette);
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * From [Terrain Types];", dbForwardOnly);
        while (!rs.IsEOF()) {
            auto terrain = std::make_unique<CTerrainType>(rs, globals, logPalette);
            // Copied before release(): the evaluation order of call arguments is not fixed, so
            // reading the id inside the call could come after the pointer was given up.
            const std::string id = terrain->get_id();
            m_table.insert(id, terrain.release());
            rs.MoveNext();
        }
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}
