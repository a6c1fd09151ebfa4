// The chat transport (relay, block list, word filter) and the chat command manager.
#include "NetlibTestSupport.h"
#include "netlib/QyChatManager.h"
#include "netlib/QyPlayerList.h"

namespace {

// A chat text found among the packets the fake plug-in was given to send. from and to are the
// packet's own addresses; finalTo and originalFrom come from the payload and name the reader and
// the writer, which differ from the addresses when the host stands between.
struct ChatOut {
    uint32_t from, to;
    uint32_t advice, flags, finalTo, originalFrom;
    std::string text;
};

std::vector<ChatOut> SentChats()
{
    std::vector<ChatOut> out;
    for (const SentPacket& p : FakeSentPackets()) {
        QYNetValues v = QyUnpackHeader(p.bytes.data());
        const uint8_t* c = p.bytes.data() + 12;
        // The payload starts after the 12-byte header. Five 4-byte fields and at least four bytes
        // of text area make 24, so the length is tested before a field is read.
        if (v.length < 24 || QyGetLong(c) != QYM_KIND_CHAT_TEXT)
            continue;
        out.push_back({p.from, p.to, QyGetLong(c + 4), QyGetLong(c + 8), QyGetLong(c + 12), QyGetLong(c + 16),
                       std::string(reinterpret_cast<const char*>(c + 20))});
    }
    return out;
}

// Builds a chat payload as SentChats reads it: kind at 0, flags at 8, finalTo at 12, originalFrom
// at 16, text at 20. The advice at 4 stays zero. The size is the text plus 24, so four zero bytes
// follow the text and end it: "hi" gives 26 bytes.
std::string ChatPacket(uint32_t flags, uint32_t finalTo, uint32_t originalFrom, const std::string& text)
{
    std::string p(text.size() + 24, '\0');
    uint8_t* b = reinterpret_cast<uint8_t*>(p.data());
    QyPutLong(b, QYM_KIND_CHAT_TEXT);
    QyPutLong(b + 8, flags);
    QyPutLong(b + 12, finalTo);
    QyPutLong(b + 16, originalFrom);
    std::memcpy(b + 20, text.data(), text.size());
    return p;
}

class QyChat : public FakeServiceTest {
protected:
    // Call this after StartClient, since the list and the manager both work on m_multi. The fake's
    // players must be added before UpdatePlayerList, which fills the list from them.
    void MakeManager()
    {
        QyFakeAddPlayer(1, "Ann");
        QyFakeAddPlayer(2, "Bob");
        m_list.UpdatePlayerList(m_multi.get());
        m_manager = std::make_unique<CQyChatManager>(m_multi.get());
        m_manager->SetPlayerList(&m_list);
    }
    int Run(const char* line, uint32_t player = 3)
    {
        // Emptied first, so that text from an earlier command can't be taken for this one's
        // output.
        m_output[0] = 0;
        return m_manager->ProcessUserText(line, player, &m_list, m_output);
    }
    void TearDown() override
    {
        // The manager was given the raw m_multi pointer, so it goes before the base class destroys
        // that object.
        m_manager.reset();
        FakeServiceTest::TearDown();
    }

