/*
 * Reads a continent's general record and its province adjacency from a colony database, then
 * answers questions about captured provinces, variants and neighbours. load_continent_info fixes
 * the province count first, because load_adjacency sizes and checks its matrix by that count; the
 * captured and variant arrays are reset last. The queries turn a 1-based province number into a
 * 0-based index through province_index, and a number it refuses gets a neutral answer instead of
 * an error.
 */
#include "model/colony/DBcolonyCommon.h"

#include "model/db/DaoHelpers.h"
#include "model/types/GlobalTypes.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

CDBcolonyCommon::CDBcolonyCommon(const std::string& name) : m_name(WithDatabaseExtension(name)) {}

void CDBcolonyCommon::load_continent_info(CDaoDatabase& db, const CGlobalTypes& globals,
                                          const ContinentInfoOutputs& out)
{
    // Outputs are filled as the fields are read, so a failure part way leaves the earlier ones
    // already written. The two members change only after the last field has been read.
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * From [Continent Info];", dbForwardOnly);
        if (rs.IsEOF())
            throw CStringError("CDBcolonyCommon::load_continent_info: no continent information");
        const int32_t continent = DAO_GetLongField("No Continent", rs);
        const int32_t provinces = DAO_GetLongField("Provinces", rs);
        // This bound also limits the matrix in load_adjacency: 1024 provinces take 1024 x 1024 =
        // 1,048,576 bytes.
        if (provinces < 0 || provinces > maxProvinces)
            throw CStringError("CDBcolonyCommon::load_continent_info: invalid province count");
        auto read = [&](int32_t* target, const char* field) {
            if (target)
                *target = DAO_GetLongField(field, rs);
        };
        if (out.continentNumber)
            *out.continentNumber = continent;
        DAO_GetStringField(out.name, "Name" + globals.get_language(), rs);
        if (out.provinces)
            *out.provinces = provinces;
        read(out.startCash, "StartCash");
        read(out.playerCity, "PlayerCity");
        read(out.alienCity, "AlienCity");
        read(out.aiAutoUnitChanceCall, "AiAutoUnitChanceCall");
        read(out.aiAutoUnitRes, "AiAutoUnitRes");
        DAO_GetStringField(out.intro, "Intro", rs);
        DAO_GetStringField(out.end, "End", rs);
        DAO_GetStringField(out.smackProvinces, "SmackProvinces", rs);
        read(out.smackProvFrameBegin, "SmackProvFrameBegin");
        read(out.smackProvFrameQty, "SmackProvFrameQty");
        rs.Close();
        m_continentNumber = continent;
        m_provinceCount = provinces;
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    // Needs m_provinceCount from above. If it throws, the captured and variant arrays keep their
    // previous contents and sizes.
    load_adjacency(db);
    m_captured.assign(size_t(m_provinceCount), 0);
    m_variants.assign(size_t(m_provinceCount), noVariant);
}

void CDBcolonyCommon::load_adjacency(CDaoDatabase& db)
{
    const size_t count = size_t(m_provinceCount);
    // Filled locally and swapped in at the end, so a bad row or a database error leaves the
    // previous matrix untouched.
    std::vector<uint8_t> adjacency(count * count, 0);
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, "SELECT * From [Adjacent Provinces];", dbForwardOnly);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const int32_t p = DAO_GetLongField("ProvinceNo", rs);
            const int32_t q = DAO_GetLongField("AdjacenTo", rs);
            if (p < 1 || p > m_provinceCount || q < 1 || q > m_provinceCount)
                throw CStringError("CDBcolonyCommon::load_adjacency: invalid province (" + std::to_string(p) +
                                   ", " + std::to_string(q) + ")");
            // Row p, column q, one direction only: with 5 provinces, the pair (2, 4) sets entry 1
            // * 5 + 3 = 8. The reverse needs its own row; a repeated row changes nothing.
            adjacency[size_t(p - 1) * count + size_t(q - 1)] = 1;
        }
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    m_adjacency.swap(adjacency);
}

int32_t CDBcolonyCommon::province_index(CProvinceNo province) const
{
    const int32_t n = province.value();
    // The size test covers a count that is already set while the arrays are still unsized or
    // smaller, as after a failed adjacency load.
    if (n < 1 || n > m_provinceCount || size_t(n) > m_captured.size())
        return -1;
    return n - 1;
}

bool CDBcolonyCommon::is_captured(CProvinceNo province) const
{
    const int32_t i = province_index(province);
    return i >= 0 && m_captured[size_t(i)] != 0;
}

uint32_t CDBcolonyCommon::get_variant(CProvinceNo province) const
{
    const int32_t i = province_index(province);
    return i >= 0 ? m_variants[size_t(i)] : noVariant;
}

bool CDBcolonyCommon::is_adjacent(CProvinceNo from, CProvinceNo to) const
{
    const int32_t p = province_index(from);
    const int32_t q = province_index(to);
    // The matrix may still belong to another count if its load failed; indexing it with the new
    // row width would read wrong entries or run past the end.
    if (p < 0 || q < 0 || m_adjacency.size() != size_t(m_provinceCount) * size_t(m_provinceCount))
        return false;
    return m_adjacency[size_t(p) * size_t(m_provinceCount) + size_t(q)] != 0;
}

bool CDBcolonyCommon::has_captured_neighbour(CProvinceNo province) const
{
    // Follows adjacency from the given province outwards. An invalid province matches nothing and
    // gives false.
    for (int32_t q = 1; q <= m_provinceCount; ++q)
        if (is_captured(CProvinceNo(q)) && is_adjacent(province, CProvinceNo(q)))
            return true;
    return false;
}
