/*
 * Declares a C-linkage layer over the C++ library, so callers pass plain pointers and integers and
 * hold no object of their own. Calls build on each other: the library object comes first, then a
 * service, then a session with its players, and only then is there traffic to send and receive.
 * The chat manager has its own pair of init and destroy calls. Results are integer codes, while
 * data comes back through caller-supplied buffers and records.
 */
#pragma once
// The flat interface: functions that drive one global CQyMulti, CQyChatManager and CQyPlayerList.
// Without the global library object each returns -1, except where noted.
#include "netlib/QyChatManager.h"
#include "netlib/QyMulti.h"

extern "C" {
QY_EXPORT int QYInitQyMulti(void);     // -2 when it exists
QY_EXPORT int QYDestroyQyMulti(void);  // always 0
// Reports the table rows whose plug-in file can be opened. Each record's number is the row's
// position plus one, so numbers may have gaps, and that number is what QYInitService takes.
QY_EXPORT int QYEnumServices(QyServiceCallback callback, void* context, uint32_t user);
// CQyMulti::InitService closes the current service before it checks the number, so a -15 for a bad
// number still ends the old service. A -1 can also mean that the plug-in did not load or identify
// itself.
QY_EXPORT int QYInitService(int number, const char* data);
// Kind 3 with an empty command line gives -33, and no table row of that name and kind gives -15.
// In both cases the current service stays open.
QY_EXPORT int QYInitAutoLaunch(const char* commandLine, const char* data, int kind);
QY_EXPORT int QYEnumSessions(QySessionCallback callback, void* context, uint32_t user);
QY_EXPORT int QYCreate(QyMSession_Struct* session);
QY_EXPORT int QYCreateAndJoin(QyMSession_Struct* session, QyMPlayer_Struct* player);
QY_EXPORT int QYOpenAndJoin(int32_t sessionId, const char* password, QyMPlayer_Struct* player);
QY_EXPORT int QYJoin(QyMPlayer_Struct* player);
QY_EXPORT int QYReceiveAll(uint32_t budgetMs);
QY_EXPORT int QYReceiveThread(void);
QY_EXPORT int QYGetTop(void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time);
QY_EXPORT int QYGetPrio(int priority, void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time);
QY_EXPORT int QYGetToPlayer(uint32_t player, void* buffer, uint32_t* length, uint32_t* from, uint32_t* to,
                            int32_t* time);
QY_EXPORT int QYSend(uint32_t from, uint32_t to, const void* data, uint32_t length, uint8_t priority, int guaranteed);
QY_EXPORT int QYCheckMessages(void);
// CQyMulti::GetQStatus accepts a null status and returns 0 without filling anything.
QY_EXPORT int QYGetQStatus(QyMStatus_Struct* status);
QY_EXPORT int QYSendSys(uint32_t from, uint32_t to, QyMServer_Struct* record);
QY_EXPORT int QYSysMsgNotify(QySysMsgCallback callback);
QY_EXPORT void QYFlush(void);  // nothing without the object
QY_EXPORT int QYEnumPlayers(int32_t id, QyPlayerCallback callback, void* context, uint32_t user);
// CQyMulti::CloseService also closes the session and stops the receive thread, so neither has to
// be ended first.
QY_EXPORT int QYCloseService(void);
QY_EXPORT int QYCloseSession(void);
QY_EXPORT int QYDeletePlayer(uint32_t id);
QY_EXPORT int QYNewGroup(QyMPlayer_Struct* group);
QY_EXPORT int QYDeleteGroup(uint32_t group);
QY_EXPORT int QYJoinGroup(uint32_t group, uint32_t player);
QY_EXPORT int QYQuitGroup(uint32_t group, uint32_t player);
QY_EXPORT int QYEnumGroups(int32_t id, QyPlayerCallback callback, void* context, uint32_t user);
QY_EXPORT int QYEnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context, uint32_t user);
QY_EXPORT int QYStopJoin(void);
// Library times wrap at 32 bits, so compare two of them by signed difference and not by size.
QY_EXPORT int32_t QYNow(void);
QY_EXPORT int QYGetStats(QyMStats_Struct* stats);
QY_EXPORT int QYResetStats(void);
// CQyMulti::CurrentService also gives -1 while no service is started; a null record just asks
// whether one is.
QY_EXPORT int QYCurrentService(QyMService_Struct* service);
QY_EXPORT int QYCurrentSession(QyMSession_Struct* session);
QY_EXPORT int QYBlockChat(uint32_t player, int on);
QY_EXPORT int QYFilterChat(int mode);
QY_EXPORT int QYSendSzChat(uint32_t from, uint32_t to, const char* text);
QY_EXPORT void QYSetChatAdvice(uint32_t advice);  // nothing without the object
QY_EXPORT uint32_t QYGetChatAdvice(void);          // 0 without the object
QY_EXPORT int QYGetPlayerData(uint32_t id, void* buffer, uint32_t* length);                   // 0 without
QY_EXPORT int QYGetPlayerDataGT(uint32_t id, const char* tag, void* buffer, uint32_t* length);  // 0 without
QY_EXPORT int QYLocateExChat(uint32_t player, const char* text);                                // 0 without
QY_EXPORT int QYSetPlayerData(uint32_t id, const void* data, uint32_t length);                 // 0 without
QY_EXPORT int QYSetPlayerDataGT(uint32_t id, const char* tag, const void* data, uint32_t length);  // 0 without
QY_EXPORT int QYGuaranteedReceived(uint32_t player);                                           // 1 without
// Zero turns the heartbeat off; other values below 6000 are raised to 6000.
QY_EXPORT int QYHeartBeatControl(uint32_t timeoutMs);
// The chat manager and its player list (-1 or null without QYInitChatManager).
QY_EXPORT int QYInitChatManager(void);
QY_EXPORT int QYDestroyChatManager(void);
QY_EXPORT int QYUpdatePlayerList(void);
QY_EXPORT int QYPlayerCount(void);
QY_EXPORT QyMPlayer_Struct* QYGetPlayer(int index);
QY_EXPORT int QYProcessUserText(const char* line, uint32_t player, char* output);
QY_EXPORT int QYProcessRcvdPacket(const QyGameChat_Struct* packet, uint32_t ownId, uint32_t sender, uint32_t addressee,
                                  char* output);
QY_EXPORT int QYValidateCommandParameters(const char* line, uint32_t player, int* prefixLength, int* valid);
QY_EXPORT int QYRegisterCommandCallback(const char* keyword, QyChatValidator validator, QyChatHandler handler,
                                        void* context, uint32_t user);
QY_EXPORT int QYUnregisterCommandCallback(int index);
QY_EXPORT int QYCommandCallbackRegistered(const char* keyword);
}
