/*
 * Builds and transfers the menu's game set-up, log-in and chat messages, and keeps a short chat
 * history. The set-up, log-in and chat readers fill locals first, so a read that throws leaves the
 * message unchanged. Client and server log-ins share one record layout, but the server form blanks
 * the password on construction, writing and reading.
 */
#include "model/messages/MenuMessages.h"

#include <algorithm>
#include <cstring>

#include "model/messages/MsgFields.h"

CMenuScenarioInfo::CMenuScenarioInfo(const ScenarioInfo* info)
{
    if (info)
        m_info = *info;
}

void CMenuScenarioInfo::encode(MSG_net& stream) const
{
    // Eight 32-bit values, then 260 and 100 bytes, make 392 in all, the size the header asserts
    // for ScenarioInfo.
    stream.WriteLong(m_info.m_gameKind);
    stream.WriteLong(m_info.m_skirmishValue);
    stream.WriteLong(m_info.m_reserved);
    stream.WriteLong(m_info.m_difficulty);
    stream.WriteLong(m_info.m_savegameSlot);
    for (uint32_t v : m_info.m_deathMatch)
        stream.WriteLong(v);
    stream.Write(m_info.m_scenarioName, sizeof(m_info.m_scenarioName));
    stream.Write(m_info.m_extra, sizeof(m_info.m_extra));
}

void CMenuScenarioInfo::decode(MSG_net& stream)
{
    using msg_fields::ReadU32;
    ScenarioInfo info;
    info.m_gameKind = ReadU32(stream);
    info.m_skirmishValue = ReadU32(stream);
    info.m_reserved = ReadU32(stream);
    info.m_difficulty = ReadU32(stream);
    info.m_savegameSlot = ReadU32(stream);
    for (uint32_t& v : info.m_deathMatch)
        v = ReadU32(stream);
    stream.ReadExact(info.m_scenarioName, sizeof(info.m_scenarioName));
    stream.ReadExact(info.m_extra, sizeof(info.m_extra));
    m_info = info;
}

CMenuPlayerLogin::CMenuPlayerLogin(const UserInfo* user)
{
    // Stands only when no record is given; otherwise the copy below replaces the colour too.
    m_user.m_color = 6;
    if (user)
        m_user = *user;
}

void CMenuPlayerLogin::write_record(MSG_net& stream, bool withPassword) const
{
    static const char noPassword[sizeof(m_user.m_password)] = {};
    stream.Write(m_user.m_userName, sizeof(m_user.m_userName));
    // The zero block is as long as the password, so both forms have the same length and one decode
    // reads either.
    stream.Write(withPassword ? m_user.m_password : noPassword, sizeof(m_user.m_password));
    stream.WriteLong(static_cast<uint32_t>(m_user.m_userId));
    stream.WriteLong(static_cast<uint32_t>(m_user.m_color));
    stream.WriteLong(m_user.m_networkId);
}

void CMenuPlayerLogin::encode(MSG_net& stream) const { write_record(stream, true); }

void CMenuPlayerLogin::decode(MSG_net& stream)
{
    UserInfo user;
    stream.ReadExact(user.m_userName, sizeof(user.m_userName));
    stream.ReadExact(user.m_password, sizeof(user.m_password));
    stream.ReadLong(user.m_userId);
    stream.ReadLong(user.m_color);
    stream.ReadLong(user.m_networkId);
    m_user = user;
}

CMenuPlayerLogin_Server::CMenuPlayerLogin_Server(const UserInfo* user)
    : CMenuPlayerLogin(user)
{
    // The base constructor has copied the record with its password, so it is blanked afterwards.
    m_user = UserInfoWithoutPassword(m_user);
}

void CMenuPlayerLogin_Server::encode(MSG_net& stream) const { write_record(stream, false); }

void CMenuPlayerLogin_Server::decode(MSG_net& stream)
{
    CMenuPlayerLogin::decode(stream);
    m_user = UserInfoWithoutPassword(m_user);
}

void CMenuPlayerLoginFailed::encode(MSG_net& stream) const { stream.WriteLong(m_code); }

void CMenuPlayerLoginFailed::decode(MSG_net& stream) { stream.ReadLong(m_code); }

// Cuts at the first NUL or after 255 characters, whichever comes first. Without a NUL, find gives
// npos and min picks 255; a text with a NUL at index 2 keeps 2 characters.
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
    // The oldest line sits at the front, so a 21st line drops index 0 and moves the others down by
    // one.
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
