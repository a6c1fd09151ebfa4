// The fault-injecting test plug-in: the faults it applies are the ones configured, seeded and
// counted, and without faults it is the loop-back service.
#include "PlugInHarness.h"
#include "plugins/faulty/QyFault.h"

#include "platform/sys/Clock.h"

#include <algorithm>
#include <set>

namespace {

// Adapts the manual clock to the callback in QyFaultConfig; the context is the fixture's clock,
// set in Configure.
uint32_t ManualNow(void* context)
{
    return static_cast<CManualClock*>(context)->NowMs();
}

// Loads the plug-in for each test, joins the two players a and b and starts with all faults off. A
// test sets fields of config, calls Configure, sends with Carry or Send and compares what arrives
// with the counters.
class QyFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin.Loaded()) << plugin.LoadError();
        // The two extra exports are not among the entry points the harness looks up, so they are
        // found by name here.
        configure = reinterpret_cast<QyFaultConfigure_t>(plugin.Symbol("QyFaultConfigure"));
        stats = reinterpret_cast<QyFaultStats_t>(plugin.Symbol("QyFaultStats"));
        ASSERT_NE(nullptr, configure);
        ASSERT_NE(nullptr, stats);
        plugin.Start();
        a = plugin.Join();
        b = plugin.Join();
        // Discards the join notices, so that tests see only packets of their own. It must come
        // before configure, because draining raises the delivered counter that configure zeroes.
        plugin.Drain();
        ASSERT_EQ(0, configure(&config));  // no faults and fresh counters, whatever came before
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the entry point may be null.
        if (plugin.Loaded()) {
            EXPECT_EQ(0, plugin.dll.QyMDllDestruct());
        }
    }

    // Applies config with the manual clock in place of real time. Each call also reseeds the
    // generator and zeroes the counters, but packets still waiting stay.
    void Configure()
    {
        config.clock = ManualNow;
        config.clockContext = &clock;
        ASSERT_EQ(0, configure(&config));
    }

    QyFaultCounters Counters()
    {
        QyFaultCounters counters{};
        EXPECT_EQ(0, stats(&counters));
        return counters;
    }

    // Sends packets 0 .. count-1 from a to b and returns what arrives.
    std::vector<QyPacket> Carry(uint32_t count, size_t size = 24)
    {
        for (uint32_t n = 0; n < count; ++n)
            EXPECT_EQ(0, plugin.Send(a, b, Numbered(n, size)));
        // Draining starts only after the last send, so a packet held at the end comes out too,
        // when the queue has run empty.
        return plugin.Drain();
    }

    CPlugInHarness plugin{"libQyFault.so"};
    QyFaultConfigure_t configure = nullptr;
    QyFaultStats_t stats = nullptr;
    // All zero, so a test names only the faults it wants.
    QyFaultConfig config{};
    CManualClock clock{1000};
    uint32_t a = 0;
    uint32_t b = 0;
};

TEST_F(QyFaultTest, IsAPlugInThatDoesNotGuaranteeDelivery)
{
    EXPECT_TRUE(plugin.missing.empty());
    QyMService_Struct service{};
    // This second identify passes no log object, and the check at the end still expects the
    // creation line exactly once.
    ASSERT_EQ(0, plugin.dll.QyMDllIdentify(&service, nullptr));
    EXPECT_DOUBLE_EQ(1.2, service.version);
    EXPECT_EQ(2048, service.maxPacket);
    QyMCaps_Struct caps{};
    ASSERT_EQ(0, plugin.dll.QyMDllGetCaps(&caps));
    EXPECT_EQ(0u, caps.flags & QYM_CAPS_GUARANTEED);
    EXPECT_EQ(2048u, caps.maxPacket);
    EXPECT_EQ(std::vector<std::string>{"QyFaultDll created"}, plugin.timedLines);
}

TEST_F(QyFaultTest, RefusesBadConfigurations)
{
    EXPECT_EQ(-15, configure(nullptr));
    EXPECT_EQ(-15, stats(nullptr));
    const QyFaultConfig good{};
    // Puts one percentage at a time just above its limit and then on it, with the others at 0, so
    // a field left out of the check shows up by its index.
    for (int field = 0; field < 5; ++field) {
        QyFaultConfig bad = good;
        uint32_t* percents[] = {&bad.dropPercent, &bad.duplicatePercent, &bad.reorderPercent, &bad.delayPercent,
                                &bad.corruptPercent};
        *percents[field] = 101;
        EXPECT_EQ(-15, configure(&bad)) << field;
        *percents[field] = 100;
        EXPECT_EQ(0, configure(&bad)) << field;
    }
    QyFaultConfig bad = good;
    // Carry subtracts the minimum from the maximum without a sign, so a reversed range must be
    // refused beforehand.
    bad.delayMinMs = 20;
    bad.delayMaxMs = 10;
    EXPECT_EQ(-15, configure(&bad));
}

