#pragma once
// The session library's main object: services, sessions, players and groups, reliable sending
// and receiving, heartbeat and time base, and the chat transport. Every operation returns one of
// the result codes of QyPlugin.h and never throws.
#include "netlib/QyExport.h"
#include "netlib/QyPlugin.h"

#include <cstdint>

class IClock;
struct QyMultiState;

// Called once per listed service; the result is ignored.
typedef int32_t (*QyServiceCallback)(QyMService_Struct* service, void* context, uint32_t user);
// Receives system records on the receive thread; the record lives only for the call.
typedef void (*QySysMsgCallback)(QyMServer_Struct* record, uint32_t from, uint32_t to);

class QY_EXPORT CQyMulti {
public:
    CQyMulti();
    ~CQyMulti();
    // One object owns one session state: copies would free it twice.
    CQyMulti(const CQyMulti&) = delete;
    CQyMulti& operator=(const CQyMulti&) = delete;

    // Services
    int EnumServices(QyServiceCallback callback, void* context, uint32_t user);
    int InitService(int number, const char* data);
    int InitAutoLaunch(const char* commandLine, const char* data, int kind);
    int CurrentService(QyMService_Struct* service);
    int CloseService();

    // Sessions, players and groups
    int EnumSessions(QySessionCallback callback, void* context, uint32_t user);
    int Create(QyMSession_Struct* session);
    int Join(QyMPlayer_Struct* player);
    int CreateAndJoin(QyMSession_Struct* session, QyMPlayer_Struct* player);
    int OpenAndJoin(int32_t sessionId, const char* password, QyMPlayer_Struct* player);
    int CloseSession();
    int StopJoin();
    int DeletePlayer(uint32_t id);
    int EnumPlayers(int32_t id, QyPlayerCallback callback, void* context, uint32_t user);
    int EnumGroups(int32_t id, QyPlayerCallback callback, void* context, uint32_t user);
    int EnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context, uint32_t user);
    int NewGroup(QyMPlayer_Struct* group);
    int DeleteGroup(uint32_t group);
    int JoinGroup(uint32_t group, uint32_t player);
    int QuitGroup(uint32_t group, uint32_t player);
    int CurrentSession(QyMSession_Struct* session);
    int GetPlayerData(uint32_t id, void* buffer, uint32_t* length);
    int GetPlayerDataGT(uint32_t id, const char* tag, void* buffer, uint32_t* length);
    int SetPlayerData(uint32_t id, const void* data, uint32_t length);
    int SetPlayerDataGT(uint32_t id, const char* tag, const void* data, uint32_t length);

    // Sending and receiving
    int Send(uint32_t from, uint32_t to, const void* data, uint32_t length, uint8_t priority, int guaranteed);
    void Flush();
    int GuaranteedReceived(uint32_t player);
    int ReceiveAll(uint32_t budgetMs);
    int ReceiveThread();
    int CheckMessages();
    int GetTop(void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time);
    int GetPrio(int priority, void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time);
    int GetToPlayer(uint32_t player, void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time);
    int SendSys(uint32_t from, uint32_t to, QyMServer_Struct* record);
    int SysMsgNotify(QySysMsgCallback callback);
    int GetQStatus(QyMStatus_Struct* status);
    int GetStats(QyMStats_Struct* stats);
    int ResetStats();

    // Time and heartbeat
    int32_t Now();
    void SendTimeSync(uint32_t to);
    void HeartBeatControl(uint32_t timeoutMs);

    // Chat transport
    int SendSzChat(uint32_t from, uint32_t to, const char* text);
    int LocateExChat(uint32_t player, const char* text);
    int BlockChat(uint32_t player, int on);
    int ChatBlocked(uint32_t player);
    int FilterChat(int mode);
    void SetChatAdvice(uint32_t advice);
    uint32_t GetChatAdvice();

    // The clock every library object reads (nullptr: the system's millisecond clock). The caller
    // keeps ownership; tests use it to run time-outs and resends faster than real time.
    static void SetClock(IClock* clock);
    // The folder plug-ins are loaded from (nullptr or "": the folder of this library).
    static void SetPlugInFolder(const char* folder);

    // The session state, for the library's own parts.
    QyMultiState* State() { return m_state; }

private:
    QyMultiState* m_state;
};

// Byte order on the wire (little-endian, so each returns its argument).
extern "C" {
QY_EXPORT uint16_t QYEshort(uint16_t value);
QY_EXPORT uint32_t QYElong(uint32_t value);
QY_EXPORT uint16_t QYDshort(uint16_t value);
QY_EXPORT uint32_t QYDlong(uint32_t value);
}
