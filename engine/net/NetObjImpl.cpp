/*
 * Carries game messages between a client and a server object that share one reference-counted
 * context with the session library, the log and the session state. Send encodes a message, cuts it
 * into blocks and passes them to the library, or stores the message directly when it is addressed
 * to the own id. Receive works in stages, one step per call: Pull fetches a packet, Reassemble
 * rebuilds a message and Deliver hands one to the callback. Receive does nothing until a session
 * has been joined, and each object keeps its own id, stores and stage.
 */
#include "engine/net/NetObjImpl.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/sys/Clock.h"
#include "platform/sys/Error.h"
#include "platform/sys/Thread.h"

namespace {

// Around every service and session call of either network object.
CCriticalSection& ServiceLock()
{
    // One lock for the process rather than one per object, because client and server objects call
    // into the same library object. It is built on first use.
    static CCriticalSection lock;
    return lock;
}

// Around the encoding of a message.
CCriticalSection& SerialisationLock()
{
    // Encodings run one after the other, even when they come from different network objects.
    static CCriticalSection lock;
    return lock;
}

// Only the starting size: Pull enlarges the buffer when a larger packet is reported, and the
// buffer then keeps that size.
constexpr uint32_t kPullBuffer = 4096;
// The library holds no packet above this; a larger size it reports is not fetched.
constexpr uint32_t kMaxPullBuffer = 1024 * 1024;
constexpr uint32_t kSendWaitMs = 5000;
constexpr uint32_t kChatBuffer = 4096;
// The library carries a message of at most 4096 bytes, and a chat packet is its text behind a
// 20-byte head, with room for the terminator: longer lines are cut to what fits.
constexpr uint32_t kChatSendMax = 4096 - sizeof(QyGameChat_Struct);
constexpr uint32_t kChatTextOffset = 20;
constexpr uint32_t kChatTextMax = 255;
constexpr uint32_t kHeartbeatMs = 6000;
constexpr std::size_t kApplicationIdMax = 39;

// The library's fetch kinds.
constexpr int kKindData = 0;
constexpr int kKindSystem = 3;
constexpr int kKindChat = 4;

void CopyText(char* field, std::size_t fieldSize, const std::string& text, std::size_t maxChars)
{
    // strlen stops at a NUL inside the string, and the smallest of the three limits wins: 40
    // characters with maxChars 31 and a larger field keep 31, with the terminator at index 31. The
    // field needs at least one byte, and bytes behind the terminator are left as they were.
    const std::size_t length = std::min({std::strlen(text.c_str()), maxChars, fieldSize - 1});
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

std::string HeaderName(const MSG_net& stream)
{
    const char* name = stream.GetHeader().name;
    // A name that fills its field has no terminator, so the length is bounded by the field size.
    return std::string(name, strnlen(name, MSG_NET_NAME_SIZE));
}

} // namespace

// ---- CNetPlayerList -------------------------------------------------------------------------

PLAYERINFO* CNetPlayerList::FindById(uint32_t id)
{
    for (PLAYERINFO& info : *this)
        if (info.id == id)
            return &info;
    return nullptr;
}

PLAYERINFO* CNetPlayerList::FindHost()
{
    // EnumPlayers fills text from the library's longName, which CreateAndJoin sets to this exact
    // word; the comparison is case-sensitive.
    for (PLAYERINFO& info : *this)
        if (std::strcmp(info.text, "HOST") == 0)
            return &info;
    return nullptr;
}

// ---- CNetObjContext / construction ----------------------------------------------------------

CNetObjContext::CNetObjContext(const std::string& id, uint32_t limit)
    : applicationId(id.substr(0, std::min(kApplicationIdMax, std::strlen(id.c_str())))), playerLimit(limit)
{
}

CNetObjImpl::CNetObjImpl(const std::string& applicationId, uint32_t playerLimit)
    : m_context(new CNetObjContext(applicationId, playerLimit)), m_playerId(NET_ID_NONE),
      m_chatStore(std::make_unique<CChatMsgStore>()), m_blockList(std::make_unique<CMsgBlockList>()),
      m_msgStore(std::make_unique<CMsgNetStore>()), m_buffer(kPullBuffer)
{
    WriteInstanceLine();
}

CNetObjImpl::CNetObjImpl(CNetObjImpl& client)
    : m_context(client.m_context), m_playerId(NET_ID_SERVER), m_chatStore(std::make_unique<CChatMsgStore>()),
      m_blockList(std::make_unique<CMsgBlockList>()), m_msgStore(std::make_unique<CMsgNetStore>()),
      m_buffer(kPullBuffer)
{
    // Counts the new object as a user of the context, so the context outlives whichever of the two
    // objects is destroyed first. The client must still exist at this point.
    InterlockedIncrement(m_context->references);
    WriteInstanceLine();
}

CNetObjImpl::~CNetObjImpl()
{
    m_playerId = NET_ID_NONE;
    m_delivery = nullptr;
    m_system = nullptr;
    m_chatStore.reset();
    m_blockList.reset();
    m_msgStore.reset();
    // The object that brings the count to zero deletes the context, and with it the shared log and
    // library object; neither may be used by this object after the decrement.
    if (InterlockedDecrement(m_context->references) == 0)
        delete m_context;
}

void CNetObjImpl::WriteInstanceLine()
{
    char stamp[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r writes into the caller's struct, so other threads converting times do not
    // disturb the result.
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%X, %x", &local);
    m_context->log.WriteLineF("CNetObjImpl instance: %s", stamp);
}

std::unique_ptr<CNetObj> CreateClientNetObj(const std::string& applicationId, uint32_t playerLimit)
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    return std::make_unique<CNetObjImpl>(applicationId, playerLimit);
}

std::unique_ptr<CNetObj> CreateServerNetObj(CNetObj* clientNetObj)
{
    // The cast gives null both for a null pointer and for another implementation of CNetObj, which
    // has no context to share; either case throws.
    auto* client = dynamic_cast<CNetObjImpl*>(clientNetObj);
    if (!client)
        throw CStringError("CreateServerNetObj: no client network object");
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    return std::make_unique<CNetObjImpl>(*client);
}

// ---- sending --------------------------------------------------------------------------------

bool CNetObjImpl::Send(const CMsgObject& message, uint32_t destination, bool wait)
{
    std::unique_ptr<MSG_net> stream;
    {
        // Held for the encoding only, so a slow send or the wait at the end does not stop other
        // threads from encoding.
        std::lock_guard<CCriticalSection> lock(SerialisationLock());
        stream = message.to_net();
    }
    // Read once, so the log line, the comparison and every block use the same id.
    const uint32_t own = m_playerId;
    const std::string name = HeaderName(*stream);
    CLogFile& log = m_context->log;
    log.WriteLineF("[T%04x F%04x] %s: %s", destination, own, "SENDING....", name.c_str());

    // A message to oneself skips the blocks and the library; it waits in the store until the
    // Deliver stage reaches it.
    if (destination == own) {
        m_msgStore->Add(stream->Clone(), own);
        return false;
    }

    std::unique_ptr<MSG_block_list> blocks;
    try {
        blocks = std::make_unique<MSG_block_list>(*stream);
    } catch (const CStringError& error) {
        log.WriteLineF("%13s ERROR Sending: %s %s", " ", name.c_str(), error.text().c_str());
        return false;
    }
    const uint32_t total = blocks->GetTotalLength();
    // The total includes 12 header bytes per block: 5000 bytes deflated to 1500 travel as 948 +
    // 576 = 1524 in 2 blocks. An uncompressed single block is not logged, as its total is above
    // the stream size.
    if (stream->GetSize() > total || blocks->GetBlockCount() >= 2)
        log.WriteLineF("%13s %s %s(%d) compressed to %d(%d blocks)", " ", "COMPRESSION", name.c_str(),
                       static_cast<int>(stream->GetSize()), static_cast<int>(total),
                       static_cast<int>(blocks->GetBlockCount()));

    CQyMulti& multi = m_context->multi;
    for (uint32_t number = 1; number <= blocks->GetBlockCount(); ++number) {
        const MSG_block* block = blocks->GetBlock(number);
        const int result = multi.Send(own, destination, block->GetData(), block->GetLength(), 4, 1);
        // A failed block is logged and the rest still go out; the return value does not report it.
        if (result != 0)
            log.WriteLineF("%13s ERROR Sending(%d): Block S#%d N#%d", " ", result,
                           static_cast<int>(block->GetChainId()), static_cast<int>(block->GetNumber()));
        YieldThread();
    }

    if (wait) {
        multi.Flush();
        const uint32_t deadline = GetTickMs() + kSendWaitMs;
        for (;;) {
            // The signed difference stays right when the tick counter wraps: with a deadline of
            // 0x100 and a tick of 0xFFFFFF00 it is -512, so the wait goes on. Comparing the two
            // values directly would end it at once.
            if (static_cast<int32_t>(GetTickMs() - deadline) >= 0)
                break;
            YieldThread();
            // Leaving by this answer or by the deadline makes no difference to the result, which
            // is true either way.
            if (multi.GuaranteedReceived(destination))
                break;
        }
    }
    multi.Flush();
    return true;
}

void CNetObjImpl::SetDeliveryCallback(NetDeliveryCallback callback, void* context)
{
    m_delivery = callback;
    m_deliveryContext = context;
}

void CNetObjImpl::SetSystemCallback(NetSystemCallback callback, void* context)
{
    m_system = callback;
    m_systemContext = context;
}

// ---- receiving ------------------------------------------------------------------------------

bool CNetObjImpl::Receive()
{
    // The flag lives in the shared context, so a session joined through the client object also
    // lets the server object receive.
    if (!m_context->sessionActive)
        return false;
    bool worked = false;
    switch (m_step) {
    case 0: worked = Pull(); break;
    case 1: worked = Reassemble(); break;
    default: worked = Deliver(); break;
    }
    // The stage moves on only when it finds nothing to do, so each one is drained first. One
    // message in two packets gives true, true, false from Pull, then true, false from Reassemble
    // and true, false from Deliver. A single false therefore means that one stage was idle, not
    // that nothing is waiting.
    if (!worked)
        m_step = (m_step + 1) % 3;
    return worked;
}

bool CNetObjImpl::Pull()
{
    CQyMulti& multi = m_context->multi;
    if (multi.CheckMessages() <= 0)
        return false;
    uint32_t length = static_cast<uint32_t>(m_buffer.size());
    uint32_t from = 0, to = 0;
    int32_t time = 0;
    const uint32_t own = m_playerId;
    // length goes in as the room in the buffer and comes back as the packet's size; own selects
    // the packets meant for this object.
    int kind = multi.GetToPlayer(own, m_buffer.data(), &length, &from, &to, &time);
    if (kind == QYMERR_NOMESSAGES)
        return false;
    if (kind == QYMERR_BUFFERTOOSMALL) {
        // A packet larger than the buffer would otherwise block every later one: fetch it with
        // the room the library asks for.
        if (length <= m_buffer.size() || length > kMaxPullBuffer)
            return false;
        m_buffer.resize(length);
        length = static_cast<uint32_t>(m_buffer.size());
        kind = multi.GetToPlayer(own, m_buffer.data(), &length, &from, &to, &time);
        if (kind == QYMERR_NOMESSAGES)
            return false;
    }
    // With length 0, FromPacket returns null and the chat branch is skipped, so old buffer
    // contents are not taken for a packet.
    if (length > m_buffer.size())
        length = 0; // an answer that is not a fetch leaves nothing to read
    switch (kind) {
    case kKindData:
        // The block list files its own copy, which leaves m_buffer free for the next packet. The
        // library's time becomes the arrival that orders complete messages.
        if (auto block = MSG_block::FromPacket(m_buffer.data(), length))
            m_blockList->Add(*block, from, static_cast<uint32_t>(time));
        break;
    case kKindChat:
        if (length > kChatTextOffset) {
            const char* text = reinterpret_cast<const char*>(m_buffer.data() + kChatTextOffset);
            // The text need not be terminated: it ends at a NUL, at the packet's end or after 255
            // characters. A packet of 320 bytes has 300 behind the head, of which at most 255 are
            // kept.
            const std::size_t room = std::min<std::size_t>(length - kChatTextOffset, kChatTextMax);
            const std::string line(text, strnlen(text, room));
            m_chatStore->Add(line, from);
            // Addressed to the own id, so the line lands in the own store and later reaches the
            // delivery callback as a message. That message carries the own id as its sender; the
            // real sender is kept in the chat store.
            Send(CChatMsg(line, 0), own, false);
        }
        break;
    case kKindSystem:
        if (m_system) {
            QyMServer_Struct record{};
            // A short packet leaves the rest of the record zero, and a long one is cut to the
            // record's size.
            std::memcpy(&record, m_buffer.data(), std::min<std::size_t>(length, sizeof record));
            m_system(from, own, record, m_systemContext);
        }
        break;
    default: break;
    }
    multi.Flush();
    // Also true for a dropped block or an unknown kind: a packet was handled, so the next call
    // should look for another.
    return true;
}

bool CNetObjImpl::Reassemble()
{
    if (!m_blockList->HasComplete())
        return false;
    uint32_t sender = 0;
    std::unique_ptr<MSG_net> stream = m_blockList->Take(sender);
    m_msgStore->Add(std::move(stream), sender); // a message that did not rebuild is dropped
    // True even when the rebuild failed, because a message was taken off the list and others may
    // follow it.
    return true;
}

bool CNetObjImpl::Deliver()
{
    uint32_t sender = 0;
    // The message leaves the store before the callback runs, so a callback that sends to the own
    // id or changes a hold does not touch the stream it is reading.
    std::unique_ptr<MSG_net> stream = m_msgStore->Take(sender);
    if (!stream)
        return false;
    m_context->log.WriteLineF("[T%04x F%04x] %s: %s", static_cast<uint32_t>(m_playerId), sender, "RECEIVING..",
                              HeaderName(*stream).c_str());
    // Without a callback the message is discarded here, as it has already left the store.
    if (m_delivery)
        m_delivery(sender, *stream, m_deliveryContext);
    return true;
}

void CNetObjImpl::LockChainId(uint32_t id, bool lock)
{
    // Despite the method's name, the id is compared with the header id of stored messages, not
    // with the chain id of blocks.
    m_msgStore->Hold(id, lock);
    m_context->log.WriteLineF("ChainId: player %d %s %d", static_cast<int>(static_cast<uint32_t>(m_playerId)),
                              lock ? "locking" : "unlocking", static_cast<int>(id));
}

// ---- services and sessions ------------------------------------------------------------------

void CNetObjImpl::EnumServices(std::vector<SERVICEINFO>& services)
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    services.clear();
    // The library takes a plain function, so the lambda captures nothing and gets the vector
    // through the context pointer. Names are read with strnlen because a full field may lack its
    // terminator.
    const int result = m_context->multi.EnumServices(
        [](QyMService_Struct* service, void* context, uint32_t) -> int32_t {
            SERVICEINFO info{};
            CopyText(info.name, sizeof info.name, std::string(service->name, strnlen(service->name, sizeof service->name)),
                     sizeof info.name - 1);
            info.code = service->number;
            static_cast<std::vector<SERVICEINFO>*>(context)->push_back(info);
            return 1;
        },
        &services, 0);
    // QYMERR_NOSESSIONS is accepted like success; any other result discards what was collected, so
    // the caller sees no half-filled list.
    if (result != 0 && result != QYMERR_NOSESSIONS)
        services.clear();
}

