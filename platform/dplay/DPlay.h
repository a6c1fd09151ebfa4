#pragma once
// Our DirectPlay-like session layer over UDP. One object is one machine's view of one session:
// it announces a session it hosts on a port, or finds sessions by asking the host addresses of
// its settings and joins one. The host is the authority for players and groups: it hands out
// every id, tells every machine of each change, and forwards data between the other machines,
// each of which talks to the host alone. Control traffic and guaranteed sends travel on one
// ordered, acknowledged stream per peer; other sends are single datagrams. A datagram that does
// not come from the peer and session it belongs to, has the wrong size for its kind, an unknown
// kind, or claims a player its sender does not own is dropped and counted.
#include "platform/dplay/DPlayEvent.h"
#include "platform/dplay/DPlayTypes.h"
#include "platform/dplay/DPlayWire.h"
#include "platform/dplay/UdpSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DPlayConfig {
    std::string bindAddress = "0.0.0.0";       // numeric address the sockets bind to
    uint16_t port = 47624;                     // the host's port (0: any free port)
    std::vector<std::string> hosts{"127.0.0.1"};  // asked by EnumSessions; "addr" or "addr:port"
    uint32_t resendMs = 100;       // the longest wait before a guaranteed datagram goes out again;
                                   // the wait follows the measured round trip below that
    uint32_t pingMs = 1000;        // a peer that has heard nothing from us for this long is pinged
    uint32_t peerTimeoutMs = 10000;  // a peer silent for this long is gone
    uint32_t requestTimeoutMs = 5000;  // wait for the host's answer to a join or a request
    uint32_t maxQueue = 256;       // guaranteed datagrams waiting per peer before sends are busy
};

struct DPlayDropCounts {
    uint32_t unknownPeer = 0;  // not from a peer of the session
    uint32_t badSize = 0;      // too short, too long, or not the size of its kind
    uint32_t badKind = 0;      // not ours, or of an unknown kind
    uint32_t badSender = 0;    // claims a player that its sender does not own
    uint32_t badSession = 0;   // for another session
    uint32_t badChecksum = 0;  // damaged on the way
};

// The one service provider: UDP over IP.
extern const DPGuid DPSPGUID_UDP;

class CDirectPlay {
public:
    using SessionCallback = std::function<bool(const DPSessionDesc& session)>;
    using PlayerCallback = std::function<bool(DPID id, const char* shortName, const char* longName)>;

    static std::vector<DPProvider> EnumServiceProviders();

    explicit CDirectPlay(DPlayConfig config);
    ~CDirectPlay();
    CDirectPlay(const CDirectPlay&) = delete;
    CDirectPlay& operator=(const CDirectPlay&) = delete;

    // Asks every host address for sessions of the application for timeoutMs and calls the
    // callback once per session found (false stops the calls). Not while a session is open.
    DPResult EnumSessions(const DPGuid& application, uint32_t timeoutMs, uint32_t flags,
                          const SessionCallback& callback);
    // DPOPEN_CREATESESSION hosts a new session from the description and fills its id;
    // DPOPEN_OPENSESSION joins the enumerated session of that id with the password and fills
    // the description.
    DPResult Open(DPSessionDesc& desc, uint32_t flags);
    DPResult Close();
    DPResult CreatePlayer(DPID* id, const char* shortName, const char* longName,
                          std::shared_ptr<CDPlayEvent>* event);
    DPResult DestroyPlayer(DPID id);
    DPResult CreateGroup(DPID* id, const char* shortName, const char* longName);
    DPResult DestroyGroup(DPID id);
    DPResult AddPlayerToGroup(DPID group, DPID player);
    DPResult DeletePlayerFromGroup(DPID group, DPID player);
    DPResult EnumPlayers(uint32_t session, uint32_t flags, const PlayerCallback& callback);
    DPResult EnumGroups(uint32_t session, uint32_t flags, const PlayerCallback& callback);
    DPResult EnumGroupPlayers(DPID group, const PlayerCallback& callback);
    DPResult GetPlayerName(DPID id, std::string* shortName, std::string* longName);
    // From a local player to a player, a group, or DPID_ALLPLAYERS (everyone but the sender).
    DPResult Send(DPID from, DPID to, uint32_t flags, const void* data, uint32_t length);
    // The next message for a local player; system messages come from DPID_SYSMSG. With
    // DPRECEIVE_PEEK the message stays queued. A too small buffer: DPERR_BUFFERTOOSMALL, the
    // needed length, and the message stays queued.
    DPResult Receive(DPID* from, DPID* to, uint32_t flags, void* buffer, uint32_t* length);
    DPResult GetCaps(DPCaps* caps);
    DPResult EnableNewPlayers(bool enable);
    DPResult GetSessionDesc(DPSessionDesc* desc);

    // A further event on this object's wake-up, for a thread that waits on the players' events
    // and must be woken for other reasons too.
    std::shared_ptr<CDPlayEvent> CreateEvent() { return std::make_shared<CDPlayEvent>(m_hub); }

