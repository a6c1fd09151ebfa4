/*
 * Runs a game server on a thread inside the hosting client's process and ends it again on request.
 * StartServerThread hands the client's network object to a new application object; on the thread,
 * InitInstance builds the server's own network object and dispatcher from it, and Run steps that
 * object until the close flag is set. Two callbacks carry incoming records and messages back into
 * the application object. CloseServerThread sends the message whose handler sets the flag, then
 * waits for the thread to end.
 */
#include "engine/frame/ServerApp.h"

#include <exception>

#include "model/core/NetMsgHandler.h"
#include "platform/sys/Error.h"

CServerApp::~CServerApp() = default;

bool CServerApp::InitInstance()
{
    // Without a client network object there is nothing to build on; the thread then goes straight
    // to ExitInstance.
    if (!m_clientNetObj)
        return false;
    m_hostPlayerId = m_clientNetObj->GetPlayerId();
    m_netObj = CreateServerNetObj(m_clientNetObj);
    m_clientNetObj = nullptr;

    m_dispatch = std::make_unique<CNetMsgDispatch>();
    RegisterNetMsgHandler<CCloseServerMsg>(*m_dispatch, this, &CServerApp::OnCloseServerMsg);
    // The callbacks capture nothing, so this travels as the context pointer and is cast back
    // inside.
    m_netObj->SetSystemCallback(
        [](uint32_t, uint32_t, const QyMServer_Struct& record, void* context) {
            static_cast<CServerApp*>(context)->OnSystemMessage(record);
        },
        this);
    m_netObj->SetDeliveryCallback(
        [](uint32_t sender, MSG_net& stream, void* context) {
            static_cast<CServerApp*>(context)->DispatchMessage(stream, sender);
        },
        this);
    return true;
}

int CServerApp::Run()
{
    m_close = false;
    while (!m_close) {
        m_netObj->Receive();
        YieldThread();
    }
    return ExitInstance();
}

int CServerApp::ExitInstance()
{
    // The network object goes first, since its callbacks lead to the dispatcher. Resetting an
    // empty pointer does nothing, so a second call has no further effect.
    m_netObj.reset();
    m_dispatch.reset();
    return 0;
}

void CServerApp::Close()
{
    m_close = true;
}

bool CServerApp::DispatchMessage(MSG_net& stream, uint32_t sender)
{
    return m_dispatch && m_dispatch->Dispatch(stream, sender);
}

bool CServerApp::OnSystemMessage(const QyMServer_Struct& record)
{
    if (record.code != QYM_SYS_PLAYER_DELETED)
        return false;
    OnPlayerDeleted(record);
    return true;
}

void CServerApp::OnCloseServerMsg(const CCloseServerMsg&, uint32_t sender)
{
    if (sender == m_hostPlayerId)
        Close();
}

void CServerApp::OnPlayerDeleted(const QyMServer_Struct&) {}

bool CServerApp::SendNetMsg(const CMsgObject& message, uint32_t destination, bool wait)
{
    return m_netObj && m_netObj->Send(message, destination, wait);
}

// ---- the thread -------------------------------------------------------------------------------

bool CServerThread::Wait(uint32_t timeoutMs)
{
    return m_thread.Join(timeoutMs);
}

std::unique_ptr<CServerThread> StartServerThread(std::function<std::unique_ptr<CServerApp>()> factory,
                                                 CNetObj* clientNetObj)
{
    if (!factory || !clientNetObj)
        return nullptr;
    std::unique_ptr<CServerApp> made;
    try {
        made = factory();
    } catch (const CStringError&) {
        return nullptr;
    }
    if (!made)
        return nullptr;
    made->SetClientNetObj(clientNetObj);
    auto thread = std::unique_ptr<CServerThread>(new CServerThread);
    // The thread owns its application object and deletes it when it ends.
    auto* app = made.release();
    const bool started = thread->m_thread.Start(
        [app] {
            // Wraps the raw pointer again at once, so the object is deleted on the thread however
            // the body ends.
            std::unique_ptr<CServerApp> owned(app);
            bool initialised = false;
            try {
                initialised = owned->InitInstance();
                // Run finishes with ExitInstance itself, so only a failed start needs the separate
                // call.
                if (initialised)
                    owned->Run();
                else
                    owned->ExitInstance();
            } catch (const std::exception&) {
                // Nothing may leave the thread; what was set up is taken down all the same.
                try {
                    owned->ExitInstance();
                } catch (const std::exception&) {
                }
            }
        },
        ThreadPriority::BelowNormal);
    // The lambda never ran, so nothing else owns the object.
    if (!started) {
        delete app;
        return nullptr;
    }
    return thread;
}

bool CloseServerThread(CNetObj& clientNetObj, std::unique_ptr<CServerThread>& thread, uint32_t timeoutMs)
{
    if (!thread)
        return true;
    // Sent without waiting; the end of the thread serves as the answer.
    clientNetObj.Send(CCloseServerMsg(), NET_ID_SERVER, false);
    const bool inTime = thread->Wait(timeoutMs);
    if (!inTime) {
        clientNetObj.WriteLog("CloseServerThread: the server thread has not ended after " + std::to_string(timeoutMs) +
                              " ms; waiting on");
        thread->Wait(WAIT_INFINITE);
    }
    thread.reset();
    return inTime;
}
