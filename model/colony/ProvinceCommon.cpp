/*
 * Copies the current province row into whichever outputs the caller supplies, without moving the
 * recordset. The object's own number, credits and tech change only if the caller passes their
 * addresses as outputs.
 */
#include "model/colony/ProvinceCommon.h"

#include "model/db/DaoHelpers.h"
#include "model/types/GlobalTypes.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"

void CProvinceCommon::load_province_record(const CDaoRecordset& rs, const CGlobalTypes& globals,
                                           const ProvinceRecordOutputs& out)
{
    const std::string language = globals.get_language();
    // A database error part way leaves the outputs read before it already written; the caller gets
    // the error as a CStringError.
    try {
        auto read = [&](int32_t* target, const char* field) {
            if (target)
                *target = DAO_GetLongField(field, rs);
        };
        read(out.number, "NoProvince");
        DAO_GetStringField(out.provinceName, "ProvinceName" + language, rs);
        DAO_GetStringField(out.description, "Description" + language, rs);
        DAO_GetStringField(out.title, "Title" + language, rs);
        DAO_GetStringField(out.objective, "Objective" + language, rs);
        read(out.credits, "Credits");
        read(out.tech, "Tech");
        DAO_GetStringField(out.anim, "Anim", rs);
    } catch (const CDaoException& e) {
        throw CStringError(DaoExceptionText(e));
    }
}