void CNetObjImpl::EnumSessions(std::vector<SESSIONINFO>& sessions)
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    sessions.clear();
    const int result = m_context->multi.EnumSessions(
        [](QyMSession_Struct* session, void* context, uint32_t) -> int32_t {
            SESSIONINFO info{};
            CopyText(info.name, sizeof info.name, std::string(session->name, strnlen(session->name, sizeof session->name)),
                     sizeof info.name - 1);
            CopyText(info.text, sizeof info.text, std::string(session->type, strnlen(session->type, sizeof session->type)),
                     sizeof info.text - 1);
            info.id = session->id;
            info.maxPlayers = session->maxPlayers;
            info.curPlayers = session->curPlayers;
            static_cast<std::vector<SESSIONINFO>*>(context)->push_back(info);
            return 1;
        },
        &sessions, 0);
    if (result != 0 && result != QYMERR_NOSESSIONS)
        sessions.clear();
}

void CNetObjImpl::EnumPlayers(CNetPlayerList& players)
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    players.clear();
    // Asks for the players of the session stored by the last join. The result code is not
    // examined, so the list holds whatever the callback received.
    m_context->multi.EnumPlayers(
        m_context->sessionId,
        [](QyMPlayer_Struct* player, void* context, uint32_t) -> int32_t {
            PLAYERINFO info{};
            info.id = player->id;
            CopyText(info.name, sizeof info.name,
                     std::string(player->shortName, strnlen(player->shortName, sizeof player->shortName)),
                     sizeof info.name - 1);
            CopyText(info.text, sizeof info.text,
                     std::string(player->longName, strnlen(player->longName, sizeof player->longName)),
                     sizeof info.text - 1);
            static_cast<CNetPlayerList*>(context)->push_back(info);
            return 1;
        },
        &players, 0);
}