    CQyPlayerList m_list;
    std::unique_ptr<CQyChatManager> m_manager;
    char m_output[QY_CHAT_OUTPUT_SIZE];
};

TEST_F(QyChat, AClientSendsItsChatThroughTheHost)
{
    StartClient(3);
    ASSERT_EQ(0, m_multi->SendSzChat(3, 4, "hello"));
    std::vector<ChatOut> sent = SentChats();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(3u, sent[0].from);
    // 0xfffe addresses the host. The packet goes there although the text is for player 4, who is
    // named only in finalTo.
    EXPECT_EQ(0xfffeu, sent[0].to);
    EXPECT_EQ(1u, sent[0].flags);
    EXPECT_EQ(0xfffe0000u, sent[0].advice);
    EXPECT_EQ(4u, sent[0].finalTo);
    EXPECT_EQ(3u, sent[0].originalFrom);
    EXPECT_EQ("hello", sent[0].text);
}

TEST_F(QyChat, TheHostRelaysChatAndEchoesItToTheSender)
{
    StartHost();
    std::string chat = ChatPacket(1, 4, 3, "relay me");
    // Each injected packet takes the next sequence number, 2, 3 and then 4, as in one peer's
    // stream.
    Inject(3, 0xfffe, MakePacket(2, 0, 1, chat, 0, QY_TAG_UNACKED));
    EXPECT_EQ(-22, Drain());
    std::vector<ChatOut> sent = SentChats();
    // One packet is the forwarded text for player 4, the other the echo to player 3. The forwarded
    // one has finalTo reset to 0.
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(3u, sent[0].from);  // forwarded in the name of its sender
    EXPECT_EQ(4u, sent[0].to);
    EXPECT_EQ(0u, sent[0].finalTo);
    EXPECT_EQ(0xfffeu, sent[1].from);
    EXPECT_EQ(3u, sent[1].to);
    EXPECT_EQ(0, m_multi->CheckMessages());  // relay only
    // With the relay-only flag off the host's caller sees the chat too.
    EXPECT_EQ(0, m_multi->BlockChat(0xfffe, 0));
    Inject(3, 0xfffe, MakePacket(3, 0, 1, chat, 0, QY_TAG_UNACKED));
    EXPECT_EQ(-22, Drain());
    int kind = 0;
    uint32_t from = 0;
    // The chat was for player 4, yet it now also waits for 0xfffe, with player 3 reported as the
    // sender.
    Take(*m_multi, 0xfffe, &from, &kind);
    EXPECT_EQ(4, kind);
    EXPECT_EQ(3u, from);
    // Relayed chat coming back to the host is consumed.
    Inject(3, 0xfffe, MakePacket(4, 0, 1, ChatPacket(1, 0, 3, "again"), 0, QY_TAG_UNACKED));
    // The packet above has finalTo 0, just as the host's own forwarding writes it. Such a chat is
    // neither sent on nor delivered, even with the relay-only flag off. Clearing the record here
    // leaves only what this Drain sends.
    QyFakeClearSent();
    EXPECT_EQ(-22, Drain());
    EXPECT_TRUE(SentChats().empty());
    EXPECT_EQ(0, m_multi->CheckMessages());
}

TEST_F(QyChat, OnlyTheHostSetsItsRelayFlag)
{
    StartClient(3);
    // For the address 0xfffe BlockChat sets the relay flag instead of blocking a sender, and a
    // client is refused with -17.
    EXPECT_EQ(-17, m_multi->BlockChat(0xfffe, 0));
}

TEST_F(QyChat, TheWordFilterReplacesOrBlocksPlainText)
{
    StartClient(3);
    // Captured by reference, so every call of receive uses a new sequence number.
    uint32_t seq = 2;
    auto receive = [&](uint32_t flags, const std::string& text) {
        // The packet comes from the host, as relayed chat does, while player 5 is its writer.
        Inject(0xfffe, 3, MakePacket(seq++, 0, 1, ChatPacket(flags, 0, 5, text), 0, QY_TAG_UNACKED));
        EXPECT_EQ(-22, Drain());
        uint32_t from = 0;
        std::string got = Take(*m_multi, 3, &from);
        // Take returns its error code in this form, such as "<-22>" when nothing is waiting.
        if (got[0] == '<')
            return got;
        EXPECT_EQ(5u, from);  // the original sender
        // Skips the five fields before the text; c_str() then ends it at the first zero byte.
        return std::string(got.c_str() + 20);
    };
    EXPECT_EQ("Darn it", receive(1, "Darn it"));
    m_multi->FilterChat(1);
    // Mode 1 puts "XxXx" over the word and delivers the rest. The match depends on case: "darn"
    // passes below.
    EXPECT_EQ("XxXx it", receive(1, "Darn it"));
    EXPECT_EQ("Darn it", receive(0x40001, "Darn it"));  // a say command is not plain text
    EXPECT_EQ("darn it", receive(1, "darn it"));
    m_multi->FilterChat(2);
    // Mode 2 drops the whole message, so there is nothing for Take to fetch.
    EXPECT_EQ("<-22>", receive(1, "Darn it"));
    EXPECT_EQ("fine", receive(1, "fine"));
}

TEST_F(QyChat, BlockedSendersAreDroppedAndTheListStaysPacked)
{
    StartClient(3);  // the fake's session has room for 4 players
    uint32_t seq = 2;
    auto arrives = [&](uint32_t sender) {
        Inject(0xfffe, 3, MakePacket(seq++, 0, 1, ChatPacket(1, 0, sender, "hi"), 0, QY_TAG_UNACKED));
        EXPECT_EQ(-22, Drain());
        return Take(*m_multi, 3)[0] != '<';
    };
    // Blocking 5, 6 and 7 and then releasing 6 takes an entry out of the middle; 7, which came
    // after it, must still be found. Two entries remain, 8 and 9 bring the list to four, and 10 no
    // longer fits.
    for (uint32_t id : {5u, 6u, 7u})
        EXPECT_EQ(0, m_multi->BlockChat(id, 1));
    EXPECT_EQ(0, m_multi->BlockChat(6, 0));
    EXPECT_EQ(1, m_multi->ChatBlocked(5));
    EXPECT_EQ(0, m_multi->ChatBlocked(6));
    EXPECT_EQ(1, m_multi->ChatBlocked(7));
    EXPECT_FALSE(arrives(7));
    EXPECT_TRUE(arrives(6));
    EXPECT_EQ(0, m_multi->BlockChat(8, 1));
    EXPECT_EQ(0, m_multi->BlockChat(9, 1));
    EXPECT_EQ(-1, m_multi->BlockChat(10, 1));  // full
    // Blocking 0xfffd, all players, succeeds although the list is full, and it stops player 6, who
    // has no entry of his own.
    EXPECT_EQ(0, m_multi->BlockChat(0xfffd, 1));
    EXPECT_FALSE(arrives(6));
    m_multi->CloseSession();
    // Closing the session also empties the block list.
    EXPECT_EQ(0, m_multi->ChatBlocked(5));
}

TEST_F(QyChat, SayAndAskCommands)
{
    StartClient(3);
    MakeManager();
    EXPECT_EQ(0, Run("/say Hello there."));
    EXPECT_EQ(0, Run("/say Is it?"));
    EXPECT_EQ(0, Run("/ASK why??"));
    EXPECT_EQ(0, Run("plain words."));
    EXPECT_EQ(0, Run("/unknown words"));
    EXPECT_EQ(0, Run("/emote waves"));
    EXPECT_EQ(0, Run("/emote' hat"));
    std::vector<ChatOut> sent = SentChats();
    ASSERT_EQ(7u, sent.size());
    struct Expect {
        uint32_t flags;
        const char* text;
    } expected[] = {{0x40001, "Hello there"}, {0x140001, "Is it"}, {0x140001, "why?"}, {0x40001, "plain words"},
                    {0x40001, "/unknown words"}, {0x240001, "waves"}, {0x440001, "hat"}};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(expected[i].flags, sent[i].flags) << i;
        EXPECT_EQ(expected[i].text, sent[i].text) << i;
        // These commands name no recipient, so the text goes to 0xfffd, all players.
        EXPECT_EQ(0xfffdu, sent[i].finalTo) << i;
        EXPECT_EQ(3u, sent[i].from) << i;
    }
}

