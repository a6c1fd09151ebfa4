/*
 * Runs multiplayer sessions over UDP, in which one machine hosts and holds the deciding table of
 * players and groups while the others join it and keep a copy. A network thread receives datagrams
 * and runs the timers. Interface methods work on the same tables under m_lock, and wait on m_cond
 * when they need an answer from the host. The host makes a change in HostApply, which applies it
 * locally and broadcasts a notice; a client asks for it through Request and applies the notice on
 * arrival. Messages for local players end in m_queue, where Receive takes them. A client must run
 * EnumSessions before Open, which looks the session up among the answers collected there.
 */
#include "platform/dplay/DPlay.h"

#include "platform/sys/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

const DPGuid DPSPGUID_UDP = {0x5D1B3A70, 0x8C21, 0x4E0F, {0x9A, 0x43, 0x51, 0x55, 0x44, 0x50, 0x31, 0x35}};

namespace {

// Bounds on what a session may hold, whatever peers ask for.
constexpr uint32_t kMaxEntities = 1024;
// Also holds for a session that names no limit: HostApply puts this number in place of a
// maxPlayers of 0.
constexpr uint32_t kMaxPlayersLimit = 1000;
// The queue is shared by all local players, so one that is never emptied stops delivery to each of
// them.
constexpr size_t kMaxQueuedMessages = 4096;
// Bounds both how far ahead of the expected number a reliable datagram may be and how many are
// kept per peer.
constexpr uint32_t kMaxEarly = 256;
// Machines in a session when it names no limit of players.
constexpr uint32_t kDefaultPeerLimit = 64;
constexpr uint32_t kJoinRepeatMs = 200;
// No repetition sooner than this, however quick the line: a busy machine answers late.
constexpr double kMinResendUs = 5000;
// How often the network thread looks at its timers while no datagram comes.
constexpr int kTickMs = 2;
constexpr int kGoodbyeCopies = 3;

// The generator is shared by all CDirectPlay objects in the process, so the m_lock of one object
// would not protect it; it needs a lock of its own.
uint32_t RandomWord()
{
    static std::mutex lock;
    static std::mt19937 generator(std::random_device{}());
    std::lock_guard<std::mutex> guard(lock);
    return generator();
}

std::vector<uint8_t> Encode(const DPWControl& c)
{
    std::vector<uint8_t> out;
    DPWPutControl(out, c);
    return out;
}

// The unsigned subtraction stays right when the millisecond counter wraps: with since at
// 0xFFFFFFF0 and now at 5 it gives 21. Comparing now with since + ms directly would fail there.
bool Elapsed(uint32_t now, uint32_t since, uint32_t ms)
{
    return now - since >= ms;
}

}  // namespace

std::vector<DPProvider> CDirectPlay::EnumServiceProviders()
{
    return {{DPSPGUID_UDP, "UDP/IP Service Provider"}};
}

CDirectPlay::CDirectPlay(DPlayConfig config) : m_config(std::move(config)) {}

CDirectPlay::~CDirectPlay()
{
    Close();
}

// ---- Network thread ----

bool CDirectPlay::StartNetwork(const CUdpAddress& bind)
{
    // An open socket is kept with the address it has, and the new bind address is ignored. A
    // caller that needs a particular port must call StopNetwork first, as Open does when it
    // creates a session.
    if (m_socket.IsOpen())
        return true;
    if (!m_socket.Open(bind))
        return false;
    // Set before the thread starts, because NetworkLoop tests it at once and would otherwise end
    // immediately.
    m_run = true;
    m_thread = std::thread([this] { NetworkLoop(); });
    return true;
}

// Must be called without m_lock. The network thread takes that lock for each datagram and each
// tick, so joining it while holding the lock would never finish, and the lock is taken again here
// after the join.
void CDirectPlay::StopNetwork()
{
    m_run = false;
    if (m_thread.joinable())
        m_thread.join();
    // Senders use the socket under the lock: it must not go while one is writing.
    std::lock_guard<std::mutex> lock(m_lock);
    m_socket.Close();
}

void CDirectPlay::NetworkLoop()
{
    // One byte more than the largest valid datagram, so that an oversized one arrives with a size
    // above DPW_MAX_DATAGRAM and is refused in Process, instead of looking like a valid one cut to
    // fit.
    std::vector<uint8_t> buffer(DPW_MAX_DATAGRAM + 1);
    while (m_run) {
        if (m_socket.WaitReadable(kTickMs)) {
            // At most 256 datagrams are taken in a row, so that steady traffic cannot keep Tick
            // from running its repetitions and time-outs.
            for (int i = 0; i < 256; ++i) {
                CUdpAddress from;
                const int got = m_socket.ReceiveFrom(from, buffer.data(), buffer.size());
                if (got < 0)
                    break;
                // Taken anew for each datagram rather than for the whole batch, which lets
                // interface calls in between two of them.
                std::lock_guard<std::mutex> lock(m_lock);
                Process(from, buffer.data(), static_cast<size_t>(got));
            }
        }
        std::lock_guard<std::mutex> lock(m_lock);
        Tick();
    }
}

// Runs on the network thread with m_lock held, as do all the handlers it calls; none of them may
// lock again or wait. A datagram passes the checks of size, kind, checksum and payload length
// before the state of this machine decides which handler gets it.
void CDirectPlay::Process(const CUdpAddress& from, const uint8_t* datagram, size_t size)
{
    DPWHeader h;
    if (size < DPW_HEADER || size > DPW_MAX_DATAGRAM) {
        ++m_drops.badSize;
        return;
    }
    if (!DPWGetHeader(datagram, size, h) || !DPWKnownKind(h.kind)) {
        ++m_drops.badKind;
        return;
    }
    if (DPWChecksum(datagram, size) != h.checksum) {
        ++m_drops.badChecksum;
        return;
    }
    // A negative result marks a kind with a payload of variable length, which must then hold at
    // least one byte. The other kinds must match exactly, since their decoders get a bare pointer
    // and no length to check against.
    const int fixed = DPWFixedPayload(h.kind);
    const bool sizeOk = h.length == size - DPW_HEADER &&
                        (fixed >= 0 ? h.length == static_cast<size_t>(fixed) : h.length > 0);
    if (!sizeOk) {
        ++m_drops.badSize;
        return;
    }
    const uint8_t* payload = datagram + DPW_HEADER;
    switch (m_state) {
    case State::Host: ProcessHost(from, h, payload); break;
    case State::Joining:
    case State::Client: ProcessClient(from, h, payload); break;
    case State::Idle:
    case State::Lost: ProcessIdle(from, h, payload); break;
    }
}

// Without a session the one thing of interest is an answer to EnumSessions, and only from an
// address that was asked. The handler just collects into m_found; EnumSessions reads the list when
// its time is up.
void CDirectPlay::ProcessIdle(const CUdpAddress& from, const DPWHeader& h, const uint8_t* payload)
{
    const bool asked = std::find(m_asked.begin(), m_asked.end(), from) != m_asked.end();
    if (h.kind != DPW_ENUM_REPLY || !asked) {
        ++m_drops.unknownPeer;
        return;
    }
    Found found{DPWGetSessionInfo(payload), from};
    if (found.info.session != h.session) {
        ++m_drops.badSession;
        return;
    }
    // Requests are repeated, so a host usually answers several times. The first answer is kept,
    // and with it the player count of that moment.
    for (const Found& f : m_found) {
        if (f.address == from && f.info.session == found.info.session)
            return;
    }
    if (m_found.size() < 256)
        m_found.push_back(found);
}

