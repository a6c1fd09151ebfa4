#pragma once
// The DirectPlay service behind the plug-in's 25 entry points: it maps the library's reserved
// ids onto the session layer's players, turns the layer's system messages into the library's
// records, turns the players' receive events into the library's one event with a thread of its
// own, and keeps small per-player data files.
#include "netlib/QyPlugin.h"
#include "platform/dplay/DPlay.h"
#include "platform/dplay/DPlayData.h"
#include "platform/sys/Sync.h"
#include "platform/sys/Thread.h"
#include "plugins/dplay/QyDPlaySettings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CQyDPlayService {
public:
    static constexpr uint32_t kMaxPacket = DPW_MAX_PAYLOAD;
    static constexpr int kMaxEvents = 50;
    static constexpr int kMaxFound = 50;
    static constexpr size_t kMaxDataText = 271;

    CQyDPlayService() = default;
    ~CQyDPlayService();
    CQyDPlayService(const CQyDPlayService&) = delete;
    CQyDPlayService& operator=(const CQyDPlayService&) = delete;

    int32_t Identify(QyMService_Struct* service, QyLogObject* log);
    int32_t InitService(const char* data, QyMService_Struct* service, QyRcvEvent** event);
    int32_t InitAutoLch(const char* data, QyMService_Struct* service, const char* commandLine, QyRcvEvent** event);
    int32_t Destruct();
    int32_t CloseSession();
    int32_t EnumSessions(QySessionCallback callback, void* context, uint32_t user);
    int32_t New(QyMSession_Struct* session);
    int32_t Open(QyMSession_Struct* session);
    int32_t Join(uint32_t* id, const char* shortName, const char* longName);
    int32_t EnumPlayers(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user);
    int32_t Send(uint32_t from, uint32_t to, const void* data, uint32_t length, int32_t guaranteed);
    int32_t ReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length);
    int32_t GetCaps(QyMCaps_Struct* caps);
    int32_t DeletePlayer(uint32_t id);
    int32_t NewGroup(uint32_t* id, const char* shortName, const char* longName);
    int32_t DeleteGroup(uint32_t group);
    int32_t JoinGroup(uint32_t group, uint32_t player);
    int32_t QuitGroup(uint32_t group, uint32_t player);
    int32_t EnumGroups(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user);
    int32_t EnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context, uint32_t user);
    int32_t StopJoin();
    int32_t GetPlayerDataGT(uint32_t id, const char* tag, void* buffer, uint32_t* length);
    int32_t LocateExChat(uint32_t id, const char* text);
    int32_t SetPlayerDataGT(uint32_t id, const char* tag, const void* data, uint32_t length);
    int32_t CurrentSession(QyMSession_Struct* session);

private:
    int32_t StartService(const char* data, QyMService_Struct* service, QyRcvEvent** event);
    void StartEventThread(QyRcvEvent** event);
    void StopEventThread();
    void EventThread();
    void RegisterEvent(uint32_t id, std::shared_ptr<CDPlayEvent> event);
    void UnregisterEvent(uint32_t id);
    int32_t OpenSession(int32_t id, const char* password, QyMSession_Struct* session);
    int32_t ListPlayers(bool groups, int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user);
    // The file that holds a player's data under a tag; empty when the player is unknown.
    std::string DataKey(uint32_t id, const char* tag);
    DPID ToDP(uint32_t id) const;
    uint32_t FromDP(DPID id) const;
    void Log(const char* text);

    std::mutex m_lock;  // the registered events and the session records
    std::unique_ptr<CDirectPlay> m_dp;
    std::atomic<DPID> m_serverPlayer{0};
    std::atomic<QyLogObject*> m_log{nullptr};
    QyDPlaySettings m_settings;
    DPGuid m_application;
    std::string m_data;
    uint8_t m_transport = 0;

    std::atomic<QyRcvEvent*> m_event{nullptr};
    CThread m_thread;
    std::atomic<bool> m_run{false};
    std::shared_ptr<CDPlayEvent> m_wake;  // wakes the event thread when the table changes or it stops
    std::vector<std::pair<uint32_t, std::shared_ptr<CDPlayEvent>>> m_events;

    QyMSession_Struct m_kept{};
    std::vector<QyMSession_Struct> m_found;
    bool m_autoJoin = false;
    bool m_sessionOpen = false;
    uint32_t m_enumFlags = DPENUMSESSIONS_AVAILABLE;
    uint32_t m_maxQueue = 64;
};

// The plug-in's one service.
CQyDPlayService& QyDPlayService();
