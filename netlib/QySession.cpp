// Sessions, players and groups.
#include "netlib/QyClock.h"
#include "netlib/QyInternal.h"
#include "netlib/QyLog.h"
#include "netlib/QyPlugInBinding.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// -1 is the mark for no session, which is why Create and OpenAndJoin store 0 when the id itself is
// -1.
bool SessionOpen(QyMultiState& s)
{
    return s.sessionId != -1;
}

void ReadCaps(QyMultiState& s, const char* guaranteedLine, bool logSizes)
{
    // Zeroed first, so a service that leaves the record alone counts as one without guaranteed
    // delivery.
    QyMCaps_Struct caps{};
    QyDll().QyMDllGetCaps(&caps);
    s.serviceGuarantees = (caps.flags & QYM_CAPS_GUARANTEED) != 0;
    if (s.serviceGuarantees)
        CQyLog::Timed("%s", guaranteedLine);
    if (logSizes)
        CQyLog::Timed("Create: MaxQ %d, MaxPacket %d", int(caps.maxQueue), int(caps.maxPacket));
}

}  // namespace

int CQyMulti::EnumSessions(QySessionCallback callback, void* context, uint32_t user)
{
    if (SessionOpen(*m_state))
        return -2;
    return QyDll().QyMDllEnumSessions(callback, context, user);
}

int CQyMulti::Create(QyMSession_Struct* session)
{
    QyMultiState& s = *m_state;
    if (SessionOpen(s))
        return -2;
    if (!session)
        return -15;
    if (session->type[0] == 0)
        QyCopyText(session->type, sizeof session->type, session->password[0] ? "Restricted" : "Normal");
    int r = QyDll().QyMDllNew(session);
    // 1 means this side created the session and is its host, 2 that it joined an existing one. The
    // host takes QYM_ID_HOST as its own id, so Join later skips the time requests for it.
    if (r == 1) {
        s.ownId = QYM_ID_HOST;
        s.host = 1;
        CQyClock::Adjust(0.0);
        s.syncCounter = -1;
        s.heartbeatActive = true;
    } else if (r == 2) {
        s.host = 0;
    }
    if (r == 1 || r == 2) {
        std::lock_guard<std::mutex> lock(s.sessionMutex);
        s.session = *session;
        s.sessionId = session->id == -1 ? 0 : session->id;
    }
    ReadCaps(s, "Guaranteed Packets Supported!!!", true);
    return r;
}

int CQyMulti::CreateAndJoin(QyMSession_Struct* session, QyMPlayer_Struct* player)
{
    int r = Create(session);
    if (r != 1 && r != 2)
        return r;
    int j = Join(player);
    // A failed join also ends the session just made, so the caller does not keep an open session
    // without its player.
    if (j != 0) {
        CloseSession();
        return j;
    }
    return r;
}

int CQyMulti::OpenAndJoin(int32_t sessionId, const char* password, QyMPlayer_Struct* player)
{
    QyMultiState& s = *m_state;
    if (SessionOpen(s))
        return -2;
    QyMSession_Struct record{};
    record.id = sessionId;
    QyCopyText(record.password, sizeof record.password, password);
    int r = QyDll().QyMDllOpen(&record);
    // Both 0 and 2 count as opened, and the value is handed back unchanged after the join.
    if (r != 0 && r != 2)
        return r;
    s.host = 0;
    {
        std::lock_guard<std::mutex> lock(s.sessionMutex);
        s.session = record;
        s.sessionId = sessionId == -1 ? 0 : sessionId;
    }
    ReadCaps(s, "    Guaranteed Packets Supported!!!", false);
    int j = Join(player);
    if (j != 0) {
        CloseSession();
        return j;
    }
    return r;
}

