/*
 * Runs a DirectPlay connection for the session library: it starts the layer, finds, hosts or joins
 * a session, and passes players, groups, messages and stored player data through it. Identify
 * comes first, because it loads the settings that StartService creates the layer from. A
 * background thread waits on the players' events and signals the library's event, after which
 * messages can be fetched with ReceiveAll. The thread and the callers share the event list under
 * m_lock, which is not recursive, so a method must let go of it before calling another that takes
 * it.
 */
#include "plugins/dplay/QyDPlayService.h"

#include "plugins/dplay/QyDPlayConvert.h"

#include <algorithm>
#include <cstring>

namespace {

// The host creates its own player under these names and a joining machine looks for the short one,
// so both sides must agree on it.
constexpr char kServerShort[] = "LSVR";
constexpr char kServerLong[] = "Local Server";
constexpr uint32_t kEnumMs = 500;
constexpr uint32_t kOpenSettleMs = 300;
// A busy line is tried for about 30 * 100 ms = 3 seconds before Send gives up.
constexpr int kSendAttempts = 30;
constexpr uint32_t kBusyWaitMs = 100;
constexpr uint32_t kStopWaitMs = 5000;

bool IsServerPlayer(const char* shortName, const char* longName)
{
    return std::strcmp(shortName, kServerShort) == 0 && std::strcmp(longName, kServerLong) == 0;
}

// The id -1 marks the absence of a session, since a zeroed record would carry the id 0.
QyMSession_Struct NoSession()
{
    QyMSession_Struct s{};
    s.id = -1;
    return s;
}

}  // namespace

CQyDPlayService& QyDPlayService()
{
    // The single instance is built on the first call and destroyed at program exit, where its
    // destructor runs Destruct and so stops the thread.
    static CQyDPlayService service;
    return service;
}

CQyDPlayService::~CQyDPlayService()
{
    Destruct();
}

void CQyDPlayService::Log(const char* text)
{
    // The pointer is loaded once, so a Destruct on another thread cannot turn it null between the
    // test and the call.
    QyLogObject* log = m_log.load();
    if (log != nullptr && log->Timed != nullptr)
        log->Timed(log->context, text);
}

// Without a known server player the host id becomes 0. Ordinary player ids are the same on both
// sides and pass unchanged.
DPID CQyDPlayService::ToDP(uint32_t id) const
{
    if (id == QYM_ID_HOST)
        return m_serverPlayer.load();
    if (id == QYM_ID_ALL)
        return DPID_ALLPLAYERS;
    return id;
}

uint32_t CQyDPlayService::FromDP(DPID id) const
{
    // The test for 0 matters when no session is open: without it, an id of 0 would be reported as
    // the host.
    const DPID server = m_serverPlayer.load();
    return server != 0 && id == server ? QYM_ID_HOST : id;
}

// ---- Service ----

int32_t CQyDPlayService::Identify(QyMService_Struct* service, QyLogObject* log)
{
    // Only service number 1 is answered here. The transport is stored further down, once its
    // provider has been found, and StartService falls back on it when it is given no service
    // record.
    if (service == nullptr || service->number != 1)
        return QYMERR_GENERIC;
    m_log = log;
    Log("QyDp1Dll created");
    m_settings = QyDPlaySettings::Load();
    DPGuid wanted;
    if (!m_settings.ProviderFor(service->transport, wanted))
        return QYMERR_GENERIC;
    bool found = false;
    // Providers are matched by the first field of their GUID alone, not by the whole of it.
    for (const DPProvider& p : CDirectPlay::EnumServiceProviders())
        found = found || p.id.data1 == wanted.data1;
    if (!found)
        return QYMERR_GENERIC;
    m_transport = service->transport;
    service->version = 1.2;
    service->maxPacket = static_cast<uint16_t>(kMaxPacket);
    std::lock_guard<std::mutex> lock(m_lock);
    m_kept = NoSession();
    return QYM_OK;
}

