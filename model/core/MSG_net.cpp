/*
 * Builds, checks and reads the byte stream of one message. A sending stream starts with a
 * provisional header of size 0, takes its body through Write, and gets its real size in Finish,
 * which also closes it to writing. A receiving stream validates its header before a decoder sees
 * the body. Both share one position, and the typed reads go through TakeBytes, which checks the
 * remaining length before moving it.
 */
#include "model/core/MSG_net.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/sys/Error.h"

namespace {

// Lowest byte first: 0x1234 in 2 bytes becomes 34 12.
void PutLE(uint8_t* out, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetLE(const uint8_t* in, int size)
{
    uint64_t value = 0;
    // Each byte is widened to 64 bits before the shift, since shifts of up to 56 would not fit an
    // int.
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

} // namespace

// ---- MSG_net helpers for decoders -----------------------------------------------------------

void MSG_net::ReadShort(int16_t& value)
{
    uint16_t raw;
    ReadShort(raw);
    value = static_cast<int16_t>(raw);
}

void MSG_net::ReadLong(int32_t& value)
{
    uint32_t raw;
    ReadLong(raw);
    value = static_cast<int32_t>(raw);
}

uint32_t MSG_net::ReadCount(uint32_t maxCount, uint32_t minItemSize)
{
    uint32_t count;
    ReadLong(count);
    if (count > maxCount)
        throw CStringError("MSG_net::ReadCount: count " + std::to_string(count) + " above the limit " +
                           std::to_string(maxCount));
    // The product is taken in 64 bits: 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and
    // pass.
    if (static_cast<uint64_t>(count) * minItemSize > Remaining())
        throw CStringError("MSG_net::ReadCount: count " + std::to_string(count) +
                           " needs more bytes than the message holds");
    return count;
}

std::string MSG_net::ReadFixedText(uint32_t blockSize)
{
    // The whole block is consumed even when the text ends early, so the next field starts at the
    // right place.
    const auto* block = reinterpret_cast<const char*>(TakeBytes(blockSize, "ReadFixedText"));
    return std::string(block, std::find(block, block + blockSize, '\0'));
}

uint32_t MSG_net::WriteFixedText(std::string_view text, uint32_t blockSize)
{
    if (blockSize == 0)
        return 0;
    std::vector<char> block(blockSize, '\0');
    // One byte is kept for the terminating NUL: ten characters into a block of 8 leave 7. Text
    // after an embedded NUL is dropped.
    const std::size_t length = std::min<std::size_t>(text.substr(0, text.find('\0')).size(),
                                                     blockSize - 1);
    std::memcpy(block.data(), text.data(), length);
    return Write(block.data(), blockSize);
}

// ---- ImplMSG_net ------------------------------------------------------------------------------

ImplMSG_net::ImplMSG_net(const std::string& typeName, uint32_t id)
{
    // At most 35 characters, so the zero-initialised name field keeps its NUL.
    if (typeName.size() >= MSG_NET_NAME_SIZE)
        throw CStringError("ImplMSG_net ctor: type name too long");
    std::memcpy(m_header.name, typeName.data(), typeName.size());
    m_header.id = id;
    m_header.size = 0;
    m_writable = true;
    WriteHeader();
}

ImplMSG_net::ImplMSG_net(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes))
{
    if (m_bytes.size() < MSG_NET_HEADER_SIZE)
        throw CStringError("ImplMSG_net ctor: stream shorter than its header");
    // Must hold before the name is used as a C string, which would otherwise run on into the id
    // and size.
    if (std::memchr(m_bytes.data(), 0, MSG_NET_NAME_SIZE) == nullptr)
        throw CStringError("ImplMSG_net ctor: class name not terminated");
    const uint8_t* p = m_bytes.data();
    std::memcpy(m_header.name, p, MSG_NET_NAME_SIZE);
    m_header.id = static_cast<uint32_t>(GetLE(p + MSG_NET_NAME_SIZE, 4));
    m_header.size = static_cast<uint32_t>(GetLE(p + MSG_NET_NAME_SIZE + 4, 4));
    if (m_header.size != m_bytes.size())
        throw CStringError("ImplMSG_net ctor: header size differs from the stream length");
    m_position = MSG_NET_HEADER_SIZE;
}

void ImplMSG_net::WriteHeader()
{
    uint8_t raw[MSG_NET_HEADER_SIZE];
    std::memcpy(raw, m_header.name, MSG_NET_NAME_SIZE);
    PutLE(raw + MSG_NET_NAME_SIZE, m_header.id, 4);
    PutLE(raw + MSG_NET_NAME_SIZE + 4, m_header.size, 4);
    // Rewinds to overwrite the header in place; the write leaves the position at 44, where the
    // body begins.
    m_position = 0;
    Write(raw, MSG_NET_HEADER_SIZE);
}

void ImplMSG_net::Finish()
{
    if (!m_writable) { // already finished, or received: the header already holds the length
        m_position = 0;
        return;
    }
    // The length is taken before the header is rewritten, and m_writable is cleared last because
    // WriteHeader goes through Write, which refuses a closed stream.
    m_header.size = GetLength();
    WriteHeader();
    m_position = 0;
    m_writable = false;
}

uint32_t ImplMSG_net::Write(const void* bytes, uint32_t count)
{
    if (!m_writable)
        throw CStringError("ImplMSG_net::Write: stream not open for writing");
    if (count == 0)
        return 0;
    // Added in 64 bits so that a stream growing past the 32-bit position range is refused instead
    // of wrapping.
    const uint64_t end = static_cast<uint64_t>(m_position) + count;
    if (end > std::numeric_limits<uint32_t>::max())
        throw CStringError("ImplMSG_net::Write: stream too long");
    // Grows only when the write passes the end; earlier bytes are overwritten, which lets Finish
    // replace the header without touching the body.
    if (end > m_bytes.size())
        m_bytes.resize(static_cast<std::size_t>(end));
    std::memcpy(m_bytes.data() + m_position, bytes, count);
    m_position = static_cast<uint32_t>(end);
    return count;
}

uint32_t ImplMSG_net::WriteShort(uint16_t value)
{
    uint8_t raw[2];
    PutLE(raw, value, 2);
    return Write(raw, 2);
}

uint32_t ImplMSG_net::WriteLong(uint32_t value)
{
    uint8_t raw[4];
    PutLE(raw, value, 4);
    return Write(raw, 4);
}

uint32_t ImplMSG_net::WriteDouble(double value)
{
    uint8_t raw[8];
    PutLE(raw, std::bit_cast<uint64_t>(value), 8);
    return Write(raw, 8);
}

uint32_t ImplMSG_net::Read(void* buffer, uint32_t count)
{
    // Unlike the typed reads, a short read delivers what is left and sets the flag: asking for 10
    // bytes with 4 remaining returns 4.
    const uint32_t available = std::min(count, Remaining());
    if (available < count)
        m_readPastEnd = true;
    if (available > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, available);
    m_position += available;
    return available;
}

const uint8_t* ImplMSG_net::TakeBytes(uint32_t size, const char* operation)
{
    if (size > Remaining()) {
        m_readPastEnd = true;
        throw CStringError(std::string("MSG_net::") + operation + ": read past the end of the message");
    }
    // Points into m_bytes, so it must be used before a write can reallocate the buffer.
    const uint8_t* p = m_bytes.data() + m_position;
    m_position += size;
    return p;
}

void ImplMSG_net::ReadShort(uint16_t& value)
{
    value = static_cast<uint16_t>(GetLE(TakeBytes(2, "ReadShort"), 2));
}

void ImplMSG_net::ReadLong(uint32_t& value)
{
    value = static_cast<uint32_t>(GetLE(TakeBytes(4, "ReadLong"), 4));
}

void ImplMSG_net::ReadDouble(double& value)
{
    value = std::bit_cast<double>(GetLE(TakeBytes(8, "ReadDouble"), 8));
}

void ImplMSG_net::ReadExact(void* buffer, uint32_t count)
{
    if (count > 0)
        std::memcpy(buffer, TakeBytes(count, "ReadExact"), count);
}

void ImplMSG_net::Seek(uint32_t position)
{
    // Seeking exactly to the end is allowed and leaves nothing to read.
    if (position > GetLength())
        throw CStringError("ImplMSG_net::Seek: position beyond the end");
    m_position = position;
}

std::unique_ptr<MSG_net> ImplMSG_net::Clone() const
{
    // The copy passes the receiving constructor's checks, so a sending stream must be finished
    // first: until then its header says size 0, which differs from its length, and the constructor
    // throws.
    return std::make_unique<ImplMSG_net>(m_bytes);
}
