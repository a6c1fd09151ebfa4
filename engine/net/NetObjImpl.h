/*
 * Lets a client object and a server object work over one session-library object. The client's
 * constructor makes the CNetObjContext and the server's takes it over, so service, session, player
 * limit and log are common to both, while player id, callbacks, chat store and buffers belong to
 * each object. The service and session fields are atomic so that one thread can read them while
 * another sets them.
 */
#pragma once
// The network object over the session library QyMultR5.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/LogFile.h"
#include "engine/net/MsgBlockList.h"
#include "engine/net/MsgNetStore.h"
#include "engine/net/NetObj.h"
#include "model/messages/MenuMessages.h"
#include "netlib/QyMulti.h"

// One per process: the session-library object and what both network objects share of it.
struct CNetObjContext {
    CNetObjContext(const std::string& applicationId, uint32_t playerLimit);

    CQyMulti multi;
    // Starts at 1 for the client object that makes the context.
    std::atomic<int32_t> references{1};
    std::string applicationId; // at most 39 characters
    uint32_t playerLimit;
    std::atomic<int> serviceIndex{-1};
    // Each atomic is consistent only by itself: a reader that takes the index and then this flag
    // may see values from two different moments.
    std::atomic<bool> serviceActive{false};
    std::atomic<int32_t> sessionId{-1};
    std::atomic<bool> sessionActive{false};
    // Declared last, so it is destroyed first: when the destructor of multi runs, the log is
    // already gone.
    CLogFile log{"NETOBJ.log"};
};

class CNetObjImpl : public CNetObj {
public:
    // Client object: a new shared context.
    CNetObjImpl(const std::string& applicationId, uint32_t playerLimit);
    // Server object: shares the client object's context.
    explicit CNetObjImpl(CNetObjImpl& client);
    ~CNetObjImpl() override;
    // A copy would hold the context pointer without being counted in references.
    CNetObjImpl(const CNetObjImpl&) = delete;
    CNetObjImpl& operator=(const CNetObjImpl&) = delete;

    bool Send(const CMsgObject& message, uint32_t destination, bool wait) override;
    void SetDeliveryCallback(NetDeliveryCallback callback, void* context) override;
    void SetSystemCallback(NetSystemCallback callback, void* context) override;
    bool Receive() override;
    void LockChainId(uint32_t id, bool lock) override;
    bool IsServiceActive() override { return m_context->serviceActive; }
    bool IsSessionActive() override { return m_context->sessionActive; }
    void EnumServices(std::vector<SERVICEINFO>& services) override;
    void EnumSessions(std::vector<SESSIONINFO>& sessions) override;
    void EnumPlayers(CNetPlayerList& players) override;
    uint32_t GetPlayerCount() override;
    uint32_t GetPlayerId() override { return m_playerId; }
    uint32_t GetPlayerLimit() override { return m_context->playerLimit; }
    bool SendChat(uint32_t destination, const std::string& text) override;
    // Needs m_chatStore to be filled; the reference lasts as long as that store.
    CChatMsgStore& GetChatStore() override { return *m_chatStore; }
    bool StartSinglePlayer() override;
    bool InitService(int index) override;
    bool CreateAndJoin(const std::string& sessionName, const std::string& playerName,
                       const std::string& sessionText) override;
    bool OpenAndJoin(const std::string& playerName, int32_t sessionId) override;
    void Close() override;
    void DeletePlayer(uint32_t id) override;
    void StopJoin() override;
    void StartReceiveThread() override;
    void WriteLog(const std::string& line) override { m_context->log.WriteLine(line); }

    // The session-library object, shared by both sides.
    CQyMulti& Multi() { return m_context->multi; }

private:
    bool Pull();
    bool Reassemble();
    bool Deliver();
    void WriteInstanceLine();

    CNetObjContext* m_context;
    // Has no initial value here, so each constructor has to set it.
    std::atomic<uint32_t> m_playerId;
    NetDeliveryCallback m_delivery = nullptr;
    void* m_deliveryContext = nullptr;
    NetSystemCallback m_system = nullptr;
    void* m_systemContext = nullptr;
    std::unique_ptr<CChatMsgStore> m_chatStore;
    int m_step = 0;
    std::unique_ptr<CMsgBlockList> m_blockList;
    std::unique_ptr<CMsgNetStore> m_msgStore;
    std::vector<uint8_t> m_buffer;
};