int32_t CQyDPlayService::StartService(const char* data, QyMService_Struct* service, QyRcvEvent** event)
{
    const uint8_t transport = service != nullptr ? service->transport : m_transport;
    // The application id and the data text are renewed on each call, even when the layer already
    // exists. DataKey later uses the text in place of a missing tag.
    m_application = m_settings.ApplicationId(data);
    m_data = data != nullptr ? std::string(data, strnlen(data, kMaxDataText)) : std::string();
    if (!m_dp) {
        if (transport != 1 && transport != 2 && transport != 4)
            return QYMERR_INVALIDPARAMS;
        m_dp = std::make_unique<CDirectPlay>(m_settings.network);
        // The wake event has to exist before the thread starts, because EventThread puts it first
        // in its wait list and uses it without a test.
        m_wake = m_dp->CreateEvent();
    }
    StartEventThread(event);
    return QYM_OK;
}

int32_t CQyDPlayService::InitService(const char* data, QyMService_Struct* service, QyRcvEvent** event)
{
    return StartService(data, service, event);
}

int32_t CQyDPlayService::InitAutoLch(const char* data, QyMService_Struct* service, const char*, QyRcvEvent** event)
{
    const int32_t r = StartService(data, service, event);
    if (r != QYM_OK)
        return r;
    // Kind 5, and kind 6 with the name "WINPS", succeed at once: no session is searched for and
    // automatic joining stays as it was.
    if (service != nullptr && service->kind == 5)
        return QYM_AUTOLAUNCH_OK;
    if (service != nullptr && service->kind == 6 && std::strncmp(service->name, "WINPS", sizeof service->name) == 0)
        return QYM_AUTOLAUNCH_OK;
    QyMSession_Struct first = NoSession();
    bool any = false;
    // Returning false ends the search at the first session. If none turns up, first still has the
    // id -1 and is kept like that.
    m_dp->EnumSessions(m_application, kEnumMs, DPENUMSESSIONS_AVAILABLE, [&](const DPSessionDesc& d) {
        QyDescToSession(d, first);
        any = true;
        return false;
    });
    std::lock_guard<std::mutex> lock(m_lock);
    m_kept = first;
    if (!any)
        return QYM_AUTOLAUNCH_NOSESSION;
    // QyDescToSession has already taken off the host's player, so a layer count of 1 gives 0 and
    // passes, while 2 gives 1 and is answered with QYM_AUTOLAUNCH_PLAYERS.
    if (first.curPlayers != 0)
        return QYM_AUTOLAUNCH_PLAYERS;
    // From now on New and Open ignore the caller's session id and join the kept session, until
    // OpenSession has opened it and clears the flag.
    m_autoJoin = true;
    return QYM_AUTOLAUNCH_OK;
}

int32_t CQyDPlayService::Destruct()
{
    // The thread is stopped first because it uses the wake event, the log and the library's event,
    // which are released or cleared below.
    StopEventThread();
    if (m_dp) {
        Log("Closing/Releasing DirectPlay");
        m_dp->Close();
        m_dp.reset();
    }
    m_wake.reset();
    m_serverPlayer = 0;
    m_log = nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    m_kept = NoSession();
    m_found.clear();
    m_autoJoin = false;
    m_sessionOpen = false;
    // These are starting values for the next use: the first search asks for available sessions
    // only, and 64 stands in as the queue limit until GetCaps reads the real one.
    m_enumFlags = DPENUMSESSIONS_AVAILABLE;
    m_maxQueue = 64;
    return QYM_OK;
}

// ---- Event thread ----

void CQyDPlayService::StartEventThread(QyRcvEvent** event)
{
    // Without an event to signal no thread is started, and one that is already running ends, since
    // its loop tests m_event on each pass.
    if (event == nullptr || *event == nullptr) {
        m_event = nullptr;
        return;
    }
    m_event = *event;
    // A running thread needs no restart: it reads m_event anew for each signal and so picks up the
    // one just stored.
    if (m_thread.IsRunning())
        return;
    // The flag is set before the start because the new thread tests it at once and would end if it
    // were still false.
    m_run = true;
    if (!m_thread.Start([this] { EventThread(); }, ThreadPriority::Normal)) {
        m_run = false;
        m_event = nullptr;
        *event = nullptr;  // the library will not be woken
    }
}

void CQyDPlayService::StopEventThread()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
    }
    // The flag must change before the wake event is set. The other way round, the thread could
    // wake, still see true and go back to waiting.
    m_run = false;
    if (m_wake)
        m_wake->Set();
    YieldThread();
    // The thread wakes at least once a second; one that does not end is left to finish alone.
    m_thread.Join(kStopWaitMs);
}