// Search and join requests are handled first because they come from machines that are not peers
// yet. Whatever follows must come from a known address and carry the number of this session.
void CDirectPlay::ProcessHost(const CUdpAddress& from, const DPWHeader& h, const uint8_t* payload)
{
    if (h.kind == DPW_ENUM_REQUEST) {
        const DPWEnumRequest request = DPWGetEnumRequest(payload);
        if (!(request.application == m_session.application))
            return;
        DPWSessionInfo info = m_session;
        info.currentPlayers = PlayerCount();
        // A maxPlayers of 0 means no stated limit, so such a session is never reported full. With
        // a limit of 4, the session counts as full from the fourth player on and loses
        // DPWS_ACCEPTING.
        const bool full = info.maxPlayers != 0 && info.currentPlayers >= info.maxPlayers;
        info.flags = (m_accepting && !full ? DPWS_ACCEPTING : 0) | (m_password.empty() ? 0 : DPWS_PASSWORD);
        // A session that is closed or full stays silent unless the searcher asked for all
        // sessions.
        if ((request.flags & DPENUMSESSIONS_ALL) == 0 && (info.flags & DPWS_ACCEPTING) == 0)
            return;
        std::vector<uint8_t> out;
        DPWPutSessionInfo(out, info);
        SendRaw(from, DPW_ENUM_REPLY, 0, 0, 0, 0, out);
        return;
    }
    if (h.kind == DPW_JOIN_REQUEST) {
        HostJoin(from, h, payload);
        return;
    }
    Peer* peer = FindPeer(from);
    if (peer == nullptr) {
        ++m_drops.unknownPeer;
        return;
    }
    if (h.session != m_session.session) {
        ++m_drops.badSession;
        return;
    }
    // Any datagram that gets this far proves the peer alive, including a bare ping, which needs no
    // further handling below.
    peer->lastHeard = GetTickMs();
    switch (h.kind) {
    case DPW_ACK: Acknowledged(*peer, h.seq); break;
    case DPW_PING: break;
    case DPW_LEAVE: RemovePeer(peer->key); break;
    case DPW_DATA:
    case DPW_CONTROL:
        if (h.flags & DPW_FLAG_RELIABLE)
            ReceiveReliable(*peer, h, payload);
        else if (h.kind == DPW_DATA)
            Deliver(*peer, h, payload);
        else
            ++m_drops.badKind;  // control travels only on the ordered stream
        break;
    default: ++m_drops.badKind; break;  // answers that only a host sends
    }
}

// Answers a request to join and, on success, sends the new peer the whole session table. The nonce
// tells a repeated request from a fresh one: the same address with the same nonce just gets the
// answer again, without a second peer or a second copy of the table.
void CDirectPlay::HostJoin(const CUdpAddress& from, const DPWHeader& h, const uint8_t* payload)
{
    const DPWJoinRequest request = DPWGetJoinRequest(payload);
    DPWJoinReply reply;
    reply.nonce = request.nonce;
    reply.info = m_session;
    reply.info.currentPlayers = PlayerCount();
    Peer* peer = FindPeer(from);
    if (peer != nullptr && peer->joinNonce == request.nonce) {
        // The answer was lost: the peer asks again.
        std::vector<uint8_t> out;
        DPWPutJoinReply(out, reply);
        SendRaw(from, DPW_JOIN_REPLY, 0, 0, 0, 0, out);
        return;
    }
    // The tests run from the general to the particular, and the first that fails decides the
    // result. The last one counts machines, not players; the number of players is checked in
    // HostApply when one is created.
    if (h.session != m_session.session || !(request.application == m_session.application))
        reply.result = DPERR_NOSESSIONS;
    else if (std::string(request.password) != m_password)
        reply.result = DPERR_ACCESSDENIED;
    else if (!m_accepting || m_peers.size() >= (m_session.maxPlayers != 0 ? m_session.maxPlayers : kDefaultPeerLimit))
        reply.result = DPERR_CANTCREATEPLAYER;
    if (reply.result != DP_OK) {
        std::vector<uint8_t> out;
        DPWPutJoinReply(out, reply);
        SendRaw(from, DPW_JOIN_REPLY, 0, 0, 0, 0, out);
        return;
    }
    if (peer != nullptr)
        RemovePeer(peer->key);  // the same address joins afresh: its old players are gone
    auto added = std::make_unique<Peer>();
    // Peers are referred to by key across calls, because a pointer goes stale when the peer is
    // removed, while a key that no longer exists is simply not found.
    added->key = m_nextPeerKey++;
    added->address = from;
    added->joinNonce = request.nonce;
    added->lastHeard = added->lastSent = GetTickMs();
    Peer& p = *added;
    m_peers.push_back(std::move(added));
    std::vector<uint8_t> out;
    DPWPutJoinReply(out, reply);
    // The answer itself is not repeated by Tick; if it is lost, the client asks again and gets it
    // from the nonce branch above. The table that follows travels on the reliable stream.
    SendRaw(from, DPW_JOIN_REPLY, 0, 0, 0, 0, out);
    // The session as it stands, without notices, then the members of each group.
    for (const auto& [id, e] : m_entities) {
        DPWControl c;
        c.op = DPWOP_NOTE_CREATED;
        c.a = id;
        c.type = e.type;
        DPCopyName(c.shortName, sizeof c.shortName, e.shortName.c_str());
        DPCopyName(c.longName, sizeof c.longName, e.longName.c_str());
        SendControl(p, c);
    }
    // Members come after all players and groups, because ApplyMember on the client ignores a pair
    // when either id is still unknown.
    for (const auto& [id, e] : m_entities) {
        for (DPID member : e.members) {
            DPWControl c;
            c.op = DPWOP_NOTE_MEMBER_ADD;
            c.a = id;
            c.b = member;
            SendControl(p, c);
        }
    }
    // The client's Open waits for this mark. Since m_lock is held throughout, no change can slip
    // into the middle of the table; later ones follow the mark on the same ordered stream.
    DPWControl end;
    end.op = DPWOP_SNAPSHOT_END;
    SendControl(p, end);
}

// A client talks to one peer, the host, at m_peers[0]. This serves the joining state too, since
// the table arrives before Open has finished.
void CDirectPlay::ProcessClient(const CUdpAddress& from, const DPWHeader& h, const uint8_t* payload)
{
    if (m_peers.empty() || !(m_peers[0]->address == from)) {
        ++m_drops.unknownPeer;
        return;
    }
    Peer& host = *m_peers[0];
    if (h.session != m_session.session) {
        ++m_drops.badSession;
        return;
    }
    host.lastHeard = GetTickMs();
    switch (h.kind) {
    case DPW_JOIN_REPLY: {
        const DPWJoinReply reply = DPWGetJoinReply(payload);
        // Repeated requests may bring several answers. The nonce rejects those to an earlier
        // attempt, and m_joinAnswered keeps the first one from being overwritten while Open acts
        // on it.
        if (m_state == State::Joining && reply.nonce == m_joinNonce && !m_joinAnswered) {
            m_joinAnswered = true;
            m_joinResult = reply.result;
            if (reply.result == DP_OK) {
                // The session number that was joined is kept over the one in the answer, because
                // it is stamped on outgoing datagrams and compared with incoming ones.
                const uint32_t session = m_session.session;
                m_session = reply.info;
                m_session.session = session;
            }
            m_cond.notify_all();
        }
        break;
    }
    case DPW_ACK: Acknowledged(host, h.seq); break;
    case DPW_PING: break;
    case DPW_SESSION_END: SessionLost(); break;
    case DPW_DATA:
    case DPW_CONTROL:
        if (h.flags & DPW_FLAG_RELIABLE)
            ReceiveReliable(host, h, payload);
        else if (h.kind == DPW_DATA)
            Deliver(host, h, payload);
        else
            ++m_drops.badKind;
        break;
    default: ++m_drops.badKind; break;
    }
}