TEST_F(QyChat, TextsAreCutTo255Characters)
{
    StartClient(3);
    MakeManager();
    // The limit applies to the text after the keyword: of 300 letters, 255 are sent.
    std::string line = "/say " + std::string(300, 'w');
    Run(line.c_str());
    ASSERT_EQ(1u, SentChats().size());
    EXPECT_EQ(255u, SentChats()[0].text.size());
}

TEST_F(QyChat, WhisperNeedsKnownRecipients)
{
    StartClient(3);
    MakeManager();
    // Names match in any case, and each known one gets a packet of its own. "nobody" is skipped
    // without failing the command.
    EXPECT_EQ(0, Run("/whisper [ann BOB nobody] psst"));
    std::vector<ChatOut> sent = SentChats();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(1u, sent[0].finalTo);
    EXPECT_EQ(2u, sent[1].finalTo);
    EXPECT_EQ(0x810001u, sent[0].flags);
    EXPECT_EQ("psst", sent[1].text);
    QyFakeClearSent();
    // Without the closing bracket no recipient is read. The command then returns 1, with a message
    // for the user, and sends nothing.
    EXPECT_EQ(1, Run("/whisper [ann BOB psst"));
    EXPECT_STREQ("No recepients for the whisper\n", m_output);
    EXPECT_EQ(1, Run("/whisper"));
    EXPECT_TRUE(SentChats().empty());
    // Without brackets only the first word is a recipient; the rest is the text.
    EXPECT_EQ(0, Run("/whisper Ann one name"));
    ASSERT_EQ(1u, SentChats().size());
    EXPECT_EQ("one name", SentChats()[0].text);
}

