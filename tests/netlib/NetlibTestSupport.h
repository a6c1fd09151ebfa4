#pragma once
// Shared pieces of the session library's tests: a clock the test moves, a plug-in folder of
// links to the fake plug-in, and a library object with a started service.
#include "fake/QyNetFake.h"
#include "netlib/QyMulti.h"
#include "netlib/QyPacket.h"
#include "platform/sys/Clock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A clock that moves only when told to, or by a step at every reading (so that a wait on the
// library's own clock comes to its end).
class SteppingClock : public IClock {
public:
    explicit SteppingClock(uint32_t start) : m_now(start) {}
    uint32_t NowMs() override { return m_now.fetch_add(m_step.load()); }
    void Advance(uint32_t ms) { m_now += ms; }
    void Set(uint32_t ms) { m_now = ms; }
    void SetStep(uint32_t ms) { m_step = ms; }
    uint32_t Peek() const { return m_now.load(); }

private:
    std::atomic<uint32_t> m_now;
    std::atomic<uint32_t> m_step{0};
};

// Installs the clock in the library for the life of the object.
class LibClock {
public:
    explicit LibClock(uint32_t start = 1000) : m_clock(start) { CQyMulti::SetClock(&m_clock); }
    ~LibClock() { CQyMulti::SetClock(nullptr); }
    LibClock(const LibClock&) = delete;
    LibClock& operator=(const LibClock&) = delete;
    void Advance(uint32_t ms) { m_clock.Advance(ms); }
    void Set(uint32_t ms) { m_clock.Set(ms); }
    void SetStep(uint32_t ms) { m_clock.SetStep(ms); }
    uint32_t Now() const { return m_clock.Peek(); }

private:
    SteppingClock m_clock;
};

// A plug-in folder whose files are links to one plug-in file.
class PlugInFolder {
public:
    PlugInFolder(std::initializer_list<const char*> names, const std::string& target)
    {
        for (const char* name : names)
            EXPECT_EQ(0, symlink(target.c_str(), m_dir.file(name).c_str())) << name;
        CQyMulti::SetPlugInFolder(m_dir.path().c_str());
    }
    ~PlugInFolder() { CQyMulti::SetPlugInFolder(nullptr); }
    PlugInFolder(const PlugInFolder&) = delete;
    PlugInFolder& operator=(const PlugInFolder&) = delete;
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
};

inline std::string FakePath(const char* file = "libQyNetFake.so")
{
    return std::string(NETLIB_FAKE_DIR) + "/" + file;
}

struct SentPacket {
    uint32_t from = 0, to = 0;
    std::vector<uint8_t> bytes;
};

inline std::vector<SentPacket> FakeSent()
{
    std::vector<SentPacket> out;
    for (int i = 0; i < QyFakeSentCount(); ++i) {
        SentPacket p;
        int n = QyFakeSent(i, &p.from, &p.to, nullptr, 0);
        p.bytes.resize(size_t(n));
        QyFakeSent(i, nullptr, nullptr, p.bytes.data(), uint32_t(n));
        out.push_back(p);
    }
    return out;
}

// The library's data packets among the fake's sent packets (records of the service left out).
inline std::vector<SentPacket> FakeSentPackets()
{
    std::vector<SentPacket> out;
    for (SentPacket& p : FakeSent())
        if (p.bytes.size() >= 16 && QyGetLong(p.bytes.data()) < QYM_KIND_CHAT_FIRST)
            out.push_back(p);
    return out;
}

inline int FakeSentRecords(int32_t code)
{
    int n = 0;
    for (SentPacket& p : FakeSent())
        if (p.bytes.size() == sizeof(QyMServer_Struct) && int32_t(QyGetLong(p.bytes.data())) == code)
            ++n;
    return n;
}

// A packet as a peer's library would build it.
inline std::vector<uint8_t> MakePacket(uint32_t sequence, uint32_t index, uint32_t parts, const std::string& payload,
                                       uint32_t ack = 0, uint32_t tag = 0, uint32_t resend = 0, uint32_t priority = 4,
                                       uint32_t time = 0)
{
    std::vector<uint8_t> p(payload.size() + QY_PACKET_OVERHEAD, 0);
    QYNetValues v;
    v.resend = resend;
    v.sequence = sequence;
    v.ack = ack;
    v.priority = priority;
    v.length = uint32_t(payload.size());
    v.parts = parts;
    v.index = index;
    v.tag = tag;
    v.time = time;
    QyWriteHeader(p.data(), v);
    std::memcpy(p.data() + 12, payload.data(), payload.size());
    QySeal(p.data(), uint32_t(payload.size()));
    return p;
}

inline void Inject(uint32_t from, uint32_t to, const std::vector<uint8_t>& bytes)
{
    QyFakeInject(from, to, bytes.data(), uint32_t(bytes.size()));
}

inline std::string Take(CQyMulti& multi, uint32_t player, uint32_t* from = nullptr, int* kind = nullptr)
{
    std::vector<char> buffer(8192);
    uint32_t length = uint32_t(buffer.size()), sender = 0, to = 0;
    int32_t time = 0;
    int r = multi.GetToPlayer(player, buffer.data(), &length, &sender, &to, &time);
    if (kind)
        *kind = r;
    if (r < 0)
        return "<" + std::to_string(r) + ">";
    if (from)
        *from = sender;
    return std::string(buffer.data(), length);
}

// A library object on the fake plug-in's first service row, with a clock of the test.
class FakeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QyFakeReset();
        m_folder = std::make_unique<PlugInFolder>(std::initializer_list<const char*>{"libQyDp25.so"}, FakePath());
    }
    void TearDown() override
    {
        m_multi.reset();
        m_folder.reset();
    }
    // Starts the service (after the test changed the fake's settings).
    void Start()
    {
        m_multi = std::make_unique<CQyMulti>();
        ASSERT_EQ(0, m_multi->InitService(1, "app"));
    }
    // Starts the service and creates a session as its host.
    void StartHost()
    {
        Start();
        QyMSession_Struct session{};
        std::strcpy(session.name, "test");
        session.maxPlayers = 8;
        ASSERT_EQ(1, m_multi->Create(&session));
        QyFakeClearSent();
    }
    // Starts the service and joins a session as a client whose first player gets the id.
    void StartClient(uint32_t id = 3)
    {
        QyFakeSettings()->firstPlayerId = id;
        Start();
        QyMPlayer_Struct player{};
        std::strcpy(player.shortName, "me");
        m_clock.SetStep(1);
        int r = m_multi->OpenAndJoin(7, nullptr, &player);
        m_clock.SetStep(0);
        ASSERT_EQ(0, r);
        ASSERT_EQ(id, player.id);
        Drain();
        QyFakeClearSent();
    }
    // Receives until the plug-in has nothing more (a time reply moves the library's time, so the
    // budget is generous).
    int Drain() { return m_multi->ReceiveAll(1000000); }

    LibClock m_clock;
    std::unique_ptr<PlugInFolder> m_folder;
    std::unique_ptr<CQyMulti> m_multi;
};