// Hands on reliable datagrams once and in order. With 5 expected, 7 is acknowledged and kept; 5 is
// then delivered and 6 becomes expected; when 6 arrives it is delivered and 7 follows from the
// store, leaving 8 expected.
void CDirectPlay::ReceiveReliable(Peer& peer, const DPWHeader& h, const uint8_t* payload)
{
    // Number 0 is what unreliable datagrams carry, so it cannot take a place in the ordered
    // stream.
    if (h.seq == 0) {
        ++m_drops.badKind;
        return;
    }
    // An acknowledgement tells the sender to forget the datagram, so it goes out only for one this side
    // has taken or kept; one that cannot be kept is left unacknowledged and comes again.
    if (h.seq < peer.expected) {
        SendRaw(peer.address, DPW_ACK, 0, h.seq, 0, 0, {});  // a copy of one already taken
        return;
    }
    if (h.seq > peer.expected) {
        if (peer.early.count(h.seq)) {
            SendRaw(peer.address, DPW_ACK, 0, h.seq, 0, 0, {});  // a copy of one already kept
            return;
        }
        // With 5 expected, numbers up to 260 can be kept; 261 is 256 ahead and is left for the
        // sender to repeat.
        if (h.seq - peer.expected >= kMaxEarly || peer.early.size() >= kMaxEarly)
            return;
        // The payload lies in the network thread's receive buffer, which the next datagram
        // overwrites, so it is copied. The header goes with it, as delivery later needs the kind,
        // the ids and the length.
        std::vector<uint8_t> copy;
        DPWPutHeader(copy, h);
        copy.insert(copy.end(), payload, payload + h.length);
        peer.early.emplace(h.seq, std::move(copy));
        SendRaw(peer.address, DPW_ACK, 0, h.seq, 0, 0, {});
        return;
    }
    SendRaw(peer.address, DPW_ACK, 0, h.seq, 0, 0, {});
    // The key is saved before delivery because the peer reference may be dead afterwards. Each
    // round of the loop looks the peer up again for the same reason.
    const uint32_t key = peer.key;
    Deliver(peer, h, payload);
    // Delivery may have ended the session or removed the peer.
    for (;;) {
        Peer* p = FindPeerByKey(key);
        if (p == nullptr)
            return;
        ++p->expected;
        auto next = p->early.find(p->expected);
        if (next == p->early.end())
            return;
        // Moved out of the store before delivery, so that the bytes live on even if delivery
        // destroys the peer together with its store.
        std::vector<uint8_t> bytes = std::move(next->second);
        p->early.erase(next);
        DPWHeader nh;
        DPWGetHeader(bytes.data(), bytes.size(), nh);
        Deliver(*p, nh, bytes.data() + DPW_HEADER);
    }
}

// Common end of the reliable and unreliable paths. The host acts on requests and forwards data; a
// client applies notices and queues data for its own players. Once the session is lost, whatever
// is still being handed on is discarded.
void CDirectPlay::Deliver(Peer& peer, const DPWHeader& h, const uint8_t* payload)
{
    if (m_state == State::Host) {
        if (h.kind == DPW_DATA)
            HostData(peer, h, payload);
        else
            HostControl(peer, DPWGetControl(payload));
        return;
    }
    if (m_state != State::Joining && m_state != State::Client)
        return;
    if (h.kind == DPW_CONTROL) {
        ClientControl(DPWGetControl(payload));
        return;
    }
    auto it = m_entities.find(h.to);
    if (it == m_entities.end() || it->second.owner != 0 || it->second.type != DPPLAYERTYPE_PLAYER) {
        ++m_drops.badSender;  // the host only forwards to players of this machine
        return;
    }
    QueueLocal(h.from, h.to, payload, h.length);
}

// Passes data between machines, since clients have no direct connection to each other. The sending
// player must belong to the peer the datagram came from, so no machine can speak for another's
// player. The target is a single player: Send has already spread groups and broadcasts into one
// datagram per player.
void CDirectPlay::HostData(Peer& peer, const DPWHeader& h, const uint8_t* payload)
{
    auto from = m_entities.find(h.from);
    if (from == m_entities.end() || from->second.type != DPPLAYERTYPE_PLAYER || from->second.owner != peer.key) {
        ++m_drops.badSender;
        return;
    }
    auto to = m_entities.find(h.to);
    if (to == m_entities.end() || to->second.type != DPPLAYERTYPE_PLAYER)
        return;  // gone meanwhile
    if (to->second.owner == 0) {
        QueueLocal(h.from, h.to, payload, h.length);
        return;
    }
    Peer* target = FindPeerByKey(to->second.owner);
    if (target == nullptr)
        return;
    std::vector<uint8_t> data(payload, payload + h.length);
    if (h.flags & DPW_FLAG_RELIABLE) {
        // Forwarded traffic may fill the queue to four times maxQueue and is dropped beyond that.
        // Send on this machine stops at maxQueue, and Tick gives the peer up above eight times.
        // With maxQueue at 64 the steps are 64, 256 and 512.
        if (target->unacked.size() < m_config.maxQueue * 4)
            SendReliable(*target, DPW_DATA, h.from, h.to, data);
    } else {
        SendUnreliable(*target, DPW_DATA, h.from, h.to, data);
    }
}

// Checks whether the asking machine may make the change, then lets HostApply make it with that
// machine as owner. An id that is not found passes these checks on purpose, so that HostApply can
// answer with the fitting error.
void CDirectPlay::HostControl(Peer& peer, const DPWControl& c)
{
    uint32_t op = c.op;
    if (op != DPWOP_REQ_CREATE && op != DPWOP_REQ_DESTROY && op != DPWOP_REQ_ADDMEMBER &&
        op != DPWOP_REQ_DELMEMBER) {
        ++m_drops.badKind;
        return;
    }
    Reply r;
    if (op == DPWOP_REQ_DESTROY) {
        // A machine may destroy only its own players; groups are shared.
        auto it = m_entities.find(c.a);
        if (it != m_entities.end() && it->second.type == DPPLAYERTYPE_PLAYER && it->second.owner != peer.key)
            r.result = DPERR_ACCESSDENIED;
    }
    // Groups are open to all machines, but each may add or remove only players of its own.
    if (op == DPWOP_REQ_ADDMEMBER || op == DPWOP_REQ_DELMEMBER) {
        auto it = m_entities.find(c.b);
        if (it != m_entities.end() && it->second.owner != peer.key)
            r.result = DPERR_ACCESSDENIED;
    }
    if (r.result == DP_OK)
        r = HostApply(op, peer.key, c.a, c.b, c.type, c.shortName, c.longName);
    DPWControl reply;
    // The reply goes out after HostApply has broadcast the notice. Both use the same ordered
    // stream, so a client that sees the reply already has the change in its table; CreatePlayer
    // depends on this.
    reply.op = DPWOP_REPLY;
    reply.request = c.request;
    reply.result = r.result;
    reply.a = r.id;
    if (Peer* p = FindPeerByKey(peer.key))
        SendControl(*p, reply);
}

void CDirectPlay::ClientControl(const DPWControl& c)
{
    switch (c.op) {
    case DPWOP_REPLY:
        // Stored under the request number, because several threads may be waiting in Request at
        // the same time, each for its own answer.
        m_replies[c.request] = Reply{c.result, c.a};
        m_cond.notify_all();
        break;
    // In a creation notice b says whether the receiver owns the entity. It becomes owner 0,
    // meaning this machine, or owner 1, which is the key Open gives the host.
    case DPWOP_NOTE_CREATED: ApplyCreated(c, c.b == 1 ? 0 : 1); break;
    case DPWOP_NOTE_DELETED: ApplyDeleted(c.a, c.notify != 0); break;
    case DPWOP_NOTE_MEMBER_ADD: ApplyMember(true, c.a, c.b, c.notify != 0); break;
    case DPWOP_NOTE_MEMBER_DEL: ApplyMember(false, c.a, c.b, c.notify != 0); break;
    case DPWOP_SNAPSHOT_END:
        m_snapshotDone = true;
        m_cond.notify_all();
        break;
    default: ++m_drops.badKind; break;
    }
}

// Repeats unacknowledged datagrams, keeps quiet lines alive with pings and finds dead peers. It
// runs after each wait of the network loop, with m_lock held.
void CDirectPlay::Tick()
{
    const uint32_t now = GetTickMs();
    const auto clock = std::chrono::steady_clock::now();
    // Dead peers are only noted here and removed after the loop: removal erases from m_peers and
    // broadcasts notices that add to the unacked lists, both of which are being walked.
    std::vector<uint32_t> gone;
    for (auto& peer : m_peers) {
        for (Pending& p : peer->unacked) {
            if (clock - p.lastSent >= ResendWait(*peer, p.sends)) {
                m_socket.SendTo(peer->address, p.bytes.data(), p.bytes.size());
                p.lastSent = clock;
                ++p.sends;
                peer->lastSent = now;
            }
        }
        // No pings while joining, because the host may not know this machine yet and would merely
        // count them as coming from an unknown peer.
        if (Elapsed(now, peer->lastSent, m_config.pingMs) && m_state != State::Joining)
            SendUnreliable(*peer, DPW_PING, 0, 0, {});
        // A peer that is silent, or that takes our datagrams without ever acknowledging them, is gone.
        if (Elapsed(now, peer->lastHeard, m_config.peerTimeoutMs) || peer->unacked.size() > 8 * m_config.maxQueue)
            gone.push_back(peer->key);
    }
    // A client that is still joining is left alone, as Open has its own deadline for that.
    for (uint32_t key : gone) {
        if (m_state == State::Host)
            RemovePeer(key);
        else if (m_state == State::Client)
            SessionLost();
    }
}