void CQyDPlayService::EventThread()
{
    while (m_run && m_event.load() != nullptr) {
        // The wake event has index 0 and players follow from 1. The shared pointers copied here
        // keep each event alive during the wait, even if UnregisterEvent drops it meanwhile.
        std::vector<std::shared_ptr<CDPlayEvent>> events{m_wake};
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (const auto& [id, e] : m_events)
                events.push_back(e);
        }
        std::vector<CDPlayEvent*> raw;
        for (const auto& e : events)
            raw.push_back(e.get());
        // With no players the wake event alone is watched, at most 500 ms at a time.
        const int fired = DPlayWaitForAny(raw, events.size() > 1 ? 1000 : 500);
        // A negative answer means that no event fired, so the loop only tests its conditions again
        // and rebuilds the list.
        if (fired < 0)
            continue;
        // The reset comes before the signal, so a message that arrives while the library is being
        // told sets the event again and is not lost.
        events[static_cast<size_t>(fired)]->Reset();
        // The wake event carries no message. It only ends the wait so that a changed event list or
        // a stop request is seen.
        if (fired == 0)
            continue;
        if (QyRcvEvent* e = m_event.load(); e != nullptr && e->Signal != nullptr)
            e->Signal(e->context);
    }
    Log("QyDp1Dll: DP1 RcvThread dieing a natural death");
    std::lock_guard<std::mutex> lock(m_lock);
    m_events.clear();
}

void CQyDPlayService::RegisterEvent(uint32_t id, std::shared_ptr<CDPlayEvent> event)
{
    if (!event)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Once kMaxEvents is reached a further event is not watched, so messages for that player
        // do not wake the library through it.
        if (m_events.size() >= kMaxEvents)
            return;
        m_events.emplace_back(id, std::move(event));
    }
    // Setting the wake event makes the thread rebuild its list now; otherwise it could wait up to
    // a second without the new event.
    if (m_wake)
        m_wake->Set();
}

void CQyDPlayService::UnregisterEvent(uint32_t id)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.erase(std::remove_if(m_events.begin(), m_events.end(), [&](const auto& p) { return p.first == id; }),
                       m_events.end());
    }
    if (m_wake)
        m_wake->Set();
}

// ---- Sessions ----

int32_t CQyDPlayService::CloseSession()
{
    {
        // The player events are dropped before the layer closes, so later passes of the thread do
        // not watch them. The kept session record stays, and CurrentSession can still return it.
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
        m_sessionOpen = false;
    }
    if (m_dp) {
        Log("Closing DirectPlay");
        m_dp->Close();
    }
    m_serverPlayer = 0;
    return QYM_OK;
}

int32_t CQyDPlayService::EnumSessions(QySessionCallback callback, void* context, uint32_t user)
{
    if (!m_dp)
        return QYMERR_NOCONNECTION;
    // A search ends whatever session is open, so callers lose their players by listing sessions.
    CloseSession();
    uint32_t flags;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        flags = m_enumFlags;
        // The flags taken here serve one search. Each later one asks for all sessions, until
        // Destruct sets the value back.
        m_enumFlags = DPENUMSESSIONS_ALL;
        m_found.clear();
    }
    std::vector<QyMSession_Struct> sessions;
    const DPResult r = m_dp->EnumSessions(m_application, kEnumMs, flags, [&](const DPSessionDesc& d) {
        QyMSession_Struct s{};
        QyDescToSession(d, s);
        sessions.push_back(s);
        return true;
    });
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only the first kMaxFound sessions are remembered for OpenSession, but the callback below
        // is still offered the whole list.
        for (size_t i = 0; i < sessions.size() && i < kMaxFound; ++i)
            m_found.push_back(sessions[i]);
    }
    if (callback != nullptr) {
        // The callback runs after the search is over and with the lock released, so it can call
        // back into this service without a deadlock. A return of 0 ends the list early and does
        // not change the result.
        for (QyMSession_Struct& s : sessions) {
            QyMSession_Struct copy = s;
            if (callback(&copy, context, user) == 0)
                break;
        }
    }
    return QyMapDPResult(r);
}