// Adds a local player. While ownId is 0, the new player becomes it and the clock is synchronised
// with the host before returning; otherwise the call returns soon after the plug-in accepts the
// player. The id is written back even on failure, so check the result before using it.
int CQyMulti::Join(QyMPlayer_Struct* player)
{
    QyMultiState& s = *m_state;
    if (!SessionOpen(s))
        return -25;
    if (!player)
        return -15;
    uint32_t id = 0;
    char shortName[32], longName[52];
    QyCopyText(shortName, sizeof shortName, player->shortName);
    QyCopyText(longName, sizeof longName, player->longName);
    int r = QyDll().QyMDllJoin(&id, shortName, longName);
    player->id = id;
    CQyLog::Plain("Join: ret:%d, Player %08x", r, id);
    if (r != 0)
        return r;
    if (s.ownId == 0) {
        s.ownId = id;
        QyMServer_Struct request{};
        request.code = QYM_SYS_TIMESYNC;
        request.player = id;
        request.group = 1;
        int first = SendSys(id, QYM_ID_HOST, &request);
        YieldThread();
        request.group = 2;
        SendSys(id, QYM_ID_HOST, &request);
        CQyLog::Plain("Join: Time Req G1 ret:%d", first);
        CQyLog::Plain("Join: Time Req G2 ret:%d", first);
        // The code below reads a base of 0 as no answer yet, so a base left from earlier is reset
        // here.
        if (CQyClock::Base() != 0.0)
            CQyClock::Reset();
        // Waits up to 20 seconds for the first answer, then 500 ms after each change of the base.
        // With one answer at 300 ms the wait ends near 800 ms; a second at 400 ms moves that to
        // 900.
        double end = CQyClock::RawTime() + 20000.0;
        double base = CQyClock::Base();
        while (CQyClock::RawTime() < end) {
            // The answer is applied inside ReceiveAll, so without a receive thread this loop must
            // call it itself.
            if (s.threadRuns)
                YieldThread();
            else
                ReceiveAll(600);
            double now = CQyClock::Base();
            if (now != base) {
                base = now;
                end = CQyClock::RawTime() + 500.0;
            }
        }
        if (CQyClock::Base() == 0.0)
            return -27;
        s.heartbeatActive = true;
        return first;
    }
    // On a joining side, players holds its own additional players in the order they joined, for
    // DeletePlayer to pick the next ownId from. On the host the same list holds the senders of
    // time requests instead.
    if (!s.host) {
        QyPacketNode* node = QyNewNode(nullptr, 0);
        if (node) {
            node->key[QyKey::RId] = id;
            node->key[QyKey::RTime] = uint32_t(Now());
            s.players.Append(node);
        }
    }
    return 0;
}

// Runs the reset even with no session open; only the plug-in call is skipped. Clearing ownId
// matters for the next Join, which synchronises the clock only while it is 0. Each lock taken here
// is released before the next, so they do not nest.
int CQyMulti::CloseSession()
{
    QyMultiState& s = *m_state;
    if (SessionOpen(s))
        QyDll().QyMDllCloseSession();
    s.ownId = 0;
    s.host = 0;
    {
        std::lock_guard<std::mutex> lock(s.sessionMutex);
        s.sessionId = -1;
        s.session.id = -1;
    }
    s.heartbeatActive = false;
    s.nextBeat = 0;
    s.hostDeadline = 0;
    {
        std::lock_guard<std::mutex> lock(s.sequenceMutex);
        s.sequence = 0;
    }
    s.syncCounter = 0;
    CQyClock::Reset();
    s.players.Clear();
    s.guaranteed.Clear();
    s.acks.Clear();
    s.receive.Clear();
    s.parts.Clear();
    {
        std::lock_guard<std::mutex> lock(s.historyMutex);
        std::fill(std::begin(s.arrival), std::end(s.arrival), QyMultiState::QyArrival{});
        std::fill(std::begin(s.resendHistory), std::end(s.resendHistory), QyMultiState::QyArrival{});
        s.arrivalPos = 0;
        s.resendPos = 0;
    }
    {
        std::lock_guard<std::mutex> lock(s.chatMutex);
        s.blockList.reset();
        s.filterMode.reset();
    }
    s.relayOnly = 1;
    return 0;
}

int CQyMulti::StopJoin()
{
    if (!SessionOpen(*m_state))
        return -25;
    return QyDll().QyMDllStopJoin();
}

int CQyMulti::DeletePlayer(uint32_t id)
{
    QyMultiState& s = *m_state;
    if (!SessionOpen(s))
        return -25;
    if (id == QYM_ID_HOST)
        return -17;
    if (s.host)
        s.players.TakeByKey(id, QyKey::RId, nullptr);
    int r = QyDll().QyMDllDeletePlayer(id);
    CQyLog::Timed("DeletePlayer: %08x, retval %d", id, r);
    if (r != 0)
        return r;
    // Reached only after the plug-in has deleted the player, so a refusal leaves the peer's state
    // in place.
    QyForgetPeer(s, id);
    if (!s.host) {
        if (id == s.ownId) {
            // The additional player that joined first takes over: with own id 10 and then 11 and
            // 12, deleting 10 makes 11 the own id and leaves 12 listed.
            QyPacketNode* next = nullptr;
            if (s.players.PopHead(&next) == 0 && next) {
                s.ownId = next->key[QyKey::RId];
                QyFreeNode(next);
            } else {
                s.ownId = 0;
            }
        } else {
            // A deleted additional player must not become the own id later.
            s.players.TakeByKey(id, QyKey::RId, nullptr);
        }
    }
    return 0;
}

