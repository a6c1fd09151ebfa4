/*
 * Queues rebuilt messages and hands out the first whose header id is not held. FirstDeliverable
 * and Take share one search, so without a change between them they mean the same message.
 */
#include "engine/net/MsgNetStore.h"

#include <algorithm>

void CMsgNetStore::Add(std::unique_ptr<MSG_net> stream, uint32_t sender)
{
    if (stream)
        m_messages.push_back({sender, std::move(stream)});
}

bool CMsgNetStore::IsHeld(uint32_t id) const
{
    return std::find(m_held.begin(), m_held.end(), id) != m_held.end();
}

std::list<CMsgNetStore::internal_data>::const_iterator CMsgNetStore::FindDeliverable() const
{
    return std::find_if(m_messages.begin(), m_messages.end(),
                        [this](const internal_data& item) { return !IsHeld(item.stream->GetId()); });
}

const MSG_net* CMsgNetStore::FirstDeliverable() const
{
    const auto it = FindDeliverable();
    return it == m_messages.end() ? nullptr : it->stream.get();
}

std::unique_ptr<MSG_net> CMsgNetStore::Take(uint32_t& sender)
{
    sender = 0;
    const auto found = FindDeliverable();
    if (found == m_messages.end())
        return nullptr;
    auto it = m_messages.erase(found, found); // a mutable iterator to the same element
    sender = it->sender;
    // The stream is moved out first, since erasing the element destroys whatever it still owns.
    std::unique_ptr<MSG_net> stream = std::move(it->stream);
    m_messages.erase(it);
    return stream;
}

void CMsgNetStore::Hold(uint32_t id, bool hold)
{
    if (hold) {
        // Inserts behind equal ids, keeping the list ascending; an id held twice stands there
        // twice and needs two releases.
        m_held.insert(std::upper_bound(m_held.begin(), m_held.end(), id), id);
        return;
    }
    const auto it = std::find(m_held.begin(), m_held.end(), id);
    if (it != m_held.end())
        m_held.erase(it);
}
