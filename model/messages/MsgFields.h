#pragma once
// Small reading helpers shared by the message decoders: every count taken from a message is
// bounded against its limit and against the bytes that remain before anything is sized by it.
#include <cstdint>
#include <string>

#include "model/core/MSG_net.h"
#include "platform/sys/Error.h"

namespace msg_fields {

// A 16-bit count, refused above maxCount or when count items of minItemSize bytes cannot fit
// in what remains.
inline uint16_t ReadCount16(MSG_net& stream, uint16_t maxCount, uint32_t minItemSize, const char* who)
{
    uint16_t count;
    stream.ReadShort(count);
    if (count > maxCount)
        throw CStringError(std::string(who) + ": count " + std::to_string(count) + " above the limit " +
                           std::to_string(maxCount));
    if (static_cast<uint64_t>(count) * minItemSize > stream.Remaining())
        throw CStringError(std::string(who) + ": count " + std::to_string(count) +
                           " needs more bytes than the message holds");
    return count;
}

// A 32-bit count with the same checks, named after the decoder that reads it.
inline uint32_t ReadCount32(MSG_net& stream, uint32_t maxCount, uint32_t minItemSize, const char* who)
{
    uint32_t count;
    stream.ReadLong(count);
    if (count > maxCount)
        throw CStringError(std::string(who) + ": count " + std::to_string(count) + " above the limit " +
                           std::to_string(maxCount));
    if (static_cast<uint64_t>(count) * minItemSize > stream.Remaining())
        throw CStringError(std::string(who) + ": count " + std::to_string(count) +
                           " needs more bytes than the message holds");
    return count;
}

inline uint16_t ReadU16(MSG_net& stream)
{
    uint16_t v;
    stream.ReadShort(v);
    return v;
}

inline uint32_t ReadU32(MSG_net& stream)
{
    uint32_t v;
    stream.ReadLong(v);
    return v;
}

} // namespace msg_fields