// Drops the datagram from the list of those to repeat and learns the round trip from it. A second
// acknowledgement of the same number finds nothing and has no effect.
void CDirectPlay::Acknowledged(Peer& peer, uint32_t seq)
{
    auto& q = peer.unacked;
    auto it = std::find_if(q.begin(), q.end(), [&](const Pending& p) { return p.seq == seq; });
    if (it == q.end())
        return;
    // Only datagrams sent once give a true round trip.
    if (it->sends == 1) {
        const double sample =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - it->lastSent).count();
        // A negative srttUs means nothing has been measured yet. A first sample of 20000 sets the
        // mean to 20000 and the spread to 10000, so the first wait becomes 20000 + 4 * 10000 =
        // 60000 microseconds.
        if (peer.srttUs < 0) {
            peer.srttUs = sample;
            peer.rttVarUs = sample / 2;
        } else {
            // The spread is updated first, because it measures the sample against the old mean.
            // After 20000 and 10000, a sample of 12000 gives a spread of 7500 + 2000 = 9500 and
            // then a mean of 17500 + 1500 = 19000.
            peer.rttVarUs = 0.75 * peer.rttVarUs + 0.25 * std::abs(peer.srttUs - sample);
            peer.srttUs = 0.875 * peer.srttUs + 0.125 * sample;
        }
    }
    q.erase(it);
}

std::chrono::microseconds CDirectPlay::ResendWait(const Peer& peer, uint32_t sends) const
{
    // The measured round trip with room for its spread, doubled for every repetition, between
    // kMinResendUs and the configured longest wait.
    const double longest = 1000.0 * m_config.resendMs;
    // Before the first measurement the longest wait is used. With a mean of 19000, a spread of
    // 9500 and resendMs at 200, the wait is 57000 after the first sending, 114000 after the
    // second, and 228000 cut to 200000 after the third.
    double wait = peer.srttUs < 0 ? longest : peer.srttUs + 4 * peer.rttVarUs;
    wait = std::max(wait, kMinResendUs);
    for (uint32_t i = 1; i < sends && wait < longest; ++i)
        wait *= 2;
    // The upper bound is applied last, so a configured longest wait below kMinResendUs wins over
    // it.
    return std::chrono::microseconds(static_cast<int64_t>(std::min(wait, longest)));
}

// ---- Sending ----

void CDirectPlay::SendRaw(const CUdpAddress& to, uint8_t kind, uint8_t flags, uint32_t seq, DPID from, DPID toId,
                          const std::vector<uint8_t>& payload)
{
    // Builds and sends one datagram that is not remembered: if it is lost, nothing here repeats
    // it. It stamps the current m_session.session, so the session must be set before and must not
    // be cleared until the last datagram is out.
    DPWHeader h;
    h.kind = kind;
    h.flags = flags;
    h.length = static_cast<uint16_t>(payload.size());
    h.session = m_session.session;
    h.seq = seq;
    h.from = from;
    h.to = toId;
    std::vector<uint8_t> out;
    out.reserve(DPW_HEADER + payload.size());
    DPWPutHeader(out, h);
    out.insert(out.end(), payload.begin(), payload.end());
    // Sealing comes last, when header and payload are both in place, because the receiver computes
    // the checksum over the whole datagram.
    DPWSeal(out);
    m_socket.SendTo(to, out.data(), out.size());
}

void CDirectPlay::SendUnreliable(Peer& peer, uint8_t kind, DPID from, DPID to, const std::vector<uint8_t>& payload)
{
    SendRaw(peer.address, kind, 0, 0, from, to, payload);
    peer.lastSent = GetTickMs();
}

// Numbers the datagram, sends it at once and keeps the sealed bytes in unacked until Acknowledged
// removes them. Tick sends those same bytes again, so a repetition carries the same number and the
// receiver can recognise it.
void CDirectPlay::SendReliable(Peer& peer, uint8_t kind, DPID from, DPID to, const std::vector<uint8_t>& payload)
{
    DPWHeader h;
    h.kind = kind;
    h.flags = DPW_FLAG_RELIABLE;
    h.length = static_cast<uint16_t>(payload.size());
    h.session = m_session.session;
    h.seq = peer.nextSeq++;
    h.from = from;
    h.to = to;
    Pending p;
    p.seq = h.seq;
    DPWPutHeader(p.bytes, h);
    p.bytes.insert(p.bytes.end(), payload.begin(), payload.end());
    DPWSeal(p.bytes);
    p.lastSent = std::chrono::steady_clock::now();
    m_socket.SendTo(peer.address, p.bytes.data(), p.bytes.size());
    peer.lastSent = GetTickMs();
    peer.unacked.push_back(std::move(p));
}

void CDirectPlay::SendControl(Peer& peer, const DPWControl& c)
{
    SendReliable(peer, DPW_CONTROL, 0, 0, Encode(c));
}

// Copies the message into the queue and wakes the player's event, if it has one. A message for an
// unknown player, or one that finds the queue full, is dropped without an error, so older messages
// win over newer ones.
void CDirectPlay::QueueLocal(DPID from, DPID to, const void* data, uint32_t length)
{
    auto it = m_entities.find(to);
    if (it == m_entities.end() || m_queue.size() >= kMaxQueuedMessages)
        return;
    const auto* b = static_cast<const uint8_t*>(data);
    m_queue.push_back(Message{from, to, std::vector<uint8_t>(b, b + length)});
    if (it->second.event)
        it->second.event->Set();
}

void CDirectPlay::PostSystem(const void* message, size_t size, DPID about)
{
    // One copy per machine, to its oldest local player, unless the notice is about that player.
    if (m_localOrder.empty() || m_localOrder.front() == about)
        return;
    // The notice structure is queued as raw bytes under the sender DPID_SYSMSG, so it passes
    // through Receive like player data and a reader tells it apart by the sender.
    QueueLocal(DPID_SYSMSG, m_localOrder.front(), message, static_cast<uint32_t>(size));
}

// ---- Session table ----

uint32_t CDirectPlay::PlayerCount() const
{
    uint32_t n = 0;
    for (const auto& [id, e] : m_entities)
        n += e.type == DPPLAYERTYPE_PLAYER ? 1 : 0;
    return n;
}

DPID CDirectPlay::AllocateId()
{
    // Ids stay below the session library's reserved addresses and are not reused soon.
    for (uint32_t tries = 0; tries < 0xfff0; ++tries) {
        const DPID id = m_nextId;
        // Ids run up to 0xfff0 and then start over at 0x100. An id just freed is therefore handed
        // out again only after the counter has gone round, and late messages for it do not reach a
        // new player.
        m_nextId = m_nextId >= 0xfff0 ? 0x100 : m_nextId + 1;
        if (!m_entities.count(id))
            return id;
    }
    // Reached when each id tried is taken; 0 is never a valid id, and HostApply turns it into an
    // error.
    return 0;
}

CDirectPlay::Peer* CDirectPlay::FindPeer(const CUdpAddress& address)
{
    for (auto& p : m_peers)
        if (p->address == address)
            return p.get();
    return nullptr;
}

CDirectPlay::Peer* CDirectPlay::FindPeerByKey(uint32_t key)
{
    for (auto& p : m_peers)
        if (p->key == key)
            return p.get();
    return nullptr;
}

