/*
 * Cuts a message stream into numbered blocks for sending and joins received blocks back into a
 * stream. For sending, the list constructor reads the whole stream, deflates it when it is longer
 * than one payload, and wraps each slice in a block. For receiving, FromPacket checks a packet's
 * framing, the first block fixes the chain id, flag and count of a list, Add files the others by
 * number, and Rebuild joins them once all are held. A failed build or rebuild throws CStringError,
 * while a bad packet or block is answered with null or Refused.
 */
#include "engine/net/MsgBlock.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/sys/Error.h"

namespace {

// Atomic, so two threads that build lists at the same moment draw different ids without sharing a
// lock.
std::atomic<uint16_t> g_chainId{1};

void Put16(uint8_t* out, uint16_t value)
{
    // Low byte first whatever the host's byte order: 948 (0x03B4) is stored as B4 03.
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Get16(const uint8_t* in)
{
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

uint32_t Get32(const uint8_t* in)
{
    // Each byte is widened to 32 bits unsigned before its shift; as a plain int, a top byte of
    // 0x80 or more would run into the sign bit.
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// The level the game's own compressor used; any lossless level serves both ends.
constexpr int kCompressionLevel = 4;

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& input)
{
    // compressBound is zlib's worst case for this input size, so the output cannot be too small;
    // compress2 then replaces size with the bytes really written.
    uLongf size = compressBound(static_cast<uLong>(input.size()));
    std::vector<uint8_t> output(size);
    if (compress2(output.data(), &size, input.data(), static_cast<uLong>(input.size()), kCompressionLevel) != Z_OK)
        throw CStringError("MSG_block_list ctor: compression failed");
    output.resize(size);
    return output;
}

// Inflates a whole zlib stream, refusing one that is damaged, does not end where the input ends
// or grows past MSG_BLOCK_MAX_INFLATED.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& input)
{
    // Zero-filling leaves the allocator pointers null, which inflateInit reads as a request for
    // zlib's default allocator.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw CStringError("MSG_block_list::Rebuild: decompression failed");
    std::vector<uint8_t> output;
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    while (result == Z_OK) {
        // Tested only while the stream has not ended, so an output of exactly the limit passes
        // when the stream ends with it.
        if (output.size() >= MSG_BLOCK_MAX_INFLATED) {
            inflateEnd(&z);
            throw CStringError("MSG_block_list::Rebuild: message expands beyond the limit");
        }
        // The buffer starts at 16384 bytes and then doubles (16384, 32768, 65536), the last step
        // being cut so that the size stops exactly at the limit.
        const std::size_t done = output.size();
        const std::size_t grow = std::min<std::size_t>(std::max<std::size_t>(done, 16384),
                                                       MSG_BLOCK_MAX_INFLATED - done);
        output.resize(done + grow);
        z.next_out = output.data() + done;
        z.avail_out = static_cast<uInt>(grow);
        result = inflate(&z, Z_NO_FLUSH);
        // Drops the room inflate left unused, so that output.size() is the true byte count when
        // the next round starts.
        output.resize(done + (grow - z.avail_out));
        // The same code with output room left means that the input ran out early; it stays an
        // error and ends the loop.
        if (result == Z_BUF_ERROR && z.avail_out == 0)
            result = Z_OK; // only out of room: grow and go on
    }
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    // Must come before the throw below, because z_stream has no destructor to free zlib's state.
    inflateEnd(&z);
    if (!whole)
        throw CStringError("MSG_block_list::Rebuild: damaged compressed message");
    return output;
}

} // namespace

uint16_t NextChainId()
{
    // fetch_add returns the value from before the addition, which is why the first caller gets 1.
    return g_chainId.fetch_add(1);
}

// ---- MSG_block ------------------------------------------------------------------------------

MSG_block::MSG_block(uint16_t chainId, bool compressed, uint8_t number, uint8_t count, const uint8_t* payload,
                     uint32_t payloadSize)
{
    // Keeps the copy below inside m_bytes, which has room for the header and one full payload.
    if (payloadSize > MSG_BLOCK_MAX_PAYLOAD)
        throw CStringError("MSG_block ctor: payload too long");
    const uint32_t length = MSG_BLOCK_HEADER_SIZE + payloadSize;
    // Only the low byte of the kind is written; bytes 1 to 3 stay zero from the member's
    // initialiser, so Get32 reads 7.
    m_bytes[0] = static_cast<uint8_t>(MSG_BLOCK_KIND);
    Put16(m_bytes + 4, static_cast<uint16_t>(length));
    Put16(m_bytes + 6, chainId);
    m_bytes[8] = compressed ? 1 : 0;
    m_bytes[9] = number;
    m_bytes[10] = count;
    m_bytes[11] = 0;
    if (payloadSize)
        std::memcpy(m_bytes + MSG_BLOCK_HEADER_SIZE, payload, payloadSize);
}

std::unique_ptr<MSG_block> MSG_block::FromPacket(const void* data, uint32_t length)
{
    // The header must be present in full before its length and kind fields are read.
    if (data == nullptr || length < MSG_BLOCK_HEADER_SIZE)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint16_t blockLength = Get16(bytes + 4);
    // The length field, not the packet length, decides how much is copied, so bytes behind the
    // block are ignored. The lower bound keeps GetPayloadSize from wrapping below zero, the upper
    // one keeps the copy inside m_bytes.
    if (blockLength < MSG_BLOCK_HEADER_SIZE || blockLength > MSG_BLOCK_MAX_SIZE || blockLength > length)
        return nullptr;
    if (Get32(bytes) != MSG_BLOCK_KIND)
        return nullptr;
    std::unique_ptr<MSG_block> block(new MSG_block);
    std::memcpy(block->m_bytes, bytes, blockLength);
    return block;
}

uint32_t MSG_block::GetKind() const
{
    return Get32(m_bytes);
}

uint16_t MSG_block::GetLength() const
{
    return Get16(m_bytes + 4);
}

uint16_t MSG_block::GetChainId() const
{
    return Get16(m_bytes + 6);
}

// ---- MSG_block_list -------------------------------------------------------------------------

MSG_block_list::MSG_block_list(MSG_net& stream)
{
    const uint32_t position = stream.Tell();
    m_chainId = NextChainId();
    std::vector<uint8_t> bytes(stream.GetLength());
    // The whole stream is sent whatever its current position, which is put back after the read.
    stream.Seek(0);
    const uint32_t read = stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.Seek(position);
    bytes.resize(read);

    // The flag covers the whole message and stays set even when the deflated bytes fit into a
    // single block.
    if (stream.GetSize() > MSG_BLOCK_MAX_PAYLOAD || bytes.size() > MSG_BLOCK_MAX_PAYLOAD) {
        bytes = Deflate(bytes);
        m_compressed = true;
    }
    // Rounds up: 936 bytes need 1 block, 937 need 2. With 255 blocks the limit is 238680 bytes,
    // measured after compression.
    const std::size_t count = std::max<std::size_t>(1, (bytes.size() + MSG_BLOCK_MAX_PAYLOAD - 1) / MSG_BLOCK_MAX_PAYLOAD);
    if (count > MSG_BLOCK_MAX_COUNT)
        throw CStringError("MSG_block_list ctor: message too long");
    m_count = static_cast<uint16_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t offset = i * MSG_BLOCK_MAX_PAYLOAD;
        // The last block takes the remainder: 2000 bytes are cut into 936, 936 and 128.
        const std::size_t size = std::min<std::size_t>(MSG_BLOCK_MAX_PAYLOAD, bytes.size() - offset);
        m_blocks.push_back(std::make_unique<MSG_block>(m_chainId, m_compressed, static_cast<uint8_t>(i + 1),
                                                       static_cast<uint8_t>(count), bytes.data() + offset,
                                                       static_cast<uint32_t>(size)));
    }
    m_received = m_count;
}

MSG_block_list::MSG_block_list(std::unique_ptr<MSG_block> first)
{
    // A count of 0 would make an empty list look complete, since IsComplete compares the received
    // number with the count.
    if (!first || first->GetCount() == 0)
        throw CStringError("MSG_block_list ctor: block of no message");
    m_chainId = first->GetChainId();
    m_compressed = first->IsCompressed();
    m_count = first->GetCount();
    // The slots must exist before Add, which looks the block up by its number. As the fields above
    // come from this same block, Add can refuse it only for its number or payload size.
    m_blocks.resize(m_count);
    if (Add(std::move(first)) != AddResult::Added)
        throw CStringError("MSG_block_list ctor: block does not fit its message");
}

bool MSG_block_list::Fits(const MSG_block& block) const
{
    const uint32_t number = block.GetNumber();
    if (block.GetChainId() != m_chainId || block.GetCount() != m_count || block.IsCompressed() != m_compressed)
        return false;
    // The range test comes first because it guards the index into m_blocks.
    if (number == 0 || number > m_count || m_blocks[number - 1])
        return false;
    const uint32_t payload = block.GetPayloadSize();
    // Every block but the last is full, so each payload's place in the stream is known.
    return number < m_count ? payload == MSG_BLOCK_MAX_PAYLOAD : payload >= 1;
}

MSG_block_list::AddResult MSG_block_list::Add(std::unique_ptr<MSG_block> block)
{
    if (!block)
        return AddResult::Refused;
    const uint32_t held = block->GetNumber();
    // Tested before Fits, which refuses any number already held and so could not tell a repeat
    // from a contradiction. Header and payload are both compared.
    if (held >= 1 && held <= m_blocks.size() && m_blocks[held - 1] &&
        m_blocks[held - 1]->GetLength() == block->GetLength() &&
        std::memcmp(m_blocks[held - 1]->GetData(), block->GetData(), block->GetLength()) == 0)
        return AddResult::Repeated;
    if (!Fits(*block))
        return AddResult::Refused;
    const uint32_t number = block->GetNumber();
    m_blocks[number - 1] = std::move(block);
    ++m_received;
    return AddResult::Added;
}

const MSG_block* MSG_block_list::GetBlock(uint32_t number) const
{
    if (number == 0 || number > m_blocks.size())
        return nullptr;
    return m_blocks[number - 1].get();
}

uint32_t MSG_block_list::GetTotalLength() const
{
    uint32_t total = 0;
    for (const auto& block : m_blocks)
        if (block)
            total += block->GetLength();
    return total;
}

std::unique_ptr<MSG_net> MSG_block_list::Rebuild() const
{
    if (!IsComplete())
        throw CStringError("MSG_block_list::Rebuild: message incomplete");
    std::vector<uint8_t> bytes;
    // Room for every block being full, which only the last may fail to be.
    bytes.reserve(static_cast<std::size_t>(m_count) * MSG_BLOCK_MAX_PAYLOAD);
    for (const auto& block : m_blocks)
        bytes.insert(bytes.end(), block->GetPayload(), block->GetPayload() + block->GetPayloadSize());
    // Inflating waits for the joined bytes because one zlib stream runs across all the blocks; a
    // single payload cannot be inflated alone.
    if (m_compressed)
        bytes = Inflate(bytes);
    return std::make_unique<ImplMSG_net>(std::move(bytes));
}
