// The network object over the session library and the loop-back plug-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "NetTestSupport.h"
#include "model/messages/MenuMessages.h"
#include "model/messages/TacticMMsgList.h"
#include "support/TempDir.h"

namespace {

// The delivery log is a fixture member, so it outlives the network objects that the test bodies
// hold as locals. That order matters because Attach hands the object a raw pointer to the log as
// its callback context.
class NetObjTest : public ::testing::Test {
protected:
    CDeliveryLog clientLog;
};

} // namespace

TEST_F(NetObjTest, DoesNothingBeforeASession)
{
    auto client = CreateClientNetObj("MarzolTest", 5);
    EXPECT_EQ(NET_ID_NONE, client->GetPlayerId());
    EXPECT_EQ(5u, client->GetPlayerLimit());
    EXPECT_FALSE(client->IsServiceActive());
    EXPECT_FALSE(client->IsSessionActive());
    // The server object is built on the client object and reports the fixed server id at once,
    // before any session exists.
    auto server = CreateServerNetObj(client.get());
    EXPECT_EQ(NET_ID_SERVER, server->GetPlayerId());
    // Even a message in the own store waits for a session.
    EXPECT_FALSE(client->Send(CChatMsg("early", 0), NET_ID_NONE, false));
    clientLog.Attach(*client);
    // Ten steps rather than one, so that a message kept from the early Send would have the chance
    // to show up in the log.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(client->Receive());
    EXPECT_TRUE(clientLog.items.empty());
}

TEST_F(NetObjTest, AMessageToTheOwnIdComesBackThroughTheOwnStore)
{
    // Without the receive thread, the Receive calls below are what moves messages from the own
    // store to the callback.
    auto client = StartClient(false);
    const uint32_t own = client->GetPlayerId();
    ASSERT_NE(NET_ID_NONE, own);
    clientLog.Attach(*client);
    // Send returns false for a message to the own id, yet the message is delivered further down.
    // The result alone therefore does not tell a caller that a message was lost.
    EXPECT_FALSE(client->Send(CChatMsg("to myself", 0), own, false));
    UserInfo user;
    user.setUserName("second");
    EXPECT_FALSE(client->Send(CMenuPlayerLogin_Client(&user), own, false));

    // At most one delivery per step, in store order.
    std::size_t delivered = 0;
    // The loop ends after two deliveries or 20 steps, so a lost message fails the count below
    // instead of hanging the test. Comparing the size with the previous step's size catches a
    // Receive that delivers two messages at once.
    for (int i = 0; i < 20 && clientLog.items.size() < 2; ++i) {
        client->Receive();
        EXPECT_LE(clientLog.items.size(), delivered + 1);
        delivered = clientLog.items.size();
    }
    ASSERT_EQ(2u, clientLog.items.size());
    EXPECT_EQ(own, clientLog.items[0].sender);
    EXPECT_EQ("to myself", Decode<CChatMsg>(*clientLog.items[0].stream).GetText());
    EXPECT_EQ("second", Decode<CMenuPlayerLogin_Client>(*clientLog.items[1].stream).get_user().userName());
    EXPECT_EQ(own, clientLog.items[1].sender);
}

// Messages carry a chain id, and locking an id keeps its messages in the store while others pass.
// Here the batch with id 5 is sent first but arrives second, after the lock is lifted.
TEST_F(NetObjTest, ALockedIdIsHeldBackUntilReleased)
{
    auto client = StartClient(false);
    const uint32_t own = client->GetPlayerId();
    clientLog.Attach(*client);
    CMultiNetMsg batch;
    batch.set_id(5);
    // The lock has to be in place before the first Receive, or the batch would be delivered ahead
    // of the chat message.
    client->LockChainId(5, true);
    client->Send(batch, own, false);
    client->Send(CChatMsg("after the batch", 0), own, false);
    for (int i = 0; i < 20; ++i)
        client->Receive();
    ASSERT_EQ(1u, clientLog.items.size());
    // The header names the message class in the decorated form of Visual C++ type information, so
    // renaming the class would change this text.
    EXPECT_EQ(".?AVCChatMsg@@", clientLog.items[0].name);
    client->LockChainId(5, false);
    ASSERT_TRUE(PumpUntil(*client, [&] { return clientLog.items.size() == 2; }, 2000));
    // The id set on the batch travels with the stream, which proves that the second delivery is
    // the held message and not a repeat of the chat line.
    EXPECT_EQ(5u, clientLog.items[1].stream->GetId());
}

