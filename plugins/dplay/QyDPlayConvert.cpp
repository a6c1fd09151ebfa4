/*
 * Converts values between the session library's records and the DirectPlay layer's, with functions
 * that keep no state between calls. Session records go both ways, so the two functions for them
 * must stay mirror images, or a session would change on its way out and back. Results and system
 * messages go only towards the library. The rest turns GUID text into bytes and back, works out
 * the pause after a send and builds one chat packet with a fixed layout.
 */
#include "plugins/dplay/QyDPlayConvert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t QyMapDPResult(DPResult result)
{
    // Codes -16 and -21 have no row, and -1 is left for whatever is not listed, so a positive
    // count of waiting messages would come out as -1 too.
    static const struct {
        DPResult dp;
        int32_t code;
    } table[] = {
        {0, 0},           {0x88770005, -2},  {0x8877000a, -3},  {0x88770014, -4},  {0x8877001e, -5},
        {0x88770028, -6}, {0x88770032, -7},  {0x8877003c, -8},  {0x88770046, -9},  {0x88770050, -10},
        {0x8877005a, -11}, {0x80004005, -12}, {0x88770078, -13}, {0x88770082, -14}, {0x80070057, -15},
        {0x88770096, -17}, {0x887700a0, -18}, {0x887700aa, -19}, {0x8007000e, -20}, {0x887700be, -22},
        {0x887700c8, -23}, {0x887700d2, -24}, {0x887700dc, -25}, {0x887700e6, -26}, {0x887700f0, -27},
        {0x887700fa, -28}, {0x80004001, -29}, {0x8877010e, -30}, {0x88770118, -31},
    };
    for (const auto& row : table)
        if (row.dp == result)
            return row.code;
    return -1;
}

void QySessionToDesc(const QyMSession_Struct& session, DPSessionDesc& desc)
{
    DPCopyName(desc.sessionName, sizeof desc.sessionName, session.name);
    DPCopyName(desc.password, sizeof desc.password, session.password);
    desc.session = static_cast<uint32_t>(session.id);
    // Clamping first keeps a negative count from wrapping to a huge unsigned number: -5 becomes 0
    // and goes out as 1, while 4 goes out as 5.
    desc.maxPlayers = static_cast<uint32_t>(std::max(session.maxPlayers, 0)) + 1;
    desc.currentPlayers = static_cast<uint32_t>(std::max(session.curPlayers, 0)) + 1;
    // The slots do not follow the field numbers: slot 0 is user3 and slots 1 and 2 are user1 and
    // user2. QyDescToSession undoes exactly this order, so change both together.
    desc.user3 = session.user[0];
    desc.user1 = session.user[1];
    desc.user2 = session.user[2];
    desc.user4 = session.user[3];
}

void QyDescToSession(const DPSessionDesc& desc, QyMSession_Struct& session)
{
    DPCopyName(session.name, sizeof session.name, desc.sessionName);
    DPCopyName(session.password, sizeof session.password, desc.password);
    session.id = static_cast<int32_t>(desc.session);
    // The count is unsigned, so 0 is tested before the subtraction: 5 gives 4, but 0 - 1 would
    // wrap around.
    session.maxPlayers = desc.maxPlayers > 0 ? static_cast<int32_t>(desc.maxPlayers - 1) : 0;
    session.curPlayers = desc.currentPlayers > 0 ? static_cast<int32_t>(desc.currentPlayers - 1) : 0;
    session.user[0] = desc.user3;
    session.user[1] = desc.user1;
    session.user[2] = desc.user2;
    session.user[3] = desc.user4;
}

