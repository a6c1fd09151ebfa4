/*
 * Offers the session object, the chat manager and the player list as plain C functions working on
 * one instance of each per process. QYInitQyMulti has to come first, then QYInitChatManager for
 * the chat and player list calls; before that, calls return a fallback value instead of reaching
 * an object. Creating and destroying are serialized by a mutex, but the forwarding calls read the
 * pointers without it. A caller must therefore not destroy an object while another thread is still
 * inside a call on it.
 */
#include "netlib/QyFlat.h"

#include "netlib/QyPlayerList.h"

#include <mutex>
#include <new>

namespace {
std::mutex g_flatMutex;
// Owned here. g_chat holds plain pointers to g_multi and g_players, so it is created after g_multi
// and deleted before both.
CQyMulti* g_multi = nullptr;
CQyChatManager* g_chat = nullptr;
CQyPlayerList* g_players = nullptr;
}  // namespace

// Returns from the enclosing function on both paths, so it fits only functions with a result, and
// nothing placed after it runs. The fallback is what the caller sees while no session object
// exists.
#define QY_FORWARD(fallback, call)  \
    do {                            \
        if (!g_multi)               \
            return fallback;        \
        return g_multi->call;       \
    } while (0)

// The chat manager's counterpart, with -1 as the fixed answer while no manager exists. A caller
// cannot tell that from a -1 of the manager itself.
#define QY_FORWARD_CHAT(call)       \
    do {                            \
        if (!g_chat)                \
            return -1;              \
        return g_chat->call;        \
    } while (0)