// Sends the notice to each peer over its reliable stream. For a creation each peer gets its own
// value of b, which is 1 for the machine that asked for the entity and 0 for the others.
void CDirectPlay::Broadcast(const DPWControl& c, uint32_t ownerKeyForB)
{
    for (auto& p : m_peers) {
        DPWControl copy = c;
        if (c.op == DPWOP_NOTE_CREATED)
            copy.b = p->key == ownerKeyForB ? 1 : 0;
        SendControl(*p, copy);
    }
}

// Enters a player or group into the table, on the host through HostApply and on a client from a
// notice or the table sent at joining. An owner of 0 means this machine; on the host any other
// value is a peer's key.
void CDirectPlay::ApplyCreated(const DPWControl& c, uint32_t owner)
{
    // A known id is left untouched, so applying the same creation twice does no harm.
    if (c.a == 0 || m_entities.count(c.a) || m_entities.size() >= kMaxEntities)
        return;
    Entity e;
    e.id = c.a;
    e.type = c.type == DPPLAYERTYPE_PLAYER ? DPPLAYERTYPE_PLAYER : DPPLAYERTYPE_GROUP;
    e.shortName = c.shortName;
    e.longName = c.longName;
    e.owner = owner;
    // Only local players get an event and a place in m_localOrder, since only they receive
    // messages here. New ones go to the end, which keeps the oldest in front for PostSystem.
    if (owner == 0 && e.type == DPPLAYERTYPE_PLAYER) {
        e.event = std::make_shared<CDPlayEvent>(m_hub);
        m_localOrder.push_back(e.id);
    }
    m_entities.emplace(e.id, e);
    if (c.notify) {
        DPMsgAddPlayer m;
        m.playerType = e.type;
        m.id = e.id;
        // Counted after the insertion, so the number includes the new player.
        m.currentPlayers = PlayerCount();
        DPCopyName(m.shortName, sizeof m.shortName, c.shortName);
        DPCopyName(m.longName, sizeof m.longName, c.longName);
        PostSystem(&m, sizeof m, e.id);
    }
}

void CDirectPlay::ApplyDeleted(DPID id, bool notify)
{
    auto it = m_entities.find(id);
    if (it == m_entities.end())
        return;
    // Read before the erase, which invalidates the iterator; the notice below still needs it.
    const uint32_t type = it->second.type;
    m_entities.erase(it);
    // Ids can come round again, so a deleted player must leave each member list, or a later player
    // with the same id would seem to belong to those groups.
    for (auto& [gid, e] : m_entities)
        e.members.erase(std::remove(e.members.begin(), e.members.end(), id), e.members.end());
    // A notice about a local player goes to the others before it leaves the order.
    if (notify) {
        DPMsgDeletePlayer m;
        m.type = type == DPPLAYERTYPE_PLAYER ? DPSYS_DELETEPLAYER : DPSYS_DELETEGROUP;
        m.id = id;
        PostSystem(&m, sizeof m, id);
    }
    m_localOrder.erase(std::remove(m_localOrder.begin(), m_localOrder.end(), id), m_localOrder.end());
    // Messages for a player that is gone can never be taken.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [&](const Message& msg) { return msg.to == id; }),
                  m_queue.end());
}

// Changes a member list and reports it. Pairs that do not name a known group and a known player
// are ignored, so the lists hold nothing but players.
void CDirectPlay::ApplyMember(bool add, DPID group, DPID player, bool notify)
{
    auto g = m_entities.find(group);
    auto p = m_entities.find(player);
    if (g == m_entities.end() || p == m_entities.end() || g->second.type != DPPLAYERTYPE_GROUP ||
        p->second.type != DPPLAYERTYPE_PLAYER)
        return;
    auto& members = g->second.members;
    const auto at = std::find(members.begin(), members.end(), player);
    // True for adding a player who is already a member and for removing one who is not. Both leave
    // the list as it is and give no notice.
    if (add == (at != members.end()))
        return;
    if (add)
        members.push_back(player);
    else
        members.erase(at);
    if (notify) {
        DPMsgGroupMember m;
        m.type = add ? DPSYS_ADDPLAYERTOGROUP : DPSYS_DELETEPLAYERFROMGROUP;
        m.group = group;
        m.player = player;
        PostSystem(&m, sizeof m, player);
    }
}

// The one place where the host changes the session table, for its own calls (owner 0) and for
// those of peers alike. Each operation is checked in full, applied here and then broadcast, so a
// failed one leaves the table unchanged and sends nothing.
CDirectPlay::Reply CDirectPlay::HostApply(uint32_t op, uint32_t owner, uint32_t a, uint32_t b, uint32_t type,
                                          const char* shortName, const char* longName)
{
    Reply r;
    DPWControl note;
    note.notify = 1;
    switch (op) {
    case DPWOP_REQ_CREATE: {
        const bool player = type == DPPLAYERTYPE_PLAYER;
        const uint32_t limit = m_session.maxPlayers == 0 ? kMaxPlayersLimit : m_session.maxPlayers;
        // Players and groups share the total of kMaxEntities. The player limit and a closed
        // session hold back only new players; groups can still be created.
        if (m_entities.size() >= kMaxEntities || (player && (!m_accepting || PlayerCount() >= limit))) {
            r.result = player ? DPERR_CANTCREATEPLAYER : DPERR_CANTCREATEGROUP;
            return r;
        }
        r.id = AllocateId();
        if (r.id == 0) {
            r.result = player ? DPERR_CANTCREATEPLAYER : DPERR_CANTCREATEGROUP;
            return r;
        }
        note.op = DPWOP_NOTE_CREATED;
        note.a = r.id;
        note.type = player ? DPPLAYERTYPE_PLAYER : DPPLAYERTYPE_GROUP;
        DPCopyName(note.shortName, sizeof note.shortName, shortName);
        DPCopyName(note.longName, sizeof note.longName, longName);
        ApplyCreated(note, owner);
        // Taken after ApplyCreated so that the count sent to the peers includes the new player.
        note.currentPlayers = PlayerCount();
        Broadcast(note, owner);
        return r;
    }
    case DPWOP_REQ_DESTROY: {
        auto it = m_entities.find(a);
        // A type of 0 accepts a player or a group; RemovePeer uses this to clear away whatever a
        // machine owned.
        if (it == m_entities.end() || (type != 0 && it->second.type != type)) {
            r.result = DPERR_INVALIDPLAYER;
            return r;
        }
        note.op = DPWOP_NOTE_DELETED;
        note.a = a;
        note.type = it->second.type;
        ApplyDeleted(a, true);
        Broadcast(note, 0);
        return r;
    }
    case DPWOP_REQ_ADDMEMBER:
    case DPWOP_REQ_DELMEMBER: {
        auto g = m_entities.find(a);
        auto p = m_entities.find(b);
        if (g == m_entities.end() || g->second.type != DPPLAYERTYPE_GROUP) {
            r.result = DPERR_INVALIDPARAMS;
            return r;
        }
        if (p == m_entities.end() || p->second.type != DPPLAYERTYPE_PLAYER) {
            r.result = DPERR_INVALIDPLAYER;
            return r;
        }
        const bool add = op == DPWOP_REQ_ADDMEMBER;
        const bool member = std::find(g->second.members.begin(), g->second.members.end(), b) != g->second.members.end();
        // The two repeated cases differ: removing a player who is not a member is an error, while
        // adding a member again succeeds quietly and sends no notice.
        if (!add && !member) {
            r.result = DPERR_INVALIDPLAYER;
            return r;
        }
        if (add && member)
            return r;
        note.op = add ? DPWOP_NOTE_MEMBER_ADD : DPWOP_NOTE_MEMBER_DEL;
        note.a = a;
        note.b = b;
        ApplyMember(add, a, b, true);
        Broadcast(note, 0);
        return r;
    }
    default: r.result = DPERR_INVALIDPARAMS; return r;
    }
}

// Forgets a machine and destroys what it created, its groups as well as its players. The key is
// taken by value because callers pass it from the very peer that is erased here.
void CDirectPlay::RemovePeer(uint32_t key)
{
    // The ids are collected first, because HostApply erases from m_entities. The peer goes before
    // its players, so that the deletion notices are broadcast only to those who remain.
    std::vector<DPID> owned;
    for (const auto& [id, e] : m_entities)
        if (e.owner == key)
            owned.push_back(id);
    m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(), [&](const auto& p) { return p->key == key; }),
                  m_peers.end());
    for (DPID id : owned)
        HostApply(DPWOP_REQ_DESTROY, 0, id, 0, 0, nullptr, nullptr);
}

