#pragma once
// The session state behind one CQyMulti. Words read by the receive thread while callers change
// them are atomics; the lists carry their own locks.
#include "netlib/QyMulti.h"
#include "netlib/QyPacketList.h"
#include "platform/sys/Sync.h"
#include "platform/sys/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// Key words of the nodes of each list.
namespace QyKey {
// receive queue
constexpr int Prio = 0, From = 1, To = 2, Length = 3;
// guaranteed list: the node's sortA is the last-send time, sortB the detect count
constexpr int GId = 0, GFrom = 1, GPeer = 2, GLength = 3, GTo = 4;
// acknowledgement queue
constexpr int AWord = 0, APeer = 1, AOwn = 2;
// parts list
constexpr int PKey = 0, PFrom = 1, PTime = 2, PPrio = 3, PTo = 4;
// player records
constexpr int RId = 0, RTime = 1;
}  // namespace QyKey

constexpr int QY_ARRIVAL_HISTORY = 300;
constexpr int QY_RESEND_HISTORY = 100;
constexpr uint32_t QY_DEFAULT_RESEND_MS = 2500;
constexpr uint32_t QY_RECEIVE_BUFFER = 2064;
// A plug-in asking for more than this to hold one packet is refused.
constexpr uint32_t QY_RECEIVE_BUFFER_LIMIT = 65536 + 4;

struct QyMultiState {
    // Service
    int serviceIndex = -1;
    std::atomic<uint32_t> maxPacket{0};
    std::atomic<bool> serviceGuarantees{false};

    // Receive event handed to the plug-in; eventHandle is what the plug-in may set to null.
    CEvent event;
    QyRcvEvent rcvEvent{};
    QyRcvEvent* eventHandle = nullptr;
    std::atomic<bool> eventExists{false};

    // Receiving
    std::recursive_mutex receiveMutex;
    std::vector<uint8_t> receiveBuffer;
    CThread thread;
    std::atomic<bool> threadRuns{false};
    std::atomic<bool> run{false};
    std::atomic<QySysMsgCallback> sysCallback{nullptr};

    // Session
    std::atomic<uint32_t> ownId{0};
    std::atomic<int> host{0};
    std::atomic<int32_t> sessionId{-1};
    std::mutex sessionMutex;
    QyMSession_Struct session{};

    // Packets
    std::mutex sequenceMutex;
    uint16_t sequence = 0;
    CQyPacketList guaranteed;
    CQyPacketList acks;
    CQyPacketList parts;
    CQyPacketList receive;
    CQyPacketList players;
    std::mutex historyMutex;
    // Each entry holds a key (sender x 65536 + packet id) and the addressee it came to, so that
    // one broadcast reaching two local players is two arrivals.
    struct QyArrival {
        uint32_t key = 0;
        uint32_t to = 0;
        uint32_t time = 0;  // the sender's send time, which a resend keeps
        bool operator==(const QyArrival&) const = default;
    };
    QyArrival arrival[QY_ARRIVAL_HISTORY] = {};
    int arrivalPos = 0;
    QyArrival resendHistory[QY_RESEND_HISTORY] = {};
    int resendPos = 0;

    // Heartbeat
    std::atomic<uint32_t> timeout{0};
    std::atomic<uint32_t> beat{0};
    std::atomic<uint32_t> resendInterval{QY_DEFAULT_RESEND_MS};
    std::atomic<int32_t> nextBeat{0};
    std::atomic<int32_t> hostDeadline{0};
    std::atomic<double> nextResendCheck{0.0};
    std::atomic<bool> heartbeatActive{false};
    std::atomic<int32_t> syncCounter{0};

    // Statistics
    std::mutex statsMutex;
    QyMStats_Struct stats{};
    double statsReset = 0.0;   // raw time of the last reset
    double deliveryCount = 0.0;
    double ackCount = 0.0;

    // Chat
    std::atomic<uint32_t> chatAdvice{0xfffe0000u};
    std::mutex chatMutex;
    std::optional<std::vector<uint32_t>> blockList;
    std::atomic<int> relayOnly{1};
    std::optional<int> filterMode;
};