TEST_F(QyChat, ValidatorsReadTheRecipientList)
{
    StartClient(3);
    MakeManager();
    int prefix = -1, valid = -1;
    EXPECT_EQ(1, m_manager->ValidateCommandParameters("/whisper [Ann] hi", 3, &prefix, &valid));
    // The prefix runs through the end of the recipient list: 8 characters of "/whisper", a space
    // and 5 of "[Ann]" make 14. "/blockon Zed" gives 8 + 1 + 3 = 12.
    EXPECT_EQ(14, prefix);
    EXPECT_EQ(1, valid);
    EXPECT_EQ(1, m_manager->ValidateCommandParameters("/blockon Zed", 3, &prefix, &valid));
    EXPECT_EQ(12, prefix);
    // An unknown name still returns 1, since the form is right; only the valid count or flag stays
    // 0.
    EXPECT_EQ(0, valid);
    EXPECT_EQ(0, m_manager->ValidateCommandParameters("/whisper", 3, &prefix, &valid));
    EXPECT_EQ(0, m_manager->ValidateCommandParameters("/say hi", 3, &prefix, &valid));
    EXPECT_EQ(0, m_manager->ValidateCommandParameters("/sendout x", 3, &prefix, &valid));
    EXPECT_EQ(0, m_manager->ValidateCommandParameters("no command", 3, &prefix, &valid));
}

TEST_F(QyChat, WhoHelpAndTheBlockCommands)
{
    StartClient(3);
    // Added before MakeManager, which reads the fake's players into the list.
    QyFakeAddPlayer(0xfffd, "all");
    MakeManager();
    EXPECT_EQ(1, Run("/who"));
    // The fake lists the joined player first; the all-players entry is not named.
    EXPECT_STREQ("Chat: me, Ann, Bob.\nTotal Present: 3.", m_output);
    EXPECT_EQ(1, Run("/help"));
    EXPECT_STREQ("This is a help string\n", m_output);
    EXPECT_EQ(0, Run("/blockon [Ann Bob]"));
    EXPECT_EQ(1, m_multi->ChatBlocked(1));
    EXPECT_EQ(1, m_multi->ChatBlocked(2));
    EXPECT_EQ(0, Run("/blockoff Ann"));
    EXPECT_EQ(0, m_multi->ChatBlocked(1));
    // Toggling turns each player round separately: Ann, just released, is blocked again, and Bob,
    // still blocked, is released.
    EXPECT_EQ(0, Run("/blocktoggle [Ann Bob]"));
    EXPECT_EQ(1, m_multi->ChatBlocked(1));
    EXPECT_EQ(0, m_multi->ChatBlocked(2));
    EXPECT_EQ(0, Run("/filterblock"));
    // Unlike an unknown keyword, "/shout" isn't sent as a say: no command in this test sends a
    // chat.
    EXPECT_EQ(0, Run("/shout nothing happens"));
    EXPECT_TRUE(SentChats().empty());
}

TEST(QyChatManager, WhoWithoutPlayers)
{
    // "/who" works from the player list alone, so the manager can do without a library object
    // here.
    CQyChatManager manager(nullptr);
    CQyPlayerList list;
    manager.SetPlayerList(&list);
    char output[QY_CHAT_OUTPUT_SIZE];
    EXPECT_EQ(1, manager.ProcessUserText("/who", 1, &list, output));
    EXPECT_STREQ("Chat.\nTotal Present: 0.", output);
}

TEST(QyChatManager, WhoIgnoresTheAllPlayersEntry)
{
    CQyChatManager manager(nullptr);
    CQyPlayerList list;
    QyMPlayer_Struct p{};
    p.id = 1;
    std::strcpy(p.shortName, "Ann");
    list.AddPlayer(p);
    // Placed between two real players, the entry would show up as a stray name or comma, or as a
    // total of 3.
    p.id = 0xfffd;
    std::strcpy(p.shortName, "everyone");
    list.AddPlayer(p);
    p.id = 2;
    std::strcpy(p.shortName, "Bob");
    list.AddPlayer(p);
    manager.SetPlayerList(&list);
    char output[QY_CHAT_OUTPUT_SIZE];
    EXPECT_EQ(1, manager.ProcessUserText("/who", 1, &list, output));
    EXPECT_STREQ("Chat: Ann, Bob.\nTotal Present: 2.", output);
}

