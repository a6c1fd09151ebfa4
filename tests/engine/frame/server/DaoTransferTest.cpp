// The database hand-over: one outstanding request, each result paired with its request.
#include <gtest/gtest.h>

#include <thread>

#include "engine/frame/DaoTransfer.h"
#include "platform/sys/Error.h"

namespace {

// A short wait stands for the 180000 ms of the game.
constexpr uint32_t kShortMs = 30;

void ExpectTimeout(CDaoTransfer& transfer, uint32_t ticket)
{
    try {
        transfer.Wait(ticket);
        FAIL() << "the wait returned without an answer";
    } catch (const CStringError& e) {
        EXPECT_EQ("DAO_Transfer: Timeout", e.text());
    }
}

} // namespace

TEST(DaoTransferTest, AnAnswerGivenBeforeTheWaitIsKeptForIt)
{
    CDaoTransfer transfer(kShortMs);
    const uint32_t ticket = transfer.Begin();
    EXPECT_NE(0u, ticket);
    transfer.Signal(ticket, 17);
    EXPECT_EQ(17u, transfer.Wait(ticket));
}

TEST(DaoTransferTest, SuccessiveRequestsEachGetTheirOwnResult)
{
    CDaoTransfer transfer(kShortMs);
    const uint32_t first = transfer.Begin();
    transfer.Signal(first, 1);
    EXPECT_EQ(1u, transfer.Wait(first));
    const uint32_t second = transfer.Begin();
    EXPECT_NE(first, second);
    // Nothing of the first answer is left for the second request.
    ExpectTimeout(transfer, second);
    const uint32_t third = transfer.Begin();
    transfer.Signal(third, 0);
    EXPECT_EQ(0u, transfer.Wait(third));
}

TEST(DaoTransferTest, WithoutAnAnswerTheWaitTimesOut)
{
    CDaoTransfer transfer(kShortMs);
    const auto start = std::chrono::steady_clock::now();
    ExpectTimeout(transfer, transfer.Begin());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kShortMs));
}

TEST(DaoTransferTest, ALateAnswerNeverReleasesTheNextRequest)
{
    CDaoTransfer transfer(kShortMs);
    const uint32_t timedOut = transfer.Begin();
    ExpectTimeout(transfer, timedOut);
    const uint32_t next = transfer.Begin();
    transfer.Signal(timedOut, 99); // the client finishes the abandoned request
    ExpectTimeout(transfer, next);

    const uint32_t last = transfer.Begin();
    transfer.Signal(timedOut, 98);
    transfer.Signal(last, 5);
    transfer.Signal(last, 6); // a second answer to one request is not taken
    EXPECT_EQ(5u, transfer.Wait(last));
    EXPECT_THROW(transfer.Wait(last), CStringError); // closed once answered
}

TEST(DaoTransferTest, TheMainThreadReleasesTheWaitingServerThread)
{
    CDaoTransfer transfer(5000);
    const uint32_t ticket = transfer.Begin();
    std::thread main([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        transfer.Signal(ticket, 0xCAFE);
    });
    EXPECT_EQ(0xCAFEu, transfer.Wait(ticket));
    main.join();
}

TEST(DaoTransferTest, TheProcessWideHandOverWaits180000Ms)
{
    EXPECT_EQ(180000u, CDaoTransfer::kTimeoutMs);
    const uint32_t ticket = BeginDaoTransfer();
    SignalDaoTransfer(ticket, 3);
    EXPECT_EQ(3u, DAO_Transfer(ticket));
}