int32_t CQyDPlayService::New(QyMSession_Struct* session)
{
    if (!m_dp || session == nullptr)
        return QYMERR_GENERIC;
    bool autoJoin;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        autoJoin = m_autoJoin;
        // An automatic join skips this test and goes on to OpenSession even if a session is marked
        // as open.
        if (!autoJoin && m_sessionOpen)
            return QYMERR_ALREADYINITIALIZED;
    }
    if (autoJoin) {
        const int32_t r = OpenSession(m_kept.id, session->password, session);
        // A failed join is reported as such, not as the joined session it did not open.
        return r == QYM_OK ? QYM_CREATE_JOINED : r;
    }
    DPSessionDesc desc;
    QySessionToDesc(*session, desc);
    desc.application = m_application;
    // QySessionToDesc counts the host's player in, but that player is not created until after
    // Open, so the count starts at 0.
    desc.currentPlayers = 0;
    const DPResult r = m_dp->Open(desc, DPOPEN_CREATESESSION);
    if (r != DP_OK)
        return QyMapDPResult(r);
    session->id = static_cast<int32_t>(desc.session);
    session->curPlayers = static_cast<int32_t>(desc.currentPlayers);
    DPID server = 0;
    std::shared_ptr<CDPlayEvent> event;
    if (m_dp->CreatePlayer(&server, kServerShort, kServerLong, &event) != DP_OK)
        server = 0;
    m_serverPlayer = server;
    // Joining machines recognise a session by its server player, so one without it is closed again
    // rather than left open.
    if (server == 0) {
        m_dp->Close();
        return QYMERR_GENERIC;
    }
    // The host's event is filed under the library's id, not the layer's; DeletePlayer relies on
    // this.
    RegisterEvent(QYM_ID_HOST, event);
    std::lock_guard<std::mutex> lock(m_lock);
    m_sessionOpen = true;
    m_kept = *session;
    return QYM_CREATE_HOST;
}

int32_t CQyDPlayService::Open(QyMSession_Struct* session)
{
    if (!m_dp || session == nullptr)
        return QYMERR_GENERIC;
    int32_t id;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_sessionOpen)
            return QYMERR_ALREADYINITIALIZED;
        // The id is picked under the lock, which is released at the end of this block because
        // OpenSession locks the same mutex.
        id = m_autoJoin ? m_kept.id : session->id;
    }
    return OpenSession(id, session->password, session);
}

int32_t CQyDPlayService::OpenSession(int32_t id, const char* password, QyMSession_Struct* session)
{
    DPSessionDesc desc;
    desc.application = m_application;
    desc.session = static_cast<uint32_t>(id);
    DPCopyName(desc.password, sizeof desc.password, password);
    const DPResult r = m_dp->Open(desc, DPOPEN_OPENSESSION);
    if (r != DP_OK)
        return QyMapDPResult(r);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QyMSession_Struct filled{};
        QyDescToSession(desc, filled);
        // The record is taken from the kept session if the id matches, otherwise from the last
        // search, and only then from what the layer left in desc.
        if (m_kept.id == id) {
            filled = m_kept;
        } else {
            for (const QyMSession_Struct& s : m_found)
                if (s.id == id)
                    filled = s;
        }
        // The stored count does not yet include the player about to join, so 2 becomes 3. Password
        // and type come from the caller, as QyDescToSession does not fill in the type.
        filled.curPlayers += 1;
        std::memcpy(filled.password, session->password, sizeof filled.password);
        std::memcpy(filled.type, session->type, sizeof filled.type);
        *session = filled;
        m_kept = filled;
        m_autoJoin = false;
    }
    // The players are listed just once, after this pause. A server player that is not in the list
    // by then makes the join fail and closes the session.
    SleepMs(kOpenSettleMs);
    DPID server = 0;
    m_dp->EnumPlayers(0, 0, [&](DPID player, const char* s, const char*) {
        if (std::strcmp(s, kServerShort) == 0) {
            server = player;
            return false;
        }
        return true;
    });
    if (server == 0) {
        m_dp->Close();
        return QYMERR_GENERIC;
    }
    m_serverPlayer = server;
    std::lock_guard<std::mutex> lock(m_lock);
    m_sessionOpen = true;
    return QYM_OK;
}