TEST_F(NetObjTest, ClientAndServerObjectsExchangeMessagesThroughTheLibrary)
{
    // This client runs its receive thread, because the messages here pass through the session
    // library and not just the own store. The server object works on the same client's session.
    auto client = StartClient();
    auto server = CreateServerNetObj(client.get());
    CDeliveryLog serverLog;
    serverLog.Attach(*server);
    clientLog.Attach(*client);

    // The same count and seed give the same units each time, so the bytes that arrive can be
    // compared with those that were sent.
    const std::unique_ptr<CUpdateUnitsMsg> update = MakeUnitUpdate(1024, 7);
    EXPECT_TRUE(client->Send(*update, NET_ID_SERVER, true));
    ASSERT_TRUE(PumpUntil(*server, [&] { return !serverLog.items.empty(); }));
    EXPECT_EQ(client->GetPlayerId(), serverLog.items[0].sender);
    // The records are compared as raw memory after decoding, so a single changed byte in one of
    // the 1024 units fails the test.
    EXPECT_TRUE(SameRecords(RecordsOf(*update), RecordsOf(Decode<CUpdateUnitsMsg>(*serverLog.items[0].stream))));
    // Nothing of it reached the client's own side.
    for (int i = 0; i < 30; ++i)
        client->Receive();
    EXPECT_TRUE(clientLog.items.empty());

    EXPECT_TRUE(server->Send(CChatMsg("to all", 0), NET_ID_ALL_CLIENTS, false));
    ASSERT_TRUE(PumpUntil(*client, [&] { return !clientLog.items.empty(); }));
    // A broadcast from the server object carries the server id as sender, although it leaves
    // through the client's session.
    EXPECT_EQ(NET_ID_SERVER, clientLog.items[0].sender);
    EXPECT_EQ("to all", Decode<CChatMsg>(*clientLog.items[0].stream).GetText());
}

TEST_F(NetObjTest, AChatLineArrivesAsALocalChatMessageAndInTheStore)
{
    // One chat line takes two ways: into the delivery callback as a chat message, and into the
    // chat store. The two name different senders. The callback reports the client's own id, while
    // the store keeps the server id.
    auto client = StartClient();
    auto server = CreateServerNetObj(client.get());
    clientLog.Attach(*client);
    // A line longer than a chat packet can carry is cut to fit, not refused.
    EXPECT_TRUE(server->SendChat(NET_ID_ALL_CLIENTS, std::string(5000, 'c')));
    ASSERT_TRUE(PumpUntil(*client, [&] { return !clientLog.items.empty(); }));
    EXPECT_EQ(".?AVCChatMsg@@", clientLog.items[0].name);
    EXPECT_EQ(client->GetPlayerId(), clientLog.items[0].sender); // delivered locally
    const CChatMsg chat = Decode<CChatMsg>(*clientLog.items[0].stream);
    EXPECT_EQ(std::string(255, 'c'), chat.GetText()); // what the chat message holds
    // The sender field inside the message is 0, so the real origin is found in the chat store
    // only.
    EXPECT_EQ(0u, chat.GetSender());
    std::string text;
    uint32_t sender = 0;
    ASSERT_TRUE(client->GetChatStore().Get(0, text, sender));
    EXPECT_EQ(std::string(255, 'c'), text);
    EXPECT_EQ(NET_ID_SERVER, sender);
}

TEST_F(NetObjTest, SessionAndPlayerRecordsKeepToTheirFields)
{
    // The client is set up by hand instead of through StartClient, since the test needs names
    // longer than their fields. Both 40-character names come back with 31 characters.
    auto client = CreateClientNetObj("MarzolTest", 5);
    ASSERT_TRUE(client->StartSinglePlayer());
    EXPECT_TRUE(client->IsServiceActive());
    const std::string name40(40, 'n');
    ASSERT_TRUE(client->CreateAndJoin(name40, std::string(40, 'p'), "text"));
    EXPECT_TRUE(client->IsSessionActive());
    QyMSession_Struct session{};
    // CurrentSession returns 0 on success. The cast reaches the library object behind the
    // interface and relies on the factory creating a CNetObjImpl.
    ASSERT_EQ(0, static_cast<CNetObjImpl&>(*client).Multi().CurrentSession(&session));
    EXPECT_EQ(std::string(31, 'n'), session.name);
    EXPECT_EQ(5, session.maxPlayers);

    CNetPlayerList players;
    client->EnumPlayers(players);
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(1u, client->GetPlayerCount());
    PLAYERINFO* host = players.FindHost();
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(client->GetPlayerId(), host->id);
    EXPECT_EQ(std::string(31, 'p'), host->name);
    // Both searches must return the same address, as they point at one record in the list and not
    // at copies.
    EXPECT_EQ(host, players.FindById(client->GetPlayerId()));
    EXPECT_EQ(nullptr, players.FindById(12345));

    // Close ends the session and the service together and resets the player id to 0. A later
    // Receive is still allowed and returns false.
    client->Close();
    EXPECT_FALSE(client->IsSessionActive());
    EXPECT_FALSE(client->IsServiceActive());
    EXPECT_EQ(0u, client->GetPlayerId());
    EXPECT_FALSE(client->Receive());
}

