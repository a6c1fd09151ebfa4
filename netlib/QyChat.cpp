// The chat transport: relaying through the host, blocking and the word filter.
#include "netlib/QyInternal.h"
#include "netlib/QyPacket.h"
#include "netlib/QyPlugInBinding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kChatText = 20;    // text offset of a chat text packet
constexpr uint32_t kLocateText = 52;  // text offset of a locate chat packet
constexpr uint32_t kLocateFrom = 48;

// The capacity of the block list: the session's maximum number of players, 50 when that is 1000
// or more or not a usable size.
size_t BlockCapacity(QyMultiState& s)
{
    std::lock_guard<std::mutex> lock(s.sessionMutex);
    int32_t max = s.session.maxPlayers;
    return (max > 0 && max < 1000) ? size_t(max) : 50;
}

}  // namespace

// Rewrites an outgoing chat packet and its addressing in place; other kinds pass unchanged. Away
// from the host, a text packet is redirected to the host: the wanted receiver moves to offset 12
// and the sender to offset 16, where QyDeliverUser reads both back.
void QyPrepareChat(CQyMulti& multi, uint8_t* message, uint32_t length, uint32_t& from, uint32_t& to)
{
    QyMultiState& s = *multi.State();
    uint32_t kind = QyGetLong(message);
    if (kind == QYM_KIND_CHAT_TEXT && length >= kChatText) {
        if (QyGetLong(message + 4) == 0)
            QyPutLong(message + 4, s.chatAdvice);
        // Without an original sender the receivers could not name the speaker.
        if (QyGetLong(message + 16) == 0)
            QyPutLong(message + 16, from);
        if (!s.host) {
            QyPutLong(message + 12, to);
            QyPutLong(message + 16, from);
            to = QYM_ID_HOST;
        } else {
            // The host sends under the original speaker's id, so a line relayed from 7 to 9 leaves
            // with from 7; the copy to 7 itself keeps the given sender.
            uint32_t original = QyGetLong(message + 16);
            if (original != to)
                from = original;
        }
    } else if (kind == QYM_KIND_LOCATE_CHAT && length >= kLocateText) {
        if (QyGetLong(message + 4) == 0)
            QyPutLong(message + 4, s.chatAdvice);
        if (to == QYM_ID_LOCATE) {
            QyPutLong(message + kLocateFrom, from);
            to = QYM_ID_HOST;
        } else {
            to = QYM_ID_LOCATE;
        }
    }
}

// Messages outside the chat kinds are queued as they are. A chat message passes relaying, the
// block list and the filter first, and may end at each of them. Chat without a byte behind its
// text offset is dropped.
void QyDeliverUser(CQyMulti& multi, uint8_t* message, uint32_t length, uint32_t from, uint32_t to,
                   uint32_t priority, int32_t time)
{
    QyMultiState& s = *multi.State();
    uint32_t kind = length >= 4 ? QyGetLong(message) : 0;
    if (kind < QYM_KIND_CHAT_FIRST || kind > QYM_KIND_LOCATE_CHAT) {
        QyQueueMessage(s, message, length, from, to, priority, time);
        return;
    }
    uint32_t textAt = 0;
    if (kind == QYM_KIND_CHAT_TEXT && length > kChatText) {
        from = QyGetLong(message + 16);
        if (to == QYM_ID_HOST) {
            uint32_t final = QyGetLong(message + 12);
            if (final == 0)
                return;
            // With the receiver field cleared, a copy that comes back addressed to the host stops
            // at the zero check above. The second copy goes back to the speaker.
            QyPutLong(message + 12, 0);
            multi.Send(QYM_ID_HOST, final, message, length, 0, 0);
            multi.Send(QYM_ID_HOST, from, message, length, 0, 0);
            if (s.relayOnly)
                return;
        }
        textAt = kChatText;
    } else if (kind == QYM_KIND_LOCATE_CHAT && length > kLocateText) {
        from = QYM_ID_LOCATE;
        textAt = kLocateText;
    } else {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.chatMutex);
        if (s.blockList) {
            const std::vector<uint32_t>& list = *s.blockList;
            // QYM_ID_ALL blocks everyone only from slot 0, where BlockChat puts it; a 0 ends the
            // list.
            if (!list.empty() && list[0] == QYM_ID_ALL)
                return;
            for (uint32_t id : list) {
                if (id == 0)
                    break;
                if (id == from)
                    return;
            }
        }
        // The flags must be exactly 1, as SendSzChat writes them, and the match is case-sensitive
        // at the start of the text. Mode 2 drops the message, other non-zero modes deliver it
        // masked.
        if (s.filterMode && *s.filterMode != 0 && QyGetLong(message + 8) == 1 && length - textAt >= 4 &&
            std::memcmp(message + textAt, "Darn", 4) == 0) {
            std::memcpy(message + textAt, "XxXx", 4);
            if (*s.filterMode == 2)
                return;
        }
    }
    QyQueueMessage(s, message, length, from, to, priority, time);
}

