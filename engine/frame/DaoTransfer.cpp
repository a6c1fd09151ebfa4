/*
 * Passes one 32-bit result between two threads through a ticket, a mutex and a condition variable.
 * Begin opens a request under a new ticket, Wait sleeps until that ticket is answered or time runs
 * out, and Signal stores the answer and wakes the waiter. The free functions do the same on one
 * shared object.
 */
#include "engine/frame/DaoTransfer.h"

#include <chrono>

#include "model/core/MsgObject.h"
#include "platform/sys/Error.h"

CDaoTransfer::CDaoTransfer(uint32_t timeoutMs) : m_timeoutMs(timeoutMs) {}

void CDaoTransfer::SetTimeout(uint32_t timeoutMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeoutMs = timeoutMs;
}

uint32_t CDaoTransfer::Begin()
{
    // Message serials: the ticket travels as the request's message id and never equals the id
    // of another message.
    const uint32_t ticket = NewMessageId();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outstanding = ticket;
    m_answered = false;
    m_result = 0;
    return ticket;
}

uint32_t CDaoTransfer::Wait(uint32_t ticket)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // If another ticket has taken the slot, the last comparison makes this wait fail instead of
    // returning that request's result.
    const bool answered = ticket != 0 && ticket == m_outstanding &&
                          m_signalled.wait_for(lock, std::chrono::milliseconds(m_timeoutMs), [&] {
                              return m_outstanding != ticket || m_answered;
                          }) &&
                          m_outstanding == ticket;
    const uint32_t result = m_result;
    // Clears only its own request; a newer one stays open.
    if (m_outstanding == ticket) {
        m_outstanding = 0;
        m_answered = false;
        m_result = 0;
    }
    if (!answered)
        throw CStringError("DAO_Transfer: Timeout");
    return result;
}

void CDaoTransfer::Signal(uint32_t ticket, uint32_t result)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first answer counts; a repeated one is dropped.
        if (ticket == 0 || ticket != m_outstanding || m_answered)
            return;
        m_result = result;
        m_answered = true;
    }
    m_signalled.notify_all();
}

CDaoTransfer& GetDaoTransfer()
{
    static CDaoTransfer transfer;
    return transfer;
}

uint32_t BeginDaoTransfer()
{
    return GetDaoTransfer().Begin();
}

uint32_t DAO_Transfer(uint32_t ticket)
{
    return GetDaoTransfer().Wait(ticket);
}

void SignalDaoTransfer(uint32_t ticket, uint32_t result)
{
    GetDaoTransfer().Signal(ticket, result);
}