uint32_t CNetObjImpl::GetPlayerCount()
{
    CNetPlayerList players;
    // Nothing is cached: each call enumerates the players again under the service lock.
    EnumPlayers(players);
    return static_cast<uint32_t>(players.size());
}

bool CNetObjImpl::SendChat(uint32_t destination, const std::string& text)
{
    std::vector<char> buffer(kChatBuffer, '\0');
    // Longer text is cut, not refused, and the zero-filled buffer stays terminated.
    CopyText(buffer.data(), buffer.size(), text, kChatSendMax);
    return m_context->multi.SendSzChat(m_playerId, destination, buffer.data()) == 0;
}

bool CNetObjImpl::StartSinglePlayer()
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    if (m_context->multi.InitAutoLaunch("QYSGL", m_context->applicationId.c_str(), 6) != QYM_AUTOLAUNCH_OK)
        return false;
    // Recorded only after the library has accepted the service, because Close uses the flag to
    // decide whether there is a service to close.
    m_context->serviceIndex = 0;
    m_context->serviceActive = true;
    m_context->log.WriteLineF("Launching service %s", "single-player");
    return true;
}

bool CNetObjImpl::InitService(int index)
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    if (m_context->multi.InitService(index, m_context->applicationId.c_str()) != 0)
        return false;
    m_context->serviceIndex = index;
    m_context->serviceActive = true;
    m_context->log.WriteLineF("Launching service %d", index);
    return true;
}