int CQyMulti::SendSzChat(uint32_t from, uint32_t to, const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > QY_MAX_MESSAGE)
        return -26;
    // 20 header bytes, the text and 4 zero bytes: the text is terminated, and an empty one still
    // passes the length check on delivery.
    std::vector<uint8_t> packet(n + 24, 0);
    QyPutLong(packet.data(), QYM_KIND_CHAT_TEXT);
    QyPutLong(packet.data() + 8, 1);
    if (n)
        std::memcpy(packet.data() + kChatText, text, n);
    return Send(from, to, packet.data(), uint32_t(packet.size()), 0, 0);
}

int CQyMulti::LocateExChat(uint32_t player, const char* text)
{
    if (m_state->sessionId == -1)
        return -25;
    return QyDll().QyMDllLocateExChat(player, text);
}

// For QYM_ID_HOST, on the host, this sets whether relayed chat skips the local queue; elsewhere
// that id gives -17. -1 means that no slot is free.
int CQyMulti::BlockChat(uint32_t player, int on)
{
    QyMultiState& s = *m_state;
    if (player == QYM_ID_HOST) {
        if (!s.host)
            return -17;
        s.relayOnly = on ? 1 : 0;
        return 0;
    }
    // Read before chatMutex is taken, so the two mutexes are not held together here.
    size_t capacity = BlockCapacity(s);
    std::lock_guard<std::mutex> lock(s.chatMutex);
    if (!s.blockList)
        s.blockList.emplace(capacity, 0u);
    std::vector<uint32_t>& list = *s.blockList;
    if (on) {
        if (list.empty())
            return -1;
        if (player == QYM_ID_ALL) {
            list[0] = QYM_ID_ALL;
            return 0;
        }
        auto empty = std::find(list.begin(), list.end(), 0u);
        if (empty == list.end())
            return -1;
        *empty = player;
        return 0;
    }
    // Closes the gaps, since delivery stops at the first 0; {4, 7, 9, 0} without 7 becomes {4, 9,
    // 0, 0}.
    auto end = std::remove(list.begin(), list.end(), player);
    std::fill(end, list.end(), 0u);
    return 0;
}

int CQyMulti::ChatBlocked(uint32_t player)
{
    QyMultiState& s = *m_state;
    std::lock_guard<std::mutex> lock(s.chatMutex);
    if (!s.blockList)
        return 0;
    return std::find(s.blockList->begin(), s.blockList->end(), player) != s.blockList->end() ? 1 : 0;
}

int CQyMulti::FilterChat(int mode)
{
    std::lock_guard<std::mutex> lock(m_state->chatMutex);
    m_state->filterMode = mode;
    return 0;
}

void CQyMulti::SetChatAdvice(uint32_t advice)
{
    m_state->chatAdvice = advice;
}

uint32_t CQyMulti::GetChatAdvice()
{
    return m_state->chatAdvice;
}