TEST(QyChatManager, RegisteredCommands)
{
    CQyChatManager manager(nullptr);
    // Static, so that the lambda can count its calls without a capture.
    static int calls = 0;
    auto handler = [](const char* line, uint32_t player, void* context, uint32_t user, char* output) -> int {
        ++calls;
        EXPECT_EQ(9u, player);
        EXPECT_EQ(77u, user);
        std::snprintf(output, QY_CHAT_OUTPUT_SIZE, "%s|%s", static_cast<const char*>(context), line);
        return 1;
    };
    // Built-in keywords can't be taken over, in whatever case, and built-in entries such as 3 and
    // 15 can't be removed by index. Registered commands get indices from 16 up.
    EXPECT_EQ(-1, manager.RegisterCommandCallback("SAY", nullptr, handler, nullptr, 0));
    EXPECT_EQ(-1, manager.UnregisterCommandCallback(3));
    EXPECT_EQ(-1, manager.UnregisterCommandCallback(15));
    char context[] = "ctx";
    int index = manager.RegisterCommandCallback("dance", nullptr, handler, context, 77);
    EXPECT_GE(index, 16);
    EXPECT_EQ(index, manager.CommandCallbackRegistered("DANCE"));
    EXPECT_EQ(0, manager.IsSystemKeyword("dance"));
    EXPECT_EQ(1, manager.IsSystemKeyword("Who"));
    char output[QY_CHAT_OUTPUT_SIZE];
    EXPECT_EQ(1, manager.ProcessUserText("/Dance now", 9, nullptr, output));
    // The handler receives the whole line as typed, slash and keyword included, along with the
    // context and number given at registration.
    EXPECT_STREQ("ctx|/Dance now", output);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(0, manager.UnregisterCommandCallback("dance"));
    EXPECT_EQ(-1, manager.CommandCallbackRegistered("dance"));
    // Indices only grow.
    EXPECT_GT(manager.RegisterCommandCallback("dance", nullptr, handler, context, 77), index);
    // A keyword longer than 39 characters matches nothing.
    EXPECT_EQ(0, manager.ValidateCommandParameters(("/" + std::string(40, 'a')).c_str(), 1, nullptr, nullptr));
}

// One received chat with the return value and the output expected for it. A result of -1 can still
// come with text, as the unknown packet shows.
struct Format {
    uint32_t flags;
    uint32_t sender;
    const char* text;
    int result;
    const char* expected;
};

TEST(QyChatManager, ReceivedPacketsAreFormatted)
{
    CQyChatManager manager(nullptr);
    CQyPlayerList list;
    for (uint32_t id : {1u, 2u}) {
        QyMPlayer_Struct p{};
        p.id = id;
        std::strcpy(p.shortName, id == 1 ? "Ann" : "Bob");
        list.AddPlayer(p);
    }
    // Say and ask put back the mark that sending cut off: "hello" becomes "hello." and "why"
    // becomes "why?", while "stop!" keeps its own. The manager formats for player 1, so a whisper
    // written by player 1 reads "You whispered".
    const Format cases[] = {
        {0x40001, 2, "hello", 0, "Bob says, \"hello.\""},
        {0x20001, 2, "hello", 0, "Bob says, \"hello.\""},
        {0x140001, 2, "why", 0, "Bob asks, \"why?\""},
        {0x240001, 2, "waves", 0, "Bob waves"},
        {0x440001, 2, "hat", 0, "Bob's hat"},
        {0x240001, 2, "jumps!", 0, "Bob jumps!\""},
        {0x40001, 2, "stop!", 0, "Bob says, \"stop!\""},
        {0x810001, 2, "psst", 0, "Bob whispers to you \"psst\""},
        {0x10001, 2, "note", 0, "Bob sends to say \"note\""},
        {0x810001, 1, "psst", 0, "You whispered, \"psst\""},
        {0x1, 2, "plain", -1, "Unknown chat packet :-p"},
    };
    for (const Format& c : cases) {
        std::string bytes = ChatPacket(c.flags, 0, c.sender, c.text);
        char output[QY_CHAT_OUTPUT_SIZE] = "";
        EXPECT_EQ(c.result, manager.ProcessRcvdPacket(reinterpret_cast<const QyGameChat_Struct*>(bytes.data()), 1,
                                                      c.sender, 1, &list, output))
            << c.expected;
        EXPECT_STREQ(c.expected, output);
    }
    std::string bytes = ChatPacket(0x40001, 0, 9, "x");
    char output[QY_CHAT_OUTPUT_SIZE];
    // Player 9 isn't in the list, so there is no name to show and the call fails.
    EXPECT_EQ(-1, manager.ProcessRcvdPacket(reinterpret_cast<const QyGameChat_Struct*>(bytes.data()), 1, 9, 1, &list,
                                            output));
    EXPECT_EQ(-1, manager.ProcessRcvdPacket(reinterpret_cast<const QyGameChat_Struct*>(bytes.data()), 1, 2, 0xfffd,
                                            &list, output));
}

}  // namespace