TEST_F(QyFaultTest, WithoutFaultsEverythingPassesUnchangedAndInOrder)
{
    const auto packets = Carry(1000, 100);
    ASSERT_EQ(1000u, packets.size());
    for (uint32_t n = 0; n < 1000; ++n) {
        EXPECT_EQ(Numbered(n, 100), packets[n].bytes);
        EXPECT_EQ(a, packets[n].from);
        EXPECT_EQ(b, packets[n].to);
    }
    const QyFaultCounters counters = Counters();
    // Exactly 1000, because the notices drained in SetUp were counted before the reset.
    EXPECT_EQ(1000u, counters.carried);
    EXPECT_EQ(1000u, counters.delivered);
    EXPECT_EQ(0u, counters.dropped + counters.duplicated + counters.reordered + counters.delayed +
                      counters.corrupted);
}

// Each fault alone at 10 % and 30 %: its counter is near the rate and matches what arrives.
struct RateCase {
    const char* name;
    // The member pointers pair a percentage with the counter it should raise, so one test body
    // serves every fault.
    uint32_t QyFaultConfig::*percent;
    uint32_t QyFaultCounters::*counter;
    uint32_t rate;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the parameter.
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class QyFaultRateTest : public QyFaultTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(QyFaultRateTest, CountsNearTheRateAndMatchesWhatArrives)
{
    const RateCase& c = GetParam();
    constexpr uint32_t kCount = 4000;
    // A fixed seed makes the counts the same in every run, so the tolerance below cannot fail by
    // chance.
    config.seed = 20261218;
    config.*c.percent = c.rate;
    Configure();
    const auto packets = Carry(kCount);
    const QyFaultCounters counters = Counters();
    const uint32_t faults = counters.*c.counter;
    const double expected = kCount * c.rate / 100.0;
    // A reorder roll is not drawn for a packet that releases a held one.
    const double low = c.counter == &QyFaultCounters::reordered ? expected / (1 + c.rate / 100.0) * 0.8
                                                                 : expected * 0.8;
    // At 10 percent 400 faults are expected and 320 to 480 accepted. For reorder, a hit while
    // another packet is held does not count, so at 30 percent about 1200 / 1.3 = 923 are likely
    // and the lower limit is 738.
    EXPECT_GE(faults, low);
    EXPECT_LE(faults, expected * 1.2);
    EXPECT_EQ(kCount, counters.carried);
    EXPECT_EQ(packets.size(), counters.delivered);

    // What arrives shows exactly the counted faults and nothing else.
    const bool corrupting = c.counter == &QyFaultCounters::corrupted;
    std::vector<uint32_t> numbers;
    uint32_t changed = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        // A changed byte may be in the number itself; corruption alone keeps the order.
        const uint32_t n = corrupting ? static_cast<uint32_t>(i) : NumberOf(packets[i]);
        ASSERT_LT(n, kCount);
        const auto sent = Numbered(n, 24);
        ASSERT_EQ(sent.size(), packets[i].bytes.size());
        size_t differing = 0;
        for (size_t k = 0; k < sent.size(); ++k)
            differing += sent[k] != packets[i].bytes[k];
        EXPECT_LE(differing, 1u);  // one byte, never more
        changed += differing > 0;
        numbers.push_back(n);
    }
    EXPECT_EQ(counters.corrupted, changed);
    // Drops shorten and duplicates lengthen what arrives; the other faults must leave the total at
    // kCount.
    EXPECT_EQ(kCount - counters.dropped + counters.duplicated, packets.size());
    const std::set<uint32_t> distinct(numbers.begin(), numbers.end());
    // A duplicate repeats a number already seen, so only drops may reduce the distinct ones.
    EXPECT_EQ(kCount - counters.dropped, distinct.size());
    // Delays are left out: here they are 0 ms long, but those packets are queued only at the first
    // receive, behind all undelayed ones, so the order says nothing about their count.
    if (c.counter != &QyFaultCounters::delayed) {
        // Every held packet arrives right behind the one that overtook it, except a last one
        // that nothing overtook.
        uint32_t swapped = 0;
        // Counts the places where the number falls. The order 1, 0, 3, 2, 4 has two, while three
        // packets were held, the last with nothing behind it; hence the allowance of one. Equal
        // neighbours from a duplicate do not count.
        for (size_t i = 1; i < numbers.size(); ++i)
            swapped += numbers[i] < numbers[i - 1];
        EXPECT_LE(swapped, counters.reordered);
        EXPECT_LE(counters.reordered, swapped + 1);
    }
    // One fault configured, one fault applied.
    EXPECT_EQ(faults, counters.dropped + counters.duplicated + counters.corrupted + counters.reordered +
                          counters.delayed);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Faults, QyFaultRateTest,
    ::testing::Values(RateCase{"Drop10", &QyFaultConfig::dropPercent, &QyFaultCounters::dropped, 10},
                      RateCase{"Drop30", &QyFaultConfig::dropPercent, &QyFaultCounters::dropped, 30},
                      RateCase{"Duplicate10", &QyFaultConfig::duplicatePercent, &QyFaultCounters::duplicated, 10},
                      RateCase{"Duplicate30", &QyFaultConfig::duplicatePercent, &QyFaultCounters::duplicated, 30},
                      RateCase{"Reorder10", &QyFaultConfig::reorderPercent, &QyFaultCounters::reordered, 10},
                      RateCase{"Reorder30", &QyFaultConfig::reorderPercent, &QyFaultCounters::reordered, 30},
                      RateCase{"Corrupt10", &QyFaultConfig::corruptPercent, &QyFaultCounters::corrupted, 10},
                      RateCase{"Corrupt30", &QyFaultConfig::corruptPercent, &QyFaultCounters::corrupted, 30},
                      RateCase{"Delay30", &QyFaultConfig::delayPercent, &QyFaultCounters::delayed, 30}),
    [](const ::testing::TestParamInfo<RateCase>& info) { return std::string(info.param.name); });

