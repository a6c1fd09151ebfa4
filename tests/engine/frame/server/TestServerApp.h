#pragma once
// A server application and a client made for the tests, with handlers shaped like the game's:
// the server answers chat, log-in, update and batch requests and asks the client for database
// work through the hand-over; the client locks a batch's id while it "replays" it.
#include <atomic>
#include <map>

#include "engine/frame/DaoTransfer.h"
#include "engine/frame/ServerApp.h"
#include "engine/net/NetTestSupport.h"
#include "model/core/NetMsgHandler.h"

// A request for database work; its id is the hand-over ticket.
class CTestDbRequestMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestDbRequestMsg)
};

// Asks the server for a battle's results: two batches and a line behind them.
class CTestBattleMsg : public CMsgObject {
    DECLARE_NET_MSG(CTestBattleMsg)
};

class CTestServerApp : public CServerApp {
public:
    static inline std::atomic<int> live{0};
    static inline std::atomic<int> playersDeleted{0};

    CTestServerApp() { ++live; }
    ~CTestServerApp() override { --live; }

    bool InitInstance() override
    {
        if (!CServerApp::InitInstance())
            return false;
        CNetMsgDispatch& d = *GetDispatch();
        RegisterNetMsgHandler<CTestLineMsg>(d, this, &CTestServerApp::OnLine);
        RegisterNetMsgHandler<CTestLoginMsg>(d, this, &CTestServerApp::OnLogin);
        RegisterNetMsgHandler<CTestUpdateMsg>(d, this, &CTestServerApp::OnUpdate);
        RegisterNetMsgHandler<CTestBattleMsg>(d, this, &CTestServerApp::OnBattle);
        RegisterNetMsgHandler<CTestDbRequestMsg>(d, this, &CTestServerApp::OnDbRequest);
        return true;
    }
    void OnPlayerDeleted(const QyMServer_Struct&) override { ++playersDeleted; }

    void OnLine(const CTestLineMsg& msg, uint32_t)
    {
        if (msg.text == "stall")
            SleepMs(300); // a long handler: the close message waits behind it
        SendNetMsg(CTestLineMsg("echo: " + msg.text), NET_ID_ALL_CLIENTS, false);
    }
    void OnLogin(const CTestLoginMsg& msg, uint32_t sender)
    {
        CTestLoginMsg accepted = msg;
        accepted.password.clear();
        accepted.netId = sender;
        SendNetMsg(accepted, NET_ID_ALL_CLIENTS, false);
    }
    void OnUpdate(const CTestUpdateMsg& msg, uint32_t sender)
    {
        CTestUpdateMsg answer = msg;
        std::reverse(answer.records.begin(), answer.records.end());
        SendNetMsg(answer, sender, true);
    }
    void OnBattle(const CTestBattleMsg&, uint32_t)
    {
        const uint32_t battle = NewMessageId();
        for (uint32_t seq = 1; seq <= 2; ++seq) {
            CTestBatchMsg batch;
            batch.set_id(battle);
            batch.seq = seq;
            batch.bytes.assign(3000, static_cast<uint8_t>(seq));
            SendNetMsg(batch, NET_ID_ALL_CLIENTS, true);
        }
        SendNetMsg(CTestLineMsg("after the battle"), NET_ID_ALL_CLIENTS, false);
    }
    void OnDbRequest(const CTestDbRequestMsg&, uint32_t)
    {
        CTestDbRequestMsg request;
        request.set_id(BeginDaoTransfer());
        SendNetMsg(request, GetPlayerId(), false);
        const uint32_t result = DAO_Transfer(request.get_id());
        SendNetMsg(CTestLineMsg("db result " + std::to_string(result)), NET_ID_ALL_CLIENTS, false);
    }
};

// The client's side: its dispatcher and what arrived, by class name.
class CTestClient {
public:
    explicit CTestClient(CNetObj& net) : net(net)
    {
        RegisterNetMsgHandler<CTestLineMsg>(dispatch, this, &CTestClient::OnLine);
        RegisterNetMsgHandler<CTestLoginMsg>(dispatch, this, &CTestClient::OnLogin);
        RegisterNetMsgHandler<CTestUpdateMsg>(dispatch, this, &CTestClient::OnUpdate);
        RegisterNetMsgHandler<CTestBatchMsg>(dispatch, this, &CTestClient::OnBatch);
        RegisterNetMsgHandler<CTestDbRequestMsg>(dispatch, this, &CTestClient::OnDbRequest);
        net.SetDeliveryCallback(
            [](uint32_t sender, MSG_net& stream, void* context) {
                static_cast<CTestClient*>(context)->dispatch.Dispatch(stream, sender);
            },
            this);
    }

    void OnLine(const CTestLineMsg& msg, uint32_t) { lines.push_back(msg.text); }
    void OnLogin(const CTestLoginMsg& msg, uint32_t) { logins.push_back(msg); }
    void OnUpdate(const CTestUpdateMsg& msg, uint32_t) { updates.push_back(msg); }
    void OnBatch(const CTestBatchMsg& msg, uint32_t)
    {
        // Like the tactical phase: the battle's id is held while the batch replays.
        if (batches.empty()) {
            net.LockChainId(msg.get_id(), true);
            lockedId = msg.get_id();
        }
        batches.push_back(msg);
    }
    void OnDbRequest(const CTestDbRequestMsg& msg, uint32_t sender)
    {
        if (sender == NET_ID_SERVER)
            SignalDaoTransfer(msg.get_id(), 42);
    }

    bool Pump(const std::function<bool()>& done, uint32_t timeoutMs = 20000) { return PumpUntil(net, done, timeoutMs); }

    CNetObj& net;
    CNetMsgDispatch dispatch;
    std::vector<std::string> lines;
    std::vector<CTestLoginMsg> logins;
    std::vector<CTestUpdateMsg> updates;
    std::vector<CTestBatchMsg> batches;
    uint32_t lockedId = 0;
};
