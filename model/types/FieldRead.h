#pragma once
// Reading the fields of a rules row: whole numbers as signed 32-bit, flags as non-zero, texts
// through the game's text-field helper (the empty string when the field holds no text).
#include "model/db/DaoHelpers.h"
#include "platform/db/Dao.h"

#include <cstdint>
#include <string>

namespace rules_fields {

inline int32_t Long(const CDaoRecordset& rs, const std::string& name)
{
    return DAO_GetLongField(name, rs);
}

inline bool Flag(const CDaoRecordset& rs, const std::string& name)
{
    return DAO_GetLongField(name, rs) != 0;
}

inline std::string Text(const CDaoRecordset& rs, const std::string& name)
{
    std::string s;
    DAO_GetStringField(&s, name, rs);
    return s;
}

} // namespace rules_fields