int32_t CQyDPlayService::CurrentSession(QyMSession_Struct* session)
{
    if (session == nullptr)
        return QYMERR_INVALIDPARAMS;
    DPSessionDesc desc;
    // The layer is asked before the lock is taken, so the event thread is not held up by that
    // call. Without a live session the kept record is returned as it stands, with the id -1 if
    // there is none.
    const bool live = m_dp && m_dp->GetSessionDesc(&desc) == DP_OK;
    std::lock_guard<std::mutex> lock(m_lock);
    if (live && m_sessionOpen)
        m_kept.curPlayers = desc.currentPlayers > 0 ? static_cast<int32_t>(desc.currentPlayers - 1) : 0;
    *session = m_kept;
    return QYM_OK;
}

// Succeeds even when no layer exists, since nobody can join then anyway.
int32_t CQyDPlayService::StopJoin()
{
    if (m_dp)
        m_dp->EnableNewPlayers(false);
    return QYM_OK;
}

// ---- Players and groups ----

int32_t CQyDPlayService::Join(uint32_t* id, const char* shortName, const char* longName)
{
    if (!m_dp || id == nullptr)
        return QYMERR_GENERIC;
    DPID player = 0;
    std::shared_ptr<CDPlayEvent> event;
    const DPResult r = m_dp->CreatePlayer(&player, shortName, longName, &event);
    if (r == DP_OK) {
        // The event is filed under the layer's id, which is also the id handed to the caller. On
        // failure *id is left untouched.
        RegisterEvent(player, event);
        *id = player;
    }
    return QyMapDPResult(r);
}

int32_t CQyDPlayService::DeletePlayer(uint32_t id)
{
    if (!m_dp)
        return QYMERR_GENERIC;
    const DPID player = ToDP(id);
    const DPResult r = m_dp->DestroyPlayer(player);
    // The host's event is filed under the library's id and a player's under the layer's, so both
    // are removed. For an ordinary player they are equal and the second call finds nothing. This
    // happens even if the layer refuses to destroy the player.
    UnregisterEvent(id);
    UnregisterEvent(player);
    return QyMapDPResult(r);
}

int32_t CQyDPlayService::ListPlayers(bool groups, int32_t sessionId, QyPlayerCallback callback, void* context,
                                     uint32_t user)
{
    if (!m_dp)
        return QYMERR_GENERIC;
    // A sessionId of -1 means the current session: the flag is then left out and the id passed
    // along is only the converted -1.
    const uint32_t flags = sessionId != -1 ? DPENUMPLAYERS_SESSION : 0;
    const auto each = [&](DPID id, const char* s, const char* l) {
        // The host's own player is kept out of the list, in line with the counts, which leave it
        // out too. Returning true moves on to the next entry.
        if (IsServerPlayer(s, l))
            return true;
        if (callback == nullptr)
            return false;
        QyMPlayer_Struct p{};
        p.id = FromDP(id);
        DPCopyName(p.shortName, sizeof p.shortName, s);
        DPCopyName(p.longName, sizeof p.longName, l);
        return callback(&p, context, user) != 0;
    };
    const DPResult r = groups ? m_dp->EnumGroups(static_cast<uint32_t>(sessionId), flags, each)
                              : m_dp->EnumPlayers(static_cast<uint32_t>(sessionId), flags, each);
    return QyMapDPResult(r);
}

int32_t CQyDPlayService::EnumPlayers(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user)
{
    return ListPlayers(false, sessionId, callback, context, user);
}

int32_t CQyDPlayService::EnumGroups(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user)
{
    return ListPlayers(true, sessionId, callback, context, user);
}

int32_t CQyDPlayService::EnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context, uint32_t user)
{
    if (!m_dp)
        return QYMERR_GENERIC;
    const DPResult r = m_dp->EnumGroupPlayers(group, [&](DPID id, const char* s, const char* l) {
        // The same filter as in ListPlayers hides the host's player, and a return of 0 from the
        // callback ends the list here as well.
        if (IsServerPlayer(s, l))
            return true;
        if (callback == nullptr)
            return false;
        QyMPlayer_Struct p{};
        p.id = FromDP(id);
        DPCopyName(p.shortName, sizeof p.shortName, s);
        DPCopyName(p.longName, sizeof p.longName, l);
        return callback(&p, context, user) != 0;
    });
    return QyMapDPResult(r);
}

