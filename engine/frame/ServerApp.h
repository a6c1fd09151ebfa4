#pragma once
// The frame of the server thread: the game server runs in a thread of its own inside the hosting
// client's process, with its own network object (sharing the client's session-library object)
// and dispatcher. Its loop only steps the network object until it is told to close; all server
// work happens in message handlers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/net/NetObj.h"
#include "model/core/NetMsgDispatch.h"
#include "platform/sys/Thread.h"

// Sent by the hosting client to 65534 to end the server thread.
class CCloseServerMsg : public CMsgObject {
    DECLARE_NET_MSG(CCloseServerMsg)
};

class CServerApp {
public:
    CServerApp() = default;
    virtual ~CServerApp();
    CServerApp(const CServerApp&) = delete;
    CServerApp& operator=(const CServerApp&) = delete;

    // On the new thread: the hosting player id, the server's network object, the dispatcher with
    // the close-server handler and the two callbacks. False ends the thread.
    virtual bool InitInstance();
    // Steps the network object and yields until the close flag is set; then ExitInstance.
    virtual int Run();
    // Deletes the network object and the dispatcher.
    virtual int ExitInstance();

    virtual void Close();
    // The application's dispatcher; a server application asks its game mode next.
    virtual bool DispatchMessage(MSG_net& stream, uint32_t sender);
    // A player-deleted record (-5) goes to OnPlayerDeleted; any other is not handled.
    virtual bool OnSystemMessage(const QyMServer_Struct& record);
    // Closes the thread when the hosting player asks; from anyone else it is ignored.
    virtual void OnCloseServerMsg(const CCloseServerMsg& message, uint32_t sender);
    virtual void OnPlayerDeleted(const QyMServer_Struct& record);

    // Every server message leaves through here: 65533 for all clients, a player's id for one.
    bool SendNetMsg(const CMsgObject& message, uint32_t destination, bool wait);
    // The hosting client's player id.
    uint32_t GetPlayerId() const { return m_hostPlayerId; }
    bool IsClosing() const { return m_close; }
    // The client network object InitInstance builds on; StartServerThread hands it over.
    void SetClientNetObj(CNetObj* clientNetObj) { m_clientNetObj = clientNetObj; }

protected:
    CNetObj* GetNetObj() const { return m_netObj.get(); }
    CNetMsgDispatch* GetDispatch() const { return m_dispatch.get(); }

private:
    std::unique_ptr<CNetObj> m_netObj;
    uint32_t m_hostPlayerId = 0;
    std::atomic<bool> m_close{false};
    std::unique_ptr<CNetMsgDispatch> m_dispatch;
    CNetObj* m_clientNetObj = nullptr; // handed over for InitInstance only
};

// The hosting client's hold on the running server thread.
class CServerThread {
public:
    // Waits for the thread's end; true when it ended within the time-out.
    bool Wait(uint32_t timeoutMs);
    // The thread is joined when the handle goes, so nothing it reads is freed under it.
    ~CServerThread() = default;

private:
    friend std::unique_ptr<CServerThread> StartServerThread(std::function<std::unique_ptr<CServerApp>()>,
                                                            CNetObj*);
    CThread m_thread;
};

// Starts the server thread at priority below normal on an application object made by the
// factory; null when the object or the thread cannot be made. Call it once the client network
// object has joined the session (its id becomes the hosting player id).
std::unique_ptr<CServerThread> StartServerThread(std::function<std::unique_ptr<CServerApp>()> factory,
                                                 CNetObj* clientNetObj);

template <typename App>
std::unique_ptr<CServerThread> StartServerThread(CNetObj* clientNetObj)
{
    return StartServerThread([] { return std::unique_ptr<CServerApp>(new App); }, clientNetObj);
}

constexpr uint32_t SERVER_CLOSE_WAIT_MS = 60000;

// Sends the close-server message to 65534 and waits for the thread to end. When it has not ended
// within the time-out, that goes into the network log and the wait goes on until it has, since
// the caller frees next what the thread reads. True when it ended in time; the handle is gone
// afterwards either way. Nothing to do without a handle.
bool CloseServerThread(CNetObj& clientNetObj, std::unique_ptr<CServerThread>& thread,
                       uint32_t timeoutMs = SERVER_CLOSE_WAIT_MS);
