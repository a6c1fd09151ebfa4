#pragma once
// A 1024-record unit update of the generated rules, a delivery log, and a client network object
// in a single-player session, for the network object's and the server thread's tests.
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
#include "model/messages/MsgTestSupport.h"
#include "model/messages/UpdateMessages.h"
#include "platform/sys/Thread.h"

// count units of the generated rules whose fields vary like a battle's unit list, so that the
// update compresses to several blocks.
inline std::unique_ptr<CUpdateUnitsMsg> MakeUnitUpdate(uint32_t count, uint32_t seed)
{
    using msg_test::Rules;
    auto update = std::make_unique<CUpdateUnitsMsg>(updateModify);
    uint32_t r = seed;
    for (uint32_t i = 0; i < count; ++i) {
        r = r * 1103515245u + 12345u;
        const int32_t type = (r >> 16) % 2 ? msg_test::uTank : msg_test::uInfantry;
        CMilitaryUnit unit(Rules::unit(type), int32_t(1000 + i), CPoint(int32_t(i % 90), int32_t(i / 90)),
                           int32_t(i % 5), Rules::get());
        unit.set_armour(int32_t((r >> 8) % 5000));
        unit.set_current_ap(int32_t(r % 97));
        update->add(unit);
    }
    return update;
}

inline std::vector<CMilitaryUnit::storage> RecordsOf(const CUpdateUnitsMsg& update)
{
    std::vector<CMilitaryUnit::storage> records;
    for (int i = 0; i < update.get_count(); ++i)
        records.push_back(update.get_record(i));
    return records;
}

inline bool SameRecords(const std::vector<CMilitaryUnit::storage>& a, const std::vector<CMilitaryUnit::storage>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CMilitaryUnit::storage)) == 0;
}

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
