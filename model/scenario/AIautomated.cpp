/*
 * Holds the records of automated units and moves them between the list and a database table.
 * Records are validated when read, copied or assigned, but not when built from plain values, so an
 * invalid one surfaces at its first copy, such as when it is added to the list.
 */
#include "model/scenario/AIautomated.h"

#include "model/db/DaoHelpers.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

#include <algorithm>

CAIautomated::CAIautomated(int32_t automatedType, int32_t startX, int32_t startY, int32_t destX,
                           int32_t destY, int32_t turnArrival)
    : m_automatedType(automatedType), m_startX(startX), m_startY(startY), m_destX(destX),
      m_destY(destY), m_turnArrival(turnArrival)
{
}

CAIautomated::CAIautomated(const CDaoRecordset& rs)
{
    m_automatedType = DAO_GetLongField("AutomatedType", rs);
    m_startX = DAO_GetLongField("StartX", rs);
    m_startY = DAO_GetLongField("StartY", rs);
    m_destX = DAO_GetLongField("DestX", rs);
    m_destY = DAO_GetLongField("DestY", rs);
    m_turnArrival = DAO_GetLongField("TurnArrival", rs);
    if (invalid())
        throw CStringError("CAIautomated load ctor: invalid");
}

CAIautomated::CAIautomated(const CAIautomated& other)
    : m_automatedType(other.m_automatedType), m_startX(other.m_startX), m_startY(other.m_startY),
      m_destX(other.m_destX), m_destY(other.m_destY), m_turnArrival(other.m_turnArrival)
{
    if (invalid())
        throw CStringError("CAIautomated copy ctor: invalid");
}

// The check follows the assignments, so when it throws this object already holds the other's
// values.
CAIautomated& CAIautomated::operator=(const CAIautomated& other)
{
    m_automatedType = other.m_automatedType;
    m_startX = other.m_startX;
    m_startY = other.m_startY;
    m_destX = other.m_destX;
    m_destY = other.m_destY;
    m_turnArrival = other.m_turnArrival;
    if (invalid())
        throw CStringError("CAIautomated operator =: invalid");
    return *this;
}

// Types run from 0 to 15, so a default record, type 16, is invalid until it is assigned. Type 3
// from (5, 5) to (5, 6) is refused, while type 7 may make that move. Turns 0 to 99 are accepted.
bool CAIautomated::invalid() const
{
    if (m_automatedType < 0 || m_automatedType > 15)
        return true;
    const bool travels = m_automatedType == 0 || m_automatedType == 7;
    if (!travels && (m_startX != m_destX || m_startY != m_destY))
        return true;
    return m_turnArrival < 0 || m_turnArrival > 99;
}

// The recordset must be open for editing; in DAO a row begun with AddNew is lost without Update.
void CAIautomated::write(CDaoRecordset& rs) const
{
    rs.AddNew();
    DAO_SetLongField(m_automatedType, "AutomatedType", rs);
    DAO_SetLongField(m_startX, "StartX", rs);
    DAO_SetLongField(m_startY, "StartY", rs);
    DAO_SetLongField(m_destX, "DestX", rs);
    DAO_SetLongField(m_destY, "DestY", rs);
    DAO_SetLongField(m_turnArrival, "TurnArrival", rs);
    rs.Update();
}

// Rows are added to what the list already holds, and those read before an error stay in it.
void CAIautomatedList::load(CDaoDatabase& db, const std::string& query)
{
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, query, dbForwardOnly);
        while (!rs.IsEOF()) {
            add(CAIautomated(rs));
            rs.MoveNext();
        }
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

// The search is linear and the first of two equal records is kept, so the list order is the order
// of first appearance.
bool CAIautomatedList::add(const CAIautomated& record)
{
    if (std::find(begin(), end(), record) != end())
        return false;
    push_back(record);
    return true;
}

void CAIautomatedList::save(CDaoDatabase& db, const std::string& query) const
{
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, query);
        // Deleting does not advance a DAO recordset, so MoveNext must follow each Delete.
        while (!rs.IsEOF()) {
            rs.Delete();
            rs.MoveNext();
        }
        for (const CAIautomated& a : *this)
            a.write(rs);
        rs.Close();
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}