int32_t CQyDPlayService::NewGroup(uint32_t* id, const char* shortName, const char* longName)
{
    if (!m_dp || id == nullptr)
        return QYMERR_GENERIC;
    DPID group = 0;
    const DPResult r = m_dp->CreateGroup(&group, shortName, longName);
    if (r == DP_OK)
        *id = group;
    return QyMapDPResult(r);
}

int32_t CQyDPlayService::DeleteGroup(uint32_t group)
{
    return m_dp ? QyMapDPResult(m_dp->DestroyGroup(group)) : QYMERR_GENERIC;
}

int32_t CQyDPlayService::JoinGroup(uint32_t group, uint32_t player)
{
    // Only the player id is translated, so the host can be named by its library id. Group ids are
    // the layer's own and pass unchanged.
    return m_dp ? QyMapDPResult(m_dp->AddPlayerToGroup(group, ToDP(player))) : QYMERR_GENERIC;
}

int32_t CQyDPlayService::QuitGroup(uint32_t group, uint32_t player)
{
    return m_dp ? QyMapDPResult(m_dp->DeletePlayerFromGroup(group, ToDP(player))) : QYMERR_GENERIC;
}

// ---- Sending and receiving ----

int32_t CQyDPlayService::Send(uint32_t from, uint32_t to, const void* data, uint32_t length, int32_t guaranteed)
{
    if (to == QYM_ID_NONE)
        return QYMERR_INVALIDPLAYER;
    if (!m_dp)
        return QYMERR_GENERIC;
    const DPID dpTo = ToDP(to);
    // The sender is compared with the host id directly instead of going through ToDP, so the id
    // for everyone is not translated here.
    const DPID dpFrom = from == QYM_ID_HOST ? m_serverPlayer.load() : from;
    const uint32_t flags = guaranteed == 1 ? DPSEND_GUARANTEE : DPSEND_TRYONCE;
    uint32_t maxQueue;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The limit is copied out so that the lock is not held during the waits below, which can
        // last seconds.
        maxQueue = m_maxQueue;
    }
    DPResult r = DP_OK;
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        r = m_dp->Send(dpFrom, dpTo, flags, data, length);
        // Error codes such as 0x88770005 are far above any usual queue limit, so only a count gets
        // in here. With a limit of 64, 13 waiting messages cost a pause of 143 ms, and the send
        // counts as done.
        if (r > 0 && r < maxQueue) {
            // The answer counts the messages still waiting: give the line time to drain.
            SleepMs(QySendThrottleMs(r, maxQueue));
            r = DP_OK;
            break;
        }
        // Only a busy line is tried again; success and other errors leave the loop at once.
        if (r != DPERR_BUSY)
            break;
        SleepMs(kBusyWaitMs);
    }
    return QyMapDPResult(r);
}

int32_t CQyDPlayService::ReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length)
{
    if (!m_dp)
        return QYMERR_GENERIC;
    if (length == nullptr)
        return QYMERR_INVALIDPARAMS;
    DPID dpFrom = 0, dpTo = 0;
    uint32_t size = 0;
    // Peeking without a buffer tells the sender and size while the message stays queued, so the
    // caller can come back with a larger buffer.
    DPResult r = m_dp->Receive(&dpFrom, &dpTo, DPRECEIVE_ALL | DPRECEIVE_PEEK, nullptr, &size);
    if (r != DP_OK)
        return QyMapDPResult(r);
    // A system message becomes a 100-byte record: it stays queued until a buffer can hold that.
    const uint32_t needed = dpFrom == DPID_SYSMSG ? static_cast<uint32_t>(sizeof(QyMServer_Struct)) : size;
    if (buffer == nullptr || *length < needed) {
        *length = needed;
        return QYMERR_BUFFERTOOSMALL;
    }
    // The layer's message is read into a local buffer first, because its layout and size differ
    // from the record the caller gets. The sender is then reported as the host.
    if (dpFrom == DPID_SYSMSG) {
        uint8_t message[256];
        uint32_t got = sizeof message;
        r = m_dp->Receive(&dpFrom, &dpTo, DPRECEIVE_ALL, message, &got);
        if (r != DP_OK)
            return QyMapDPResult(r);
        QyMServer_Struct record;
        QyConvertSystemMessage(message, got, m_serverPlayer.load(), record);
        std::memcpy(buffer, &record, sizeof record);
        *length = sizeof record;
        if (from != nullptr)
            *from = QYM_ID_HOST;
        if (to != nullptr)
            *to = FromDP(dpTo);
        return QYM_OK;
    }
    // length goes in as the room in the buffer and is handed to the layer directly. The ids are
    // translated only if the read succeeded.
    r = m_dp->Receive(&dpFrom, &dpTo, DPRECEIVE_ALL, buffer, length);
    if (r == DP_OK) {
        if (from != nullptr)
            *from = FromDP(dpFrom);
        if (to != nullptr)
            *to = FromDP(dpTo);
    }
    return QyMapDPResult(r);
}

