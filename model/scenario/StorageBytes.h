#pragma once
// The little-endian byte form of the storage records that are packed runs of 16-bit words
// (roads and walls); the 32-bit records use map_record of model/objects/MapObject.h.
#include "platform/sys/Error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace map_record16 {

template <typename Record>
constexpr size_t word_count()
{
    static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) % 2 == 0,
                  "a storage record is a packed run of 16-bit words");
    return sizeof(Record) / 2;
}

template <typename Record>
std::array<uint8_t, sizeof(Record)> to_bytes(const Record& record)
{
    std::array<uint16_t, word_count<Record>()> words;
    std::memcpy(words.data(), &record, sizeof(Record));
    std::array<uint8_t, sizeof(Record)> out;
    for (size_t i = 0; i < words.size(); ++i) {
        out[2 * i] = uint8_t(words[i]);
        out[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    return out;
}

// A record from exactly sizeof(Record) bytes; any other length throws "<who>: invalid record
// size". The values are checked by the object's storage constructor.
template <typename Record>
Record from_bytes(const uint8_t* data, size_t length, const char* who)
{
    if (!data || length != sizeof(Record))
        throw CStringError(std::string(who) + ": invalid record size");
    std::array<uint16_t, word_count<Record>()> words;
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
    Record record;
    std::memcpy(&record, words.data(), sizeof(Record));
    return record;
}

} // namespace map_record16
