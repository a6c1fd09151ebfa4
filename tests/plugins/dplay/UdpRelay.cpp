/*
 * Forwards UDP datagrams between clients and one target port on a background thread, with faults
 * added on the way. Loop polls the front socket and each flow's upstream socket and hands what it
 * reads to Pass, which rolls the faults and queues the survivors in m_due by send time. Loop then
 * sends whatever has come due. Once the thread runs, it alone touches the flows, the queue and the
 * random generator, so they need no lock.
 */
#include "UdpRelay.h"

#include <chrono>

CUdpRelay::CUdpRelay(uint16_t targetPort, RelayFaults faults) : m_faults(faults), m_random(faults.seed)
{
    CUdpAddress bind;
    CUdpAddress::Parse("127.0.0.1:0", 0, bind);
    m_front.Open(bind);
    CUdpAddress::Parse("127.0.0.1", targetPort, m_target);
    // The thread starts last because Loop reads m_front and m_target from its first pass.
    m_thread = std::thread([this] { Loop(); });
}

CUdpRelay::~CUdpRelay()
{
    m_run = false;
    m_thread.join();
}

void CUdpRelay::Pass(CUdpSocket* socket, const CUdpAddress& to, std::vector<uint8_t> bytes)
{
    std::uniform_real_distribution<double> chance(0, 1);
    if (chance(m_random) < m_faults.loss) {
        ++m_dropped;
        return;
    }
    if (!bytes.empty() && chance(m_random) < m_faults.corrupt) {
        std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
        bytes[at(m_random)] ^= static_cast<uint8_t>(1u << (m_random() % 8));
    }
    const int copies = chance(m_random) < m_faults.duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        uint32_t delay = m_faults.delayMs;
        // Each copy draws its own hold, so a duplicate can overtake its twin. With delayMs 1 and
        // holdMs 40 a held copy waits 2 to 42 ms.
        if (chance(m_random) < m_faults.reorder)
            delay += 1 + m_random() % (m_faults.holdMs + 1);
        m_due.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), Item{socket, to, bytes});
    }
}

void CUdpRelay::Loop()
{
    std::vector<uint8_t> buffer(65536);
    while (m_run) {
        CUdpAddress from;
        int got;
        while ((got = m_front.ReceiveFrom(from, buffer.data(), buffer.size())) >= 0) {
            Flow* flow = nullptr;
            for (Flow& f : m_flows)
                if (f.client == from)
                    flow = &f;
            if (flow == nullptr && m_flows.size() < 64) {
                Flow f;
                f.client = from;
                // Queued items keep a raw pointer to this socket; the unique_ptr keeps its address
                // fixed when m_flows grows and moves its elements.
                f.upstream = std::make_unique<CUdpSocket>();
                CUdpAddress bind;
                CUdpAddress::Parse("127.0.0.1:0", 0, bind);
                f.upstream->Open(bind);
                m_flows.push_back(std::move(f));
                flow = &m_flows.back();
            }
            if (flow != nullptr)
                Pass(flow->upstream.get(), m_target, std::vector<uint8_t>(buffer.begin(), buffer.begin() + got));
        }
        for (Flow& f : m_flows) {
            while ((got = f.upstream->ReceiveFrom(from, buffer.data(), buffer.size())) >= 0)
                Pass(&m_front, f.client, std::vector<uint8_t>(buffer.begin(), buffer.begin() + got));
        }
        const auto now = std::chrono::steady_clock::now();
        while (!m_due.empty() && m_due.begin()->first <= now) {
            Item& item = m_due.begin()->second;
            item.socket->SendTo(item.to, item.bytes.data(), item.bytes.size());
            ++m_forwarded;
            m_due.erase(m_due.begin());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
