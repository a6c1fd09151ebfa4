// Menu, log-in, chat, game-flow, load and save messages: defaults, limits, and that no password
// reaches a client.
#include <gtest/gtest.h>

#include <string>

#include "MsgTestSupport.h"
#include "model/messages/FlowMessages.h"
#include "model/messages/MenuMessages.h"

using namespace msg_test;

namespace {

// Colour 1 and network id 9 are fixed. The hand-written bodies below repeat these values, so a
// change here must be made there as well.
UserInfo User(const std::string& name, const std::string& password, int32_t id)
{
    UserInfo u;
    u.setUserName(name);
    u.setPassword(password);
    u.m_userId = id;
    u.m_color = 1;
    u.m_networkId = 9;
    return u;
}

// Looks at each byte of the field rather than at the password as text. Text ends at the first
// zero, so a password with just its first character cleared would look empty while the rest still
// travelled.
bool PasswordIsZero(const UserInfo& u)
{
    for (char c : u.m_password)
        if (c != 0)
            return false;
    return true;
}

} // namespace

TEST(MenuMessages, DefaultBlocksCarryTheirNoneValues)
{
    // A default-built message must already hold a defined block, since nothing is filled in before
    // it is read here.
    const CMenuScenarioInfo_Client info;
    EXPECT_EQ(info.get_info().m_gameKind, 4u);
    EXPECT_EQ(info.get_info().scenarioName(), "");
    const CMenuPlayerLogin_Client login;
    EXPECT_EQ(login.get_user().m_color, 6);
    EXPECT_EQ(login.get_user().userName(), "");
}

TEST(MenuMessages, ScenarioInfoTravelsWhole)
{
    ScenarioInfo info;
    info.m_gameKind = 3;
    info.m_deathMatch[0] = 7;
    info.m_deathMatch[2] = 9;
    info.setScenarioName("Arena");
    // A non-zero byte far inside the extra block shows whether the whole array travels, not just
    // the named fields before it.
    info.m_extra[99] = 0x5A;
    const CMenuScenarioInfo_Server copy = RoundTrip(CMenuScenarioInfo_Server(&info));
    // Comparing raw memory covers all fields at once, including those this test never sets.
    EXPECT_EQ(std::memcmp(&copy.get_info(), &info, sizeof(info)), 0);
}

// The accepted log-in goes to every client: a password in the record or on the wire would leak it.
TEST(MenuMessages, AcceptedLoginNeverCarriesThePassword)
{
    // The source record is const and keeps its password, which the request at the end of this test
    // relies on: the server message clears its own copy.
    const UserInfo anna = User("anna", "hunter2", 2);
    const CMenuPlayerLogin_Server sent(&anna);
    EXPECT_TRUE(PasswordIsZero(sent.get_user()));

    // A received record that does hold one is cleared as well.
    const std::vector<uint8_t> body = Bytes().text("anna", 32).text("hunter2", 16).u32(2).u32(1).u32(9);
    // Decoding is a second way into the message that bypasses the clearing constructor, so the
    // password has to be cleared there too.
    const auto received = Decoded<CMenuPlayerLogin_Server>(body);
    EXPECT_TRUE(PasswordIsZero(received.get_user()));
    // Clearing the password must leave its neighbours intact: the name lies before it and the
    // network id after it.
    EXPECT_EQ(received.get_user().userName(), "anna");
    EXPECT_EQ(received.get_user().m_networkId, 9u);

    // The client's request carries it to the server.
    EXPECT_EQ(RoundTrip(CMenuPlayerLogin_Client(&anna)).get_user().password(), "hunter2");
}

TEST(MenuMessages, ChatStoreKeepsTheLast20Lines)
{
    CChatMsgStore store;
    for (int i = 1; i <= 21; ++i)
        store.Add("line " + std::to_string(i), static_cast<uint32_t>(i));
    ASSERT_EQ(20u, store.GetCount());
    std::string text;
    // The start value 99 belongs to no line, so a sender that was never written would be noticed.
    uint32_t sender = 99;
    EXPECT_TRUE(store.Get(0, text, sender));
    EXPECT_EQ("line 2", text);
    EXPECT_EQ(2u, sender);
    EXPECT_TRUE(store.Get(19, text, sender));
    EXPECT_EQ("line 21", text);
    EXPECT_FALSE(store.Get(20, text, sender));
    EXPECT_EQ("", text);
    EXPECT_EQ(0u, sender);
}

TEST(MenuMessages, ChatLineRoundTripsAndKeepsTheTextToItsField)
{
    const CChatMsg msg(std::string(300, 'x'), 4);
    // The text field has 256 bytes and one is kept for the terminator, so 300 characters are cut
    // to 255 when the message is built, not when it is sent.
    EXPECT_EQ(255u, msg.GetText().size());
    auto stream = msg.to_net();
    // The body has a fixed size whatever the text length: 256 bytes of text and 4 of sender after
    // the header.
    EXPECT_EQ(MSG_NET_HEADER_SIZE + 256 + 4, stream->GetSize());
    CChatMsg back;
    back.from_net(*stream);
    EXPECT_EQ(msg.GetText(), back.GetText());
    EXPECT_EQ(4u, back.GetSender());
}

