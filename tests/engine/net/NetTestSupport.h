#pragma once
// Messages shaped like the game's (a chat line, a log-in, a 1024-record update, a tactical
// batch) and a client network object in a single-player session, for the network object's and
// the server thread's tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/NetObj.h"
#include "engine/net/NetObjImpl.h"
#include "model/core/MsgObject.h"
#include "platform/sys/Thread.h"

// A chat-like line: a 256-byte text block.
class CTestLineMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestLineMsg)
    CTestLineMsg() = default;
    explicit CTestLineMsg(std::string text) : text(std::move(text)) {}
    void encode(MSG_net& stream) const override { stream.WriteFixedText(text, 256); }
    void decode(MSG_net& stream) override { text = stream.ReadFixedText(256); }
    std::string text;
};

// A log-in-like record: 32-byte name, 16-byte password, id, colour, network id.
class CTestLoginMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestLoginMsg)
    void encode(MSG_net& stream) const override
    {
        stream.WriteFixedText(name, 32);
        stream.WriteFixedText(password, 16);
        stream.WriteLong(userId);
        stream.WriteLong(colour);
        stream.WriteLong(netId);
    }
    void decode(MSG_net& stream) override
    {
        name = stream.ReadFixedText(32);
        password = stream.ReadFixedText(16);
        stream.ReadLong(userId);
        stream.ReadLong(colour);
        stream.ReadLong(netId);
    }
    std::string name;
    std::string password;
    uint32_t userId = 0;
    uint32_t colour = 6;
    uint32_t netId = 0;
};

// An update-like message: a mode word and up to 1024 fixed records of 24 bytes.
class CTestUpdateMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestUpdateMsg)
    struct Record {
        uint32_t id;
        uint16_t x, y;
        uint32_t hitPoints;
        uint32_t type;
        uint32_t owner;
        uint32_t state;
        bool operator==(const Record&) const = default;
    };
    static constexpr uint32_t kMaxRecords = 1024;

    // count records whose fields vary like a unit list's, so that the stream compresses to
    // several blocks.
    static CTestUpdateMsg Make(uint32_t count, uint32_t seed)
    {
        CTestUpdateMsg msg;
        msg.mode = 1;
        uint32_t r = seed;
        for (uint32_t i = 0; i < count; ++i) {
            r = r * 1103515245u + 12345u;
            msg.records.push_back({1000 + i, static_cast<uint16_t>(i % 96), static_cast<uint16_t>(i / 96),
                                   r >> 8, (r >> 3) % 40, i % 5, r});
        }
        return msg;
    }
    void encode(MSG_net& stream) const override
    {
        stream.WriteLong(mode);
        stream.WriteLong(static_cast<uint32_t>(records.size()));
        for (const Record& rec : records) {
            stream.WriteLong(rec.id);
            stream.WriteShort(rec.x);
            stream.WriteShort(rec.y);
            stream.WriteLong(rec.hitPoints);
            stream.WriteLong(rec.type);
            stream.WriteLong(rec.owner);
            stream.WriteLong(rec.state);
        }
    }
    void decode(MSG_net& stream) override
    {
        stream.ReadLong(mode);
        const uint32_t count = stream.ReadCount(kMaxRecords, 24);
        records.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Record rec{};
            stream.ReadLong(rec.id);
            stream.ReadShort(rec.x);
            stream.ReadShort(rec.y);
            stream.ReadLong(rec.hitPoints);
            stream.ReadLong(rec.type);
            stream.ReadLong(rec.owner);
            stream.ReadLong(rec.state);
            records.push_back(rec);
        }
    }
    uint32_t mode = 0;
    std::vector<Record> records;
};

// A batch-like message: its id marks the battle, its body a sequence number and some bytes.
class CTestBatchMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestBatchMsg)
    void encode(MSG_net& stream) const override
    {
        stream.WriteLong(seq);
        stream.WriteLong(static_cast<uint32_t>(bytes.size()));
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    void decode(MSG_net& stream) override
    {
        stream.ReadLong(seq);
        const uint32_t count = stream.ReadCount(65536, 1);
        bytes.resize(count);
        stream.ReadExact(bytes.data(), count);
    }
    uint32_t seq = 0;
    std::vector<uint8_t> bytes;
};

// What a delivery callback received.
struct Delivered {
    uint32_t sender;
    std::string name;
    std::unique_ptr<MSG_net> stream;
};

class CDeliveryLog {
public:
    void Attach(CNetObj& net) { net.SetDeliveryCallback(&CDeliveryLog::Callback, this); }
    std::vector<Delivered> items;

private:
    static void Callback(uint32_t sender, MSG_net& stream, void* context)
    {
        const char* name = stream.GetHeader().name;
        static_cast<CDeliveryLog*>(context)->items.push_back(
            {sender, std::string(name, strnlen(name, MSG_NET_NAME_SIZE)), stream.Clone()});
    }
};

template <typename Msg>
Msg Decode(MSG_net& stream)
{
    Msg msg;
    msg.from_net(stream);
    return msg;
}

// Steps the object until the condition holds or the time is up (real time: the library's
// threads move the packets).
inline bool PumpUntil(CNetObj& net, const std::function<bool()>& done, uint32_t timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!net.Receive())
            YieldThread();
    }
    return true;
}

// A client object with the single-player service started and a session created.
inline std::unique_ptr<CNetObj> StartClient(bool receiveThread = true)
{
    auto net = CreateClientNetObj("MarzolTest", 5);
    EXPECT_TRUE(net->StartSinglePlayer());
    EXPECT_TRUE(net->CreateAndJoin("Test session", "Host player", "Test session"));
    if (receiveThread)
        net->StartReceiveThread();
    return net;
}
