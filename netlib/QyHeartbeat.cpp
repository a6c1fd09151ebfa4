// The time base shared with the host, the heartbeat and the periodic resend check.
#include "netlib/QyClock.h"
#include "netlib/QyInternal.h"
#include "netlib/QyLog.h"

namespace {

// Value-initialised, so the fields not set here go out as zero.
QyMServer_Struct LostRecord()
{
    QyMServer_Struct record{};
    record.code = QYM_SYS_SESSION_LOST;
    record.player = QYM_ID_HOST;
    return record;
}

}  // namespace

int32_t CQyMulti::Now()
{
    return CQyClock::Now();
}

// The addressee decides the direction. Sent to the host, the record is a request carrying the
// caller's own id; sent to anyone else, it is the host's answer with its current time in extra.
// QyHBCheck uses the request as the client's heartbeat.
void CQyMulti::SendTimeSync(uint32_t to)
{
    QyMServer_Struct record{};
    record.code = QYM_SYS_TIMESYNC;
    if (to == QYM_ID_HOST) {
        uint32_t own = m_state->ownId;
        record.player = own;
        CQyLog::Plain("  Requesting Time Sync %d", 0);
        SendSys(own, QYM_ID_HOST, &record);
    } else {
        record.player = QYM_ID_HOST;
        int32_t now = Now();
        record.extra = uint32_t(now);
        CQyLog::Plain("  Responding to Sync request %d", now);
        SendSys(QYM_ID_HOST, to, &record);
    }
}

// Derives the beat and the resend interval from one time-out, using whole-number division. For
// 10000 the beat is 1666 and the resend interval 3332, so several beats fit into one time-out and
// a single lost one does not end the session. Zero stops beats and deadlines but puts the resend
// interval back to its default, because resends go on without a heartbeat.
void CQyMulti::HeartBeatControl(uint32_t timeoutMs)
{
    QyMultiState& s = *m_state;
    if (timeoutMs == 0) {
        s.timeout = 0;
        s.beat = 0;
        s.resendInterval = QY_DEFAULT_RESEND_MS;
        return;
    }
    uint32_t timeout = timeoutMs < 6000 ? 6000 : timeoutMs;
    s.timeout = timeout;
    s.beat = timeout / 6;
    s.resendInterval = 2 * (timeout / 6);
}

// Notes a sign of life. The host stamps the sender's player record, while a client moves its
// deadline only for packets from the host, since other players say nothing about the host's
// health.
void QyHeartbeatHeard(CQyMulti& multi, uint32_t from)
{
    QyMultiState& s = *multi.State();
    if (s.beat == 0 || !s.heartbeatActive)
        return;
    int32_t now = multi.Now();
    if (s.host) {
        s.players.Walk(
            [](QyPacketNode* node, void* context, void*) -> int {
                node->key[QyKey::RTime] = uint32_t(*static_cast<int32_t*>(context));
                return 0;
            },
            from, QyKey::RId, &now, nullptr);
    } else if (from == QYM_ID_HOST) {
        s.hostDeadline = now + int32_t(s.timeout.load());
    }
}

// Has to be called repeatedly. The client's beat is tested on every call, but resends and the
// search for silent peers run once per resend interval. With a time-out of 6000 that interval is
// 2000, so a loss can be noticed some 2000 ms after the time-out has passed.
void QyHBCheck(CQyMulti& multi)
{
    QyMultiState& s = *multi.State();
    if (!s.heartbeatActive)
        return;
    uint32_t beat = s.beat;
    if (beat != 0 && !s.host && QyTimeDiff(s.nextBeat, multi.Now()) < 0) {
        // Counted from now and not from the missed moment, so a long pause causes one beat instead
        // of a burst.
        s.nextBeat = multi.Now() + int32_t(beat);
        CQyLog::Timed("Heartbeat: Thump!!!");
        multi.SendTimeSync(QYM_ID_HOST);
    }
    double raw = CQyClock::RawTime();
    if (s.nextResendCheck.load() > raw)
        return;
    s.nextResendCheck = raw + double(s.resendInterval.load());
    // Comes before the beat test so that resends continue when the heartbeat is turned off.
    multi.GuaranteedReceived(0);
    if (beat == 0)
        return;
    if (s.host) {
        struct Late {
            int32_t now;
            int32_t timeout;
            uint32_t id = 0;
            bool found = false;
        };
        // Each walk picks out one late player and the deletion happens after the walk has ended,
        // so the list is not changed while it is being walked. The loop repeats with a fresh time
        // until no record is late.
        for (;;) {
            Late late{multi.Now(), int32_t(s.timeout.load())};
            s.players.WalkAll(
                [](QyPacketNode* node, void* context, void*) -> int {
                    Late& l = *static_cast<Late*>(context);
                    // With a last sign at 10000 and a time-out of 6000, the player is still in
                    // time at 16000 and late at 16001.
                    if (QyTimeDiff(int32_t(node->key[QyKey::RTime]) + l.timeout, l.now) < 0) {
                        l.id = node->key[QyKey::RId];
                        l.found = true;
                        return 0;
                    }
                    return 1;
                },
                &late, nullptr);
            if (!late.found)
                break;
            CQyLog::Timed("HBCheck: Destroy %08x", late.id);
            // The record goes first, so that a refused delete cannot report the player again.
            s.players.TakeByKey(late.id, QyKey::RId, nullptr);
            multi.DeletePlayer(late.id);
            QyMServer_Struct record = LostRecord();
            multi.SendSys(QYM_ID_HOST, QYM_ID_ALL, &record);
            QyDeliverSystem(multi, &record, sizeof record, QYM_ID_HOST, QYM_ID_HOST);
        }
    } else {
        int32_t deadline = s.hostDeadline;
        // Zero means that no deadline is set.
        if (deadline != 0 && QyTimeDiff(deadline, multi.Now()) < 0) {
            QyMServer_Struct record = LostRecord();
            QyDeliverSystem(multi, &record, sizeof record, QYM_ID_HOST, s.ownId);
            // Cleared so that the loss is reported once; the next packet from the host sets a new
            // deadline.
            s.hostDeadline = 0;
        }
    }
}