void QyConvertSystemMessage(const void* message, uint32_t length, DPID serverPlayer, QyMServer_Struct& record)
{
    std::memset(&record, 0, sizeof record);
    if (message == nullptr || length < 4)
        return;
    // A serverPlayer of 0 means no host player is known; the second test keeps a zero id from then
    // being reported as the host.
    const auto host = [&](DPID id) { return id == serverPlayer && id != 0 ? QYM_ID_HOST : id; };
    uint32_t type = 0;
    // Copying the bytes out, here and in the cases below, avoids reading through a pointer that
    // may not be aligned for the type.
    std::memcpy(&type, message, 4);
    switch (type) {
    case DPSYS_ADDPLAYER: {
        if (length < sizeof(DPMsgAddPlayer))
            return;
        DPMsgAddPlayer m;
        std::memcpy(&m, message, sizeof m);
        // One layer message announces both players and groups. The id goes into the matching field
        // and the other stays 0 from the memset.
        if (m.playerType == DPPLAYERTYPE_PLAYER) {
            record.code = QYM_SYS_PLAYER_CREATED;
            record.player = host(m.id);
        } else {
            record.code = QYM_SYS_GROUP_CREATED;
            record.group = m.id;
        }
        // strnlen stops at the end of the array, so a name that fills it without a terminator is
        // still read within bounds.
        DPCopyName(record.longName, sizeof record.longName, std::string(m.longName, strnlen(m.longName, sizeof m.longName)).c_str());
        DPCopyName(record.shortName, sizeof record.shortName, std::string(m.shortName, strnlen(m.shortName, sizeof m.shortName)).c_str());
        record.extra = m.currentPlayers;
        return;
    }
    case DPSYS_DELETEPLAYER:
    case DPSYS_DELETEGROUP: {
        if (length < sizeof(DPMsgDeletePlayer))
            return;
        DPMsgDeletePlayer m;
        std::memcpy(&m, message, sizeof m);
        if (type == DPSYS_DELETEPLAYER) {
            record.code = QYM_SYS_PLAYER_DELETED;
            record.player = host(m.id);
        } else {
            record.code = QYM_SYS_GROUP_DELETED;
            record.group = m.id;
        }
        return;
    }
    case DPSYS_ADDPLAYERTOGROUP:
    case DPSYS_DELETEPLAYERFROMGROUP: {
        if (length < sizeof(DPMsgGroupMember))
            return;
        DPMsgGroupMember m;
        std::memcpy(&m, message, sizeof m);
        record.code = type == DPSYS_ADDPLAYERTOGROUP ? QYM_SYS_PLAYER_ADDED_TO_GROUP : QYM_SYS_PLAYER_REMOVED_FROM_GROUP;
        record.player = host(m.player);
        record.group = m.group;
        return;
    }
    case DPSYS_SESSIONLOST:
        record.code = QYM_SYS_SESSION_LOST;
        record.player = QYM_ID_HOST;
        return;
    case DPSYS_CONNECT:
        record.code = QYM_SYS_CONNECTION_MADE;
        record.player = QYM_ID_HOST;
        return;
    default: return;
    }
}

namespace {

// The caller must make sure that from + count lies within the text, and eight digits are the most
// that value can hold. "1F" gives 1 * 16 + 15 = 31.
bool HexValue(const std::string& text, size_t from, size_t count, uint32_t& value)
{
    value = 0;
    for (size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    return true;
}

}  // namespace

bool QyParseGuidText(const std::string& text, DPGuid& guid)
{
    // The size is tested first, so the fixed positions used here and below exist.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    // Parsing fills a local copy, so guid is left unchanged when a later digit turns out bad.
    DPGuid g;
    uint32_t v = 0;
    if (!HexValue(text, 0, 8, g.data1))
        return false;
    if (!HexValue(text, 9, 4, v))
        return false;
    g.data2 = static_cast<uint16_t>(v);
    if (!HexValue(text, 14, 4, v))
        return false;
    g.data3 = static_cast<uint16_t>(v);
    // The eight bytes: two from position 19, six from position 24.
    const size_t at[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!HexValue(text, at[i], 2, v))
            return false;
        g.data4[i] = static_cast<uint8_t>(v);
    }
    guid = g;
    return true;
}

std::string QyGuidText(const DPGuid& g)
{
    // 32 digits, four hyphens and the terminator take 37 of these 40 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

uint32_t QySendThrottleMs(uint32_t n, uint32_t maxQueue)
{
    // The steps add up. With maxQueue 64, q is 12: n = 12 gives 12 ms, 13 gives 143, 25 gives 275
    // + 500 = 775, and 49 gives 6419.
    const uint32_t q = maxQueue / 5;
    return (n > q ? 11 * n : n) + (n > 2 * q ? 20 * n : 0) + (n > 3 * q ? 50 * n : 0) + (n > 4 * q ? 50 * n : 0);
}

uint32_t QyBuildLocateAnswer(uint32_t player, const char* text, uint8_t* packet, uint32_t maxLength)
{
    constexpr uint32_t kHead = 52;
    constexpr uint32_t kSpare = 24;  // the packet's length is the text's + 76
    const char suffix[] = " Cannot Be Found!";
    if (maxLength < kHead + kSpare + 1)
        return 0;
    std::string answer = std::string(text != nullptr ? text : "") + suffix;
    // The cut takes the end of the sentence first. "Bob" needs 20 + 76 = 96 bytes in full; with a
    // maxLength of 80 only "Bob " is left.
    answer.resize(std::min<size_t>(answer.size(), maxLength - kHead - kSpare));
    const uint32_t length = static_cast<uint32_t>(answer.size()) + kHead + kSpare;
    // Clearing the whole length also zeroes the 24 bytes after the text, so even a cut text ends
    // in a zero byte.
    std::memset(packet, 0, length);
    const uint32_t kind = QYM_KIND_LOCATE_CHAT;
    const uint32_t flags = 1;
    std::memcpy(packet, &kind, 4);
    std::memcpy(packet + 8, &flags, 4);
    std::memcpy(packet + 16, "Server", 6);
    std::memcpy(packet + 48, &player, 4);
    std::memcpy(packet + kHead, answer.data(), answer.size());
    return length;
}