extern "C" {

// Gives -2 when the object already exists, which stays untouched, and -1 when it could not be
// allocated.
int QYInitQyMulti(void)
{
    std::lock_guard<std::mutex> lock(g_flatMutex);
    if (g_multi)
        return -2;
    g_multi = new (std::nothrow) CQyMulti;
    return g_multi ? 0 : -1;
}

// Takes the chat manager and player list down as well, so QYDestroyChatManager need not be called
// before. Deleting null does nothing, so a repeated call also returns 0.
int QYDestroyQyMulti(void)
{
    std::lock_guard<std::mutex> lock(g_flatMutex);
    // The manager works on the object: it goes first.
    delete g_chat;
    g_chat = nullptr;
    delete g_players;
    g_players = nullptr;
    delete g_multi;
    g_multi = nullptr;
    return 0;
}

int QYEnumServices(QyServiceCallback callback, void* context, uint32_t user) { QY_FORWARD(-1, EnumServices(callback, context, user)); }
int QYInitService(int number, const char* data) { QY_FORWARD(-1, InitService(number, data)); }
int QYInitAutoLaunch(const char* commandLine, const char* data, int kind) { QY_FORWARD(-1, InitAutoLaunch(commandLine, data, kind)); }
int QYEnumSessions(QySessionCallback callback, void* context, uint32_t user) { QY_FORWARD(-1, EnumSessions(callback, context, user)); }
int QYCreate(QyMSession_Struct* session) { QY_FORWARD(-1, Create(session)); }
int QYCreateAndJoin(QyMSession_Struct* session, QyMPlayer_Struct* player) { QY_FORWARD(-1, CreateAndJoin(session, player)); }
int QYOpenAndJoin(int32_t sessionId, const char* password, QyMPlayer_Struct* player) { QY_FORWARD(-1, OpenAndJoin(sessionId, password, player)); }
int QYJoin(QyMPlayer_Struct* player) { QY_FORWARD(-1, Join(player)); }
int QYReceiveAll(uint32_t budgetMs) { QY_FORWARD(-1, ReceiveAll(budgetMs)); }
int QYReceiveThread(void) { QY_FORWARD(-1, ReceiveThread()); }
int QYGetTop(void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time) { QY_FORWARD(-1, GetTop(buffer, length, from, to, time)); }
int QYGetPrio(int priority, void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time) { QY_FORWARD(-1, GetPrio(priority, buffer, length, from, to, time)); }
int QYGetToPlayer(uint32_t player, void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time) { QY_FORWARD(-1, GetToPlayer(player, buffer, length, from, to, time)); }
int QYSend(uint32_t from, uint32_t to, const void* data, uint32_t length, uint8_t priority, int guaranteed) { QY_FORWARD(-1, Send(from, to, data, length, priority, guaranteed)); }
int QYCheckMessages(void) { QY_FORWARD(-1, CheckMessages()); }
int QYGetQStatus(QyMStatus_Struct* status) { QY_FORWARD(-1, GetQStatus(status)); }
int QYSendSys(uint32_t from, uint32_t to, QyMServer_Struct* record) { QY_FORWARD(-1, SendSys(from, to, record)); }
int QYSysMsgNotify(QySysMsgCallback callback) { QY_FORWARD(-1, SysMsgNotify(callback)); }
// Written out because the forwarding macro returns a value; without an object the call does
// nothing.
void QYFlush(void)
{
    if (g_multi)
        g_multi->Flush();
}
int QYEnumPlayers(int32_t id, QyPlayerCallback callback, void* context, uint32_t user) { QY_FORWARD(-1, EnumPlayers(id, callback, context, user)); }
int QYCloseService(void) { QY_FORWARD(-1, CloseService()); }
int QYCloseSession(void) { QY_FORWARD(-1, CloseSession()); }
int QYDeletePlayer(uint32_t id) { QY_FORWARD(-1, DeletePlayer(id)); }
int QYNewGroup(QyMPlayer_Struct* group) { QY_FORWARD(-1, NewGroup(group)); }
int QYDeleteGroup(uint32_t group) { QY_FORWARD(-1, DeleteGroup(group)); }
int QYJoinGroup(uint32_t group, uint32_t player) { QY_FORWARD(-1, JoinGroup(group, player)); }
int QYQuitGroup(uint32_t group, uint32_t player) { QY_FORWARD(-1, QuitGroup(group, player)); }
int QYEnumGroups(int32_t id, QyPlayerCallback callback, void* context, uint32_t user) { QY_FORWARD(-1, EnumGroups(id, callback, context, user)); }
int QYEnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context, uint32_t user) { QY_FORWARD(-1, EnumGroupPlayers(group, callback, context, user)); }
int QYStopJoin(void) { QY_FORWARD(-1, StopJoin()); }
// Without an object this is -1, which the clock itself can also return as a time.
int32_t QYNow(void) { QY_FORWARD(-1, Now()); }
int QYGetStats(QyMStats_Struct* stats) { QY_FORWARD(-1, GetStats(stats)); }
int QYResetStats(void) { QY_FORWARD(-1, ResetStats()); }
int QYCurrentService(QyMService_Struct* service) { QY_FORWARD(-1, CurrentService(service)); }
int QYCurrentSession(QyMSession_Struct* session) { QY_FORWARD(-1, CurrentSession(session)); }
int QYBlockChat(uint32_t player, int on) { QY_FORWARD(-1, BlockChat(player, on)); }
int QYFilterChat(int mode) { QY_FORWARD(-1, FilterChat(mode)); }
int QYSendSzChat(uint32_t from, uint32_t to, const char* text) { QY_FORWARD(-1, SendSzChat(from, to, text)); }
void QYSetChatAdvice(uint32_t advice)
{
    if (g_multi)
        g_multi->SetChatAdvice(advice);
}
// Here the fallback is 0, so no object looks the same as an advice of 0.
uint32_t QYGetChatAdvice(void) { QY_FORWARD(0u, GetChatAdvice()); }
// From here to QYSetPlayerDataGT the fallback is 0 rather than -1, so a check for a negative
// result does not notice a missing object.
int QYGetPlayerData(uint32_t id, void* buffer, uint32_t* length) { QY_FORWARD(0, GetPlayerData(id, buffer, length)); }
int QYGetPlayerDataGT(uint32_t id, const char* tag, void* buffer, uint32_t* length) { QY_FORWARD(0, GetPlayerDataGT(id, tag, buffer, length)); }
int QYLocateExChat(uint32_t player, const char* text) { QY_FORWARD(0, LocateExChat(player, text)); }
int QYSetPlayerData(uint32_t id, const void* data, uint32_t length) { QY_FORWARD(0, SetPlayerData(id, data, length)); }
int QYSetPlayerDataGT(uint32_t id, const char* tag, const void* data, uint32_t length) { QY_FORWARD(0, SetPlayerDataGT(id, tag, data, length)); }
// Without an object the answer is 1, the only fallback of that value here.
int QYGuaranteedReceived(uint32_t player) { QY_FORWARD(1, GuaranteedReceived(player)); }
// Returns 0 whenever an object exists, whatever the method does with the timeout.
int QYHeartBeatControl(uint32_t timeoutMs)
{
    if (!g_multi)
        return -1;
    g_multi->HeartBeatControl(timeoutMs);
    return 0;
}

