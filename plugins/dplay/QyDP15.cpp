// The 25 entry points of the networked plug-in QyDP15. The session library calls them as plain C
// functions; no exception may cross that boundary.
#include "plugins/dplay/QyDPlayService.h"

#include "netlib/QyPluginGuard.h"

namespace {

// Each entry point calls this inside its guarded lambda, not before it, so an exception thrown
// while reaching the service is raised within the guard as well. The file keeps no state of its
// own.
CQyDPlayService& S()
{
    return QyDPlayService();
}

}  // namespace

extern "C" {

// C linkage leaves the parameter types out of the exported name, so a changed parameter list would
// still be found by name and then read the wrong arguments; the caller's declaration has to change
// with it. Pointers go on as they came, so any check on them belongs to the service method.
QYM_PLUGIN_EXPORT int32_t QyMDllIdentify(QyMService_Struct* service, QyLogObject* log)
{
    return QyPluginGuarded([&] { return S().Identify(service, log); });
}

// The unnamed number is not passed on, but it must keep its place so that event still arrives as
// the fourth argument.
QYM_PLUGIN_EXPORT int32_t QyMDllInitService(const char* data, QyMService_Struct* service, int32_t, QyRcvEvent** event)
{
    return QyPluginGuarded([&] { return S().InitService(data, service, event); });
}

// The third argument is the command line here, where QyMDllInitService has its unused number, so
// the two signatures are not interchangeable.
QYM_PLUGIN_EXPORT int32_t QyMDllInitAutoLch(const char* data, QyMService_Struct* service, const char* commandLine,
                                            QyRcvEvent** event)
{
    return QyPluginGuarded([&] { return S().InitAutoLch(data, service, commandLine, event); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllDestruct(void)
{
    return QyPluginGuarded([&] { return S().Destruct(); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllCloseSession(void)
{
    return QyPluginGuarded([&] { return S().CloseSession(); });
}

// If the service runs the callback during this call, an exception leaving the callback also arises
// inside the guard.
QYM_PLUGIN_EXPORT int32_t QyMDllEnumSessions(QySessionCallback callback, void* context, uint32_t user)
{
    return QyPluginGuarded([&] { return S().EnumSessions(callback, context, user); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllNew(QyMSession_Struct* session)
{
    return QyPluginGuarded([&] { return S().New(session); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllOpen(QyMSession_Struct* session)
{
    return QyPluginGuarded([&] { return S().Open(session); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllJoin(uint32_t* id, const char* shortName, const char* longName)
{
    return QyPluginGuarded([&] { return S().Join(id, shortName, longName); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllEnumPlayers(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user)
{
    return QyPluginGuarded([&] { return S().EnumPlayers(sessionId, callback, context, user); });
}

// Both ids are plain uint32_t, so the compiler would accept them swapped; the sender comes first
// here and in QyMDllReceiveAll.
QYM_PLUGIN_EXPORT int32_t QyMDllSend(uint32_t from, uint32_t to, const void* data, uint32_t length, int32_t guaranteed)
{
    return QyPluginGuarded([&] { return S().Send(from, to, data, length, guaranteed); });
}

// Unlike in QyMDllSend, the ids and the length are pointers, which lets the service write them
// back to the caller.
QYM_PLUGIN_EXPORT int32_t QyMDllReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length)
{
    return QyPluginGuarded([&] { return S().ReceiveAll(from, to, buffer, length); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllGetCaps(QyMCaps_Struct* caps)
{
    return QyPluginGuarded([&] { return S().GetCaps(caps); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllDeletePlayer(uint32_t id)
{
    return QyPluginGuarded([&] { return S().DeletePlayer(id); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllNewGroup(uint32_t* id, const char* shortName, const char* longName)
{
    return QyPluginGuarded([&] { return S().NewGroup(id, shortName, longName); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllDeleteGroup(uint32_t group)
{
    return QyPluginGuarded([&] { return S().DeleteGroup(group); });
}

// The group comes before the player, as in QyMDllQuitGroup; both have the same type, so a swap
// would compile.
QYM_PLUGIN_EXPORT int32_t QyMDllJoinGroup(uint32_t group, uint32_t player)
{
    return QyPluginGuarded([&] { return S().JoinGroup(group, player); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllQuitGroup(uint32_t group, uint32_t player)
{
    return QyPluginGuarded([&] { return S().QuitGroup(group, player); });
}

// Shares its callback type with QyMDllEnumPlayers, so one function of the caller's can serve both.
QYM_PLUGIN_EXPORT int32_t QyMDllEnumGroups(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user)
{
    return QyPluginGuarded([&] { return S().EnumGroups(sessionId, callback, context, user); });
}

// The first argument is a group id, not the session id that the two other enumerations with this
// callback type take.
QYM_PLUGIN_EXPORT int32_t QyMDllEnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context,
                                                 uint32_t user)
{
    return QyPluginGuarded([&] { return S().EnumGroupPlayers(group, callback, context, user); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllStopJoin(void)
{
    return QyPluginGuarded([&] { return S().StopJoin(); });
}

// Here buffer is writable and length a pointer, so the service can hand data back;
// QyMDllSetPlayerDataGT takes const data and a plain length.
QYM_PLUGIN_EXPORT int32_t QyMDllGetPlayerDataGT(uint32_t id, const char* tag, void* buffer, uint32_t* length)
{
    return QyPluginGuarded([&] { return S().GetPlayerDataGT(id, tag, buffer, length); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllLocateExChat(uint32_t id, const char* text)
{
    return QyPluginGuarded([&] { return S().LocateExChat(id, text); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllSetPlayerDataGT(uint32_t id, const char* tag, const void* data, uint32_t length)
{
    return QyPluginGuarded([&] { return S().SetPlayerDataGT(id, tag, data, length); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllCurrentSession(QyMSession_Struct* session)
{
    return QyPluginGuarded([&] { return S().CurrentSession(session); });
}

}  // extern "C"
