#pragma once
// A server application and a client made for the tests, exchanging the game's own messages with
// handlers shaped like the game's: the server relays chat lines, accepts log-ins, answers a unit
// update with its own, answers a move request with a battle's batches, and loads a saved
// campaign's users through the database hand-over; the client locks a batch's id while it
// "replays" it.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/DaoTransfer.h"
#include "engine/frame/ServerApp.h"
#include "engine/net/HandleTable.h"
#include "engine/net/NetTestSupport.h"
#include "model/core/NetMsgHandler.h"
#include "model/db/UserArray.h"
#include "model/messages/FlowMessages.h"
#include "model/messages/MenuMessages.h"
#include "model/messages/TacticMMsgList.h"
#include "model/messages/TacticMessages.h"
#include "model/messages/UpdateMessages.h"
#include "model/rules/MoveList.h"

// The results of one tactical order of a battle: a mine found, its blast, the mine gone, the
// unit it destroyed and a bridge laid, each caused by the one before.
inline void FillBattleRecords(CTacticMMsgList& list, int32_t batch)
{
    const CPoint cell(10 + batch, 20);
    CTMMsgMineDetect detect(cell, 2, list, 0);
    list.add(detect);
    CTMMsgMineExplosion blast(cell, list, detect.get_seq());
    list.add(blast);
    CTMMsgDtrMine gone(cell, list, blast.get_seq(), 0);
    list.add(gone);
    CTMMsgDtrUnit destroyed(uint32_t(5000 + batch), "RUIN1", list, gone.get_seq(), 0);
    list.add(destroyed);
    CTMMsgBridge bridge(1, 3, CPoint(cell.x + 1, cell.y), list, destroyed.get_seq());
    list.add(bridge);
}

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
        RegisterNetMsgHandler<CChatMsg>(d, this, &CTestServerApp::OnChat);
        RegisterNetMsgHandler<CMenuPlayerLogin_Client>(d, this, &CTestServerApp::OnLogin);
        RegisterNetMsgHandler<CUpdateUnitsMsg>(d, this, &CTestServerApp::OnUpdate);
        RegisterNetMsgHandler<CRequestUnitMoveMsg>(d, this, &CTestServerApp::OnMove);
        RegisterNetMsgHandler<CMenuScenarioInfo_Client>(d, this, &CTestServerApp::OnScenarioInfo);
        return true;
    }
    void OnPlayerDeleted(const QyMServer_Struct&) override { ++playersDeleted; }

    // Relayed to every client with the sender's id.
    void OnChat(const CChatMsg& msg, uint32_t sender)
    {
        if (msg.GetText() == "stall")
            SleepMs(300); // a long handler: the close message waits behind it
        SendNetMsg(CChatMsg(msg.GetText(), sender), NET_ID_ALL_CLIENTS, false);
    }
    void OnLogin(const CMenuPlayerLogin_Client& msg, uint32_t sender)
    {
        UserInfo user = msg.get_user();
        user.m_networkId = sender;
        SendNetMsg(CMenuPlayerLogin_Server(&user), NET_ID_ALL_CLIENTS, false);
    }
    // The server's own units rebuilt from the records, sent back in reverse order.
    void OnUpdate(const CUpdateUnitsMsg& msg, uint32_t sender)
    {
        CUpdateUnitsMsg answer(msg.get_action());
        for (int i = msg.get_count() - 1; i >= 0; --i)
            answer.add(CMilitaryUnit(msg.get_record(i), msg_test::Rules::get()));
        SendNetMsg(answer, sender, true);
    }
    // A battle: two batches under the battle's id, and a chat line of no id behind them.
    void OnMove(const CRequestUnitMoveMsg&, uint32_t)
    {
        const uint32_t battle = NewMessageId();
        for (int32_t batch = 1; batch <= 2; ++batch) {
            CTacticMMsgList list;
            FillBattleRecords(list, batch);
            CMultiNetMsg multi(list);
            multi.set_view_pos(CPoint(10 + batch, 20), batch == 1);
            multi.set_id(battle);
            SendNetMsg(multi, NET_ID_ALL_CLIENTS, true);
        }
        SendNetMsg(CChatMsg("after the battle", GetPlayerId()), NET_ID_ALL_CLIENTS, false);
    }
    // A loaded campaign: the savegame's users are read by the hosting client into the server's
    // user list, named by its handle.
    void OnScenarioInfo(const CMenuScenarioInfo_Client& msg, uint32_t sender)
    {
        const ScenarioInfo info = msg.get_info();
        if (info.m_gameKind == 1) {
            CHandle<CUserArray> handle(&m_users);
            CLoadUsersServerMsg request(handle.Get(), info.m_savegameSlot);
            request.set_id(BeginDaoTransfer());
            SendNetMsg(request, GetPlayerId(), false);
            const uint32_t result = DAO_Transfer(request.get_id());
            std::string line = "loaded " + std::to_string(result) + ":";
            for (int i = 0; i < m_users.count(); ++i)
                line += " " + m_users.get_at(i)->userName();
            SendNetMsg(CChatMsg(line, GetPlayerId()), NET_ID_ALL_CLIENTS, false);
        }
        SendNetMsg(CMenuScenarioInfo_Server(&info), sender, false);
    }

