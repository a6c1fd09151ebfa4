#pragma once
// Reassembly of received blocks: blocks are collected per (sender, chain id) until their message
// is complete; complete messages leave in the order of the earliest arrival of any of their
// blocks.
#include <cstdint>
#include <list>
#include <memory>

#include "engine/net/MsgBlock.h"
#include "model/core/HashTable.h"

struct CMsgBlockHashKey {
    uint32_t sender = 0;
    uint16_t chainId = 0;
    bool operator==(const CMsgBlockHashKey& other) const
    {
        return sender == other.sender && chainId == other.chainId;
    }
};

// The game's hash over the key as 8 bytes (sender and chain id little-endian, two zero bytes),
// starting from 8.
struct CMsgBlockHashKeyHash {
    uint32_t operator()(const CMsgBlockHashKey& key, uint32_t bucketCount) const;
};

struct CMsgBlockHashInfo {
    uint32_t order = 0; // earliest arrival time of the message's blocks, on the library's clock
    std::unique_ptr<MSG_block_list> blocks;
};

struct CMsgBlockOrdered {
    struct internal_data {
        uint32_t order;
        uint32_t sender;
        uint32_t chainId;
    };
};

class CMsgBlockList {
public:
    static constexpr uint32_t kBuckets = 13;

    CMsgBlockList();
    CMsgBlockList(const CMsgBlockList&) = delete;
    CMsgBlockList& operator=(const CMsgBlockList&) = delete;

    // Files one received block. A block that does not fit the message it names (another count or
    // compressed flag, a number out of range, a number already held with other bytes, a payload
    // of the wrong size) is dropped together with that partial message: its blocks can no longer
    // be trusted to belong together. A repeat of a block already held is dropped alone. False
    // when the block was dropped.
    bool Add(const MSG_block& block, uint32_t sender, uint32_t arrival);

    bool HasComplete() const { return !m_complete.empty(); }
    // Removes the first complete message. The rebuilt stream, or null when its bytes are no
    // message (it is dropped all the same); sender is set in both cases.
    std::unique_ptr<MSG_net> Take(uint32_t& sender);

    // Partial and complete messages held.
    uint32_t GetCount() const { return m_partial.count(); }

private:
    using Table = CHashTable<CMsgBlockHashKey, CMsgBlockHashInfo*, HashOwnership::Owned, CMsgBlockHashKeyHash>;
    Table m_partial;
    std::list<CMsgBlockOrdered::internal_data> m_complete;
};