// Needs the session object, else -1; an existing manager gives -2 and is kept. The manager and its
// player list are created as a pair.
int QYInitChatManager(void)
{
    std::lock_guard<std::mutex> lock(g_flatMutex);
    if (!g_multi)
        return -1;
    if (g_chat)
        return -2;
    g_chat = new (std::nothrow) CQyChatManager(g_multi);
    g_players = new (std::nothrow) CQyPlayerList;
    // If one of the two allocations failed, the other is released again, so that both pointers are
    // set or both are null.
    if (!g_chat || !g_players) {
        delete g_chat;
        delete g_players;
        g_chat = nullptr;
        g_players = nullptr;
        return -1;
    }
    // Without this link the built-in commands could not turn typed names into player ids.
    g_chat->SetPlayerList(g_players);
    return 0;
}

// The manager goes before the list it points to. Commands registered by the caller are lost with
// it and must be registered again after the next QYInitChatManager.
int QYDestroyChatManager(void)
{
    std::lock_guard<std::mutex> lock(g_flatMutex);
    if (!g_chat)
        return -1;
    delete g_chat;
    g_chat = nullptr;
    delete g_players;
    g_players = nullptr;
    return 0;
}

// The list object exists only while the chat manager does, so this also gives -1 when just the
// session object was created.
int QYUpdatePlayerList(void)
{
    if (!g_multi || !g_players)
        return -1;
    return g_players->UpdatePlayerList(g_multi);
}

int QYPlayerCount(void)
{
    return g_players ? g_players->PlayerCount() : -1;
}

// Null without a player list. The entry is reached through the list, so the pointer must not be
// used after QYDestroyChatManager.
QyMPlayer_Struct* QYGetPlayer(int index)
{
    return g_players ? g_players->GetPlayer(index) : nullptr;
}

// The output may be null; otherwise it must hold QY_CHAT_OUTPUT_SIZE bytes, since the built-in
// commands write up to that size.
int QYProcessUserText(const char* line, uint32_t player, char* output) { QY_FORWARD_CHAT(ProcessUserText(line, player, g_players, output)); }
int QYProcessRcvdPacket(const QyGameChat_Struct* packet, uint32_t ownId, uint32_t sender, uint32_t addressee, char* output)
{
    QY_FORWARD_CHAT(ProcessRcvdPacket(packet, ownId, sender, addressee, g_players, output));
}
int QYValidateCommandParameters(const char* line, uint32_t player, int* prefixLength, int* valid) { QY_FORWARD_CHAT(ValidateCommandParameters(line, player, prefixLength, valid)); }
int QYRegisterCommandCallback(const char* keyword, QyChatValidator validator, QyChatHandler handler, void* context, uint32_t user)
{
    QY_FORWARD_CHAT(RegisterCommandCallback(keyword, validator, handler, context, user));
}
int QYUnregisterCommandCallback(int index) { QY_FORWARD_CHAT(UnregisterCommandCallback(index)); }
// -1 stands both for an unknown keyword and for a missing manager.
int QYCommandCallbackRegistered(const char* keyword) { QY_FORWARD_CHAT(CommandCallbackRegistered(keyword)); }
}