// Ends the session on a client after the host has closed it or fallen silent. Entities and queue
// stay until Close, so local players can still take the notice posted here and any earlier
// messages.
void CDirectPlay::SessionLost()
{
    if (m_state != State::Client && m_state != State::Joining)
        return;
    DPMsgGeneric m;
    m.type = DPSYS_SESSIONLOST;
    PostSystem(&m, sizeof m, 0);
    m_state = State::Lost;
    m_peers.clear();
    // Wakes threads waiting in Request or Open, which then see the changed state instead of
    // waiting for their time to run out.
    m_cond.notify_all();
}

// Sends a request to the host and waits for its reply. The caller must hold the lock and be in the
// client state, which guarantees that m_peers[0] exists. The wait releases the lock, so the
// network thread can process the reply, and other calls can change the tables meanwhile.
CDirectPlay::Reply CDirectPlay::Request(std::unique_lock<std::mutex>& lock, uint32_t op, uint32_t a, uint32_t b,
                                        uint32_t type, const char* shortName, const char* longName)
{
    DPWControl c;
    c.op = op;
    c.request = m_nextRequest++;
    c.a = a;
    c.b = b;
    c.type = type;
    DPCopyName(c.shortName, sizeof c.shortName, shortName);
    DPCopyName(c.longName, sizeof c.longName, longName);
    SendControl(*m_peers[0], c);
    const uint32_t request = c.request;
    const bool answered = m_cond.wait_for(lock, std::chrono::milliseconds(m_config.requestTimeoutMs), [&] {
        return m_replies.count(request) != 0 || m_state != State::Client;
    });
    // A reply that has arrived is used even if the session was lost right after it. Without one,
    // the state decides between a time-out and a lost connection.
    auto it = m_replies.find(request);
    if (!answered || it == m_replies.end())
        return Reply{m_state == State::Client ? DPERR_TIMEOUT : DPERR_NOCONNECTION, 0};
    const Reply r = it->second;
    m_replies.erase(it);
    return r;
}

// Gives the interface methods one path for both roles: the host applies the change at once, a
// client asks for it and may block up to requestTimeoutMs. The id is written on failure too, so a
// caller must look at the result first.
DPResult CDirectPlay::DoOp(uint32_t op, uint32_t a, uint32_t b, uint32_t type, const char* shortName,
                           const char* longName, DPID* id)
{
    std::unique_lock<std::mutex> lock(m_lock);
    Reply r;
    if (m_state == State::Host)
        r = HostApply(op, 0, a, b, type, shortName, longName);
    else if (m_state == State::Client)
        r = Request(lock, op, a, b, type, shortName, longName);
    else
        return m_state == State::Lost ? DPERR_NOCONNECTION : DPERR_NOSESSIONS;
    if (id != nullptr)
        *id = r.id;
    return r.result;
}

// ---- Interface ----

DPResult CDirectPlay::EnumSessions(const DPGuid& application, uint32_t timeoutMs, uint32_t flags,
                                   const SessionCallback& callback)
{
    std::vector<Found> found;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_state != State::Idle && m_state != State::Lost)
            return DPERR_ALREADYINITIALIZED;
        CUdpAddress bind;
        if (!CUdpAddress::Parse(m_config.bindAddress, 0, bind))
            return DPERR_INVALIDPARAMS;
        m_found.clear();
        m_asked.clear();
        for (const std::string& host : m_config.hosts) {
            CUdpAddress a;
            // Host entries that cannot be parsed are skipped; the call fails only when none is
            // left to ask.
            if (CUdpAddress::Parse(host, m_config.port, a))
                m_asked.push_back(a);
        }
        if (m_asked.empty())
            return DPERR_INVALIDPARAMS;
        lock.unlock();
        if (!m_socket.IsOpen() && !StartNetwork(bind))
            return DPERR_NOCONNECTION;
        lock.lock();
        DPWEnumRequest request;
        request.application = application;
        request.flags = flags;
        std::vector<uint8_t> payload;
        DPWPutEnumRequest(payload, request);
        // Asked again now and then, so that a lost request or answer costs one repetition.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The test stands at the end, so at least one round is sent even with a time of 0. With
        // 250 ms, requests go out at about 0, 100 and 200 ms and the search ends near 300.
        do {
            for (const CUdpAddress& a : m_asked)
                SendRaw(a, DPW_ENUM_REQUEST, 0, 0, 0, 0, payload);
            m_cond.wait_for(lock, std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < deadline);
        // Copied so that the callbacks run without the lock. They may then call methods of this
        // object, which would otherwise block on a mutex their own thread holds.
        found = m_found;
    }
    for (const Found& f : found) {
        DPSessionDesc d;
        d.application = f.info.application;
        d.session = f.info.session;
        d.maxPlayers = f.info.maxPlayers;
        d.currentPlayers = f.info.currentPlayers;
        d.flags = f.info.flags;
        DPCopyName(d.sessionName, sizeof d.sessionName, f.info.name);
        d.user1 = f.info.user[0];
        d.user2 = f.info.user[1];
        d.user3 = f.info.user[2];
        d.user4 = f.info.user[3];
        if (!callback(d))
            break;
    }
    return DP_OK;
}

