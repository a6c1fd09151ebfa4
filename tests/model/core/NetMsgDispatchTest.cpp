/*
 * Checks the dispatcher that picks a handler by the class name in a stream's header.
 * RegisterNetMsgHandler binds an owner's member function to a message class; Dispatch then decodes
 * the stream into a message object and calls that member with the message and the sender. The
 * result of Dispatch tells whether a handler was found, not whether it succeeded: game errors
 * (CStringError) are swallowed and still count as handled, while other exceptions reach the
 * caller. CTestPairMsg's instance counter shows that the decoded object is released on each of
 * these paths.
 */
#include "model/core/NetMsgDispatch.h"
#include "model/core/NetMsgHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "TestMessages.h"
#include "platform/sys/Error.h"

namespace {

// A handler that counts its calls and its own destruction.
class CountingHandler : public CNetMsgHandler {
public:
    // The counters are references into the test, so they must outlive the handler. That lets a
    // test read them after the dispatcher is gone, and lets the const Handle count its calls.
    CountingHandler(int& calls, int& destroyed) : m_calls(calls), m_destroyed(destroyed) {}
    ~CountingHandler() override { ++m_destroyed; }
    void Handle(MSG_net&, uint32_t) const override { ++m_calls; }

private:
    int& m_calls;
    int& m_destroyed;
};

// An owner with the handler members of the test, as an application or phase would have.
class COwnerBase {
public:
    void nmsg_Empty(const CTestEmptyMsg& message, uint32_t sender)
    {
        // Stores the id first and the sender second; the expected pairs depend on this order.
        m_emptyCalls.push_back({message.get_id(), sender});
    }
    std::vector<std::pair<uint32_t, uint32_t>> m_emptyCalls;
};

class COwner : public COwnerBase {
public:
    // Chooses how nmsg_Pair ends: normally, with a game error, or with an exception of another
    // type.
    enum class Then { Keep, ThrowString, ThrowOther };

    void nmsg_Pair(const CTestPairMsg& message, uint32_t sender)
    {
        // Everything is recorded before the throws below, so a test can see that the member ran
        // even when it fails.
        ++m_pairCalls;
        m_lastId = message.get_id();
        m_lastSender = sender;
        m_lastSmall = message.m_small;
        m_lastLarge = message.m_large;
        // Taken while the decoded message is still alive, so it includes that object.
        m_liveDuringCall = CTestPairMsg::s_live;
        if (m_then == Then::ThrowString)
            throw CStringError("COwner::nmsg_Pair: refused");
        if (m_then == Then::ThrowOther)
            throw std::runtime_error("not a game error");
    }

    int m_pairCalls = 0;
    uint32_t m_lastId = 0, m_lastSender = 0, m_lastLarge = 0;
    uint16_t m_lastSmall = 0;
    int m_liveDuringCall = 0;
    Then m_then = Then::Keep;
};

std::unique_ptr<MSG_net> Received(const CMsgObject& message)
{
    // The clone stands at the body, as a received stream does; the stream from to_net itself
    // stands at 0.
    return message.to_net()->Clone();
}

TEST(CNetMsgDispatch, SecondHandlerForAClassIsRefusedAndFreed)
{
    int firstCalls = 0, secondCalls = 0, firstGone = 0, secondGone = 0;
    {
        CNetMsgDispatch dispatch;
        // Returns 1 when the handler was added and 0 when the class already has one. The message
        // is only a prototype that supplies the class name.
        EXPECT_EQ(dispatch.RegisterHandler(CTestEmptyMsg(), std::make_unique<CountingHandler>(firstCalls, firstGone)), 1);
        EXPECT_EQ(dispatch.RegisterHandler(CTestEmptyMsg(), std::make_unique<CountingHandler>(secondCalls, secondGone)), 0);
        // Ownership passes with the call even on refusal: the second handler is already destroyed
        // here, while the first stays in use.
        EXPECT_EQ(secondGone, 1);
        EXPECT_EQ(firstGone, 0);

        auto stream = Received(CTestEmptyMsg());
        EXPECT_TRUE(dispatch.Dispatch(*stream, 1));
        EXPECT_EQ(firstCalls, 1);
        EXPECT_EQ(secondCalls, 0);
    }
    EXPECT_EQ(firstGone, 1); // the dispatcher deleted the handler it held
}

TEST(CNetMsgDispatch, UnknownClassIsNotHandledAndStreamUntouched)
{
    COwner owner;
    CNetMsgDispatch dispatch;
    RegisterNetMsgHandler<CTestPairMsg>(dispatch, &owner, &COwner::nmsg_Pair);

    auto stream = Received(CTestChatMsg("hi"));
    EXPECT_FALSE(dispatch.Dispatch(*stream, 2));
    // The position is still at the body, so another dispatcher can be offered the same stream, as
    // happens below with an empty one.
    EXPECT_EQ(stream->Tell(), 44u);
    EXPECT_EQ(owner.m_pairCalls, 0);

    CNetMsgDispatch empty;
    EXPECT_FALSE(empty.Dispatch(*stream, 2));
}

TEST(CNetMsgDispatch, BoundMemberGetsSenderAndHeaderId)
{
    COwner owner;
    CNetMsgDispatch dispatch;
    EXPECT_EQ(RegisterNetMsgHandler<CTestPairMsg>(dispatch, &owner, &COwner::nmsg_Pair), 1);
    // The duplicate rule also holds for bound members, even for an identical binding.
    EXPECT_EQ(RegisterNetMsgHandler<CTestPairMsg>(dispatch, &owner, &COwner::nmsg_Pair), 0);
    // A member of the owner's base class binds with the derived owner.
    EXPECT_EQ(RegisterNetMsgHandler<CTestEmptyMsg>(dispatch, &owner, &COwnerBase::nmsg_Empty), 1);

    CTestPairMsg sent(0x1234, 0xA1B2C3D4);
    sent.set_id(99);
    auto stream = Received(sent);
    EXPECT_TRUE(dispatch.Dispatch(*stream, 65534));
    EXPECT_EQ(owner.m_pairCalls, 1);
    EXPECT_EQ(owner.m_lastSender, 65534u);
    EXPECT_EQ(owner.m_lastId, 99u);
    EXPECT_EQ(owner.m_lastSmall, 0x1234);
    EXPECT_EQ(owner.m_lastLarge, 0xA1B2C3D4u);

    CTestEmptyMsg empty;
    empty.set_id(4);
    auto emptyStream = Received(empty);
    EXPECT_TRUE(dispatch.Dispatch(*emptyStream, 3));
    EXPECT_EQ(owner.m_emptyCalls, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 3}}));
}