private:
    CUserArray m_users;
};

// One batch as the client rebuilt it.
struct ReceivedBatch {
    uint32_t id = 0;
    uint32_t count = 0;
    CPoint view;
    bool force = false;
    std::unique_ptr<CTacticMMsgList> records;
};

// The client's side: its dispatcher and what arrived.
class CTestClient {
public:
    explicit CTestClient(CNetObj& net) : net(net)
    {
        RegisterNetMsgHandler<CChatMsg>(dispatch, this, &CTestClient::OnChat);
        RegisterNetMsgHandler<CMenuPlayerLogin_Server>(dispatch, this, &CTestClient::OnLogin);
        RegisterNetMsgHandler<CUpdateUnitsMsg>(dispatch, this, &CTestClient::OnUpdate);
        RegisterNetMsgHandler<CMultiNetMsg>(dispatch, this, &CTestClient::OnBatch);
        RegisterNetMsgHandler<CLoadUsersServerMsg>(dispatch, this, &CTestClient::OnLoadUsers);
        RegisterNetMsgHandler<CMenuScenarioInfo_Server>(dispatch, this, &CTestClient::OnScenarioInfo);
        net.SetDeliveryCallback(
            [](uint32_t sender, MSG_net& stream, void* context) {
                static_cast<CTestClient*>(context)->dispatch.Dispatch(stream, sender);
            },
            this);
    }

    void OnChat(const CChatMsg& msg, uint32_t)
    {
        lines.push_back(msg.GetText());
        lineSenders.push_back(msg.GetSender());
    }
    void OnLogin(const CMenuPlayerLogin_Server& msg, uint32_t) { logins.push_back(msg.get_user()); }
    void OnUpdate(const CUpdateUnitsMsg& msg, uint32_t)
    {
        actions.push_back(msg.get_action());
        updates.push_back(RecordsOf(msg));
    }
    void OnBatch(const CMultiNetMsg& msg, uint32_t)
    {
        ReceivedBatch batch;
        batch.id = msg.get_id();
        batch.count = msg.get_count();
        batch.view = msg.view_pos();
        batch.force = msg.force_view();
        batch.records = std::make_unique<CTacticMMsgList>();
        msg.unpack(*batch.records);
        // Like the tactical phase: the battle's id is held while the batch replays.
        if (batches.empty()) {
            net.LockChainId(msg.get_id(), true);
            lockedId = msg.get_id();
        }
        batches.push_back(std::move(batch));
    }
    // Database work for the local server only, on the object its handle names.
    void OnLoadUsers(const CLoadUsersServerMsg& msg, uint32_t sender)
    {
        if (sender != NET_ID_SERVER)
            return;
        CUserArray* users = CHandleTable::Instance().Lookup<CUserArray>(msg.get_users());
        uint32_t result = 0;
        if (users && users->add_user("Veteran " + std::to_string(msg.get_slot()), "", 2))
            result = 1;
        SignalDaoTransfer(msg.get_id(), result);
    }
    void OnScenarioInfo(const CMenuScenarioInfo_Server& msg, uint32_t) { infos.push_back(msg.get_info()); }

    bool Pump(const std::function<bool()>& done, uint32_t timeoutMs = 20000) { return PumpUntil(net, done, timeoutMs); }

    CNetObj& net;
    CNetMsgDispatch dispatch;
    std::vector<std::string> lines;
    std::vector<uint32_t> lineSenders;
    std::vector<UserInfo> logins;
    std::vector<uint32_t> actions;
    std::vector<std::vector<CMilitaryUnit::storage>> updates;
    std::vector<ReceivedBatch> batches;
    std::vector<ScenarioInfo> infos;
    uint32_t lockedId = 0;
};
