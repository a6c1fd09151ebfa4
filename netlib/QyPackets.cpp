// Numbered packets, acknowledgements and resends.
#include "netlib/QyClock.h"
#include "netlib/QyInternal.h"
#include "netlib/QyLog.h"
#include "netlib/QyPacket.h"
#include "netlib/QyPlugInBinding.h"

#include <algorithm>
#include <vector>

namespace {

// A copy of a waiting packet taken under the list's lock, sent after the lock is released.
struct QyResend {
    uint32_t from;
    // A resend goes to the one player that has not acknowledged, even if the packet was first sent
    // to a group.
    uint32_t peer;
    std::vector<uint8_t> packet;
};

// Call it with the list's lock held: once that is released another thread may take the node and
// free its bytes.
QyResend CopyOut(const QyPacketNode* node)
{
    QyResend r;
    r.from = node->key[QyKey::GFrom];
    r.peer = node->key[QyKey::GPeer];
    r.packet.assign(node->data, node->data + node->key[QyKey::GLength]);
    return r;
}

// The bytes go out as stored, with the resend flag set and the original sequence, time and
// acknowledgement word. The result is not checked, because the packet stays on the guaranteed list
// until it is acknowledged or its peer is forgotten.
void SendAgain(const QyResend& r)
{
    QyDll().QyMDllSend(r.from, r.peer, r.packet.data(), uint32_t(r.packet.size()), 1);
}

struct QyMemberList {
    std::vector<uint32_t> ids;
};

int32_t CollectMember(QyMPlayer_Struct* player, void* context, uint32_t)
{
    if (player)
        static_cast<QyMemberList*>(context)->ids.push_back(player->id);
    return 1;
}

// The players that acknowledge a guaranteed packet: the addressee, or each member of the
// addressed group except the sender.
std::vector<uint32_t> Acknowledgers(QyMultiState& s, uint32_t from, uint32_t to)
{
    QyMemberList members;
    if (to == QYM_ID_ALL) {
        QyDll().QyMDllEnumPlayers(-1, &CollectMember, &members, 0);
        members.ids.push_back(QYM_ID_HOST);
    } else if (to == QYM_ID_HOST || to == s.ownId.load() ||
               QyDll().QyMDllEnumGroupPlayers(to, &CollectMember, &members, 0) != 0 || members.ids.empty()) {
        return {to};  // a player
    }
    std::vector<uint32_t> ids;
    // The host is added by hand above and may also have been enumerated, so duplicates are dropped
    // here. Each id left gets its own waiting copy in Send, and a repeated id would leave a copy
    // that no second acknowledgement removes.
    for (uint32_t id : members.ids)
        if (id != from && id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    return ids;
}

// The oldest pending acknowledgement for the peer from this sender, or 0. It rides only on a
// packet from the player it was addressed to: the peer looks it up among the packets it sent to
// that player, and on another player's packet it would confirm the wrong copy of a broadcast.
uint32_t TakeAck(QyMultiState& s, uint32_t peer, uint32_t own)
{
    QyPacketNode* node = nullptr;
    if (s.acks.TakeByTwoKeys(peer, QyKey::APeer, own, QyKey::AOwn, &node) < 0 || !node)
        return 0;
    uint32_t word = node->key[QyKey::AWord];
    QyFreeNode(node);
    return word;
}

// The word is a packet id, or the id plus QY_ACK_RESEND to ask for it again: sequence 3, part 1
// gives 0x31 or 0x8031. Ids reach at most 0x7fff, so the flag bit cannot collide. The entry waits
// until TakeAck puts it on a kept packet or Flush sends it alone. If no node can be had the packet
// merely stays unacknowledged at its sender, which can resend it.
void QueueAck(QyMultiState& s, uint32_t word, uint32_t peer, uint32_t own)
{
    QyPacketNode* node = QyNewNode(nullptr, 0);
    if (!node)
        return;
    node->key[QyKey::AWord] = word;
    node->key[QyKey::APeer] = peer;
    // An acknowledgement goes out from a player, never from the group the packet was sent to.
    node->key[QyKey::AOwn] = own == QYM_ID_ALL ? s.ownId.load() : own;
    s.acks.Append(node);
}

void NoteAckTime(QyMultiState& s, int32_t ms)
{
    std::lock_guard<std::mutex> lock(s.statsMutex);
    double n = ++s.ackCount;
    s.stats.maxAckMs = std::max(s.stats.maxAckMs, double(ms));
    // A running mean that needs no stored samples: with an average of 40 after three values, a
    // fourth of 60 adds (60 - 40) / 4 and gives 45. The count is raised first, so n is at least 1.
    s.stats.avgAckMs += (double(ms) - s.stats.avgAckMs) / n;
}

void NoteDeliveryTime(QyMultiState& s, int32_t ms)
{
    std::lock_guard<std::mutex> lock(s.statsMutex);
    double n = ++s.deliveryCount;
    s.stats.maxDeliveryMs = std::max(s.stats.maxDeliveryMs, double(ms));
    s.stats.avgDeliveryMs += (double(ms) - s.stats.avgDeliveryMs) / n;
}

bool InRing(const QyMultiState::QyArrival* ring, int size, QyMultiState::QyArrival entry)
{
    return std::find(ring, ring + size, entry) != ring + size;
}

// Parts and index are below 16, so the fields do not overlap: sequence 5, part 2 of 3 gives 5 *
// 256 + 3 * 16 + 2 = 1330. Having the part count in the key keeps parts of differently split
// messages apart.
uint32_t PartKey(uint32_t sequence, uint32_t parts, uint32_t index)
{
    return sequence * 256 + parts * 16 + index;
}

// Runs after each stored part and does nothing until the whole set is present. It then takes the
// parts out in index order, joins their bytes and delivers the message with the priority, time and
// addressee of part 0.
void TryReassemble(CQyMulti& multi, uint32_t from, uint32_t sequence, uint32_t parts)
{
    QyMultiState& s = *multi.State();
    // Checked from the last part down: when parts arrive in order the last one is the one missing,
    // so the first lookup already ends the check.
    for (int i = int(parts) - 1; i >= 0; --i)
        if (s.parts.FindByTwoKeys(PartKey(sequence, parts, uint32_t(i)), QyKey::PKey, from, QyKey::PFrom, nullptr) < 0)
            return;
    std::vector<uint8_t> message;
    uint32_t priority = 0, to = 0;
    int32_t time = 0;
    for (uint32_t i = 0; i < parts; ++i) {
        QyPacketNode* node = nullptr;
        if (s.parts.TakeByTwoKeys(PartKey(sequence, parts, i), QyKey::PKey, from, QyKey::PFrom, &node) < 0 || !node)
            return;
        // The key holds the priority in its low bits and the payload length from bit 8 up, as
        // QyReceiveData stored it: 0x3e803 is length 1000 with priority 3.
        uint32_t length = node->key[QyKey::PPrio] >> 8;
        if (i == 0) {
            priority = node->key[QyKey::PPrio] & 15;
            time = int32_t(node->key[QyKey::PTime]);
            to = node->key[QyKey::PTo];
        }
        message.insert(message.end(), node->data, node->data + length);
        QyFreeNode(node);
    }
    QyDeliverUser(multi, message.data(), uint32_t(message.size()), from, to, priority, time);
}

}  // namespace

uint16_t QyNextSequence(QyMultiState& s)
{
    std::lock_guard<std::mutex> lock(s.sequenceMutex);
    s.sequence = uint16_t((s.sequence + 1) & 0x7ff);
    // Sequence 0 is skipped, so 0x7ff is followed by 1. With it, part 0 would have the id 0, and
    // an acknowledgement word of 0 means that there is none.
    if (s.sequence == 0)
        s.sequence = 1;
    return s.sequence;
}

// Splits the message into numbered packets that share one sequence and sends them in index order.
// Guaranteed packets are also kept, once per expected acknowledger, until QyProcessAck removes
// them. Returns 0, -1 for an empty message or no service, -26 for one that is too large, -21 when
// memory runs out, or the service's own error.
int CQyMulti::Send(uint32_t from, uint32_t to, const void* data, uint32_t length, uint8_t priority, int guaranteed)
{
    QyMultiState& s = *m_state;
    if (length == 0 || !data)
        return -1;
    uint32_t maxPacket = s.maxPacket;
    if (maxPacket == 0)
        return -1;  // no service
    // A client's message to the host puts the next beat off by a full interval from now.
    if (to == QYM_ID_HOST && s.heartbeatActive && !s.host)
        s.nextBeat = Now() + int32_t(s.beat.load());

    const uint8_t* message = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> chat;
    if (length >= 4) {
        uint32_t kind = QyGetLong(message);
        if (kind >= QYM_KIND_CHAT_FIRST && kind <= QYM_KIND_LOCATE_CHAT) {
            // QyPrepareChat is given writable bytes, so it works on a copy and the caller's const
            // data stays as it was. The length is the same before and after.
            chat.assign(message, message + length);
            QyPrepareChat(*this, chat.data(), length, from, to);
            message = chat.data();
        }
    }

    uint32_t sequence = QyNextSequence(s);
    // The payload per part, never more than the header's 12-bit length field can carry.
    uint32_t perPart = maxPacket > QY_PACKET_OVERHEAD ? std::min(maxPacket - QY_PACKET_OVERHEAD, QY_MAX_PAYLOAD) : 0;
    if (length > QY_MAX_MESSAGE || perPart == 0)
        return -26;
    // Rounds up: with a packet limit of 516 each part carries 500 bytes, so 1200 bytes make (1200
    // + 499) / 500 = 3 parts of 500, 500 and 200.
    uint32_t parts = (length + perPart - 1) / perPart;
    if (parts > QY_MAX_PARTS)
        return -26;

    // Packets are kept only when the service does not guarantee delivery itself. Otherwise they
    // are tagged as unacknowledged and the guarantee is left to the flag passed to QyMDllSend.
    bool keep = guaranteed && !s.serviceGuarantees;
    std::vector<uint32_t> peers;
    if (keep)
        peers = Acknowledgers(s, from, to);
    // One buffer per thread, so simultaneous sends do not overwrite each other's packet. It only
    // grows and is reused for each part that is not kept.
    thread_local std::vector<uint8_t> sendBuffer;

    uint32_t offset = 0;
    for (uint32_t index = 0; offset < length; ++index) {
        uint32_t n = std::min(length - offset, perPart);
        QYNetValues v;
        uint8_t* packet;
        QyPacketNode* node = nullptr;
        if (keep) {
            node = QyNewNode(nullptr, n + QY_PACKET_OVERHEAD);
            if (!node)
                return -21;
            packet = node->data;
            v.tag = 0;
            // Only kept packets carry a waiting acknowledgement, one per part. Those still queued
            // afterwards go out with Flush.
            v.ack = TakeAck(s, to, from);
        } else {
            if (sendBuffer.size() < n + QY_PACKET_OVERHEAD)
                sendBuffer.resize(std::max<size_t>(n + QY_PACKET_OVERHEAD, QY_RECEIVE_BUFFER));
            packet = sendBuffer.data();
            v.tag = QY_TAG_UNACKED;
            v.ack = 0;
        }
        v.resend = 0;
        v.sequence = sequence;
        v.priority = priority & 15u;
        v.length = n;
        v.parts = parts;
        v.index = index;
        v.time = uint32_t(Now());
        QyWriteHeader(packet, v);
        std::copy(message + offset, message + offset + n, packet + 12);
        CQyLog::Plain("Sending %04x/%d, Acking %04x/%d, %c %x - %x", sequence, int(index), v.ack / 16, int(v.ack % 16),
                      keep ? 'G' : 'N', from, to);
        uint32_t w0 = QyPackWord0(v), w1 = QyPackWord1(v);
        CQyLog::Timed("Sending QYNetValues %04x %04x %04x %04x", w0 & 0xffff, w0 >> 16, w1 & 0xffff, w1 >> 16);
        // The checksum covers the header and payload, so both must be complete before this.
        QySeal(packet, n);
        int r = QyDll().QyMDllSend(from, to, packet, n + QY_PACKET_OVERHEAD, guaranteed ? 1 : 0);
        if (r != 0) {
            CQyLog::Timed("Send Error? %d, for Packet %04x", r, sequence);
            // The node is not on the list yet, so it is still owned here; for a packet that is not
            // kept it is null, which QyFreeNode accepts.
            QyFreeNode(node);
            return r;
        }
        QyCountPacket(s, n + QY_PACKET_OVERHEAD, index == 0 ? length : n + QY_PACKET_OVERHEAD);
        if (keep) {
            // The flag is bit 0 of the first byte because the header word is little-endian. It is
            // set only after the first sending, and the packet must be sealed again because the
            // checksum covers that byte.
            packet[0] |= 1;  // the resend flag of every later sending
            QySeal(packet, n);
            int32_t now = Now();
            for (size_t i = 0; i < peers.size(); ++i) {
                // Every peer needs a node of its own, since each acknowledges separately. The last
                // peer gets the original and the others get copies. The original must be appended
                // last: once listed, another thread may free it, and packet points into its data.
                QyPacketNode* waiting = i + 1 == peers.size() ? node : QyNewNode(packet, n + QY_PACKET_OVERHEAD);
                if (!waiting)
                    continue;
                waiting->key[QyKey::GId] = QyPacketId(sequence, index);
                waiting->key[QyKey::GFrom] = from;
                waiting->key[QyKey::GPeer] = peers[i];
                waiting->key[QyKey::GLength] = n + QY_PACKET_OVERHEAD;
                waiting->key[QyKey::GTo] = to;
                waiting->sortA = now;
                // The count of newer acknowledgements to let pass before QyProcessAck resends this
                // packet; 0 means the first one triggers it.
                waiting->sortB = 0;
                s.guaranteed.Append(waiting);
            }
            if (peers.empty())
                QyFreeNode(node);
        }
        offset += n;
    }

    if (!s.host && s.syncCounter >= 0) {
        // While the counter runs, a client sends a time sync when it reaches 1, 17, 33 and so on
        // up to 241. At 256 it becomes -1, which ends this for good unless it is set again
        // elsewhere.
        int32_t counter = ++s.syncCounter;
        if (counter >= 256)
            s.syncCounter = -1;
        else if (counter % 16 == 1)
            SendTimeSync(QYM_ID_HOST);
    }
    return 0;
}

// Sends each queued acknowledgement in an empty packet of its own. A payload length of 0 makes the
// receiver skip its histories and delivery and queue no acknowledgement in return, so
// acknowledgements do not answer each other endlessly.
void CQyMulti::Flush()
{
    QyMultiState& s = *m_state;
    QyPacketNode* node = nullptr;
    while (s.acks.PopHead(&node) == 0 && node) {
        uint32_t word = node->key[QyKey::AWord];
        uint32_t peer = node->key[QyKey::APeer];
        uint32_t own = node->key[QyKey::AOwn];
        QyFreeNode(node);
        node = nullptr;
        QYNetValues v;
        v.sequence = QyNextSequence(s);
        v.ack = word;
        v.priority = 15;
        v.length = 0;
        v.parts = 1;
        v.index = 0;
        v.tag = 0;
        v.time = 0;
        uint8_t packet[QY_PACKET_OVERHEAD];
        QyWriteHeader(packet, v);
        QySeal(packet, 0);
        CQyLog::Plain("Flush Acking %04x/%d", word / 16, int(word % 16));
        QyDll().QyMDllSend(own, peer, packet, QY_PACKET_OVERHEAD, 0);
    }
}

// Tells whether packets for the player, or for a group addressed by that id, still wait: 0 if so,
// 1 if none do. As a side effect it resends those whose interval has run out, so repeated calls
// drive the timed resends.
int CQyMulti::GuaranteedReceived(uint32_t player)
{
    QyMultiState& s = *m_state;
    struct Check {
        uint32_t player;
        int32_t now;
        int32_t interval;
        bool found = false;
        std::vector<QyResend> due;
    } check{player, Now(), int32_t(s.resendInterval.load()), false, {}};
    // Every packet of the list was sent by this machine: player 0 covers all of them.
    s.guaranteed.WalkAll(
        [](QyPacketNode* node, void* context, void*) -> int {
            Check& c = *static_cast<Check*>(context);
            if (c.player != 0 && node->key[QyKey::GTo] != c.player && node->key[QyKey::GPeer] != c.player)
                return 1;
            c.found = true;
            if (QyTimeDiff(c.now, node->sortA + c.interval) > 0) {
                c.due.push_back(CopyOut(node));
                // Restarting the interval stops the next call from resending at once. It also
                // means that the acknowledgement time is measured from this resend, not from the
                // first sending.
                node->sortA = c.now;
            }
            return 1;
        },
        &check, nullptr);
    for (const QyResend& r : check.due) {
        CQyLog::Timed("Sending CheckAck Packet %08x - %08x", r.from, r.peer);
        SendAgain(r);
    }
    return check.found ? 0 : 1;
}

// Handles one acknowledgement word from a peer. A resend request sends the named packet again and
// leaves it waiting. A plain id removes the packet, and any older ones still waiting for the same
// peer are then taken as probably lost.
void QyProcessAck(CQyMulti& multi, uint32_t word, uint32_t from)
{
    QyMultiState& s = *multi.State();
    if (word == 0)
        return;
    if (word & QY_ACK_RESEND) {
        struct Find {
            uint32_t id;
            bool found = false;
            QyResend copy;
        } find{word - QY_ACK_RESEND, false, {}};
        s.guaranteed.Walk(
            [](QyPacketNode* node, void* context, void*) -> int {
                Find& f = *static_cast<Find*>(context);
                if (node->key[QyKey::GId] != f.id)
                    return 1;
                f.found = true;
                f.copy = CopyOut(node);
                // The packet is about to go out again, so the next three newer acknowledgements
                // only count this down instead of causing another resend.
                node->sortB = 3;
                return 0;
            },
            from, QyKey::GPeer, &find, nullptr);
        if (find.found) {
            CQyLog::Plain("      ReXmiting Packet as requested");
            {
                std::lock_guard<std::mutex> lock(s.statsMutex);
                ++s.stats.resent;
            }
            SendAgain(find.copy);
        }
        return;
    }
    QyPacketNode* node = nullptr;
    // Waiting packets are appended as they are sent, so a positive count means that the peer
    // confirmed this one ahead of earlier ones. An id already removed finds nothing, which makes a
    // repeated acknowledgement harmless.
    int before = s.guaranteed.TakeByTwoKeys(from, QyKey::GPeer, word, QyKey::GId, &node);
    if (before < 0 || !node)
        return;
    NoteAckTime(s, QyTimeDiff(multi.Now(), node->sortA));
    QyFreeNode(node);
    if (before == 0)
        return;
    struct Older {
        uint32_t word;
        std::vector<QyResend> dropped;
    } older{word, {}};
    s.guaranteed.Walk(
        [](QyPacketNode* node, void* context, void*) -> int {
            Older& o = *static_cast<Older*>(context);
            uint32_t id = node->key[QyKey::GId];
            // Sequence numbers wrap: a small acknowledged id is newer than a large waiting one.
            uint32_t w = (o.word < 0x2000 && id >= 0x4000) ? o.word + 0x7ff0 : o.word;
            // The list is in sending order, so the walk can stop at the first packet that is not
            // older. For the wrap, 0x7ff sequences of 16 ids span 0x7ff0: an acknowledged 0x0010
            // counts as 0x8000, just above a waiting 0x7ff0.
            if (id >= w)
                return 0;
            if (node->sortB > 0) {
                --node->sortB;
                return 1;
            }
            CQyLog::Timed("Sending Dropped Packet %04x/%d, detectcnt %d", id / 16, int(id % 16), node->sortB);
            o.dropped.push_back(CopyOut(node));
            // After a resend the next five newer acknowledgements count down to 0 and the sixth
            // resends again, which gives the copy time to arrive and be confirmed.
            node->sortB = 5;
            return 1;
        },
        from, QyKey::GPeer, &older, nullptr);
    if (!older.dropped.empty()) {
        std::lock_guard<std::mutex> lock(s.statsMutex);
        s.stats.resentLater += uint32_t(older.dropped.size());
        s.stats.resent += uint32_t(older.dropped.size());
    }
    for (const QyResend& r : older.dropped)
        SendAgain(r);
}

// Passing null makes TakeByKey free each node. Copies of the same packets that wait for other
// peers stay, as they are separate nodes.
void QyForgetPeer(QyMultiState& s, uint32_t peer)
{
    while (s.guaranteed.TakeByKey(peer, QyKey::GPeer, nullptr) == 0) {
    }
}

// Takes one packet through the checks, the duplicate histories, delivery or reassembly, and last
// the acknowledgements in both directions. Payloads are delivered from inside this call.
void QyReceiveData(CQyMulti& multi, uint8_t* packet, uint32_t length, uint32_t from, uint32_t to)
{
    QyMultiState& s = *multi.State();
    auto damaged = [&s]() {
        std::lock_guard<std::mutex> lock(s.statsMutex);
        ++s.stats.damaged;
    };
    // The header cannot be read from fewer than 12 bytes, so there is no id with which to ask for
    // a resend.
    if (length < 12) {
        damaged();
        CQyLog::Timed("Detected bad packet");
        return;
    }
    QYNetValues v = QyUnpackHeader(packet);
    uint32_t w0 = QyGetLong(packet), w1 = QyGetLong(packet + 4);
    CQyLog::Timed("Received QYNetValues %04x %04x %04x %04x", w0 & 0xffff, w0 >> 16, w1 & 0xffff, w1 >> 16);
    CQyLog::Plain("Received Packet %04x/%d, Ack %04x/%d, %x - %x [%08x]", v.sequence, int(v.index), v.ack / 16,
                  int(v.ack % 16), from, to, length >= 16 ? QyGetLong(packet + 12) : 0u);
    uint32_t id = QyPacketId(v.sequence, v.index);
    // A packet whose length disagrees with its header, or whose checksum is wrong, changes
    // nothing: not even its acknowledgement word is believed.
    bool sound = length >= QY_PACKET_OVERHEAD && v.length + QY_PACKET_OVERHEAD == length &&
                 QyChecksumOk(packet, length) && (v.parts <= 1 || v.index < v.parts);
    if (!sound) {
        damaged();
        CQyLog::Timed("Detected bad packet");
        // Unacknowledged packets are not kept by their sender, so asking for them again would be
        // useless. If the id itself was garbled and matches nothing waiting for this player,
        // QyProcessAck ignores the request.
        if (v.tag != QY_TAG_UNACKED)
            QueueAck(s, id + QY_ACK_RESEND, from, to);
        return;
    }
    if (v.length > 0) {
        // The send time is part of the key: a resend carries its original's time, while a packet
        // of a later round of the 11-bit sequence numbers does not, so an old entry of the
        // histories cannot make a new packet look like a copy.
        QyMultiState::QyArrival key{from * 65536u + id, to, v.time};
        bool duplicate = false;
        {
            std::lock_guard<std::mutex> lock(s.historyMutex);
            if (v.resend) {
                // The lookup must come before the entry is stored, or each resend would find
                // itself and be dropped as a copy.
                duplicate = InRing(s.resendHistory, QY_RESEND_HISTORY, key);
                s.resendHistory[s.resendPos] = key;
                s.resendPos = (s.resendPos + 1) % QY_RESEND_HISTORY;
                duplicate = duplicate || InRing(s.arrival, QY_ARRIVAL_HISTORY, key);
            } else {
                // An original that was overtaken by its own resend (it was held up on the way
                // and presumed lost) has arrived already, and so has a second copy of an original
                // that the transport itself duplicated.
                duplicate = InRing(s.resendHistory, QY_RESEND_HISTORY, key) ||
                            InRing(s.arrival, QY_ARRIVAL_HISTORY, key);
            }
            // First arrivals go into this ring whether they are originals or resends, so a later
            // copy of either kind is recognised. The lock is released before delivery.
            if (!duplicate) {
                s.arrival[s.arrivalPos] = key;
                s.arrivalPos = (s.arrivalPos + 1) % QY_ARRIVAL_HISTORY;
            }
        }
        if (!duplicate) {
            NoteDeliveryTime(s, QyTimeDiff(multi.Now(), int32_t(v.time)));
            uint8_t* payload = packet + 12;
            if (v.parts > 1) {
                QyPacketNode* node = QyNewNode(payload, v.length);
                if (node) {
                    node->sortA = int32_t(v.sequence);
                    node->sortB = int32_t(v.index);
                    node->key[QyKey::PKey] = PartKey(v.sequence, v.parts, v.index);
                    node->key[QyKey::PFrom] = from;
                    node->key[QyKey::PTime] = v.time;
                    // The length shares a key with the priority because TryReassemble needs it to
                    // copy the right number of bytes from the node.
                    node->key[QyKey::PPrio] = v.priority | (v.length << 8);
                    node->key[QyKey::PTo] = to;
                    s.parts.InsertInOrder(node);
                    TryReassemble(multi, from, v.sequence, v.parts);
                }
            } else {
                QyDeliverUser(multi, payload, v.length, from, to, v.priority, int32_t(v.time));
            }
        }
    }
    // Runs for duplicates and empty packets too, since the word they carry may not have been seen
    // before.
    QyProcessAck(multi, v.ack, from);
    // A duplicate is acknowledged again: its arrival suggests that the first acknowledgement was
    // lost or late, and without a new one the sender would go on resending.
    if (v.tag != QY_TAG_UNACKED && v.length != 0)
        QueueAck(s, id, from, to);
}