int CQyMulti::EnumPlayers(int32_t id, QyPlayerCallback callback, void* context, uint32_t user)
{
    // An open session replaces the caller's id with -1; the id counts only while no session is
    // open.
    return QyDll().QyMDllEnumPlayers(SessionOpen(*m_state) ? -1 : id, callback, context, user);
}

int CQyMulti::EnumGroups(int32_t id, QyPlayerCallback callback, void* context, uint32_t user)
{
    return QyDll().QyMDllEnumGroups(SessionOpen(*m_state) ? -1 : id, callback, context, user);
}

int CQyMulti::EnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context, uint32_t user)
{
    return QyDll().QyMDllEnumGroupPlayers(group, callback, context, user);
}

int CQyMulti::NewGroup(QyMPlayer_Struct* group)
{
    if (!SessionOpen(*m_state))
        return -25;
    if (!group)
        return -15;
    uint32_t id = 0;
    char shortName[32], longName[52];
    QyCopyText(shortName, sizeof shortName, group->shortName);
    QyCopyText(longName, sizeof longName, group->longName);
    int r = QyDll().QyMDllNewGroup(&id, shortName, longName);
    group->id = id;
    return r;
}

int CQyMulti::DeleteGroup(uint32_t group)
{
    if (!SessionOpen(*m_state))
        return -25;
    return QyDll().QyMDllDeleteGroup(group);
}

int CQyMulti::JoinGroup(uint32_t group, uint32_t player)
{
    if (!SessionOpen(*m_state))
        return -25;
    return QyDll().QyMDllJoinGroup(group, player);
}

int CQyMulti::QuitGroup(uint32_t group, uint32_t player)
{
    if (!SessionOpen(*m_state))
        return -25;
    return QyDll().QyMDllQuitGroup(group, player);
}

int CQyMulti::CurrentSession(QyMSession_Struct* session)
{
    QyMultiState& s = *m_state;
    if (!SessionOpen(s))
        return -1;
    // Refresh and copy share one lock, so another holder of it cannot change the record in
    // between. A null pointer just refreshes the stored one.
    std::lock_guard<std::mutex> lock(s.sessionMutex);
    QyDll().QyMDllCurrentSession(&s.session);
    if (session)
        *session = s.session;
    return 0;
}

int CQyMulti::GetPlayerData(uint32_t id, void* buffer, uint32_t* length)
{
    // The untagged form is the tagged one with a null tag, which leaves the session check in one
    // place.
    return GetPlayerDataGT(id, nullptr, buffer, length);
}

int CQyMulti::GetPlayerDataGT(uint32_t id, const char* tag, void* buffer, uint32_t* length)
{
    if (!SessionOpen(*m_state))
        return -25;
    return QyDll().QyMDllGetPlayerDataGT(id, tag, buffer, length);
}

int CQyMulti::SetPlayerData(uint32_t id, const void* data, uint32_t length)
{
    return SetPlayerDataGT(id, nullptr, data, length);
}

int CQyMulti::SetPlayerDataGT(uint32_t id, const char* tag, const void* data, uint32_t length)
{
    if (!SessionOpen(*m_state))
        return -25;
    return QyDll().QyMDllSetPlayerDataGT(id, tag, data, length);
}

int CQyMulti::SendSys(uint32_t from, uint32_t to, QyMServer_Struct* record)
{
    if (!record)
        return -1;
    // One end must be the host: a request from player 5 to the host passes, player 5 to player 6
    // gives -1. The next test lets only the host send under the host's address.
    if (to != QYM_ID_HOST && from != QYM_ID_HOST)
        return -1;
    if (from == QYM_ID_HOST && !m_state->host)
        return -1;
    // The final 1 asks for guaranteed delivery.
    return QyDll().QyMDllSend(from, to, record, sizeof *record, 1);
}