int32_t CQyDPlayService::GetCaps(QyMCaps_Struct* caps)
{
    if (caps == nullptr)
        return QYMERR_INVALIDPARAMS;
    DPCaps dp;
    if (!m_dp || m_dp->GetCaps(&dp) != DP_OK)
        return QYMERR_GENERIC;
    caps->maxPacket = dp.maxBufferSize;
    caps->maxQueue = dp.maxQueueSize;
    caps->flags = (dp.flags & DPCAPS_GUARANTEE) ? QYM_CAPS_GUARANTEED : 0;
    caps->latencyMs = dp.latencyMs;
    // The layer gives the speed in hundreds, so 288 becomes 28800.
    caps->speedBaud = dp.hundredsOfBaud * 100;
    std::lock_guard<std::mutex> lock(m_lock);
    // A reported limit of 0 is replaced by 64, because Send takes an answer as a message count
    // only when it is below this limit.
    m_maxQueue = dp.maxQueueSize > 0 ? dp.maxQueueSize : 64;
    return QYM_OK;
}

int32_t CQyDPlayService::LocateExChat(uint32_t id, const char* text)
{
    uint8_t packet[kMaxPacket];
    // The packet carries the id as the caller gave it, while Send translates it for the layer. The
    // answer goes out without a guarantee.
    const uint32_t length = QyBuildLocateAnswer(id, text, packet, sizeof packet);
    return Send(QYM_ID_HOST, id, packet, length, 0);
}

// ---- Per-player data ----

std::string CQyDPlayService::DataKey(uint32_t id, const char* tag)
{
    // The callers test m_dp beforehand, as it is used here without a test. An empty key tells them
    // that the player's name could not be read.
    std::string shortName;
    if (m_dp->GetPlayerName(ToDP(id), &shortName, nullptr) != DP_OK)
        return {};
    const std::string full = tag != nullptr && *tag != 0 ? std::string(tag) : m_data;
    // Only the last four characters of the tag count: "Anna" with "CHESS1" gives "AnnaESS1", and a
    // shorter tag such as "AB" is used whole. Tags with the same ending therefore share one entry.
    const std::string suffix = full.size() > 4 ? full.substr(full.size() - 4) : full;
    return shortName + suffix;
}

int32_t CQyDPlayService::GetPlayerDataGT(uint32_t id, const char* tag, void* buffer, uint32_t* length)
{
    if (!m_dp)
        return QYMERR_NOCONNECTION;
    // A null buffer is accepted only together with a length of 0.
    if (length == nullptr || (buffer == nullptr && *length != 0))
        return QYMERR_INVALIDPARAMS;
    const std::string key = DataKey(id, tag);
    if (key.empty())
        return QYMERR_INVALIDPLAYER;
    CDPlayDataStore store(m_settings.dataFolder);
    return store.Read(key, buffer, length) ? QYM_OK : QYMERR_GENERIC;
}

int32_t CQyDPlayService::SetPlayerDataGT(uint32_t id, const char* tag, const void* data, uint32_t length)
{
    if (!m_dp)
        return QYMERR_NOCONNECTION;
    if (data == nullptr && length != 0)
        return QYMERR_INVALIDPARAMS;
    // The key is built just as in GetPlayerDataGT, so data is found again only under the same
    // player name and tag ending.
    const std::string key = DataKey(id, tag);
    if (key.empty())
        return QYMERR_INVALIDPLAYER;
    CDPlayDataStore store(m_settings.dataFolder);
    // A write that failed is reported, so the caller does not count on data that is not there.
    return store.Write(key, data, length) ? QYM_OK : QYMERR_GENERIC;
}
