// The plug-in's translations between the session library and the session layer.
#include "plugins/dplay/QyDPlayConvert.h"
#include "plugins/dplay/QyDPlaySettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(QyDPlayConvert, ResultsMapByTheTableAndOthersGiveMinusOne)
{
    // The result 13 is not an error the table knows and gives -1, the same answer as the listed
    // 0x88770001, so -1 alone does not tell the two apart.
    const std::pair<DPResult, int32_t> cases[] = {
        {0, 0},           {0x88770005, -2},  {0x8877001e, -5},  {0x80004005, -12}, {0x80070057, -15},
        {0x88770096, -17}, {0x887700be, -22}, {0x887700dc, -25}, {0x887700e6, -26}, {0x80004001, -29},
        {0x8877010e, -30}, {0x88770118, -31}, {0x88770001, -1},  {13, -1},
    };
    for (const auto& [dp, code] : cases)
        EXPECT_EQ(QyMapDPResult(dp), code) << std::hex << dp;
}

TEST(QyDPlayConvert, ThrottleGrowsWithTheQueue)
{
    // The expected values trace the steps. A queue of 13 gives 13 * 11 = 143; 26 gives 26 * 11 =
    // 286 plus 26 * 20 = 520; 60 gives 660 and 1200 plus two further shares of 60 * 50 = 3000. A
    // short queue of 5 gives just 5.
    EXPECT_EQ(QySendThrottleMs(13, 64), 143u);
    EXPECT_EQ(QySendThrottleMs(26, 64), 286u + 520u);
    EXPECT_EQ(QySendThrottleMs(5, 64), 5u);
    EXPECT_EQ(QySendThrottleMs(60, 64), 660u + 1200u + 3000u + 3000u);
}

// The layer's counts include the server player and the session record's do not, so converting adds
// one to both counts and converting back takes it off: 4 and 1 become 5 and 2, then 4 and 1 again.
TEST(QyDPlayConvert, SessionNumbersCountTheServerPlayer)
{
    QyMSession_Struct s{};
    std::strcpy(s.name, "Name");
    std::strcpy(s.password, "secret");
    s.id = 42;
    s.maxPlayers = 4;
    s.curPlayers = 1;
    // Four different values expose the order of the user fields, which is not straight: slot 0
    // goes to user3, slots 1 and 2 to user1 and user2, and slot 3 to user4.
    s.user[0] = 10;
    s.user[1] = 11;
    s.user[2] = 12;
    s.user[3] = 13;
    DPSessionDesc d;
    QySessionToDesc(s, d);
    EXPECT_EQ(d.maxPlayers, 5u);
    EXPECT_EQ(d.currentPlayers, 2u);
    EXPECT_EQ(d.user3, 10u);
    EXPECT_EQ(d.user1, 11u);
    EXPECT_EQ(d.user2, 12u);
    EXPECT_EQ(d.user4, 13u);
    QyMSession_Struct back{};
    QyDescToSession(d, back);
    EXPECT_EQ(back.maxPlayers, 4);
    EXPECT_EQ(back.curPlayers, 1);
    EXPECT_EQ(back.id, 42);
    EXPECT_STREQ(back.name, "Name");
    // Comparing all slots at once shows that the way back undoes the same reordering.
    EXPECT_EQ(std::memcmp(back.user, s.user, sizeof s.user), 0);
    // A name of the full field is cut to leave its terminator.
    std::memset(s.name, 'n', sizeof s.name);
    QySessionToDesc(s, d);
    EXPECT_EQ(std::strlen(d.sessionName), 31u);
}