TEST_F(QyFaultTest, SameSeedGivesTheSameFaults)
{
    config.dropPercent = 15;
    config.duplicatePercent = 15;
    config.reorderPercent = 15;
    config.corruptPercent = 15;
    // Each run reseeds and drains everything, a held packet included, so the next one starts from
    // the same state.
    auto run = [&](uint32_t seed) {
        config.seed = seed;
        Configure();
        std::vector<std::vector<uint8_t>> received;
        for (const QyPacket& packet : Carry(500))
            received.push_back(packet.bytes);
        return received;
    };
    const auto first = run(7);
    EXPECT_EQ(first, run(7));
    // Guards against a generator that ignores its seed, which would pass the comparison above.
    EXPECT_NE(first, run(8));
}

TEST_F(QyFaultTest, DelayedPacketsWaitForTheClock)
{
    config.delayPercent = 100;
    // Equal limits leave a single possible delay, so the due time is exactly 1000 + 50 = 1050:
    // 1049 is too early and 1050 is enough.
    config.delayMinMs = 50;
    config.delayMaxMs = 50;
    Configure();
    ASSERT_EQ(0, plugin.Send(a, b, Numbered(1)));
    EXPECT_TRUE(plugin.Drain().empty());
    clock.Advance(49);
    EXPECT_TRUE(plugin.Drain().empty());
    clock.Advance(1);
    const auto packets = plugin.Drain();
    ASSERT_EQ(1u, packets.size());
    EXPECT_EQ(Numbered(1), packets[0].bytes);

    // Across the wrap of the tick count.
    clock.Set(0xffffffe0u);
    ASSERT_EQ(0, plugin.Send(a, b, Numbered(2)));
    clock.Advance(0x20);
    EXPECT_TRUE(plugin.Drain().empty());
    clock.Advance(30);
    EXPECT_EQ(1u, plugin.Drain().size());
}

