/*
 * Plays the part of a network service with a few globals in place of a network. The start
 * functions keep the library's event, QyMDllSend copies packets into g_sent, and QyMDllReceiveAll
 * hands out g_inbox in order of arrival. Tests work on the same globals through the QyFake
 * functions: they inject packets, change g_setup and read back what was sent and counted.
 * QyFakeReset restores the default settings too, so a test has to make its changes after the
 * reset. g_mutex guards the packet queues and the player list.
 */
#include "QyNetFake.h"

#include "netlib/QyPlugin.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#ifndef QY_FAKE_VERSION
// A build may define another number to get a plug-in that announces a different version.
#define QY_FAKE_VERSION 1.2
#endif

namespace {

struct Packet {
    uint32_t from, to;
    std::vector<uint8_t> data;
};

struct Player {
    uint32_t id;
    std::string shortName;
};

// Recursive because QyMDllSend calls QyFakeInject with the lock held, and Signal runs the
// library's callback under it. With a plain mutex the time reply would lock up its own thread.
std::recursive_mutex g_mutex;
QyFakeSetup g_setup;
QyFakeCounters g_counts;
std::vector<Packet> g_sent;
std::deque<Packet> g_inbox;
std::vector<Player> g_players;
// Number of the next join, starting at 1. Deleting a player does not lower it.
uint32_t g_nextId = 1;
QyRcvEvent** g_event = nullptr;
// The event to signal. It is null before a start, after a reset or QyMDllDestruct, and when
// nullEvent is set; Signal then does nothing.
QyRcvEvent* g_eventCopy = nullptr;
QyMSession_Struct g_session;

void Defaults()
{
    // Clears the whole struct first, so the fields not named below, such as hostTime, capsFlags
    // and nullEvent, end up as 0.
    g_setup = QyFakeSetup{};
    g_setup.maxPacket = 2048;
    g_setup.version = QY_FAKE_VERSION;
    g_setup.newResult = 1;
    g_setup.timeReply = 1;
    g_setup.firstPlayerId = 1;
    g_counts = QyFakeCounters{};
    g_sent.clear();
    g_inbox.clear();
    g_players.clear();
    g_nextId = 1;
    g_eventCopy = nullptr;
    g_session = QyMSession_Struct{};
}

// Runs Defaults when the program or plug-in is loaded, so the settings hold before any
// QyFakeReset. g_init must stay below the globals that Defaults touches, because objects in one
// file are constructed in the order of their declaration.
struct Init {
    Init() { Defaults(); }
} g_init;

void Signal()
{
    if (g_eventCopy && g_eventCopy->Signal)
        g_eventCopy->Signal(g_eventCopy->context);
}

// Expects g_mutex to be held. On entry *event is the library's own event, which is kept for
// Signal; with nullEvent the library's pointer is cleared instead and nothing will be signalled.
int32_t Start(QyRcvEvent** event)
{
    g_event = event;
    if (g_setup.nullEvent) {
        *event = nullptr;
        g_eventCopy = nullptr;
    } else {
        g_eventCopy = *event;
    }
    return 0;
}

}  // namespace

extern "C" {

void QyFakeReset(void)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Defaults();
}

QyFakeSetup* QyFakeSettings(void)
{
    // Points at the live settings, so a change counts from the next plug-in call. A reset refills
    // the same struct and the pointer stays valid.
    return &g_setup;
}

QyFakeCounters* QyFakeCounts(void)
{
    return &g_counts;
}

int QyFakeSentCount(void)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return int(g_sent.size());
}

// Copies at most size bytes but returns the full length, so a caller can tell that a packet was
// cut: 100 bytes read with size 16 copy 16 and return 100. Each output pointer may be null.
int QyFakeSent(int index, uint32_t* from, uint32_t* to, uint8_t* data, uint32_t size)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (index < 0 || size_t(index) >= g_sent.size())
        return -1;
    const Packet& p = g_sent[size_t(index)];
    if (from)
        *from = p.from;
    if (to)
        *to = p.to;
    if (data)
        std::memcpy(data, p.data.data(), std::min<size_t>(size, p.data.size()));
    return int(p.data.size());
}

