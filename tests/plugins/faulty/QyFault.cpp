// The fault-injecting test plug-in: the loop-back service with seeded faults between the
// library's send and the queue, so that the library's acknowledgement, resend and duplicate
// handling can be tested inside one process.
#include "plugins/faulty/QyFault.h"

#include "platform/sys/Clock.h"
#include "plugins/single/QyLoopback.h"

#include <list>
#include <mutex>
#include <new>
#include <type_traits>

namespace {

// A small generator with a fixed sequence for every seed (0 included) on every platform.
class CFaultRandom {
public:
    void Seed(uint32_t seed) { m_state = seed; }
    // The constant is added before mixing, so seed 0 also starts from a non-zero value. The
    // increment is odd, so the state runs through all 2^32 values before it repeats.
    uint32_t Next()
    {
        m_state += 0x9e3779b9u;
        uint32_t z = m_state;
        z = (z ^ (z >> 16)) * 0x85ebca6bu;
        z = (z ^ (z >> 13)) * 0xc2b2ae35u;
        return z ^ (z >> 16);
    }

private:
    uint32_t m_state = 0;
};

// Overrides three steps of the loop-back service. Carry draws the faults and queues, delays or
// holds each packet, ReceiveAll brings waiting packets back into the queue, and Destruct frees
// those still waiting.
class CQyFaultLoopback : public CQyLoopback {
public:
    CQyFaultLoopback() : CQyLoopback("Q_Fault", "QyFaultDll created", 0) {}
    ~CQyFaultLoopback() override { FreeHeld(); }

    int32_t Configure(const QyFaultConfig* config);
    int32_t Stats(QyFaultCounters* counters);
    int32_t Destruct() override;
    int32_t ReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length) override;

protected:
    int32_t Carry(uint32_t from, uint32_t to, const void* data, uint32_t length) override;

private:
    // Owns its node until ReleaseDue queues it or FreeHeld frees it.
    struct Delayed {
        uint32_t due;
        QyPacketNode* node;
    };

    // Carry and ReleaseDue call this with m_mutex locked, so a configured clock must not call
    // QyFaultConfigure or QyFaultStats, which lock the same non-recursive mutex.
    uint32_t Now() const { return m_config.clock != nullptr ? m_config.clock(m_config.clockContext) : GetTickMs(); }
    // The remainder is 0 to 99, so 0 never hits and 100 always does. A value is drawn even at 0
    // percent.
    bool Roll(uint32_t percent) { return m_random.Next() % 100 < percent; }
    // Queues the node; a held packet follows it, so the two arrive swapped.
    void Release(QyPacketNode* node);
    void Hold(QyPacketNode* node);
    void ReleaseDue();
    void FreeHeld();

    std::mutex m_mutex;  // the faults, their state and the counters; taken after the table lock
    QyFaultConfig m_config{};
    CFaultRandom m_random;
    QyFaultCounters m_counters{};
    std::list<Delayed> m_delayed;
    // At most one packet is held for reordering.
    QyPacketNode* m_held = nullptr;
};

int32_t CQyFaultLoopback::Configure(const QyFaultConfig* config)
{
    if (config == nullptr)
        return QYMERR_INVALIDPARAMS;
    // All checks come before the first assignment, so a refused record leaves the old faults,
    // generator state and counters in place.
    for (uint32_t percent : {config->dropPercent, config->duplicatePercent, config->reorderPercent,
                             config->delayPercent, config->corruptPercent}) {
        if (percent > 100)
            return QYMERR_INVALIDPARAMS;
    }
    if (config->delayMinMs > config->delayMaxMs)
        return QYMERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The record is copied, but clockContext stays a pointer and must live as long as the clock
    // may be asked. Waiting packets keep the due time they got from the previous clock.
    m_config = *config;
    m_random.Seed(config->seed);
    m_counters = QyFaultCounters{};
    return QYM_OK;
}

int32_t CQyFaultLoopback::Stats(QyFaultCounters* counters)
{
    if (counters == nullptr)
        return QYMERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_mutex);
    *counters = m_counters;
    return QYM_OK;
}

int32_t CQyFaultLoopback::Destruct()
{
    // Waiting nodes are not in the base class's queue, so they are freed here.
    FreeHeld();
    return CQyLoopback::Destruct();
}

int32_t CQyFaultLoopback::ReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length)
{
    // No timer runs: a delayed packet reaches the queue only when somebody receives after its due
    // time.
    ReleaseDue();
    int32_t result = CQyLoopback::ReceiveAll(from, to, buffer, length);
    if (result == QYMERR_NOMESSAGES) {
        // A held packet waits for a next one only while there is traffic; it is never lost.
        QyPacketNode* held = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Taking the pointer and clearing the member under one lock gives the node a single
            // owner before it is queued outside the lock.
            held = m_held;
            m_held = nullptr;
        }
        if (held != nullptr) {
            QueueNode(held);
            result = CQyLoopback::ReceiveAll(from, to, buffer, length);
        }
    }
    // Counts each successful hand-out, the service's own notices included.
    if (result == QYM_OK) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counters.delivered;
    }
    return result;
}