bool CNetObjImpl::CreateAndJoin(const std::string& sessionName, const std::string& playerName,
                                const std::string& sessionText)
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    QyMSession_Struct session{};
    CopyText(session.name, sizeof session.name, sessionName, 31);
    CopyText(session.type, sizeof session.type, sessionText, 51);
    session.id = 0;
    session.maxPlayers = static_cast<int32_t>(m_context->playerLimit);
    session.curPlayers = 0;
    QyMPlayer_Struct player{};
    CopyText(player.shortName, sizeof player.shortName, playerName, 31);
    // Marks the creator of the session; this is the word FindHost looks for.
    CopyText(player.longName, sizeof player.longName, "HOST", 51);
    const int result = m_context->multi.CreateAndJoin(&session, &player);
    // Both codes count as success. The session and player ids are read from the two structs only
    // after this test.
    if (result != QYM_CREATE_HOST && result != QYM_CREATE_JOINED)
        return false;
    m_context->sessionId = session.id;
    m_context->sessionActive = true;
    // The id belongs to this object alone, while the session fields above are shared; a server
    // object on the same context keeps its own id.
    m_playerId = player.id;
    m_context->log.WriteLineF("Joining a session (%d) as (%d). %s", static_cast<int>(session.id),
                              static_cast<int>(player.id), "session created");
    return true;
}