// Creates a session or joins one found earlier, and fills desc with the values in force. On a
// client it returns only once the whole table has arrived, so players and groups can be listed at
// once.
DPResult CDirectPlay::Open(DPSessionDesc& desc, uint32_t flags)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_state != State::Idle && m_state != State::Lost)
        return DPERR_ALREADYINITIALIZED;
    // A lost session still holds its tables and socket, so it is closed first. The lock is
    // released because Close takes it. Close leaves m_found alone, so a session found before can
    // still be joined.
    if (m_state == State::Lost) {
        lock.unlock();
        Close();
        lock.lock();
    }
    if (flags == DPOPEN_CREATESESSION) {
        CUdpAddress bind;
        if (!CUdpAddress::Parse(m_config.bindAddress, m_config.port, bind))
            return DPERR_INVALIDPARAMS;
        // The host's socket has the session's port: any earlier socket goes.
        lock.unlock();
        // Called without the lock, which StopNetwork takes itself and which the network thread
        // needs in order to finish.
        StopNetwork();
        if (!StartNetwork(bind))
            return DPERR_CANTCREATESESSION;
        lock.lock();
        m_session = DPWSessionInfo{};
        m_session.application = desc.application;
        // Clears the top and lowest bits and sets the second, so the number is even, never 0 and
        // below 0x80000000. A random word of 0 gives 2, and 0xFFFFFFFF gives 0x7FFFFFFE.
        m_session.session = (RandomWord() & 0x7ffffffe) | 2;
        // A request for 5000 players becomes 1000, while 0 stays 0 and keeps its meaning of no
        // stated limit.
        m_session.maxPlayers = std::min(desc.maxPlayers, kMaxPlayersLimit);
        m_session.user[0] = desc.user1;
        m_session.user[1] = desc.user2;
        m_session.user[2] = desc.user3;
        m_session.user[3] = desc.user4;
        DPCopyName(m_session.name, sizeof m_session.name, desc.sessionName);
        // The length is bounded by the array, because a password that fills it completely has no
        // terminating zero.
        m_password.assign(desc.password, strnlen(desc.password, sizeof desc.password));
        m_accepting = true;
        m_state = State::Host;
        desc.session = m_session.session;
        desc.currentPlayers = 0;
        return DP_OK;
    }
    if (flags != DPOPEN_OPENSESSION)
        return DPERR_INVALIDPARAMS;
    const Found* found = nullptr;
    for (const Found& f : m_found)
        if (f.info.session == desc.session)
            found = &f;
    if (found == nullptr)
        return DPERR_NOSESSIONS;
    // Copied, since the lock may be released below and another search could then rebuild m_found
    // and leave the pointer dangling.
    const Found target = *found;
    if (!m_socket.IsOpen()) {
        CUdpAddress bind;
        if (!CUdpAddress::Parse(m_config.bindAddress, 0, bind))
            return DPERR_INVALIDPARAMS;
        lock.unlock();
        if (!StartNetwork(bind))
            return DPERR_NOCONNECTION;
        lock.lock();
    }
    // Set before the first request, as SendRaw takes the session number from here and the host
    // refuses a join that carries another one.
    m_session = target.info;
    auto host = std::make_unique<Peer>();
    // This must be 1, the owner that ClientControl gives to entities of other machines.
    host->key = 1;
    host->address = target.address;
    host->lastHeard = host->lastSent = GetTickMs();
    m_peers.clear();
    m_peers.push_back(std::move(host));
    m_entities.clear();
    m_localOrder.clear();
    m_replies.clear();
    // The lowest bit is set so that the nonce is never 0. It stays the same for all repetitions of
    // this attempt, by which the host recognises them.
    m_joinNonce = RandomWord() | 1;
    m_joinAnswered = false;
    m_snapshotDone = false;
    m_state = State::Joining;
    DPWJoinRequest request;
    request.application = desc.application;
    DPCopyName(request.password, sizeof request.password, desc.password);
    request.nonce = m_joinNonce;
    std::vector<uint8_t> payload;
    DPWPutJoinRequest(payload, request);
    // One deadline covers both the answer and the table. With requestTimeoutMs at 1000 and no
    // answer, about five requests go out, 200 ms apart.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_config.requestTimeoutMs);
    while (!m_joinAnswered && m_state == State::Joining && std::chrono::steady_clock::now() < deadline) {
        SendRaw(target.address, DPW_JOIN_REQUEST, 0, 0, 0, 0, payload);
        m_cond.wait_for(lock, std::chrono::milliseconds(kJoinRepeatMs), [&] { return m_joinAnswered; });
    }
    DPResult result = m_joinAnswered ? m_joinResult : DPERR_TIMEOUT;
    if (result == DP_OK) {
        // A table that is already complete passes at once; a session that ends during the transfer
        // stops the wait early.
        m_cond.wait_until(lock, deadline, [&] { return m_snapshotDone || m_state != State::Joining; });
        if (!m_snapshotDone)
            result = DPERR_TIMEOUT;
    }
    // Also taken when the state changed although the answer was good, for instance through Close
    // on another thread. The socket stays open for another attempt.
    if (result != DP_OK || m_state != State::Joining) {
        m_state = State::Idle;
        m_peers.clear();
        m_entities.clear();
        return result != DP_OK ? result : DPERR_NOCONNECTION;
    }
    m_state = State::Client;
    desc.session = m_session.session;
    desc.maxPlayers = m_session.maxPlayers;
    desc.currentPlayers = PlayerCount();
    DPCopyName(desc.sessionName, sizeof desc.sessionName, m_session.name);
    desc.user1 = m_session.user[0];
    desc.user2 = m_session.user[1];
    desc.user3 = m_session.user[2];
    desc.user4 = m_session.user[3];
    return DP_OK;
}

// Works in any state and may be repeated; the destructor relies on that. Goodbyes must go out
// before the socket is closed and before m_session is cleared, since they carry its number.
DPResult CDirectPlay::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Goodbyes are not acknowledged: a few copies, and the peer's time-out covers the rest.
        if (m_state == State::Host || m_state == State::Client) {
            const uint8_t kind = m_state == State::Host ? DPW_SESSION_END : DPW_LEAVE;
            for (int i = 0; i < kGoodbyeCopies; ++i)
                for (auto& p : m_peers)
                    SendRaw(p->address, kind, 0, 0, 0, 0, {});
        }
        // Set and announced before the thread stops, so that a call waiting in Request returns
        // with DPERR_NOCONNECTION.
        m_state = State::Idle;
        m_cond.notify_all();
    }
    // The lock is given up around this call, because the network thread needs it to leave its
    // loop. Once the thread has ended, the tables are cleared.
    StopNetwork();
    std::lock_guard<std::mutex> lock(m_lock);
    m_peers.clear();
    m_entities.clear();
    m_localOrder.clear();
    m_queue.clear();
    m_replies.clear();
    m_session = DPWSessionInfo{};
    m_password.clear();
    return DP_OK;
}

DPResult CDirectPlay::CreatePlayer(DPID* id, const char* shortName, const char* longName,
                                   std::shared_ptr<CDPlayEvent>* event)
{
    if (id == nullptr)
        return DPERR_INVALIDPARAMS;
    // Held apart from the caller's id, which is written only when the player was created and is in
    // the table.
    DPID created = 0;
    const DPResult r = DoOp(DPWOP_REQ_CREATE, 0, 0, DPPLAYERTYPE_PLAYER, shortName, longName, &created);
    if (r != DP_OK)
        return r;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entities.find(created);
    // The lock was free between DoOp and this point, so the player may already be gone again, for
    // example through Close on another thread.
    if (it == m_entities.end() || it->second.owner != 0)
        return DPERR_CANTCREATEPLAYER;
    *id = created;
    if (event != nullptr)
        *event = it->second.event;
    return DP_OK;
}

DPResult CDirectPlay::DestroyPlayer(DPID id)
{
    {
        // Catches an unknown id or a group without asking the host. The answer can be outdated
        // once the lock is released, so HostApply checks the id and type again.
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_entities.find(id);
        if (it == m_entities.end() || it->second.type != DPPLAYERTYPE_PLAYER)
            return DPERR_INVALIDPLAYER;
    }
    return DoOp(DPWOP_REQ_DESTROY, id, 0, DPPLAYERTYPE_PLAYER, nullptr, nullptr, nullptr);
}

DPResult CDirectPlay::CreateGroup(DPID* id, const char* shortName, const char* longName)
{
    if (id == nullptr)
        return DPERR_INVALIDPARAMS;
    // On failure id may be overwritten, since DoOp writes to it directly.
    return DoOp(DPWOP_REQ_CREATE, 0, 0, DPPLAYERTYPE_GROUP, shortName, longName, id);
}

DPResult CDirectPlay::DestroyGroup(DPID id)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_entities.find(id);
        if (it == m_entities.end() || it->second.type != DPPLAYERTYPE_GROUP)
            return DPERR_INVALIDPARAMS;
    }
    return DoOp(DPWOP_REQ_DESTROY, id, 0, DPPLAYERTYPE_GROUP, nullptr, nullptr, nullptr);
}

DPResult CDirectPlay::AddPlayerToGroup(DPID group, DPID player)
{
    return DoOp(DPWOP_REQ_ADDMEMBER, group, player, 0, nullptr, nullptr, nullptr);
}

DPResult CDirectPlay::DeletePlayerFromGroup(DPID group, DPID player)
{
    return DoOp(DPWOP_REQ_DELMEMBER, group, player, 0, nullptr, nullptr, nullptr);
}

// Lists the players of the open session from the local table, on a client too, without asking the
// host. The session number matters only when DPENUMPLAYERS_SESSION is given.
DPResult CDirectPlay::EnumPlayers(uint32_t session, uint32_t flags, const PlayerCallback& callback)
{
    struct Row {
        DPID id;
        std::string s, l;
    };
    // Names are copied into rows under the lock and handed out after it is released, so the
    // callback may call back into this object, even to destroy the player it was given.
    std::vector<Row> rows;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_state != State::Host && m_state != State::Client)
            return (flags & DPENUMPLAYERS_SESSION) ? DPERR_UNSUPPORTED : DPERR_NOSESSIONS;
        if ((flags & DPENUMPLAYERS_SESSION) && session != m_session.session)
            return DPERR_UNSUPPORTED;  // only the open session's players are known here
        for (const auto& [id, e] : m_entities)
            if (e.type == DPPLAYERTYPE_PLAYER)
                rows.push_back({id, e.shortName, e.longName});
    }
    for (const Row& r : rows)
        if (!callback(r.id, r.s.c_str(), r.l.c_str()))
            break;
    return DP_OK;
}

