// The receive path: pulling packets out of the plug-in, the receive queue and the receive thread.
#include "netlib/QyClock.h"
#include "netlib/QyInternal.h"
#include "netlib/QyLog.h"
#include "netlib/QyPacket.h"
#include "netlib/QyPlugInBinding.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// sortA and sortB carry the order for InsertInOrder, while the key slots repeat the priority and
// addresses for the look-ups by key in TakeMessage. The time comes back to the caller through
// GetTop and its siblings.
void QyQueueMessage(QyMultiState& s, const uint8_t* data, uint32_t length, uint32_t from, uint32_t to,
                    uint32_t priority, int32_t time)
{
    QyPacketNode* node = QyNewNode(data, length);
    if (!node)
        return;
    node->sortA = int32_t(priority);
    node->sortB = time;
    node->key[QyKey::Prio] = priority;
    node->key[QyKey::From] = from;
    node->key[QyKey::To] = to;
    node->key[QyKey::Length] = length;
    node->key[4] = 0;
    s.receive.InsertInOrder(node);
}

// Routes one system record either to the callback or to the receive queue, never to both, so
// GetTop does not see records that a callback took. Records too short for a code word end here, as
// does the dropped code -23.
void QyDeliverSystem(CQyMulti& multi, const void* record, uint32_t length, uint32_t from, uint32_t to)
{
    QyMultiState& s = *multi.State();
    if (length < 4)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    int32_t code = int32_t(QyGetLong(bytes));
    if (code == QYM_SYS_DROPPED)
        return;
    // Packets waiting for a player that is gone would never be acknowledged.
    if (code == QYM_SYS_PLAYER_DELETED && length >= 8)
        QyForgetPeer(s, QyGetLong(bytes + 4));
    QySysMsgCallback callback = s.sysCallback;
    if (callback) {
        // The callback gets a full record even from a service that sent a short one.
        std::vector<uint8_t> copy(std::max<size_t>(length, sizeof(QyMServer_Struct)), 0);
        // An 8-byte record is followed by 92 zero bytes to fill the 100 of QyMServer_Struct; a
        // longer one keeps its full length.
        std::memcpy(copy.data(), bytes, length);
        callback(reinterpret_cast<QyMServer_Struct*>(copy.data()), from, to);
        return;
    }
    QyQueueMessage(s, bytes, length, from, to, 0, multi.Now());
}

int CQyMulti::SysMsgNotify(QySysMsgCallback callback)
{
    m_state->sysCallback = callback;
    return 0;
}

// Pulls packets from the plug-in and sorts them by kind word until the plug-in is empty (-22), the
// time budget is spent (-27) or another plug-in error is passed on. The lock is recursive, so a
// system callback, which runs under it, can enter this method again on the same thread.
int CQyMulti::ReceiveAll(uint32_t budgetMs)
{
    QyMultiState& s = *m_state;
    std::lock_guard<std::recursive_mutex> lock(s.receiveMutex);
    int32_t deadline = Now() + int32_t(budgetMs);
    while (QyTimeDiff(Now(), deadline) <= 0) {
        uint32_t from = 0, to = 0;
        uint32_t size = uint32_t(s.receiveBuffer.size());
        uint32_t length = size;
        int r = QyDll().QyMDllReceiveAll(&from, &to, s.receiveBuffer.data(), &length);
        if (r == -22) {
            QyHBCheck(*this);
            return -22;
        }
        // Retries only when the wanted length exceeds the present buffer, so a retry follows a
        // real growth. Above the limit the -5 is returned as an error.
        if (r == -5 && length > size && length <= QY_RECEIVE_BUFFER_LIMIT) {
            // A packet larger than the service announced: make room and take it next time.
            s.receiveBuffer.resize(length);
            continue;
        }
        if (r != 0) {
            CQyLog::Timed("ReceiveAll Error %d", r);
            return r;
        }
        if (length > size) {
            // The plug-in claims more than the buffer holds: nothing of it can be trusted.
            std::lock_guard<std::mutex> statsLock(s.statsMutex);
            ++s.stats.damaged;
            continue;
        }
        QyCountPacket(s, length, length);
        QyHeartbeatHeard(*this, from);
        uint8_t* packet = s.receiveBuffer.data();
        // A packet of fewer than 4 bytes counts as kind 0 and goes to QyReceiveData.
        uint32_t kind = length >= 4 ? QyGetLong(packet) : 0;
        if (kind == QYM_KIND_TIMESYNC) {
            if (length < sizeof(QyMServer_Struct))
                continue;
            QyMServer_Struct record;
            std::memcpy(&record, packet, sizeof record);
            // A request to the host. Join sends two of them: the first adds the sender to players,
            // the second finds it there, and both are answered.
            if (s.host && to == QYM_ID_HOST) {
                if (from != QYM_ID_HOST && s.players.FindByKey(from, QyKey::RId, nullptr) < 0) {
                    QyPacketNode* node = QyNewNode(nullptr, 0);
                    if (node) {
                        node->key[QyKey::RId] = from;
                        node->key[QyKey::RTime] = uint32_t(Now());
                        s.players.Append(node);
                    }
                }
                SendTimeSync(from);
            } else {
                CQyLog::Plain("Received TimeSync %d", int32_t(record.extra));
                if (!s.host)
                    CQyClock::Adjust(double(record.extra));
            }
        } else if (kind >= QYM_KIND_SYSTEM_FIRST) {
            CQyLog::Plain("Received SysMsg %08x", kind);
            QyDeliverSystem(*this, packet, length, from, to);
        } else if (kind == QYM_KIND_LOCATE_CHAT) {
            QyQueueMessage(s, packet, length, from, to, 0, Now());
        } else {
            QyReceiveData(*this, packet, length, from, to);
        }
    }
    return -27;
}

