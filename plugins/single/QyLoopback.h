#pragma once
// The loop-back service: players, groups and one packet queue inside one process. A packet sent
// to a player or a group is copied into the queue and handed back to the session library on its
// next receive. The single-player plug-in serves it as it stands; the fault-injecting test
// plug-in puts its faults between sending and queueing.
#include "netlib/QyPacketList.h"
#include "netlib/QyPlugin.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class CQyLoopback {
public:
    static constexpr uint32_t kMaxPacket = 2048;
    static constexpr uint32_t kMaxQueue = 64;
    static constexpr int kPlayerSlots = 51;  // slot 0 is the host
    static constexpr int kGroupSlots = 21;   // slot 0 is the group of all players
    static constexpr uint32_t kFirstGroupId = 52;
    static constexpr int kMemberBlock = 20;

    // serviceName goes into the service record, createdText into the log at Identify; capsFlags
    // are the capability flags (bit 0: the service guarantees delivery).
    CQyLoopback(const char* serviceName, const char* createdText, uint32_t capsFlags);
    virtual ~CQyLoopback();
    CQyLoopback(const CQyLoopback&) = delete;
    CQyLoopback& operator=(const CQyLoopback&) = delete;

    int32_t Identify(QyMService_Struct* service, QyLogObject* log);
    int32_t InitService(QyRcvEvent** event);
    int32_t InitAutoLch(QyRcvEvent** event);
    virtual int32_t Destruct();
    int32_t New(const QyMSession_Struct* session);
    int32_t CurrentSession(QyMSession_Struct* session);
    int32_t Join(uint32_t* id, const char* shortName, const char* longName);
    int32_t EnumPlayers(QyPlayerCallback callback, void* context, uint32_t user);
    int32_t Send(uint32_t from, uint32_t to, const void* data, uint32_t length);
    virtual int32_t ReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length);
    int32_t GetCaps(QyMCaps_Struct* caps);
    int32_t DeletePlayer(uint32_t id);
    int32_t NewGroup(uint32_t* id, const char* shortName, const char* longName);
    int32_t DeleteGroup(uint32_t group);
    int32_t JoinGroup(uint32_t group, uint32_t player);
    int32_t QuitGroup(uint32_t group, uint32_t player);
    int32_t EnumGroups(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user);
    int32_t EnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context, uint32_t user);

protected:
    // One packet from a player to a player, both checked, on its way into the queue. The
    // loop-back queues it at once; the table lock is held.
    virtual int32_t Carry(uint32_t from, uint32_t to, const void* data, uint32_t length);
    // Copies the packet into a new node of the queue and signals the library: 0, or -21.
    int32_t Queue(uint32_t from, uint32_t to, const void* data, uint32_t length);
    // Appends a node that already holds its copy and signals the library.
    void QueueNode(QyPacketNode* node);
    void SignalEvent();

private:
    struct Slot {
        uint32_t id = 0;  // 0: free
        char shortName[32] = {};
        char longName[52] = {};
    };
    struct GroupSlot : Slot {
        std::vector<uint32_t> members;  // blocks of kMemberBlock entries, 0 = empty entry
    };

    void CreateTable();
    bool IsPlayer(uint32_t id) const;
    GroupSlot* FindGroup(uint32_t id);
    static void SetNames(Slot& slot, const char* shortName, const char* longName);
    static void AddMember(GroupSlot& group, uint32_t id);
    // The records of the group's members that are players, the host left out.
    std::vector<QyMPlayer_Struct> MemberRecords(const GroupSlot& group) const;
    int32_t PlayerSend(uint32_t from, uint32_t to, const void* data, uint32_t length);
    // Tells every member of the all-players group except leaveOut (0: nobody left out).
    void PostNotice(int32_t code, uint32_t player, uint32_t group, const char* longName,
                    const char* shortName, uint32_t leaveOut);

    const char* m_serviceName;
    const char* m_createdText;
    uint32_t m_capsFlags;

    std::atomic<QyLogObject*> m_log{nullptr};
    std::atomic<QyRcvEvent*> m_event{nullptr};
    CQyPacketList m_queue;

    // The player and group table and the session record; guarded by m_tableLock.
    std::mutex m_tableLock;
    bool m_tableCreated = false;
    std::array<Slot, kPlayerSlots> m_players;
    std::array<GroupSlot, kGroupSlots> m_groups;
    QyMSession_Struct m_session{};
};

// The one service of the plug-in that the exported entry points drive; each plug-in defines it.
CQyLoopback& QyLoopbackService();
