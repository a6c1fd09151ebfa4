/*
 * Builds ruins from a type and cell or from a database row, and replaces a ruin when another is
 * inserted on its cell. Both of these constructors and the assignment end in invalid(), so a
 * missing type or a coordinate outside 0 to 95 throws.
 */
#include "model/objects/RuinChunk.h"

#include "model/db/DaoHelpers.h"
#include "model/types/GlobalTypes.h"
#include "model/types/RuinType.h"
#include "model/types/TypeIds.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <string>

// Assignment refuses a target that already has a type; here the default member values leave m_type
// null, so that test passes. Copying a ruin that has no type throws.
CRuinChunk::CRuinChunk(const CRuinChunk& other) { *this = other; }

CRuinChunk::CRuinChunk(const CRuinType* type, const CPoint& cell) : m_type(type), m_x(cell.x), m_y(cell.y)
{
    if (invalid())
        throw CStringError("CRuinChunk");
}

CRuinChunk::CRuinChunk(const CDaoRecordset& rs, const CGlobalTypes& globals)
{
    std::string id;
    try {
        DAO_GetStringField(&id, "id", rs);
        m_x = DAO_GetLongField("PosX", rs);
        m_y = DAO_GetLongField("PosY", rs);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
    const CTypeList_Ruin* types = globals.get_ruin_types();
    m_type = types ? types->find(ToUpperAscii(id)) : nullptr;
    if (invalid())
        throw CStringError("CRuinChunk");
}

CRuinChunk& CRuinChunk::operator=(const CRuinChunk& other)
{
    if (m_type)
        throw CStringError("CRuinChunk");
    m_type = other.m_type;
    m_x = other.m_x;
    m_y = other.m_y;
    if (invalid())
        throw CStringError("CRuinChunk");
    return *this;
}

CRuinChunk::~CRuinChunk()
{
    m_x = 65535;
    m_y = 65535;
}

bool CRuinChunk::invalid() const
{
    return m_type == nullptr || m_type->invalid() || m_x < 0 || m_x > 95 || m_y < 0 || m_y > 95;
}

void CRuinList::insert(const CRuinChunk& ruin)
{
    if (find(ruin.get_pos()))
        remove(ruin.get_pos());
    CObjList2::insert(ruin);
}
