/*
 * Fills a flat table of priorities from the database once, at construction, then answers lookups
 * from it through the same range test and index formula.
 */
#include "model/types/AIpriority.h"

#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

namespace {

bool InRange(int32_t category)
{
    return category >= 0 && category < CAIpriority::categories;
}

} // namespace

CAIpriority::CAIpriority(CDaoDatabase& db)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, "SELECT * From [AI Priority];", dbForwardOnly);
    while (!rs.IsEOF()) {
        const int32_t s = rs.GetFieldValue("AiSource").AsLong();
        const int32_t t = rs.GetFieldValue("AiTarget").AsLong();
        const int32_t p = rs.GetFieldValue("Priority").AsLong();
        if (InRange(s) && InRange(t)) {
            // Pair (2, 7) sits at 2 * 11 + 7 = 29. A stored 0 leaves the slot looking free, so a
            // later row may still fill it.
            int32_t& slot = m_priorities[s * categories + t];
            if (slot != 0)
                throw CStringError("CAIpriority Ctor Initialisation error");
            slot = p;
        }
        rs.MoveNext();
    }
    rs.Close();
}

void CAIpriority::get(int32_t& out, int32_t source, int32_t target) const
{
    out = InRange(source) && InRange(target) ? m_priorities[source * categories + target] : 0;
}
