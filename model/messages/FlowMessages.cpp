/*
 * Writes the game-flow and save messages to a network stream and reads them back. Fields carry no
 * tags, so each decode has to read the same order and widths that its encode writes. Texts given
 * by callers are cut by one shared helper to fit their fixed field. Passwords in the user list are
 * blanked when a user is added, when the list is written and when it is read.
 */
#include "model/messages/FlowMessages.h"

#include "model/messages/MsgFields.h"

namespace {

constexpr uint32_t kTextSize = CNamedDatabaseMsg::nameSize;

// Texts longer than the field keep the characters that fit.
std::string FitText(std::string text)
{
    // Without a NUL, find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    // One of the 260 places stays free for the terminator: a text of 300 characters becomes 259,
    // one of 259 stays whole.
    if (text.size() > kTextSize - 1)
        text.resize(kTextSize - 1);
    return text;
}

} // namespace

// ---- CStartGameMsg_client ---------------------------------------------------------------------

bool CStartGameMsg_client::add_user(const UserInfo& user)
{
    if (m_users.size() >= maxUsers)
        return false;
    m_users.push_back(UserInfoWithoutPassword(user));
    return true;
}

bool CStartGameMsg_client::get_user(int index, UserInfo& user) const
{
    // A refused index leaves the caller's record untouched.
    if (index < 0 || index >= get_count())
        return false;
    user = m_users[size_t(index)];
    return true;
}

void CStartGameMsg_client::encode(MSG_net& stream) const
{
    // Takes the place of the password block, so its size must equal that of m_password, which
    // decode reads there.
    static const char noPassword[16] = {};
    stream.WriteLong(m_gameType);
    stream.WriteLong(uint32_t(m_users.size()));
    for (const UserInfo& user : m_users) {
        stream.Write(user.m_userName, sizeof(user.m_userName));
        stream.Write(noPassword, sizeof(noPassword));
        stream.WriteLong(uint32_t(user.m_userId));
        stream.WriteLong(uint32_t(user.m_color));
        stream.WriteLong(user.m_networkId);
    }
}

void CStartGameMsg_client::decode(MSG_net& stream)
{
    const uint32_t gameType = msg_fields::ReadU32(stream);
    const uint32_t count = msg_fields::ReadCount32(stream, maxUsers, sizeof(UserInfo),
                                                   "CStartGameMsg_client::decode");
    // Filled as a local, so a read that throws midway leaves the old game type and users in place.
    std::vector<UserInfo> users(count);
    for (UserInfo& user : users) {
        stream.ReadExact(user.m_userName, sizeof(user.m_userName));
        stream.ReadExact(user.m_password, sizeof(user.m_password));
        stream.ReadLong(user.m_userId);
        stream.ReadLong(user.m_color);
        stream.ReadLong(user.m_networkId);
        // Drops whatever the sender put in the password block.
        user = UserInfoWithoutPassword(user);
    }
    m_gameType = gameType;
    m_users = std::move(users);
}

// ---- named databases ------------------------------------------------------------------------

CNamedDatabaseMsg::CNamedDatabaseMsg(std::string name) : m_name(FitText(std::move(name))) {}

void CNamedDatabaseMsg::encode(MSG_net& stream) const { stream.WriteFixedText(m_name, kTextSize); }

void CNamedDatabaseMsg::decode(MSG_net& stream) { m_name = stream.ReadFixedText(kTextSize); }

void CLoadScenarioClientMsg::encode(MSG_net& stream) const
{
    // The base part goes first and decode keeps that order; the two sizes follow as 16-bit values.
    CNamedDatabaseMsg::encode(stream);
    stream.WriteShort(m_width);
    stream.WriteShort(m_height);
}

void CLoadScenarioClientMsg::decode(MSG_net& stream)
{
    CNamedDatabaseMsg::decode(stream);
    stream.ReadShort(m_width);
    stream.ReadShort(m_height);
}

// Cuts the name as the constructor does, since this path bypasses it.
void CAnimPhaseMsg::set_name(const std::string& name) { m_name = FitText(name); }

void CAnimPhaseMsg::encode(MSG_net& stream) const
{
    CNamedDatabaseMsg::encode(stream);
    stream.WriteShort(m_kind);
}

void CAnimPhaseMsg::decode(MSG_net& stream)
{
    CNamedDatabaseMsg::decode(stream);
    stream.ReadShort(m_kind);
}

void CStratResultPhaseMsg::encode(MSG_net& stream) const { stream.WriteShort(m_province); }

void CStratResultPhaseMsg::decode(MSG_net& stream) { stream.ReadShort(m_province); }

// ---- saves ------------------------------------------------------------------------------------

CCampaignSaveMsg::CCampaignSaveMsg(std::string name, uint16_t slot)
    : m_slot(slot), m_name(FitText(std::move(name)))
{
}

void CCampaignSaveMsg::encode(MSG_net& stream) const
{
    // The slot is 16 bits wide here but 32 in CDescriptionSaveMsg, so the two bodies differ
    // although both are a slot followed by a text.
    stream.WriteShort(m_slot);
    stream.WriteFixedText(m_name, kTextSize);
}

void CCampaignSaveMsg::decode(MSG_net& stream)
{
    stream.ReadShort(m_slot);
    m_name = stream.ReadFixedText(kTextSize);
}

void CSaveMsg::encode(MSG_net& stream) const
{
    // The handle goes before the slot; the requests derived from this class add no fields of their
    // own.
    stream.WriteLong(m_object);
    stream.WriteLong(m_slot);
}

void CSaveMsg::decode(MSG_net& stream)
{
    stream.ReadLong(m_object);
    stream.ReadLong(m_slot);
}

void CLoadUsersServerMsg::encode(MSG_net& stream) const
{
    stream.WriteLong(m_users);
    stream.WriteLong(m_slot);
}

void CLoadUsersServerMsg::decode(MSG_net& stream)
{
    stream.ReadLong(m_users);
    stream.ReadLong(m_slot);
}

CDescriptionSaveMsg::CDescriptionSaveMsg(std::string description, uint32_t slot)
    : m_slot(slot), m_description(FitText(std::move(description)))
{
}

void CDescriptionSaveMsg::encode(MSG_net& stream) const
{
    stream.WriteLong(m_slot);
    stream.WriteFixedText(m_description, kTextSize);
}

void CDescriptionSaveMsg::decode(MSG_net& stream)
{
    stream.ReadLong(m_slot);
    m_description = stream.ReadFixedText(kTextSize);
}

// Zero reads as failure in failed(), any other value as success.
void CConfirmSaveMsg::encode(MSG_net& stream) const { stream.WriteLong(m_success); }

void CConfirmSaveMsg::decode(MSG_net& stream) { stream.ReadLong(m_success); }
