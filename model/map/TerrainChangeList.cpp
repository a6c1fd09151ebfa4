/*
 * Moves the campaign's terrain changes between a list in memory and their database table. Both
 * directions use the same query: load reads a forward-only snapshot, while save empties and
 * refills a dynaset inside one transaction. Database errors leave either method as CStringError.
 */
#include "model/map/TerrainChangeList.h"

#include "model/db/DaoHelpers.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

namespace {
const char* const kQuery = "SELECT * From [Terrain Change List];";
}

void CTerrainChangeList::load(CDaoDatabase& db)
{
    try {
        // Rows are collected first so that a bad row adds nothing.
        std::list<CTerrainChange> rows;
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, kQuery, dbForwardOnly);
        while (!rs.IsEOF()) {
            CTerrainChange c;
            c.m_posX = DAO_GetLongField("PosX", rs);
            c.m_posY = DAO_GetLongField("PosY", rs);
            DAO_GetStringField(&c.m_id, "Id", rs);
            rows.push_back(std::move(c));
            rs.MoveNext();
        }
        rs.Close();
        // Relinks the nodes at the end without copying them. Entries already held stay, so loading
        // twice into one list doubles them.
        splice(end(), rows);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}

void CTerrainChangeList::save(CDaoDatabase& db) const
{
    try {
        // Stands outside the inner try, so a transaction that failed to begin is not rolled back.
        db.BeginTrans();
        try {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, kQuery);
            while (!rs.IsEOF()) {
                rs.Delete();
                rs.MoveNext();
            }
            for (const CTerrainChange& c : *this) {
                rs.AddNew();
                DAO_SetLongField(c.m_posX, "PosX", rs);
                DAO_SetLongField(c.m_posY, "PosY", rs);
                DAO_SetStringField(rs, "Id", c.m_id);
                rs.Update();
            }
            rs.Close();
            db.CommitTrans();
        } catch (...) {
            // The recordset is already destroyed here, because its scope is the inner try.
            db.Rollback();
            throw;
        }
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}