void QyFakeClearSent(void)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_sent.clear();
}

void QyFakeInject(uint32_t from, uint32_t to, const void* data, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller's buffer may go away after the call. The packet is
    // queued before the signal, so that a reader woken by it finds something.
    g_inbox.push_back({from, to, std::vector<uint8_t>(bytes, bytes + length)});
    Signal();
}

int QyFakeInboxCount(void)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return int(g_inbox.size());
}

void QyFakeAddPlayer(uint32_t id, const char* shortName)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Ids are not checked for duplicates, and QyMDllDeletePlayer removes just the first match.
    g_players.push_back({id, shortName ? shortName : ""});
}

QYM_PLUGIN_EXPORT int32_t QyMDllIdentify(QyMService_Struct* service, QyLogObject*)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    ++g_counts.identify;
    service->maxPacket = g_setup.maxPacket;
    service->version = g_setup.version;
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllInitService(const char*, QyMService_Struct*, int32_t, QyRcvEvent** event)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return Start(event);
}

// Sets up the event as QyMDllInitService does, but drops Start's 0 and reports 16.
QYM_PLUGIN_EXPORT int32_t QyMDllInitAutoLch(const char*, QyMService_Struct*, const char*, QyRcvEvent** event)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Start(event);
    return 16;
}

QYM_PLUGIN_EXPORT int32_t QyMDllDestruct(void)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    ++g_counts.destruct;
    // The event belongs to the library and may not outlive this call, so it is forgotten here.
    // g_sent and the counters stay, and a test can still read them afterwards.
    g_eventCopy = nullptr;
    g_inbox.clear();
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllCloseSession(void)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    ++g_counts.closeSession;
    return 0;
}

// Touches no shared state and so takes no lock. The one session it reports has the id 7 that
// QyMDllNew also gives.
QYM_PLUGIN_EXPORT int32_t QyMDllEnumSessions(QySessionCallback callback, void* context, uint32_t user)
{
    QyMSession_Struct s{};
    std::strcpy(s.name, "Fake");
    s.id = 7;
    if (callback)
        callback(&s, context, user);
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllNew(QyMSession_Struct* session)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    session->id = 7;
    session->curPlayers = 1;
    // Stored after the id and player count are filled in, so that QyMDllCurrentSession returns
    // them too.
    g_session = *session;
    return g_setup.newResult;
}

QYM_PLUGIN_EXPORT int32_t QyMDllOpen(QyMSession_Struct* session)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Copies 16 raw bytes, not a string. The text reads back correctly only if its terminating
    // zero lies within them.
    std::memcpy(g_counts.lastOpenPassword, session->password, sizeof g_counts.lastOpenPassword);
    session->maxPlayers = 4;
    g_session = *session;
    return 0;
}