bool CNetObjImpl::OpenAndJoin(const std::string& playerName, int32_t sessionId)
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    QyMPlayer_Struct player{};
    CopyText(player.shortName, sizeof player.shortName, playerName, 31);
    CopyText(player.longName, sizeof player.longName, playerName, 51);
    if (m_context->multi.OpenAndJoin(sessionId, "", &player) != 0)
        return false;
    // Unlike in CreateAndJoin, the session id is the caller's argument; only the player id is
    // taken from the struct.
    m_context->sessionId = sessionId;
    m_context->sessionActive = true;
    m_playerId = player.id;
    m_context->log.WriteLineF("Joining a session (%d) as (%d). %s", static_cast<int>(sessionId),
                              static_cast<int>(player.id), "");
    return true;
}

void CNetObjImpl::Close()
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    CQyMulti& multi = m_context->multi;
    // The session is closed before the service that carries it. The flags are shared, so closing
    // through one object ends both for the other as well, and a second Close makes no library
    // call.
    if (m_context->sessionActive) {
        multi.CloseSession();
        m_context->sessionActive = false;
        m_context->sessionId = 0;
    }
    if (m_context->serviceActive) {
        multi.CloseService();
        m_context->serviceActive = false;
        m_context->serviceIndex = 0;
    }
    m_playerId = 0;
}

void CNetObjImpl::DeletePlayer(uint32_t id)
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    CNetPlayerList players;
    // EnumPlayers takes the service lock again on the same thread, so that lock must allow nested
    // entry. An id that is not in the current session is ignored.
    EnumPlayers(players);
    if (players.FindById(id))
        m_context->multi.DeletePlayer(id);
}

void CNetObjImpl::StopJoin()
{
    // Takes no service lock: OpenAndJoin holds it for its whole library call, so waiting for it
    // here would last until the join had ended.
    m_context->multi.StopJoin();
}

void CNetObjImpl::StartReceiveThread()
{
    std::lock_guard<CCriticalSection> lock(ServiceLock());
    m_context->multi.ReceiveThread();
    // Written whatever ReceiveThread returned; the line records the call, not its success.
    m_context->log.WriteLine("ReceiveThread called");
    m_context->multi.HeartBeatControl(kHeartbeatMs);
}