DPResult CDirectPlay::EnumGroups(uint32_t session, uint32_t flags, const PlayerCallback& callback)
{
    struct Row {
        DPID id;
        std::string s, l;
    };
    std::vector<Row> rows;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_state != State::Host && m_state != State::Client)
            return (flags & DPENUMPLAYERS_SESSION) ? DPERR_UNSUPPORTED : DPERR_NOSESSIONS;
        if ((flags & DPENUMPLAYERS_SESSION) && session != m_session.session)
            return DPERR_UNSUPPORTED;
        // Groups share the table with players, so the type picks them out; names are copied for
        // use after the lock is released.
        for (const auto& [id, e] : m_entities)
            if (e.type == DPPLAYERTYPE_GROUP)
                rows.push_back({id, e.shortName, e.longName});
    }
    for (const Row& r : rows)
        if (!callback(r.id, r.s.c_str(), r.l.c_str()))
            break;
    return DP_OK;
}

// Needs no check of the state: without a session the table holds no such group, and the call fails
// with DPERR_INVALIDPARAMS.
DPResult CDirectPlay::EnumGroupPlayers(DPID group, const PlayerCallback& callback)
{
    struct Row {
        DPID id;
        std::string s, l;
    };
    std::vector<Row> rows;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto g = m_entities.find(group);
        if (g == m_entities.end() || g->second.type != DPPLAYERTYPE_GROUP)
            return DPERR_INVALIDPARAMS;
        for (DPID m : g->second.members) {
            auto p = m_entities.find(m);
            if (p != m_entities.end())
                rows.push_back({m, p->second.shortName, p->second.longName});
        }
    }
    for (const Row& r : rows)
        if (!callback(r.id, r.s.c_str(), r.l.c_str()))
            break;
    return DP_OK;
}

// Players and groups share one table, so this also answers for the id of a group.
DPResult CDirectPlay::GetPlayerName(DPID id, std::string* shortName, std::string* longName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entities.find(id);
    if (it == m_entities.end())
        return DPERR_INVALIDPLAYER;
    if (shortName != nullptr)
        *shortName = it->second.shortName;
    if (longName != nullptr)
        *longName = it->second.longName;
    return DP_OK;
}

// Sends one message from a local player to a player, a group or everyone. Local targets get it
// straight into the queue; for the others a separate datagram goes to each, on a client always by
// way of the host.
DPResult CDirectPlay::Send(DPID from, DPID to, uint32_t flags, const void* data, uint32_t length)
{
    if (data == nullptr || length == 0)
        return DPERR_INVALIDPARAMS;
    if (length > DPW_MAX_PAYLOAD)
        return DPERR_SENDTOOBIG;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == State::Lost)
        return DPERR_NOCONNECTION;
    if (m_state != State::Host && m_state != State::Client)
        return DPERR_NOSESSIONS;
    auto sender = m_entities.find(from);
    if (sender == m_entities.end() || sender->second.owner != 0 || sender->second.type != DPPLAYERTYPE_PLAYER)
        return DPERR_INVALIDPLAYER;
    std::vector<DPID> targets;
    // The sender is left out here and among group members, but a message addressed directly to the
    // sender is delivered. With nobody left to receive it, the call still succeeds.
    if (to == DPID_ALLPLAYERS) {
        for (const auto& [id, e] : m_entities)
            if (e.type == DPPLAYERTYPE_PLAYER && id != from)
                targets.push_back(id);
    } else {
        auto it = m_entities.find(to);
        if (it == m_entities.end())
            return DPERR_INVALIDPLAYER;
        if (it->second.type == DPPLAYERTYPE_GROUP) {
            for (DPID m : it->second.members)
                if (m != from)
                    targets.push_back(m);
        } else {
            targets.push_back(to);
        }
    }
    const bool reliable = (flags & DPSEND_GUARANTEE) != 0;
    // Finds the machine a datagram must go to: null for a local player, the owner's peer on the
    // host, and the host itself on a client, whoever the owner is.
    auto peerOf = [&](DPID id) -> Peer* {
        const Entity& e = m_entities.at(id);
        if (e.owner == 0)
            return nullptr;
        return m_state == State::Host ? FindPeerByKey(e.owner) : m_peers.empty() ? nullptr : m_peers[0].get();
    };
    // All targets are checked before the first datagram goes out, so DPERR_BUSY means that nobody
    // got the message. One call may still pass the mark: with maxQueue at 64, 63 waiting and 5
    // targets behind one peer, 68 are waiting afterwards.
    if (reliable) {
        for (DPID id : targets) {
            Peer* p = peerOf(id);
            if (p != nullptr && p->unacked.size() >= m_config.maxQueue)
                return DPERR_BUSY;
        }
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::vector<uint8_t> payload(bytes, bytes + length);
    for (DPID id : targets) {
        Peer* p = peerOf(id);
        if (m_entities.at(id).owner == 0)
            QueueLocal(from, id, data, length);
        else if (p == nullptr)
            continue;
        else if (reliable)
            SendReliable(*p, DPW_DATA, from, id, payload);
        else
            SendUnreliable(*p, DPW_DATA, from, id, payload);
    }
    return DP_OK;
}

// Takes the oldest message of the machine, whichever local player it is for; the caller learns
// that from to. The message leaves the queue only when it has been copied in full.
DPResult CDirectPlay::Receive(DPID* from, DPID* to, uint32_t flags, void* buffer, uint32_t* length)
{
    if (length == nullptr)
        return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_queue.empty())
        return DPERR_NOMESSAGES;
    Message& m = m_queue.front();
    if (from != nullptr)
        *from = m.from;
    if (to != nullptr)
        *to = m.to;
    const uint32_t size = static_cast<uint32_t>(m.data.size());
    // A peek reports the ids and the size and leaves the buffer untouched, even if one was given.
    if (flags & DPRECEIVE_PEEK) {
        *length = size;
        return DP_OK;
    }
    // The message stays in front, so the caller can try again with the size reported. A message of
    // 40 bytes and a buffer of 16 set length to 40, and the next call with 40 bytes succeeds.
    if (buffer == nullptr || *length < size) {
        *length = size;
        return DPERR_BUFFERTOOSMALL;
    }
    std::memcpy(buffer, m.data.data(), size);
    *length = size;
    m_queue.pop_front();
    return DP_OK;
}

DPResult CDirectPlay::GetCaps(DPCaps* caps)
{
    if (caps == nullptr)
        return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    *caps = DPCaps{};
    // Only control traffic and guaranteed sends are repeated here, and only while the peer
    // lives: the session library keeps its own acknowledgements, so no guarantee is claimed.
    caps->flags = 0;
    caps->maxBufferSize = DPW_MAX_PAYLOAD;
    caps->maxQueueSize = m_config.maxQueue;
    caps->maxPlayers = m_session.maxPlayers;
    return DP_OK;
}

// Closes or opens the session to joining machines and to new players alike, the host's own
// included. Those already in stay.
DPResult CDirectPlay::EnableNewPlayers(bool enable)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == State::Client)
        return DPERR_ACCESSDENIED;
    if (m_state != State::Host)
        return DPERR_NOSESSIONS;
    m_accepting = enable;
    return DP_OK;
}

DPResult CDirectPlay::GetSessionDesc(DPSessionDesc* desc)
{
    if (desc == nullptr)
        return DPERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_lock);
    // After a loss the session data is still held, but the call fails as if there were none.
    if (m_state != State::Host && m_state != State::Client)
        return DPERR_NOSESSIONS;
    *desc = DPSessionDesc{};
    desc->application = m_session.application;
    desc->session = m_session.session;
    desc->maxPlayers = m_session.maxPlayers;
    // Counted from the table, because the number in m_session is not updated as players come and
    // go.
    desc->currentPlayers = PlayerCount();
    DPCopyName(desc->sessionName, sizeof desc->sessionName, m_session.name);
    desc->user1 = m_session.user[0];
    desc->user2 = m_session.user[1];
    desc->user3 = m_session.user[2];
    desc->user4 = m_session.user[3];
    return DP_OK;
}

uint16_t CDirectPlay::LocalPort() const
{
    return m_socket.LocalPort();
}

// Returns a copy taken under the lock, so the counters belong to one moment. Close does not reset
// them; they add up over the life of the object.
DPlayDropCounts CDirectPlay::DropCounts()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_drops;
}
