/*
 * Collects received blocks into one partial message per sender and chain id and hands out the
 * rebuilt streams. Add files a copy of each block in the hash table; the block that completes a
 * message also puts an ordering record into m_complete, while the blocks stay in the table. Take
 * pops the first record, finds its message by key, rebuilds it and removes the entry.
 */
#include "engine/net/MsgBlockList.h"

#include "platform/sys/Error.h"

uint32_t CMsgBlockHashKeyHash::operator()(const CMsgBlockHashKey& key, uint32_t bucketCount) const
{
    const uint8_t bytes[8] = {static_cast<uint8_t>(key.sender),       static_cast<uint8_t>(key.sender >> 8),
                              static_cast<uint8_t>(key.sender >> 16), static_cast<uint8_t>(key.sender >> 24),
                              static_cast<uint8_t>(key.chainId),      static_cast<uint8_t>(key.chainId >> 8),
                              0,                                      0};
    return HashBytes(bytes, sizeof bytes, 8, bucketCount);
}

CMsgBlockList::CMsgBlockList() : m_partial(kBuckets) {}

bool CMsgBlockList::Add(const MSG_block& block, uint32_t sender, uint32_t arrival)
{
    const CMsgBlockHashKey key{sender, block.GetChainId()};
    // The list takes ownership of its blocks, so it gets a copy and the caller keeps its own.
    auto copy = MSG_block::FromPacket(block.GetData(), block.GetLength());
    if (!copy)
        return false;
    MSG_block_list* list = nullptr;
    if (auto* node = m_partial.find(key)) {
        CMsgBlockHashInfo* info = node->value;
        const auto result = info->blocks->Add(std::move(copy));
        if (result != MSG_block_list::AddResult::Added) {
            // A block repeated with the same bytes changes nothing; one that contradicts a
            // partial message spoils it. A complete message waiting for its turn is kept.
            if (result == MSG_block_list::AddResult::Refused && !info->blocks->IsComplete())
                m_partial.remove(key);
            return false;
        }
        // A late-filed block can carry an earlier time: arrivals 50 and then 40 give the message
        // order 40.
        if (arrival < info->order)
            info->order = arrival;
        list = info->blocks.get();
        arrival = info->order;
    } else {
        std::unique_ptr<MSG_block_list> blocks;
        try {
            blocks = std::make_unique<MSG_block_list>(std::move(copy));
        } catch (const CStringError&) {
            return false;
        }
        // Nothing here deletes the info; the table is declared with owned values.
        auto* info = new CMsgBlockHashInfo{arrival, std::move(blocks)};
        m_partial.insert(key, info);
        list = info->blocks.get();
    }
    if (list->IsComplete()) {
        auto it = m_complete.begin();
        // Equal orders keep the sequence of completion: into 10, 20, 30 a new 20 goes before 30.
        while (it != m_complete.end() && it->order <= arrival)
            ++it;
        m_complete.insert(it, {arrival, sender, key.chainId});
    }
    return true;
}

std::unique_ptr<MSG_net> CMsgBlockList::Take(uint32_t& sender)
{
    sender = 0;
    if (m_complete.empty())
        return nullptr;
    const CMsgBlockOrdered::internal_data head = m_complete.front();
    m_complete.pop_front();
    sender = head.sender;
    const CMsgBlockHashKey key{head.sender, static_cast<uint16_t>(head.chainId)};
    auto* node = m_partial.find(key);
    if (!node)
        return nullptr;
    std::unique_ptr<MSG_net> stream;
    try {
        stream = node->value->blocks->Rebuild();
    } catch (const CStringError&) {
        stream.reset();
    }
    // Also done after a failed rebuild, which frees the key for a later message with the same
    // chain id.
    m_partial.remove(key);
    return stream;
}
