#pragma once
// Message blocks: a finished message stream travels as numbered blocks of at most 936 payload
// bytes behind a 12-byte header, the whole stream compressed first when it is longer. Integers
// in the header are little-endian.
//
//   0  u32 kind (always 7)     6  u16 chain id        9  u8 number (1 first)
//   4  u16 block length        8  u8 compressed       10 u8 count      11 u8 0
#include <cstdint>
#include <memory>
#include <vector>

#include "model/core/MSG_net.h"

constexpr uint32_t MSG_BLOCK_KIND = 7;
constexpr uint32_t MSG_BLOCK_HEADER_SIZE = 12;
constexpr uint32_t MSG_BLOCK_MAX_PAYLOAD = 936;
constexpr uint32_t MSG_BLOCK_MAX_SIZE = MSG_BLOCK_HEADER_SIZE + MSG_BLOCK_MAX_PAYLOAD;
// The number and count are bytes, so a message holds at most 255 blocks.
constexpr uint32_t MSG_BLOCK_MAX_COUNT = 255;
// The most a compressed message may expand to; a block stream that inflates further is refused.
constexpr uint32_t MSG_BLOCK_MAX_INFLATED = 16u * 1024u * 1024u;

class MSG_block {
public:
    MSG_block(uint16_t chainId, bool compressed, uint8_t number, uint8_t count, const uint8_t* payload,
              uint32_t payloadSize);

    // A block as received: null when its length field is below the header, above 948 bytes or
    // longer than the packet, or when its kind is not that of a block.
    static std::unique_ptr<MSG_block> FromPacket(const void* data, uint32_t length);

    uint32_t GetKind() const;
    uint16_t GetLength() const;
    uint16_t GetChainId() const;
    bool IsCompressed() const { return m_bytes[8] != 0; }
    uint8_t GetNumber() const { return m_bytes[9]; }
    uint8_t GetCount() const { return m_bytes[10]; }

    // The whole block as it travels.
    const uint8_t* GetData() const { return m_bytes; }
    const uint8_t* GetPayload() const { return m_bytes + MSG_BLOCK_HEADER_SIZE; }
    uint32_t GetPayloadSize() const { return GetLength() - MSG_BLOCK_HEADER_SIZE; }

private:
    MSG_block() = default;
    uint8_t m_bytes[MSG_BLOCK_MAX_SIZE] = {};
};

// The next process-wide chain id (the first is 1; it wraps from 65535 to 0). Both network
// objects of a process draw from it.
uint16_t NextChainId();

// The blocks of one message.
class MSG_block_list {
public:
    // Sending: cuts the finished stream into blocks. Throws "MSG_block_list ctor: message too long"
    // when the message needs more than 255 blocks. The stream's position is kept.
    explicit MSG_block_list(MSG_net& stream);
    // Receiving: starts the list of a message from its first received block, which sets the
    // chain id, the compressed flag and the count. Throws when that block does not describe a
    // message (count 0, number 0 or above the count, a payload that does not fit its place).
    explicit MSG_block_list(std::unique_ptr<MSG_block> first);

    MSG_block_list(const MSG_block_list&) = delete;
    MSG_block_list& operator=(const MSG_block_list&) = delete;

    uint16_t GetChainId() const { return m_chainId; }
    bool IsCompressed() const { return m_compressed; }
    uint16_t GetBlockCount() const { return m_count; }
    // Blocks held so far (sending: all of them, in order).
    uint32_t GetReceived() const { return m_received; }
    bool IsComplete() const { return m_received == m_count; }
    // The block numbered number (1-based), or null while it is missing.
    const MSG_block* GetBlock(uint32_t number) const;
    // The total length of the blocks, headers included.
    uint32_t GetTotalLength() const;

    enum class AddResult {
        Added,
        Repeated, // the very block already held: nothing to add, nothing contradicted
        Refused,  // does not fit the message: another count or compressed flag, a number out
                  // of range or already held with other bytes, a payload of the wrong size
    };
    // Receiving: files a further block in its numbered place; the list is unchanged unless the
    // block was added.
    AddResult Add(std::unique_ptr<MSG_block> block);

    // The stream rebuilt from the complete list, payloads joined by block number and inflated
    // when compressed: a receiving stream, or a CStringError when the bytes are not a message.
    std::unique_ptr<MSG_net> Rebuild() const;

private:
    bool Fits(const MSG_block& block) const;

    std::vector<std::unique_ptr<MSG_block>> m_blocks; // index = number - 1
    uint16_t m_chainId = 0;
    bool m_compressed = false;
    uint16_t m_count = 0;
    uint32_t m_received = 0;
};
