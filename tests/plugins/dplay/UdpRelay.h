#pragma once
// A UDP relay for tests: datagrams sent to its port go on to a target port on 127.0.0.1 and the
// answers come back, with seeded faults on the way in both directions: loss, delay, reordering,
// duplication and corruption. Each client address gets an upstream socket of its own, so the
// target sees one peer per client.
#include "platform/dplay/UdpSocket.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

struct RelayFaults {
    double loss = 0;         // chance that a datagram is dropped
    double duplicate = 0;    // chance that it goes twice
    double corrupt = 0;      // chance that one byte is flipped
    double reorder = 0;      // chance that it is held back by up to holdMs
    uint32_t delayMs = 0;    // every datagram's delay
    uint32_t holdMs = 30;
    uint32_t seed = 1;
};

class CUdpRelay {
public:
    CUdpRelay(uint16_t targetPort, RelayFaults faults);
    ~CUdpRelay();
    CUdpRelay(const CUdpRelay&) = delete;
    CUdpRelay& operator=(const CUdpRelay&) = delete;

    uint16_t Port() const { return m_front.LocalPort(); }
    uint64_t Dropped() const { return m_dropped; }
    uint64_t Forwarded() const { return m_forwarded; }

private:
    struct Flow {
        CUdpAddress client;
        std::unique_ptr<CUdpSocket> upstream;
    };
    struct Item {
        CUdpSocket* socket;
        CUdpAddress to;
        std::vector<uint8_t> bytes;
    };
    void Loop();
    void Pass(CUdpSocket* socket, const CUdpAddress& to, std::vector<uint8_t> bytes);

    RelayFaults m_faults;
    std::mt19937 m_random;
    CUdpSocket m_front;
    CUdpAddress m_target;
    std::vector<Flow> m_flows;
    std::multimap<std::chrono::steady_clock::time_point, Item> m_due;
    std::atomic<bool> m_run{true};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_forwarded{0};
    std::thread m_thread;
};
