#pragma once
// The small numbered ids of the rules records. Each "_MAX" value is the first value outside
// the valid range and also the record's value before loading.
#include "model/types/EnumValues.h"

#include <cstdint>
#include <string>

using CUnitTypeId = derived_CEnumIndex<0>;
using CBuildingTypeId = derived_CEnumIndex<1>;

enum minetypeID : int32_t { minetypeID_MAX = 2 };
enum roadtype : int32_t { roadtype_MAX = 2 };
enum walltype : int32_t { walltype_MAX = 4 };
enum autotypeID : int32_t { autotypeID_MAX = 16 };
enum damagetype : int32_t { damagetype_armor = 0, damagetype_ap = 1, damagetype_MAX = 2 };
enum movetype : int32_t { movetype_teleport = 7, movetype_MAX = 10 };

using unitTechLevel = int32_t;
constexpr unitTechLevel unitTechLevel_MAX = 11;

// The value that names no unit or building type in the rules tables.
constexpr int32_t NoTypeValue = 65535;
// A 16-bit frame field holding it: no such animation.
constexpr uint16_t NoFrame = 65535;

// A frame number of the database (counted from 1) counted from 0; 65535 stays 65535, so a
// column value of 0 also means no animation.
constexpr uint16_t FrameFromColumn(int32_t column)
{
    const auto v = static_cast<uint16_t>(column);
    return v == NoFrame ? NoFrame : static_cast<uint16_t>(v - 1);
}

// Sums and products of database values are formed in 64 bits and brought back into the 32-bit
// range, so that no value of a rules table can overflow them.
constexpr int32_t SaturatedInt(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
constexpr int32_t SaturatedInt(double v)
{
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

// A text in capitals (8-bit ASCII letters only).
std::string ToUpperAscii(std::string text);

// The column name of a text column for the catalogue's language (base name + language word).
class CGlobalTypes;
std::string LanguageColumn(const CGlobalTypes& globals, const char* base);
