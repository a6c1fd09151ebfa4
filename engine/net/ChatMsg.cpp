/*
 * Carries a chat line through a message stream as a fixed text field followed by the sender, and
 * keeps a short history in arrival order.
 */
#include "engine/net/ChatMsg.h"

#include <algorithm>

// Without a NUL, find gives npos and the limit of 255 applies; a NUL at index 2 keeps two
// characters.
CChatMsg::CChatMsg(const std::string& text, uint32_t sender)
    : m_text(text.substr(0, std::min<std::size_t>(text.find('\0'), kTextSize - 1))), m_sender(sender)
{
}

void CChatMsg::encode(MSG_net& stream) const
{
    stream.WriteFixedText(m_text, kTextSize);
    stream.WriteLong(m_sender);
}

void CChatMsg::decode(MSG_net& stream)
{
    std::string text = stream.ReadFixedText(kTextSize);
    uint32_t sender;
    stream.ReadLong(sender);
    m_text = std::move(text);
    m_sender = sender;
}

void CChatMsgStore::Add(const std::string& text, uint32_t sender)
{
    m_items.push_back({text, sender});
    // The oldest line is at the front, so indexes shift down once the limit is reached.
    while (m_items.size() > kLimit)
        m_items.erase(m_items.begin());
}

bool CChatMsgStore::Get(std::size_t index, std::string& text, uint32_t& sender) const
{
    text.clear();
    sender = 0;
    if (index >= m_items.size())
        return false;
    text = m_items[index].text;
    sender = m_items[index].sender;
    return true;
}
