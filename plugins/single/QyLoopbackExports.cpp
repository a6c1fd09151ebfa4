// The 25 entry points of the plug-in interface, driving the plug-in's one loop-back service.
// The session library calls them as plain C functions; no exception may cross that boundary.
#include "plugins/single/QyLoopback.h"

#include "netlib/QyPluginGuard.h"

#include <type_traits>

extern "C" {

// The service is fetched inside the lambda, so its construction, should this call be the first
// use, runs under the guard as well. The other forwarding entries follow the same pattern.
QYM_PLUGIN_EXPORT int32_t QyMDllIdentify(QyMService_Struct* service, QyLogObject* log)
{
    return QyPluginGuarded([&] { return QyLoopbackService().Identify(service, log); });
}

// Of the arguments just the event is used; the service record is filled by QyMDllIdentify, not
// here.
QYM_PLUGIN_EXPORT int32_t QyMDllInitService(const char*, QyMService_Struct*, int32_t, QyRcvEvent** event)
{
    return QyPluginGuarded([&] { return QyLoopbackService().InitService(event); });
}

// Stores the event as QyMDllInitService does, but reports QYM_AUTOLAUNCH_OK instead of
// unsupported.
QYM_PLUGIN_EXPORT int32_t QyMDllInitAutoLch(const char*, QyMService_Struct*, const char*, QyRcvEvent** event)
{
    return QyPluginGuarded([&] { return QyLoopbackService().InitAutoLch(event); });
}

// The table is gone afterwards, so QyMDllIdentify must run again before players can join.
QYM_PLUGIN_EXPORT int32_t QyMDllDestruct(void)
{
    return QyPluginGuarded([&] { return QyLoopbackService().Destruct(); });
}

// A session of one process is only a copied record: closing it leaves players and groups.
QYM_PLUGIN_EXPORT int32_t QyMDllCloseSession(void)
{
    return QYM_OK;
}

// Returns without calling the callback, so a caller must go by the result and not wait for a
// record.
QYM_PLUGIN_EXPORT int32_t QyMDllEnumSessions(QySessionCallback, void*, uint32_t)
{
    return QYMERR_UNSUPPORTED;
}

// The record is read and copied, not filled in; QyMDllCurrentSession hands the copy back.
QYM_PLUGIN_EXPORT int32_t QyMDllNew(QyMSession_Struct* session)
{
    return QyPluginGuarded([&] { return QyLoopbackService().New(session); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllOpen(QyMSession_Struct*)
{
    return QYMERR_UNSUPPORTED;
}

// The id is written on success alone, so a caller must check the result before using it.
QYM_PLUGIN_EXPORT int32_t QyMDllJoin(uint32_t* id, const char* shortName, const char* longName)
{
    return QyPluginGuarded([&] { return QyLoopbackService().Join(id, shortName, longName); });
}

// The session id is dropped here, whereas QyMDllEnumGroups passes it on and any value but -1 is
// refused.
QYM_PLUGIN_EXPORT int32_t QyMDllEnumPlayers(int32_t, QyPlayerCallback callback, void* context, uint32_t user)
{
    return QyPluginGuarded([&] { return QyLoopbackService().EnumPlayers(callback, context, user); });
}

// Nothing is ever lost inside one process, so the guaranteed flag changes nothing.
QYM_PLUGIN_EXPORT int32_t QyMDllSend(uint32_t from, uint32_t to, const void* data, uint32_t length, int32_t)
{
    return QyPluginGuarded([&] { return QyLoopbackService().Send(from, to, data, length); });
}

// On entry length holds the room in the buffer, on success the packet's size. With
// QYMERR_BUFFERTOOSMALL it holds the size needed, and the packet stays queued for another try.
QYM_PLUGIN_EXPORT int32_t QyMDllReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length)
{
    return QyPluginGuarded([&] { return QyLoopbackService().ReceiveAll(from, to, buffer, length); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllGetCaps(QyMCaps_Struct* caps)
{
    return QyPluginGuarded([&] { return QyLoopbackService().GetCaps(caps); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllDeletePlayer(uint32_t id)
{
    return QyPluginGuarded([&] { return QyLoopbackService().DeletePlayer(id); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllNewGroup(uint32_t* id, const char* shortName, const char* longName)
{
    return QyPluginGuarded([&] { return QyLoopbackService().NewGroup(id, shortName, longName); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllDeleteGroup(uint32_t group)
{
    return QyPluginGuarded([&] { return QyLoopbackService().DeleteGroup(group); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllJoinGroup(uint32_t group, uint32_t player)
{
    return QyPluginGuarded([&] { return QyLoopbackService().JoinGroup(group, player); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllQuitGroup(uint32_t group, uint32_t player)
{
    return QyPluginGuarded([&] { return QyLoopbackService().QuitGroup(group, player); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllEnumGroups(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user)
{
    return QyPluginGuarded([&] { return QyLoopbackService().EnumGroups(sessionId, callback, context, user); });
}

QYM_PLUGIN_EXPORT int32_t QyMDllEnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context,
                                                 uint32_t user)
{
    return QyPluginGuarded([&] { return QyLoopbackService().EnumGroupPlayers(group, callback, context, user); });
}

// Reports success without touching the service, so QyMDllJoin still hands out free slots
// afterwards.
QYM_PLUGIN_EXPORT int32_t QyMDllStopJoin(void)
{
    return QYM_OK;
}

// The loop-back keeps no per-player data: buffer and length stay as the caller left them.
QYM_PLUGIN_EXPORT int32_t QyMDllGetPlayerDataGT(uint32_t, const char*, void*, uint32_t*)
{
    return QYMERR_UNSUPPORTED;
}

QYM_PLUGIN_EXPORT int32_t QyMDllLocateExChat(uint32_t, const char*)
{
    return QYMERR_UNSUPPORTED;
}

QYM_PLUGIN_EXPORT int32_t QyMDllSetPlayerDataGT(uint32_t, const char*, const void*, uint32_t)
{
    return QYMERR_UNSUPPORTED;
}

// Before the first QyMDllNew this yields a zeroed record and still succeeds.
QYM_PLUGIN_EXPORT int32_t QyMDllCurrentSession(QyMSession_Struct* session)
{
    return QyPluginGuarded([&] { return QyLoopbackService().CurrentSession(session); });
}

}  // extern "C"

// The entry points must match the interface's pointer types exactly.
#define QY_CHECK_ENTRY(name) static_assert(std::is_same_v<decltype(&name), name##_t>);
// Names with C linkage carry no parameter types, so the linker would not notice a changed
// signature. For each name in the list, this check turns such a mismatch into a compile error.
QYM_DLL_ENTRY_POINTS(QY_CHECK_ENTRY)
#undef QY_CHECK_ENTRY