TEST(CNetMsgDispatch, GameErrorOfAHandlerIsDroppedAndCountsAsHandled)
{
    COwner owner;
    owner.m_then = COwner::Then::ThrowString;
    CNetMsgDispatch dispatch;
    RegisterNetMsgHandler<CTestPairMsg>(dispatch, &owner, &COwner::nmsg_Pair);

    const CTestPairMsg sent(1, 2);
    // Counted after the registration and after sent exists, so that only objects made by Dispatch
    // change the number.
    const int liveBefore = CTestPairMsg::s_live;
    auto stream = Received(sent);
    EXPECT_TRUE(dispatch.Dispatch(*stream, 1));
    EXPECT_EQ(owner.m_pairCalls, 1);
    // Exactly one more object during the call: the message decoded for the member.
    EXPECT_EQ(owner.m_liveDuringCall, liveBefore + 1);
    EXPECT_EQ(CTestPairMsg::s_live, liveBefore); // the handler's message object is gone
}

TEST(CNetMsgDispatch, DecodingErrorIsDroppedBeforeTheMemberRuns)
{
    COwner owner;
    CNetMsgDispatch dispatch;
    RegisterNetMsgHandler<CTestPairMsg>(dispatch, &owner, &COwner::nmsg_Pair);

    // The pair message's class name over a body of one byte.
    ImplMSG_net shortStream(".?AVCTestPairMsg@@", 0);
    // The two bytes satisfy the 16-bit field, and the 32-bit field that follows finds nothing
    // left. Decoding therefore fails halfway, with the message object already built.
    shortStream.WriteShort(1);
    shortStream.Finish();
    auto stream = shortStream.Clone();
    const int liveBefore = CTestPairMsg::s_live;
    // Handled, although the member never ran: a binding for the class existed, and the decoding
    // error was dropped like any other game error.
    EXPECT_TRUE(dispatch.Dispatch(*stream, 1));
    EXPECT_EQ(owner.m_pairCalls, 0);
    EXPECT_TRUE(stream->ReadPastEnd());
    EXPECT_EQ(CTestPairMsg::s_live, liveBefore);
}

TEST(CNetMsgDispatch, OtherExceptionsPassThrough)
{
    COwner owner;
    owner.m_then = COwner::Then::ThrowOther;
    CNetMsgDispatch dispatch;
    RegisterNetMsgHandler<CTestPairMsg>(dispatch, &owner, &COwner::nmsg_Pair);
    const int liveBefore = CTestPairMsg::s_live;
    auto stream = Received(CTestPairMsg(1, 2));
    EXPECT_THROW(dispatch.Dispatch(*stream, 1), std::runtime_error);
    // The object is released even though the exception travels through Dispatch to the caller. The
    // temporary used for sending was counted after liveBefore and is gone by now as well.
    EXPECT_EQ(CTestPairMsg::s_live, liveBefore);
}

TEST(CNetMsgDispatch, RefusesANullHandlerAndAnUndeclaredPrototype)
{
    int calls = 0, gone = 0;
    CNetMsgDispatch dispatch;
    EXPECT_THROW(dispatch.RegisterHandler(CTestEmptyMsg(), nullptr), CStringError);
    EXPECT_THROW(dispatch.RegisterHandler(CTestUndeclaredMsg(), std::make_unique<CountingHandler>(calls, gone)),
                 CStringError);
    // The handler is freed although the registration threw, so a failed call leaves nothing for
    // the caller to clean up.
    EXPECT_EQ(gone, 1);
}

} // namespace