int CQyMulti::CheckMessages()
{
    return m_state->receive.Count();
}

namespace {
enum class QyTakeMode { Top, Prio, ToPlayer };
const char* const kTakeNames[] = {"GetTop", "GetPrio", "GetToPlayer"};

// Takes the chosen message out of the queue and copies it to the caller. Results are 0 for data, 4
// for chat, 3 for system messages, -22 for no match and -5 for too little room.
int TakeMessage(QyMultiState& s, QyTakeMode mode, uint32_t value, void* buffer, uint32_t* length, uint32_t* from,
                uint32_t* to, int32_t* time)
{
    QyPacketNode* node = nullptr;
    int r = -1;
    switch (mode) {
    case QyTakeMode::Top: r = s.receive.PopHead(&node); break;
    case QyTakeMode::Prio: r = s.receive.TakeByKey(value, QyKey::Prio, &node); break;
    case QyTakeMode::ToPlayer: r = s.receive.TakeByKey(value, QyKey::To, &node); break;
    }
    if (r < 0 || !node)
        return -22;
    const char* name = kTakeNames[int(mode)];
    uint32_t size = node->key[QyKey::Length];
    // The message was already taken out, so it goes back by its sort keys and the needed size is
    // reported. A caller can ask with *length 0 and retry with a buffer that fits. A null buffer
    // is accepted only for an empty message.
    if (!length || *length < size || (!buffer && size > 0)) {
        s.receive.InsertInOrder(node);
        if (length)
            *length = size;
        CQyLog::Timed("%s Buffer Too Small Error!", name);
        return -5;
    }
    if (size)
        std::memcpy(buffer, node->data, size);
    *length = size;
    if (from)
        *from = node->key[QyKey::From];
    if (to)
        *to = node->key[QyKey::To];
    if (time)
        *time = node->sortB;
    uint32_t w0 = size >= 4 ? QyGetLong(node->data) : 0, w1 = size >= 8 ? QyGetLong(node->data + 4) : 0;
    CQyLog::Timed("%s: [%08x - %08x] [%08x] [%08x] sz %d", name, node->key[QyKey::From], node->key[QyKey::To], w0, w1,
                  int(size));
    QyFreeNode(node);
    // Kinds are compared unsigned: chat text 0xffffffe6 and locate chat 0xffffffe7 lie below the
    // time sync word and give 4, while -5, which is 0xfffffffb, gives 3.
    if (w0 < QYM_KIND_CHAT_FIRST)
        return 0;
    return w0 < QYM_KIND_TIMESYNC ? 4 : 3;
}
}  // namespace

int CQyMulti::GetTop(void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time)
{
    return TakeMessage(*m_state, QyTakeMode::Top, 0, buffer, length, from, to, time);
}

int CQyMulti::GetPrio(int priority, void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time)
{
    return TakeMessage(*m_state, QyTakeMode::Prio, uint32_t(priority), buffer, length, from, to, time);
}

int CQyMulti::GetToPlayer(uint32_t player, void* buffer, uint32_t* length, uint32_t* from, uint32_t* to, int32_t* time)
{
    return TakeMessage(*m_state, QyTakeMode::ToPlayer, player, buffer, length, from, to, time);
}

int CQyMulti::ReceiveThread()
{
    QyMultiState& s = *m_state;
    if (s.threadRuns)
        return 0;
    // Set before the start, since the thread's loop tests it at once.
    s.run = true;
    bool started = s.thread.Start(
        [this]() {
            QyMultiState& st = *m_state;
            while (st.run) {
                // The budget gives Flush its turn after about a second, even under a steady stream
                // of packets.
                ReceiveAll(1000);
                Flush();
                // The wait has a limit so that ReceiveAll and Flush also run about once a second
                // on a quiet line. Without an event to wait for, the loop polls.
                if (st.eventExists && st.eventHandle)
                    st.event.Wait(1000);
                else
                    YieldThread();
            }
            CQyLog::Timed("RcvThreadProc: Thread dieing a natural death");
        },
        ThreadPriority::AboveNormal);
    if (!started) {
        s.run = false;
        return -1;
    }
    s.threadRuns = true;
    return 0;
}

void QyStopReceiveThread(QyMultiState& s)
{
    if (!s.threadRuns)
        return;
    s.run = false;
    // A thread cannot join itself. threadRuns stays set, so a later stop from another thread still
    // joins it.
    if (s.thread.IsCurrent())
        return;  // asked from a callback on the thread itself: it ends after this round
    // Ends the thread's wait at once instead of after up to 1000 ms.
    s.event.Set();
    YieldThread();
    if (!s.thread.Join(2000)) {
        // A thread cannot be killed safely; it ends at the latest after its current round.
        CQyLog::Timed("StopRcv: Terminating Thread due to timeout");
        s.thread.Join();
    }
    CQyLog::Timed("StopRcv: Closing Receive Handle");
    s.threadRuns = false;
}
