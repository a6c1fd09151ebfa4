#pragma once
// What the map objects share: their relation to a player, and the little-endian byte form of
// their storage records, which are packed runs of 32-bit words.
#include "platform/sys/Error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// How a player (or a shooter) stands to an object.
enum ObjectRelation : int32_t { relationFriendly = 0, relationAllied = 1, relationHostile = 2 };

// Player numbers: 0 the computer side, 1 to 4 the humans, 5 none.
constexpr int32_t kComputerPlayer = 0;
constexpr int32_t kNoPlayer = 5;
constexpr bool IsPlayer(int32_t player) { return player >= 0 && player <= 4; }

namespace map_record {

inline void put_u32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t get_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template <typename Record>
constexpr size_t word_count()
{
    static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) % 4 == 0,
                  "a storage record is a packed run of 32-bit words");
    return sizeof(Record) / 4;
}

// The record's bytes, every word little-endian.
template <typename Record>
std::array<uint8_t, sizeof(Record)> to_bytes(const Record& record)
{
    std::array<uint32_t, word_count<Record>()> words;
    std::memcpy(words.data(), static_cast<const void*>(&record), sizeof(Record));
    std::array<uint8_t, sizeof(Record)> out;
    for (size_t i = 0; i < words.size(); ++i)
        put_u32(out.data() + 4 * i, words[i]);
    return out;
}

// A record from exactly sizeof(Record) bytes; any other length throws "<who>: invalid record
// size". The values are checked by the object's storage constructor.
template <typename Record>
Record from_bytes(const uint8_t* data, size_t length, const char* who)
{
    if (!data || length != sizeof(Record))
        throw CStringError(std::string(who) + ": invalid record size");
    std::array<uint32_t, word_count<Record>()> words;
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = get_u32(data + 4 * i);
    Record record{};
    std::memcpy(static_cast<void*>(&record), words.data(), sizeof(Record));
    return record;
}

}  // namespace map_record