// With firstPlayerId 3 the first join gets 3 + 1 - 1 = 3 and the second 3 + 2 - 1 = 4. Ids are not
// given out again until a reset.
QYM_PLUGIN_EXPORT int32_t QyMDllJoin(uint32_t* id, const char* shortName, const char*)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    *id = g_setup.firstPlayerId + g_nextId++ - 1;
    g_players.push_back({*id, shortName ? shortName : ""});
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllEnumPlayers(int32_t, QyPlayerCallback callback, void* context, uint32_t user)
{
    // The callbacks run on a copy and without the lock. A callback may therefore add or delete
    // players without upsetting this loop.
    std::vector<Player> players;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        players = g_players;
    }
    for (const Player& p : players) {
        QyMPlayer_Struct record{};
        record.id = p.id;
        // The record starts zeroed and its last byte is never written, so a name that is too long
        // is cut but still terminated.
        std::strncpy(record.shortName, p.shortName.c_str(), sizeof record.shortName - 1);
        // A callback that returns 0 ends the listing early; the result is 0 all the same.
        if (callback && callback(&record, context, user) == 0)
            break;
    }
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllSend(uint32_t from, uint32_t to, const void* data, uint32_t length, int32_t)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    g_sent.push_back({from, to, std::vector<uint8_t>(bytes, bytes + length)});
    // Only a packet to the host with exactly the size of a record is looked at as a time request;
    // anything else is just recorded.
    if (g_setup.timeReply && to == QYM_ID_HOST && length == sizeof(QyMServer_Struct)) {
        QyMServer_Struct record;
        // Copied out because data is a plain byte pointer that need not be aligned for the struct.
        std::memcpy(&record, data, sizeof record);
        if (record.code == QYM_SYS_TIMESYNC) {
            QyMServer_Struct reply{};
            reply.code = QYM_SYS_TIMESYNC;
            reply.player = QYM_ID_HOST;
            reply.extra = uint32_t(g_setup.hostTime);
            // The answer is in the inbox, and the library has been signalled, before its own send
            // returns.
            QyFakeInject(QYM_ID_HOST, from, &reply, sizeof reply);
        }
    }
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (g_inbox.empty())
        return -22;
    Packet& p = g_inbox.front();
    // The packet stays at the front and *length receives the size needed, so the caller can try
    // again. A packet of 3000 bytes with room for 2048 gives -5 and 3000.
    if (p.data.size() > *length) {
        *length = uint32_t(p.data.size());
        return -5;
    }
    // Only the real bytes are copied. With lieAboutLength the reported length is the buffer size
    // plus 100, for example 2148 for a buffer of 2048.
    std::memcpy(buffer, p.data.data(), p.data.size());
    *length = g_setup.lieAboutLength ? *length + 100 : uint32_t(p.data.size());
    *from = p.from;
    *to = p.to;
    // p refers to the front element, so its fields have to be read before it is removed.
    g_inbox.pop_front();
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllGetCaps(QyMCaps_Struct* caps)
{
    caps->maxPacket = g_setup.maxPacket;
    caps->maxQueue = 64;
    caps->flags = g_setup.capsFlags;
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllDeletePlayer(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    ++g_counts.deletePlayer;
    g_counts.lastDeleted = id;
    // Erasing shifts the later elements, so the loop stops at the first match. An unknown id is
    // still counted and reported as success.
    for (size_t i = 0; i < g_players.size(); ++i)
        if (g_players[i].id == id) {
            g_players.erase(g_players.begin() + long(i));
            break;
        }
    return 0;
}

// Each new group gets the id 60 and nothing is stored; the group calls below accept any ids.
QYM_PLUGIN_EXPORT int32_t QyMDllNewGroup(uint32_t* id, const char*, const char*)
{
    *id = 60;
    return 0;
}

QYM_PLUGIN_EXPORT int32_t QyMDllDeleteGroup(uint32_t) { return 0; }
QYM_PLUGIN_EXPORT int32_t QyMDllJoinGroup(uint32_t, uint32_t) { return 0; }
QYM_PLUGIN_EXPORT int32_t QyMDllQuitGroup(uint32_t, uint32_t) { return 0; }
QYM_PLUGIN_EXPORT int32_t QyMDllEnumGroups(int32_t, QyPlayerCallback, void*, uint32_t) { return 0; }
// Fails without calling back, unlike QyMDllEnumGroups, which succeeds with no groups.
QYM_PLUGIN_EXPORT int32_t QyMDllEnumGroupPlayers(uint32_t, QyPlayerCallback, void*, uint32_t) { return -1; }

QYM_PLUGIN_EXPORT int32_t QyMDllStopJoin(void)
{
    ++g_counts.stopJoin;
    return 0;
}

// These three calls fail with -29 and leave the caller's buffers untouched.
QYM_PLUGIN_EXPORT int32_t QyMDllGetPlayerDataGT(uint32_t, const char*, void*, uint32_t*) { return -29; }
QYM_PLUGIN_EXPORT int32_t QyMDllLocateExChat(uint32_t, const char*) { return -29; }
QYM_PLUGIN_EXPORT int32_t QyMDllSetPlayerDataGT(uint32_t, const char*, const void*, uint32_t) { return -29; }

#ifndef QY_FAKE_INCOMPLETE
// Left out when QY_FAKE_INCOMPLETE is defined, which yields a plug-in that lacks this one entry
// point.
QYM_PLUGIN_EXPORT int32_t QyMDllCurrentSession(QyMSession_Struct* session)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    *session = g_session;
    return 0;
}
#endif
}