int32_t CQyFaultLoopback::Carry(uint32_t from, uint32_t to, const void* data, uint32_t length)
{
    // Held to the end, so the draws of one packet stay together and Release and Hold find m_held
    // protected.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Every packet draws the same number of values, so one fault never shifts the others.
    const bool drop = Roll(m_config.dropPercent);
    const bool corrupt = Roll(m_config.corruptPercent);
    const uint32_t corruptAt = m_random.Next();
    // The value is 1 to 255, never 0, so the XOR below always changes the byte.
    const uint8_t corruptBits = static_cast<uint8_t>(1 + m_random.Next() % 255);
    const bool duplicate = Roll(m_config.duplicatePercent);
    const bool delay = Roll(m_config.delayPercent);
    const uint32_t delaySpan = m_config.delayMaxMs - m_config.delayMinMs;
    // Both ends are included: 10 to 30 gives a span of 20 and a remainder of 0 to 20. For the full
    // 32-bit span, adding 1 would wrap to 0 and divide by zero, so the raw value is used.
    const uint32_t delayMs = m_config.delayMinMs +
        (delaySpan == UINT32_MAX ? m_random.Next() : m_random.Next() % (delaySpan + 1));
    const bool reorder = Roll(m_config.reorderPercent);

    ++m_counters.carried;
    // The sender still gets success for a lost packet.
    if (drop) {
        ++m_counters.dropped;
        return QYM_OK;
    }
    QyPacketNode* copies[2] = {QyNewNode(data, length), nullptr};
    if (copies[0] == nullptr)
        return QYMERR_OUTOFMEMORY;
    // An empty packet has no byte to change, and the remainder by its length would divide by zero.
    if (corrupt && length > 0) {
        copies[0]->data[corruptAt % length] ^= corruptBits;
        ++m_counters.corrupted;
    }
    if (duplicate) {
        // Copied after the corruption, so both copies carry the same changed byte. If this
        // allocation fails, the packet goes on alone and no duplicate is counted.
        copies[1] = QyNewNode(copies[0]->data, length);
        if (copies[1] != nullptr)
            ++m_counters.duplicated;
    }
    uint32_t due = 0;
    if (delay) {
        due = Now() + delayMs;
        ++m_counters.delayed;
    }
    for (int i = 0; i < 2; ++i) {
        QyPacketNode* node = copies[i];
        if (node == nullptr)
            continue;
        node->key[1] = from;
        node->key[2] = to;
        node->key[3] = length;
        // Delay wins over reorder, and both copies share one due time. With reorder only the first
        // copy is held, so its own duplicate can be the packet that overtakes it.
        if (delay)
            m_delayed.push_back({due, node});
        else if (reorder && i == 0)
            Hold(node);
        else
            Release(node);
    }
    return QYM_OK;
}

// The caller must have m_mutex locked. A packet whose delay has ended also comes through here and
// can therefore overtake a held one.
void CQyFaultLoopback::Release(QyPacketNode* node)
{
    QueueNode(node);
    if (m_held != nullptr) {
        QueueNode(m_held);
        m_held = nullptr;
    }
}

void CQyFaultLoopback::Hold(QyPacketNode* node)
{
    if (m_held != nullptr) {
        // The packet held before is the one this packet overtakes.
        Release(node);
        return;
    }
    // Only a packet that is really held counts as reordered; one that finds the place taken does
    // not, although its roll hit.
    m_held = node;
    ++m_counters.reordered;
}

void CQyFaultLoopback::ReleaseDue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_delayed.empty())
        return;
    const uint32_t now = Now();
    // The list is in the order of sending, not of due times, so the whole list is searched, and
    // packets found due in one call are queued in sending order.
    for (auto it = m_delayed.begin(); it != m_delayed.end();) {
        // Signed difference: the tick count may wrap while a packet waits.
        if (static_cast<int32_t>(now - it->due) >= 0) {
            Release(it->node);
            it = m_delayed.erase(it);
        } else {
            ++it;
        }
    }
}

void CQyFaultLoopback::FreeHeld()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Delayed& delayed : m_delayed)
        QyFreeNode(delayed.node);
    // The list and m_held are emptied because the destructor runs this again after Destruct, and
    // no node may be freed twice.
    m_delayed.clear();
    QyFreeNode(m_held);
    m_held = nullptr;
}

// One instance, built on first use, serves both the loop-back interface and the two extra exports,
// so Configure acts on the same object that carries the packets.
CQyFaultLoopback& FaultService()
{
    static CQyFaultLoopback service;
    return service;
}

}  // namespace

CQyLoopback& QyLoopbackService()
{
    // Returned as the base class; the virtual calls still reach the overrides above.
    return FaultService();
}

extern "C" {

QYM_PLUGIN_EXPORT int32_t QyFaultConfigure(const QyFaultConfig* config)
{
    return FaultService().Configure(config);
}

QYM_PLUGIN_EXPORT int32_t QyFaultStats(QyFaultCounters* counters)
{
    return FaultService().Stats(counters);
}

}  // extern "C"

// Tests cast the looked-up symbols to these types without a compiler check, so a signature that
// drifts from the header must fail here.
static_assert(std::is_same_v<decltype(&QyFaultConfigure), QyFaultConfigure_t>);
static_assert(std::is_same_v<decltype(&QyFaultStats), QyFaultStats_t>);