TEST(QyDPlayConvert, SystemMessagesBecomeRecords)
{
    // The id of the server player. A record that concerns it must show 0xfffe in place of this
    // number.
    const DPID server = 0x200;
    QyMServer_Struct r;
    DPMsgAddPlayer add;
    add.id = 0x300;
    add.currentPlayers = 3;
    std::strcpy(add.shortName, "Ann");
    std::strcpy(add.longName, "Ann Long");
    QyConvertSystemMessage(&add, sizeof add, server, r);
    EXPECT_EQ(r.code, -2);
    EXPECT_EQ(r.player, 0x300u);
    EXPECT_EQ(r.extra, 3u);
    EXPECT_STREQ(r.shortName, "Ann");
    // The same message with the group type moves the id from the player field to the group field
    // and gives a different code.
    add.playerType = DPPLAYERTYPE_GROUP;
    QyConvertSystemMessage(&add, sizeof add, server, r);
    EXPECT_EQ(r.code, -8);
    EXPECT_EQ(r.group, 0x300u);
    EXPECT_EQ(r.player, 0u);

    DPMsgDeletePlayer del;
    del.id = server;
    QyConvertSystemMessage(&del, sizeof del, server, r);
    EXPECT_EQ(r.code, -5);
    EXPECT_EQ(r.player, 0xfffeu);
    // The type decides the code, so changing it alone turns a deleted player into a deleted group.
    del.type = DPSYS_DELETEGROUP;
    QyConvertSystemMessage(&del, sizeof del, server, r);
    EXPECT_EQ(r.code, -4);

    DPMsgGroupMember member;
    member.group = 0x400;
    member.player = 0x300;
    QyConvertSystemMessage(&member, sizeof member, server, r);
    EXPECT_EQ(r.code, -3);
    member.type = DPSYS_DELETEPLAYERFROMGROUP;
    QyConvertSystemMessage(&member, sizeof member, server, r);
    EXPECT_EQ(r.code, -6);
    EXPECT_EQ(r.group, 0x400u);

    // These two messages are a bare four-byte type with no body.
    const uint32_t lost = DPSYS_SESSIONLOST, connect = DPSYS_CONNECT;
    QyConvertSystemMessage(&lost, 4, server, r);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.player, 0xfffeu);
    QyConvertSystemMessage(&connect, 4, server, r);
    EXPECT_EQ(r.code, -7);

    // Unlisted types and messages too short for their type give a record of zeros.
    const QyMServer_Struct zeros{};
    // The record still holds the previous result, so the comparison with zeros also shows that the
    // whole record is overwritten.
    const uint32_t odd = 77;
    QyConvertSystemMessage(&odd, 4, server, r);
    EXPECT_EQ(std::memcmp(&r, &zeros, sizeof r), 0);
    // Eight bytes hold the type but not the rest of the message; the two bytes tried below do not
    // even hold the type.
    QyConvertSystemMessage(&add, 8, server, r);
    EXPECT_EQ(std::memcmp(&r, &zeros, sizeof r), 0);
    QyConvertSystemMessage(&add, 2, server, r);
    EXPECT_EQ(std::memcmp(&r, &zeros, sizeof r), 0);
}

TEST(QyDPlayConvert, GuidTexts)
{
    DPGuid g;
    // Mixed case is accepted when reading; writing gives upper case.
    ASSERT_TRUE(QyParseGuidText("01234567-89ab-CDEF-0102-030405060708", g));
    EXPECT_EQ(g.data1, 0x01234567u);
    EXPECT_EQ(g.data2, 0x89ab);
    EXPECT_EQ(g.data3, 0xcdef);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(g.data4, bytes, 8), 0);
    EXPECT_EQ(QyGuidText(g), "01234567-89AB-CDEF-0102-030405060708");
    // The texts are one digit short, lacking a dash but padded to the right length of 36, holding
    // a non-hex letter in the first or the last group, and empty.
    for (const char* bad : {"01234567-89ab-cdef-0102-03040506070", "0123456789ab-cdef-0102-030405060708x",
                            "0123456g-89ab-cdef-0102-030405060708", "01234567-89ab-cdef-0102-03040506070z", ""})
        EXPECT_FALSE(QyParseGuidText(bad, g)) << bad;
}

TEST(QyDPlaySettings, ApplicationIdentifierFromTheDataText)
{
    QyDPlaySettings s;
    DPGuid first, second, given;
    QyParseGuidText("11111111-1111-1111-1111-111111111111", first);
    QyParseGuidText("22222222-2222-2222-2222-222222222222", second);
    QyParseGuidText("33333333-3333-3333-3333-333333333333", given);
    // Order matters: the first entry is the fallback for a name that matches nothing and is no
    // identifier, and also for null.
    s.applications = {{"Marzol", first}, {"Other", second}};
    EXPECT_EQ(s.ApplicationId("Other"), second);
    EXPECT_EQ(s.ApplicationId("other"), first);  // names compare exactly
    // A text that is itself an identifier is used directly, without being listed.
    EXPECT_EQ(s.ApplicationId("33333333-3333-3333-3333-333333333333"), given);
    EXPECT_EQ(s.ApplicationId("neither"), first);
    EXPECT_EQ(s.ApplicationId(nullptr), first);
}

TEST(QyDPlayConvert, LocateAnswerLayout)
{
    uint8_t packet[200];
    const uint32_t n = QyBuildLocateAnswer(9, "Ann", packet, sizeof packet);
    // "Ann Cannot Be Found!" has 20 characters, so the answer takes 96 bytes.
    EXPECT_EQ(n, std::strlen("Ann Cannot Be Found!") + 76);
    uint32_t requester = 0;
    // Copied out bytewise, since the packet is a plain byte array with no alignment promised for a
    // 32-bit read.
    std::memcpy(&requester, packet + 48, 4);
    EXPECT_EQ(requester, 9u);
    // A text that does not fit is shortened, so the answer fills the 200-byte buffer exactly and
    // goes no further.
    EXPECT_EQ(QyBuildLocateAnswer(9, std::string(500, 'a').c_str(), packet, sizeof packet), sizeof packet);
}

}  // namespace
