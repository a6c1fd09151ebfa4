/*
 * Checks the per-screen tables that pass messages on to user interface code. Unlike the stream
 * dispatcher, these tables receive message objects that are already decoded and pick the binding
 * by the object's class name. Each screen owns its table and fills it in RegisterHandlers, which
 * must run before Dispatch can find anything. A class may be bound more than once, but the first
 * binding serves. Game errors from a member are dropped and count as handled, while other
 * exceptions pass to the caller.
 */
#include "model/core/NetMsgInterfHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestMessages.h"
#include "platform/sys/Error.h"

namespace {

// Two screens with bindings for the same class, as a strategic view and a map screen have.
class CTestScreen {
public:
    explicit CTestScreen(std::string name) : m_name(std::move(name)) {}

    void RegisterHandlers()
    {
        // The bindings call back through this pointer, so a screen must stay at its address for as
        // long as its table is used.
        RegisterNetMsgInterfHandler<CTestChatMsg>(m_table, this, &CTestScreen::nmsg_Chat);
        RegisterNetMsgInterfHandler<CTestPairMsg>(m_table, this, &CTestScreen::nmsg_Pair);
    }
    CNetMsgInterfHandlerTable& GetHandlerTable() { return m_table; }

    void nmsg_Chat(const CTestChatMsg& message, uint32_t sender) { m_seen.push_back(m_name + ":" + message.m_text + ":" + std::to_string(sender)); }
    void nmsg_ChatAgain(const CTestChatMsg&, uint32_t) { m_seen.push_back(m_name + ":again"); }
    void nmsg_Pair(const CTestPairMsg& message, uint32_t)
    {
        // The small field selects the outcome: 1 throws a game error, 2 a foreign exception, and
        // other values are recorded as seen.
        if (message.m_small == 1)
            throw CStringError("CTestScreen::nmsg_Pair: refused");
        if (message.m_small == 2)
            throw std::logic_error("fault");
        m_seen.push_back(m_name + ":pair");
    }

    std::vector<std::string> m_seen;

private:
    std::string m_name;
    CNetMsgInterfHandlerTable m_table;
};

TEST(CNetMsgInterfHandlerTable, ScreensAreIndependent)
{
    CTestScreen strat("strat"), map("map");
    strat.RegisterHandlers();
    map.RegisterHandlers();
    EXPECT_EQ(strat.GetHandlerTable().count(), 2u);

    EXPECT_TRUE(map.GetHandlerTable().Dispatch(CTestChatMsg("hello"), 7));
    EXPECT_EQ(map.m_seen, (std::vector<std::string>{"map:hello:7"}));
    EXPECT_TRUE(strat.m_seen.empty());
}

TEST(CNetMsgInterfHandlerTable, FirstBindingServesAndUnknownIsIgnored)
{
    CTestScreen screen("s");
    screen.RegisterHandlers();
    // A second binding for the chat class is accepted and counted, 3 instead of 2, whereas the
    // stream dispatcher refuses one.
    EXPECT_TRUE(RegisterNetMsgInterfHandler<CTestChatMsg>(screen.GetHandlerTable(), &screen, &CTestScreen::nmsg_ChatAgain));
    EXPECT_EQ(screen.GetHandlerTable().count(), 3u);

    EXPECT_TRUE(screen.GetHandlerTable().Dispatch(CTestChatMsg("x"), 1));
    // The entry lacks the "again" mark, so the later binding was stored but not called.
    EXPECT_EQ(screen.m_seen, (std::vector<std::string>{"s:x:1"}));

    EXPECT_FALSE(screen.GetHandlerTable().Dispatch(CTestEmptyMsg(), 1));
    EXPECT_EQ(screen.GetHandlerTable().lookup(".?AVCTestEmptyMsg@@"), nullptr);
}

TEST(CNetMsgInterfHandlerTable, GameErrorsAreDroppedOthersPass)
{
    CTestScreen screen("s");
    screen.RegisterHandlers();
    EXPECT_TRUE(screen.GetHandlerTable().Dispatch(CTestPairMsg(1, 0), 1));
    EXPECT_THROW(screen.GetHandlerTable().Dispatch(CTestPairMsg(2, 0), 1), std::logic_error);
    // The table still works after both failures. Only this message gets as far as the recording
    // line, hence the single entry in m_seen.
    EXPECT_TRUE(screen.GetHandlerTable().Dispatch(CTestPairMsg(3, 0), 1));
    EXPECT_EQ(screen.m_seen, (std::vector<std::string>{"s:pair"}));
}

TEST(CNetMsgInterfHandler_template, RefusesAMessageOfAnotherClass)
{
    CTestScreen screen("s");
    // Called directly, without the table's lookup by name, so the binding's own class check is
    // what must stop the wrong message.
    CNetMsgInterfHandler_template<CTestChatMsg, CTestScreen> binding(&screen, &CTestScreen::nmsg_Chat);
    EXPECT_THROW(binding.Handle(CTestPairMsg(), 1), CStringError);
    EXPECT_TRUE(screen.m_seen.empty());
}

// Counts destruction so that the table's ownership shows.
class CountingInterfHandler : public CNetMsgInterfHandler {
public:
    explicit CountingInterfHandler(int& destroyed) : m_destroyed(destroyed) {}
    ~CountingInterfHandler() override { ++m_destroyed; }
    void Handle(const CMsgObject&, uint32_t) const override {}

private:
    int& m_destroyed;
};

TEST(CNetMsgInterfHandlerTable, OwnsItsBindings)
{
    int destroyed = 0;
    {
        CNetMsgInterfHandlerTable table;
        table.insert(".?AVCTestChatMsg@@", std::make_unique<CountingInterfHandler>(destroyed));
        // Same key as above: the table keeps both objects and does not replace the first.
        table.insert(".?AVCTestChatMsg@@", std::make_unique<CountingInterfHandler>(destroyed));
    }
    // Leaving the block destroys the table, and with it both bindings, including the one that
    // would never be called.
    EXPECT_EQ(destroyed, 2);
}

} // namespace
