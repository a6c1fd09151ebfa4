#pragma once
// The database hand-over between the server thread and the main thread. Database work runs on
// the main thread only: the server opens a request, sends the request message to the hosting
// client stamped with the request's ticket as its message id, and waits; the client's handler
// does the work and answers with the ticket it received and its 32-bit result.
//
//     request.set_id(BeginDaoTransfer());
//     SendNetMsg(request, GetPlayerId(), false);
//     const uint32_t result = DAO_Transfer(request.get_id());
//
// Each result is paired with its request: an answer that comes after its request timed out, or
// that names another request, is dropped and never releases a later wait.
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CDaoTransfer {
public:
    static constexpr uint32_t kTimeoutMs = 180000;

    explicit CDaoTransfer(uint32_t timeoutMs = kTimeoutMs);
    CDaoTransfer(const CDaoTransfer&) = delete;
    CDaoTransfer& operator=(const CDaoTransfer&) = delete;

    // Server thread: opens the next request (only one is outstanding; an earlier one that was
    // never waited for is abandoned) and answers its ticket, never 0.
    uint32_t Begin();
    // Server thread: the result of the request, waiting for it at most the time-out; throws
    // "DAO_Transfer: Timeout". The request is closed either way.
    uint32_t Wait(uint32_t ticket);
    // Main thread: the result of the request with the ticket. A result given before the wait
    // starts is kept for it.
    void Signal(uint32_t ticket, uint32_t result);

    void SetTimeout(uint32_t timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_signalled;
    uint32_t m_timeoutMs;
    uint32_t m_outstanding = 0; // ticket of the open request, 0 when none
    bool m_answered = false;
    uint32_t m_result = 0;
};

// The process-wide hand-over.
CDaoTransfer& GetDaoTransfer();
uint32_t BeginDaoTransfer();
uint32_t DAO_Transfer(uint32_t ticket);
void SignalDaoTransfer(uint32_t ticket, uint32_t result);