TEST_F(QyFaultTest, DelaysSpreadOverTheirRange)
{
    config.seed = 3;
    config.delayPercent = 100;
    config.delayMinMs = 10;
    config.delayMaxMs = 30;
    Configure();
    // All packets are sent before the clock moves, so the tick t at which one arrives is its
    // delay.
    const uint32_t start = clock.NowMs();
    for (uint32_t n = 0; n < 200; ++n)
        ASSERT_EQ(0, plugin.Send(a, b, Numbered(n)));
    std::set<uint32_t> arrivalTimes;
    size_t arrived = 0;
    // Runs past the maximum of 30, so a packet that came too late would be noticed.
    for (uint32_t t = 0; t <= 40; ++t) {
        const auto packets = plugin.Drain();
        if (!packets.empty()) {
            EXPECT_GE(t, 10u);
            EXPECT_LE(t, 30u);
            arrivalTimes.insert(t);
        }
        arrived += packets.size();
        clock.Set(start + t + 1);
    }
    EXPECT_EQ(200u, arrived);
    // The range 10 to 30 has 21 possible values; 200 packets must hit at least 15 of them, which a
    // constant delay would not.
    EXPECT_GE(arrivalTimes.size(), 15u);
    EXPECT_EQ(200u, Counters().delayed);
}

TEST_F(QyFaultTest, AHeldPacketFollowsTheNextOneAndIsNeverStuck)
{
    config.reorderPercent = 100;
    Configure();
    auto numbers = [](const std::vector<QyPacket>& packets) {
        std::vector<uint32_t> n;
        for (const QyPacket& packet : packets)
            n.push_back(NumberOf(packet));
        return n;
    };
    // Packet 0 is held, 1 passes it, 2 is held, 3 passes it, and 4 is held with no successor,
    // until the empty queue lets it out.
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 3, 2, 4}), numbers(Carry(5)));
    // Only 0, 2 and 4 were held; 1 and 3 also rolled a reorder but found the place taken.
    EXPECT_EQ(3u, Counters().reordered);
}

TEST_F(QyFaultTest, ServiceNoticesPassUntouched)
{
    config.dropPercent = 100;
    Configure();
    const uint32_t c = plugin.Join();
    EXPECT_EQ(-17, plugin.Send(a, 40, Numbered(1)));  // senders and addressees are still checked
    ASSERT_EQ(0, plugin.Send(a, b, Numbered(1)));
    const auto packets = plugin.Drain();
    ASSERT_EQ(3u, packets.size());  // the join notice to the host, a and b; the data packet lost
    for (const QyPacket& packet : packets) {
        ASSERT_NE(nullptr, packet.Notice());
        EXPECT_EQ(c, packet.Notice()->player);
    }
    // With every carried packet dropped, a count of 1 shows that neither the notices nor the
    // refused send reached the fault stage.
    EXPECT_EQ(1u, Counters().dropped);
}

TEST_F(QyFaultTest, GroupSendsAreFaultedPerAddressee)
{
    config.seed = 11;
    config.dropPercent = 50;
    Configure();
    for (uint32_t n = 0; n < 200; ++n)
        ASSERT_EQ(0, plugin.Send(0xfffe, 0xfffd, Numbered(n)));
    const auto packets = plugin.Drain();
    const QyFaultCounters counters = Counters();
    EXPECT_EQ(400u, counters.carried);
    EXPECT_EQ(400u - counters.dropped, packets.size());
    std::set<uint32_t> toA, toB;
    for (const QyPacket& packet : packets)
        (packet.to == a ? toA : toB).insert(NumberOf(packet));
    // A single draw shared by both addressees would make the two sets equal.
    EXPECT_NE(toA, toB);  // each addressee loses packets of its own
    EXPECT_FALSE(toA.empty());
    EXPECT_FALSE(toB.empty());
}

// Leaves one packet in the delay list and one held for reordering, so that Destruct has to clear
// both places.
TEST_F(QyFaultTest, DestructFreesWaitingPackets)
{
    config.delayPercent = 100;
    config.delayMinMs = 5;
    config.delayMaxMs = 5;
    Configure();
    ASSERT_EQ(0, plugin.Send(a, b, Numbered(1)));
    config.delayPercent = 0;
    config.reorderPercent = 100;
    // Changing the faults does not discard the first packet; it keeps waiting while the second is
    // held.
    Configure();
    ASSERT_EQ(0, plugin.Send(a, b, Numbered(2)));
    ASSERT_EQ(0, plugin.dll.QyMDllDestruct());
    plugin.Start();
    // Well past the 5 ms delay, so a packet that survived Destruct would be handed out now, and a
    // held one as soon as the queue is empty.
    clock.Advance(100);
    EXPECT_TRUE(plugin.Drain().empty());
}

}  // namespace