TEST(FlowMessages, StartGameHoldsFiveUsersWithoutPasswords)
{
    CStartGameMsg_client start(1);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(start.add_user(User("u" + std::to_string(i), "pw", i)));
    // The sixth user is refused by the return value, without an exception, and the count stays at
    // 5.
    EXPECT_FALSE(start.add_user(User("six", "pw", 5)));
    EXPECT_EQ(start.get_count(), 5);

    UserInfo out;
    // Valid indexes run from 0 to 4; one step outside on either side returns false.
    EXPECT_FALSE(start.get_user(-1, out));
    EXPECT_FALSE(start.get_user(5, out));
    ASSERT_TRUE(start.get_user(4, out));
    EXPECT_EQ(out.userName(), "u5");
    EXPECT_TRUE(PasswordIsZero(out));

    const std::vector<uint8_t> body = Body(start);
    // Two 4-byte values come first, then 60 bytes per user: name 32, password 16 and three 4-byte
    // numbers, 308 bytes in all.
    ASSERT_EQ(body.size(), 8u + 5 * 60);
    // The password takes bytes 32 to 47 of each record. For the second user that is 8 + 60 + 32 =
    // 100 up to 115 of the body.
    for (int i = 0; i < 5; ++i)
        for (int b = 32; b < 48; ++b)
            EXPECT_EQ(body[8 + 60 * i + b], 0) << "user " << i << " byte " << b;
}

TEST(FlowMessages, StartGameRefusesMoreUsersThanAGameHas)
{
    Bytes body;
    // The second value is the user count, here one above the limit of five.
    body.u32(0).u32(6);
    // Six complete records of 60 bytes follow, so the body is long enough and the refusal must
    // come from the count itself. The later case is the reverse: a count of 2 is allowed, but
    // there are bytes for one record.
    for (int i = 0; i < 6; ++i)
        body.text("x", 32).zeros(16).u32(1).u32(1).u32(0);
    EXPECT_THROW(Decoded<CStartGameMsg_client>(body), CStringError);
    // A count the body cannot hold.
    EXPECT_THROW(Decoded<CStartGameMsg_client>(Bytes().u32(0).u32(2).text("x", 32).zeros(28)), CStringError);
}

TEST(FlowMessages, ReceivedStartGameUsersLoseTheirPasswords)
{
    const std::vector<uint8_t> body = Bytes().u32(2).u32(1).text("anna", 32).text("pw", 16).u32(1).u32(2).u32(3);
    const auto start = Decoded<CStartGameMsg_client>(body);
    UserInfo u;
    // The out record is read below, so the test has to stop here if there is no user 0.
    ASSERT_TRUE(start.get_user(0, u));
    EXPECT_TRUE(PasswordIsZero(u));
    EXPECT_EQ(u.m_color, 2);
}

TEST(FlowMessages, TextsKeepWhatTheirFieldHolds)
{
    // Longer than the 260-byte name field, of which one byte is the terminator: a name set locally
    // keeps 259 characters.
    const std::string longName(300, 'n');
    const CLoadColonyClientMsg colony(longName);
    EXPECT_EQ(colony.get_name(), std::string(259, 'n'));
    EXPECT_EQ(RoundTrip(colony).get_name(), std::string(259, 'n'));

    // A received block without a terminator ends at its last byte, never past it.
    const auto received = Decoded<CLoadScenarioClientMsg>(Bytes().raw(std::vector<uint8_t>(260, 'a')).u16(30).u16(40));
    EXPECT_EQ(received.get_name(), std::string(260, 'a'));
    // The two sizes follow the name directly, so reading them correctly shows that the
    // unterminated name took exactly its 260 bytes.
    EXPECT_EQ(received.get_map_size(), std::make_pair(uint16_t(30), uint16_t(40)));
}

TEST(FlowMessages, DefaultsAndAccessors)
{
    const CAnimPhaseMsg anim;
    EXPECT_EQ(anim.get_kind(), 32767);
    EXPECT_EQ(anim.get_name(), "");
    CStratResultPhaseMsg result;
    // The default is 32767, not 0, so a message whose province was never set can be told from one
    // that names province 0.
    EXPECT_EQ(result.get_province(), 32767u);
    result.set_province(4);
    EXPECT_EQ(RoundTrip(result).get_province(), 4u);

    // The value is a success flag: 0 means the save failed, and 1 must still mean success after
    // the round trip.
    EXPECT_TRUE(CConfirmSaveMsg(0).failed());
    EXPECT_FALSE(RoundTrip(CConfirmSaveMsg(1)).failed());

    // The object value has its top bit set, so a signed or narrower conversion on the way would
    // change it.
    const CSaveScenarioServerMsg save(0xCAFE0001u, 7);
    const CSaveScenarioServerMsg copy = RoundTrip(save);
    EXPECT_EQ(copy.get_object(), 0xCAFE0001u);
    EXPECT_EQ(copy.get_slot(), 7u);

    const CLoadUsersServerMsg users;
    EXPECT_EQ(users.get_users(), 0u);
    EXPECT_EQ(users.get_slot(), 0u);

    const CCampaignSaveMsg campaign = RoundTrip(CCampaignSaveMsg("First", 9));
    EXPECT_EQ(campaign.get_name(), "First");
    EXPECT_EQ(campaign.get_slot(), 9);
    const CDescriptionSaveMsg description = RoundTrip(CDescriptionSaveMsg("Day 3", 2));
    EXPECT_EQ(description.get_description(), "Day 3");
    EXPECT_EQ(description.get_slot(), 2u);
}