TEST_F(NetObjTest, StartSinglePlayerFailsWhenTheServiceDoesNotStart)
{
    TempDir empty;
    // The folder is a static setting of the library, and an empty one leaves no plug-in to start.
    // The checks below are EXPECT and not ASSERT, so the reset at the end is reached even when one
    // fails.
    CQyMulti::SetPlugInFolder(empty.path().c_str());
    auto client = CreateClientNetObj("MarzolTest", 5);
    EXPECT_FALSE(client->StartSinglePlayer());
    EXPECT_FALSE(client->IsServiceActive());
    EXPECT_FALSE(client->CreateAndJoin("s", "p", "t"));
    EXPECT_FALSE(client->IsSessionActive());
    CQyMulti::SetPlugInFolder(nullptr);
}

TEST_F(NetObjTest, DestroyingTheServerObjectLeavesTheClientWorking)
{
    auto client = StartClient();
    {
        // The inner scope destroys the first server object while the client lives on. A second one
        // is then created on the same client to show that the session can still be used.
        auto server = CreateServerNetObj(client.get());
        EXPECT_TRUE(server->IsSessionActive());
    }
    EXPECT_TRUE(client->IsSessionActive());
    auto server = CreateServerNetObj(client.get());
    CDeliveryLog serverLog;
    serverLog.Attach(*server);
    client->Send(CChatMsg("still here", 0), NET_ID_SERVER, false);
    ASSERT_TRUE(PumpUntil(*server, [&] { return !serverLog.items.empty(); }));
    EXPECT_EQ("still here", Decode<CChatMsg>(*serverLog.items[0].stream).GetText());
}

TEST_F(NetObjTest, WritesItsLinesIntoAnExistingLog)
{
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The log is opened by a bare file name, so the working directory decides where it lies. It is
    // put back before the temporary directory goes away.
    std::filesystem::current_path(dir.path());
    // The empty file has to exist before the client is created, because the object writes into a
    // log that is already there.
    std::ofstream("NETOBJ.log").flush();
    {
        auto client = StartClient(false);
        const uint32_t own = client->GetPlayerId();
        client->Send(*MakeUnitUpdate(1024, 3), own, false);
        client->Send(*MakeUnitUpdate(1024, 3), NET_ID_SERVER, false);
        client->LockChainId(5, true);
        client->LockChainId(5, false);
        clientLog.Attach(*client);
        PumpUntil(*client, [&] { return !clientLog.items.empty(); }, 2000);
    }
    std::filesystem::current_path(previous);
    // Binary mode keeps the carriage returns, which the expected lines include.
    std::ifstream in(dir.file("NETOBJ.log"), std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    const std::string log = contents.str();
    const std::vector<std::string> expected = {
        "CNetObjImpl instance: ",
        "Launching service single-player\r\n",
        "Joining a session (",
        "[T0001 F0001] SENDING....: .?AVCUpdateUnitsMsg@@\r\n",
        "[Tfffe F0001] SENDING....: .?AVCUpdateUnitsMsg@@\r\n",
        "  COMPRESSION .?AVCUpdateUnitsMsg@@(49204) compressed to ",
        "ChainId: player 1 locking 5\r\n",
        "ChainId: player 1 unlocking 5\r\n",
        "[T0001 F0001] RECEIVING..: .?AVCUpdateUnitsMsg@@\r\n",
    };
    // Each text may stand anywhere in the log, so their order is not checked. On failure the whole
    // log is printed.
    for (const auto& line : expected)
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    // The message to the own id is never cut into blocks.
    EXPECT_EQ(log.find("COMPRESSION"), log.rfind("COMPRESSION"));
}