    uint16_t LocalPort() const;
    DPlayDropCounts DropCounts();

private:
    enum class State { Idle, Host, Joining, Client, Lost };
    struct Entity {
        DPID id = 0;
        uint32_t type = DPPLAYERTYPE_PLAYER;
        std::string shortName;
        std::string longName;
        uint32_t owner = 0;  // 0: this object; on the host the key of the owning peer, on a client 1
        std::vector<DPID> members;
        std::shared_ptr<CDPlayEvent> event;
    };
    struct Pending {
        uint32_t seq = 0;
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point lastSent;
        uint32_t sends = 1;
    };
    struct Peer {
        uint32_t key = 0;
        CUdpAddress address;
        uint32_t joinNonce = 0;
        uint32_t nextSeq = 1;
        uint32_t expected = 1;
        std::deque<Pending> unacked;
        double srttUs = -1;  // smoothed round trip, microseconds; -1 before the first sample
        double rttVarUs = 0;
        std::map<uint32_t, std::vector<uint8_t>> early;
        uint32_t lastHeard = 0;
        uint32_t lastSent = 0;
    };
    struct Message {
        DPID from = 0;
        DPID to = 0;
        std::vector<uint8_t> data;
    };
    struct Found {
        DPWSessionInfo info;
        CUdpAddress address;
    };
    struct Reply {
        DPResult result = DP_OK;
        DPID id = 0;
    };

    bool StartNetwork(const CUdpAddress& bind);
    void StopNetwork();
    void NetworkLoop();
    void Process(const CUdpAddress& from, const uint8_t* datagram, size_t size);
    void ProcessIdle(const CUdpAddress& from, const DPWHeader& h, const uint8_t* payload);
    void ProcessHost(const CUdpAddress& from, const DPWHeader& h, const uint8_t* payload);
    void ProcessClient(const CUdpAddress& from, const DPWHeader& h, const uint8_t* payload);
    void HostJoin(const CUdpAddress& from, const DPWHeader& h, const uint8_t* payload);
    // Orders the reliable stream of a peer and hands each datagram on in order.
    void ReceiveReliable(Peer& peer, const DPWHeader& h, const uint8_t* payload);
    void Deliver(Peer& peer, const DPWHeader& h, const uint8_t* payload);
    void HostData(Peer& peer, const DPWHeader& h, const uint8_t* payload);
    void HostControl(Peer& peer, const DPWControl& c);
    void ClientControl(const DPWControl& c);
    void Tick();
    void Acknowledged(Peer& peer, uint32_t seq);
    std::chrono::microseconds ResendWait(const Peer& peer, uint32_t sends) const;

    Reply HostApply(uint32_t op, uint32_t owner, uint32_t a, uint32_t b, uint32_t type, const char* shortName,
                    const char* longName);
    Reply Request(std::unique_lock<std::mutex>& lock, uint32_t op, uint32_t a, uint32_t b, uint32_t type,
                  const char* shortName, const char* longName);
    DPResult DoOp(uint32_t op, uint32_t a, uint32_t b, uint32_t type, const char* shortName, const char* longName,
                  DPID* id);
    void ApplyCreated(const DPWControl& c, uint32_t owner);
    void ApplyDeleted(DPID id, bool notify);
    void ApplyMember(bool add, DPID group, DPID player, bool notify);
    void Broadcast(const DPWControl& c, uint32_t ownerKeyForB);
    void PostSystem(const void* message, size_t size, DPID about);
    void QueueLocal(DPID from, DPID to, const void* data, uint32_t length);
    void SessionLost();
    void RemovePeer(uint32_t key);
    uint32_t PlayerCount() const;
    DPID AllocateId();
    Peer* FindPeer(const CUdpAddress& address);
    Peer* FindPeerByKey(uint32_t key);

    void SendRaw(const CUdpAddress& to, uint8_t kind, uint8_t flags, uint32_t seq, DPID from, DPID toId,
                 const std::vector<uint8_t>& payload);
    void SendUnreliable(Peer& peer, uint8_t kind, DPID from, DPID to, const std::vector<uint8_t>& payload);
    void SendReliable(Peer& peer, uint8_t kind, DPID from, DPID to, const std::vector<uint8_t>& payload);
    void SendControl(Peer& peer, const DPWControl& c);

    const DPlayConfig m_config;
    std::shared_ptr<CDPlayEventHub> m_hub = std::make_shared<CDPlayEventHub>();

    std::mutex m_lock;
    std::condition_variable m_cond;  // join and request answers
    State m_state = State::Idle;
    CUdpSocket m_socket;
    std::thread m_thread;
    std::atomic<bool> m_run{false};

    DPWSessionInfo m_session;
    std::string m_password;
    bool m_accepting = true;
    std::map<DPID, Entity> m_entities;
    std::vector<DPID> m_localOrder;  // local players, oldest first: system messages go to the first
    std::vector<std::unique_ptr<Peer>> m_peers;  // on a client the one peer is the host
    uint32_t m_nextPeerKey = 2;
    DPID m_nextId = 0x100;
    std::deque<Message> m_queue;
    std::vector<Found> m_found;
    std::vector<CUdpAddress> m_asked;
    uint32_t m_nextRequest = 1;
    std::map<uint32_t, Reply> m_replies;
    uint32_t m_joinNonce = 0;
    bool m_joinAnswered = false;
    DPResult m_joinResult = DP_OK;
    bool m_snapshotDone = false;
    DPlayDropCounts m_drops;
};
