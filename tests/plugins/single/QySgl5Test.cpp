// The single-player plug-in, driven through its entry points as the session library drives it.
#include "PlugInHarness.h"

#include <algorithm>
#include <map>
#include <thread>

namespace {

// Every test gets a freshly started plug-in, and TearDown destructs its table, so a test may count
// on 1 for its first player and 52 for its first group whatever ran before it. The helpers turn
// what the plug-in reports into plain vectors: NoticesTo filters a drained queue, and Players
// collects the player table through the enumeration callback.
class QySgl5Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so the tests can call through
        // plugin.dll without asking again whether the library loaded.
        ASSERT_TRUE(plugin.Loaded()) << plugin.LoadError();
        plugin.Start();
    }
    void TearDown() override
    {
        // gtest runs TearDown even when SetUp failed, so the entry point may be called only after
        // this check.
        if (plugin.Loaded()) {
            EXPECT_EQ(0, plugin.dll.QyMDllDestruct());
        }
    }

    // The notices in a drained queue, by addressee.
    static std::vector<QyMServer_Struct> NoticesTo(const std::vector<QyPacket>& packets, uint32_t to)
    {
        std::vector<QyMServer_Struct> notices;
        for (const QyPacket& packet : packets) {
            if (packet.to == to && packet.Notice() != nullptr) {
                // Notices are expected from the host address, 0xfffe. EXPECT is needed because
                // gtest's ASSERT macros return without a value and do not compile in a function
                // with a result.
                EXPECT_EQ(0xfffeu, packet.from);
                notices.push_back(*packet.Notice());
            }
        }
        return notices;
    }

    // Passed to the plug-in's walks as their callback, with the vector travelling in the context
    // pointer. The record is copied, so the list does not depend on the pointer after the call;
    // the result 1 asks for the next record. Groups come in the same record type, so their walks
    // use it too.
    static int32_t CollectPlayer(QyMPlayer_Struct* player, void* context, uint32_t)
    {
        static_cast<std::vector<QyMPlayer_Struct>*>(context)->push_back(*player);
        return 1;
    }

    std::vector<QyMPlayer_Struct> Players()
    {
        std::vector<QyMPlayer_Struct> players;
        EXPECT_EQ(0, plugin.dll.QyMDllEnumPlayers(-1, CollectPlayer, &players, 0));
        return players;
    }

    CPlugInHarness plugin{"libQySgl5.so"};
};

TEST_F(QySgl5Test, ExportsTheEntryPointsAndNothingOfItsInsides)
{
    EXPECT_TRUE(plugin.missing.empty());
    // The packet list and the service class are linked in but stay private to the plug-in.
    EXPECT_EQ(nullptr, plugin.Symbol("_Z9QyNewNodePKvj"));
    // These are mangled C++ names, which include the parameter types. When a signature changes,
    // the string has to follow, or the lookup finds nothing simply because the name is outdated.
    EXPECT_EQ(nullptr, plugin.Symbol("_Z17QyLoopbackServicev"));
}

TEST_F(QySgl5Test, IdentifyFillsTheServiceRecordAndLogs)
{
    QyMService_Struct service{};
    // The pattern makes fields the plug-in leaves alone recognisable: two untouched bytes read
    // back as 0x5a5a in reserved1 below.
    std::memset(&service, 0x5a, sizeof service);
    ASSERT_EQ(0, plugin.dll.QyMDllIdentify(&service, nullptr));  // a second identify, no log
    EXPECT_STREQ("Q_Ravel", service.name);
    EXPECT_EQ(4, service.number);
    uint16_t kindTransport = 0;
    // Reading the raw bytes at offset 36 pins the record's layout as well as its values. On a
    // little-endian machine 0x0603 means byte 0x03 at offset 36 and 0x06 at 37.
    std::memcpy(&kindTransport, reinterpret_cast<const uint8_t*>(&service) + 36, 2);
    EXPECT_EQ(0x0603, kindTransport);
    EXPECT_EQ(2048, service.maxPacket);
    EXPECT_DOUBLE_EQ(1.2, service.version);
    EXPECT_EQ(0x5a5a, service.reserved1);  // left as the caller had it

    ASSERT_EQ(1u, plugin.timedLines.size());  // the first identify, through the log object
    EXPECT_EQ("QySnglDll created", plugin.timedLines[0]);
    EXPECT_TRUE(plugin.plainLines.empty());

    // The table survives a second identify.
    const uint32_t id = plugin.Join();
    ASSERT_EQ(0, plugin.dll.QyMDllIdentify(&service, nullptr));
    // Had the second identify built a new table, this join would get the first slot and return id
    // again.
    EXPECT_EQ(id + 1, plugin.Join());
}

TEST_F(QySgl5Test, CapabilitiesAndStartResults)
{
    QyMCaps_Struct caps{};
    ASSERT_EQ(0, plugin.dll.QyMDllGetCaps(&caps));
    EXPECT_EQ(2048u, caps.maxPacket);
    EXPECT_EQ(64u, caps.maxQueue);
    EXPECT_EQ(1u, caps.flags);  // delivery guaranteed
    EXPECT_EQ(0u, caps.latencyMs);
    EXPECT_EQ(0u, caps.speedBaud);

    QyMService_Struct service{};
    QyRcvEvent* event = nullptr;
    EXPECT_EQ(-29, plugin.dll.QyMDllInitService("app", &service, 0, &event));
    EXPECT_EQ(16, plugin.dll.QyMDllInitAutoLch("app", &service, "QYSGL", nullptr));
}

TEST_F(QySgl5Test, UnsupportedAndNullArgumentsGiveCodes)
{
    QyMSession_Struct session{};
    uint32_t id = 0;
    uint8_t buffer[8];
    uint32_t length = sizeof buffer;
    uint32_t from = 0, to = 0;
    EXPECT_EQ(-29, plugin.dll.QyMDllEnumSessions(nullptr, nullptr, 0));
    EXPECT_EQ(-29, plugin.dll.QyMDllOpen(&session));
    EXPECT_EQ(-29, plugin.dll.QyMDllGetPlayerDataGT(1, "tag", buffer, &length));
    EXPECT_EQ(-29, plugin.dll.QyMDllSetPlayerDataGT(1, nullptr, buffer, 4));
    EXPECT_EQ(-29, plugin.dll.QyMDllLocateExChat(1, "hi"));
    // The walk itself is supported: GroupTableHasTwentySlots lists groups with -1 as first
    // argument, so -29 here is the answer to the 7.
    EXPECT_EQ(-29, plugin.dll.QyMDllEnumGroups(7, CollectPlayer, nullptr, 0));
    EXPECT_EQ(0, plugin.dll.QyMDllStopJoin());

    EXPECT_EQ(-15, plugin.dll.QyMDllJoin(nullptr, "a", "b"));
    EXPECT_EQ(-15, plugin.dll.QyMDllNewGroup(nullptr, "a", "b"));
    EXPECT_EQ(-15, plugin.dll.QyMDllNew(nullptr));
    EXPECT_EQ(-15, plugin.dll.QyMDllCurrentSession(nullptr));
    EXPECT_EQ(-15, plugin.dll.QyMDllGetCaps(nullptr));
    EXPECT_EQ(-15, plugin.dll.QyMDllIdentify(nullptr, nullptr));
    EXPECT_EQ(-15, plugin.dll.QyMDllEnumPlayers(-1, nullptr, nullptr, 0));
    // Both addresses are the host, which is a valid pair, so the refusal comes from the null data
    // with a length of 4. Null data with length 0 is accepted as an empty packet.
    EXPECT_EQ(-15, plugin.dll.QyMDllSend(0xfffe, 0xfffe, nullptr, 4, 0));
    // Nothing is queued yet, so getting -15 instead of the -22 of an empty queue shows that the
    // pointers are checked first.
    EXPECT_EQ(-15, plugin.dll.QyMDllReceiveAll(nullptr, &to, buffer, &length));
    EXPECT_EQ(-15, plugin.dll.QyMDllReceiveAll(&from, &to, buffer, nullptr));
    // Null names are empty names.
    ASSERT_EQ(0, plugin.dll.QyMDllJoin(&id, nullptr, nullptr));
    const auto players = Players();
    ASSERT_EQ(1u, players.size());
    EXPECT_STREQ("", players[0].shortName);
}

TEST_F(QySgl5Test, SessionIsACopiedRecord)
{
    QyMSession_Struct session{};
    QyMSession_Struct current{};
    std::memset(&current, 0x77, sizeof current);
    ASSERT_EQ(0, plugin.dll.QyMDllCurrentSession(&current));
    std::strcpy(session.name, "Game");
    session.maxPlayers = 4;
    session.user[2] = 0xdeadbeef;
    EXPECT_EQ(1, plugin.dll.QyMDllNew(&session));
    std::strcpy(session.name, "Changed");  // the plug-in kept its own copy
    ASSERT_EQ(0, plugin.dll.QyMDllCurrentSession(&current));
    EXPECT_STREQ("Game", current.name);
    EXPECT_EQ(4, current.maxPlayers);
    EXPECT_EQ(0xdeadbeefu, current.user[2]);

    // Closing the session keeps the players.
    const uint32_t id = plugin.Join();
    EXPECT_EQ(0, plugin.dll.QyMDllCloseSession());
    ASSERT_EQ(1u, Players().size());
    EXPECT_EQ(id, Players()[0].id);
}

TEST_F(QySgl5Test, JoinTakesTheFirstFreeSlot)
{
    EXPECT_EQ(1u, plugin.Join());
    EXPECT_EQ(2u, plugin.Join());
    EXPECT_EQ(0, plugin.dll.QyMDllDeletePlayer(1));
    EXPECT_EQ(1u, plugin.Join());
    // Players 1 and 2 exist, so 48 more joins fill the slots up to id 50; the next one is refused
    // with -8 and leaves the list at 50.
    for (uint32_t i = 3; i <= 50; ++i)
        ASSERT_EQ(i, plugin.Join());
    uint32_t id = 0;
    EXPECT_EQ(-8, plugin.dll.QyMDllJoin(&id, "x", "y"));
    EXPECT_EQ(50u, Players().size());
}

TEST_F(QySgl5Test, NamesAreCutToTheirFields)
{
    const std::string longShort(40, 's');
    const std::string longLong(80, 'l');
    plugin.Join(longShort.c_str(), longLong.c_str());
    const auto players = Players();
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(std::string(31, 's'), players[0].shortName);
    EXPECT_EQ(std::string(51, 'l'), players[0].longName);
    const auto notices = NoticesTo(plugin.Drain(), 0xfffe);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(std::string(31, 's'), notices[0].shortName);
    EXPECT_EQ(std::string(51, 'l'), notices[0].longName);
}

TEST_F(QySgl5Test, JoinNoticeReachesEveryoneButTheNewPlayer)
{
    const uint32_t first = plugin.Join("one", "Player One");
    const uint32_t second = plugin.Join("two", "Player Two");
    // Drain empties the queue, so it is called once and its result is split by addressee. The
    // first join tells the host alone; the second tells the host and the first player, which makes
    // three notices.
    const auto packets = plugin.Drain();
    const auto toHost = NoticesTo(packets, 0xfffe);
    ASSERT_EQ(2u, toHost.size());
    EXPECT_EQ(-2, toHost[0].code);
    EXPECT_EQ(first, toHost[0].player);
    EXPECT_STREQ("Player One", toHost[0].longName);
    EXPECT_STREQ("one", toHost[0].shortName);
    EXPECT_EQ(0u, toHost[0].extra);
    EXPECT_EQ(second, toHost[1].player);

    const auto toFirst = NoticesTo(packets, first);
    ASSERT_EQ(1u, toFirst.size());
    EXPECT_EQ(second, toFirst[0].player);
    EXPECT_TRUE(NoticesTo(packets, second).empty());
}

TEST_F(QySgl5Test, TwoPlayersExchangePacketsInOrderAsCopies)
{
    const uint32_t a = plugin.Join();
    const uint32_t b = plugin.Join();
    plugin.Drain();
    const int signalsBefore = plugin.signals;

    std::vector<uint8_t> buffer;
    for (uint32_t n = 0; n < 20; ++n) {
        // Sizes run from 10 to 1910 bytes, all below the limit of 2048. Even packets go from a to
        // b and odd ones from b to a, so the queue has to keep both directions in one order.
        buffer = Numbered(n, 10 + n * 100);
        ASSERT_EQ(0, plugin.Send(n % 2 ? b : a, n % 2 ? a : b, buffer));
        // The caller's buffer is reused at once; the queued packet is the plug-in's copy.
        std::fill(buffer.begin(), buffer.end(), 0xee);
    }
    EXPECT_EQ(signalsBefore + 20, plugin.signals);

    const auto packets = plugin.Drain();
    ASSERT_EQ(20u, packets.size());
    for (uint32_t n = 0; n < 20; ++n) {
        EXPECT_EQ(n % 2 ? b : a, packets[n].from);
        EXPECT_EQ(n % 2 ? a : b, packets[n].to);
        EXPECT_EQ(Numbered(n, 10 + n * 100), packets[n].bytes);
    }
}

TEST_F(QySgl5Test, PacketsUpToTheMaximumSizeTravel)
{
    const uint32_t a = plugin.Join();
    plugin.Drain();
    EXPECT_EQ(0, plugin.Send(0xfffe, a, Numbered(1, 2048)));
    EXPECT_EQ(-26, plugin.Send(0xfffe, a, Numbered(2, 2049)));
    EXPECT_EQ(0, plugin.dll.QyMDllSend(0xfffe, a, nullptr, 0, 0));  // an empty packet is a packet
    const auto packets = plugin.Drain();
    ASSERT_EQ(2u, packets.size());
    EXPECT_EQ(2048u, packets[0].bytes.size());
    EXPECT_TRUE(packets[1].bytes.empty());
}

TEST_F(QySgl5Test, SendsNeedPlayersAtBothEnds)
{
    const uint32_t a = plugin.Join();
    plugin.Drain();
    struct Case {
        uint32_t from, to;
    };
    // Free slots, ids past the table, the empty id and the locate address are no players.
    for (const Case c : {Case{a, 7}, Case{7, a}, Case{a, 0}, Case{0, 0xfffd}, Case{a, 51}, Case{a, 0xfffc},
                         Case{a, 0xffffffff}, Case{60, 0xfffd}, Case{a, 52}}) {
        // Each case has just one bad end, so the -17 can only come from that end. For example, 0
        // and 60 send to the valid address 0xfffd, while 51 lies between the last player id, 50,
        // and the first group id, 52, and 52 itself names a group that has not been created.
        EXPECT_EQ(-17, plugin.Send(c.from, c.to, Numbered(1))) << c.from << " -> " << c.to;
    }
    EXPECT_TRUE(plugin.Drain().empty());
    EXPECT_EQ(0, plugin.Send(a, 0xfffe, Numbered(1)));
    EXPECT_EQ(0, plugin.Send(0xfffe, 0xfffe, Numbered(2)));  // the host may send to itself
    EXPECT_EQ(2u, plugin.Drain().size());
}

TEST_F(QySgl5Test, GroupSendsLeaveOutTheSender)
{
    const uint32_t a = plugin.Join();
    const uint32_t b = plugin.Join();
    plugin.Drain();

    // 0xfffd addresses the host and all players together. From the host the packet goes to a and
    // b; from a it goes to the host and b. The sender gets no copy, although a direct send from
    // the host to itself is allowed.
    ASSERT_EQ(0, plugin.Send(0xfffe, 0xfffd, Numbered(1)));
    auto packets = plugin.Drain();
    ASSERT_EQ(2u, packets.size());
    EXPECT_EQ(a, packets[0].to);
    EXPECT_EQ(b, packets[1].to);
    EXPECT_EQ(0xfffeu, packets[1].from);

    ASSERT_EQ(0, plugin.Send(a, 0xfffd, Numbered(2)));
    packets = plugin.Drain();
    ASSERT_EQ(2u, packets.size());
    EXPECT_EQ(0xfffeu, packets[0].to);  // the host is the group's first member
    EXPECT_EQ(b, packets[1].to);
    EXPECT_EQ(a, packets[1].from);
}

TEST_F(QySgl5Test, TooSmallBufferPutsThePacketBehindTheOthers)
{
    const uint32_t a = plugin.Join();
    plugin.Drain();
    ASSERT_EQ(0, plugin.Send(0xfffe, a, Numbered(1, 10)));
    ASSERT_EQ(0, plugin.Send(0xfffe, a, Numbered(2, 4)));
    const int signalsBefore = plugin.signals;

    uint8_t small[4];
    uint32_t length = sizeof small;
    uint32_t from = 0, to = 0;
    // The queue holds a 10-byte packet and then a 4-byte one. The first does not fit in 4 bytes,
    // so the call reports its size, moves it to the end and signals again. The next call meets the
    // 4-byte packet and, having no buffer, moves that one back too. Both have then moved once, so
    // the drain finds the original order.
    EXPECT_EQ(-5, plugin.dll.QyMDllReceiveAll(&from, &to, small, &length));
    EXPECT_EQ(10u, length);
    EXPECT_EQ(signalsBefore + 1, plugin.signals);
    length = 0;
    EXPECT_EQ(-5, plugin.dll.QyMDllReceiveAll(&from, &to, nullptr, &length));  // asks for the size
    EXPECT_EQ(4u, length);

    const auto packets = plugin.Drain();
    ASSERT_EQ(2u, packets.size());
    EXPECT_EQ(Numbered(1, 10), packets[0].bytes);
    EXPECT_EQ(Numbered(2, 4), packets[1].bytes);
    // ReceiveAll overwrites length with the packet's size, so it must be set to the buffer's size
    // again before the next call.
    length = sizeof small;
    EXPECT_EQ(-22, plugin.dll.QyMDllReceiveAll(&from, &to, small, &length));
}

TEST_F(QySgl5Test, PlayerListsLeaveOutTheHost)
{
    const uint32_t a = plugin.Join("a", "Alpha");
    const uint32_t b = plugin.Join("b", "Beta");
    plugin.Join("c", "Gamma");
    auto players = Players();
    ASSERT_EQ(3u, players.size());
    EXPECT_EQ(a, players[0].id);
    EXPECT_STREQ("Alpha", players[0].longName);
    EXPECT_STREQ("b", players[1].shortName);

    // A callback result of 0 ends the walk.
    int calls = 0;
    EXPECT_EQ(0, plugin.dll.QyMDllEnumPlayers(-1,
                                               [](QyMPlayer_Struct*, void* context, uint32_t user) -> int32_t {
                                                   EXPECT_EQ(99u, user);
                                                   // The count rises before the comparison: the first
                                                   // call gives 1 < 2 and returns 1, the second gives 2
                                                   // < 2 and returns 0. With three players in the
                                                   // table, a third call would show that the 0 was
                                                   // ignored.
                                                   return ++*static_cast<int*>(context) < 2;
                                               },
                                               &calls, 99));
    EXPECT_EQ(2, calls);

    EXPECT_EQ(0, plugin.dll.QyMDllDeletePlayer(a));
    players = Players();
    ASSERT_EQ(2u, players.size());
    EXPECT_EQ(b, players[0].id);
}

TEST_F(QySgl5Test, DeletingPlayersAndGroups)
{
    const uint32_t a = plugin.Join();
    const uint32_t b = plugin.Join();
    plugin.Drain();
    // The host and the group of everyone are permanent, so removing them, or leaving that group,
    // is refused with -17, whereas the unknown ids below are accepted with 0 and no effect.
    EXPECT_EQ(-17, plugin.dll.QyMDllDeletePlayer(0xfffe));
    EXPECT_EQ(-17, plugin.dll.QyMDllDeleteGroup(0xfffd));
    EXPECT_EQ(-17, plugin.dll.QyMDllQuitGroup(0xfffd, a));
    // Ids that are no player or group: nothing happens and nobody hears of it.
    for (uint32_t id : {0u, 7u, 51u, 0xfffdu, 0xffffffffu})
        EXPECT_EQ(0, plugin.dll.QyMDllDeletePlayer(id)) << id;
    EXPECT_EQ(0, plugin.dll.QyMDllDeleteGroup(60));
    EXPECT_EQ(0, plugin.dll.QyMDllDeleteGroup(0xffffffff));
    EXPECT_TRUE(plugin.Drain().empty());

    ASSERT_EQ(0, plugin.dll.QyMDllDeletePlayer(a));
    auto packets = plugin.Drain();
    ASSERT_EQ(2u, packets.size());  // the host and b, not a
    // Here -5 is the notice code for a deleted player, not ReceiveAll's -5 for a small buffer.
    // at(0) throws when there is no notice, so the test fails rather than reading past an empty
    // vector.
    EXPECT_EQ(-5, NoticesTo(packets, 0xfffe).at(0).code);
    EXPECT_EQ(a, NoticesTo(packets, b).at(0).player);
    EXPECT_EQ(-17, plugin.Send(a, b, Numbered(1)));
    EXPECT_EQ(-17, plugin.Send(b, a, Numbered(1)));
}

TEST_F(QySgl5Test, GroupsCarryPacketsToTheirMembers)
{
    const uint32_t a = plugin.Join();
    const uint32_t b = plugin.Join();
    const uint32_t c = plugin.Join();
    plugin.Drain();

    uint32_t group = 0;
    ASSERT_EQ(0, plugin.dll.QyMDllNewGroup(&group, "grp", "The Group"));
    EXPECT_EQ(52u, group);
    auto packets = plugin.Drain();
    ASSERT_EQ(4u, packets.size());  // nobody is left out of a group-created notice
    EXPECT_EQ(-8, packets[0].Notice()->code);
    EXPECT_EQ(group, packets[0].Notice()->group);
    EXPECT_STREQ("The Group", packets[0].Notice()->longName);

    ASSERT_EQ(0, plugin.dll.QyMDllJoinGroup(group, a));
    ASSERT_EQ(0, plugin.dll.QyMDllJoinGroup(group, c));
    packets = plugin.Drain();
    EXPECT_EQ(6u, packets.size());  // each join told to the three others
    EXPECT_EQ(-3, NoticesTo(packets, b).at(0).code);
    EXPECT_EQ(group, NoticesTo(packets, b).at(0).group);
    EXPECT_EQ(a, NoticesTo(packets, b).at(0).player);
    EXPECT_EQ(c, NoticesTo(packets, a).at(0).player);  // a hears of c, not of itself
    EXPECT_EQ(1u, NoticesTo(packets, a).size());

    ASSERT_EQ(0, plugin.Send(0xfffe, group, Numbered(5)));
    ASSERT_EQ(0, plugin.Send(a, group, Numbered(6)));
    packets = plugin.Drain();
    // The host's packet reaches the members a and c; a's own packet reaches c alone. b is no
    // member and gets nothing, and neither does the host.
    ASSERT_EQ(3u, packets.size());
    EXPECT_EQ(a, packets[0].to);
    EXPECT_EQ(c, packets[1].to);
    EXPECT_EQ(c, packets[2].to);
    EXPECT_EQ(6u, NumberOf(packets[2]));

    std::vector<QyMPlayer_Struct> members;
    ASSERT_EQ(0, plugin.dll.QyMDllEnumGroupPlayers(group, CollectPlayer, &members, 0));
    ASSERT_EQ(2u, members.size());
    EXPECT_EQ(c, members[1].id);

    ASSERT_EQ(0, plugin.dll.QyMDllQuitGroup(group, a));
    packets = plugin.Drain();
    EXPECT_EQ(-6, NoticesTo(packets, 0xfffe).at(0).code);
    EXPECT_TRUE(NoticesTo(packets, a).empty());
    EXPECT_EQ(0, plugin.dll.QyMDllQuitGroup(group, a));  // no longer a member: no notice
    EXPECT_TRUE(plugin.Drain().empty());

    // Deleting a player takes it out of its groups.
    ASSERT_EQ(0, plugin.dll.QyMDllDeletePlayer(c));
    members.clear();
    ASSERT_EQ(0, plugin.dll.QyMDllEnumGroupPlayers(group, CollectPlayer, &members, 0));
    EXPECT_TRUE(members.empty());
    plugin.Drain();

    ASSERT_EQ(0, plugin.dll.QyMDllDeleteGroup(group));
    packets = plugin.Drain();
    ASSERT_EQ(3u, packets.size());  // host, a and b
    EXPECT_EQ(-4, packets[0].Notice()->code);
    EXPECT_EQ(group, packets[0].Notice()->group);
    // A vanished group is reported in different ways: -17 as the address of a send, -1 when
    // joining it or listing its members.
    EXPECT_EQ(-17, plugin.Send(a, group, Numbered(7)));
    EXPECT_EQ(-1, plugin.dll.QyMDllJoinGroup(group, a));
    EXPECT_EQ(-1, plugin.dll.QyMDllEnumGroupPlayers(group, CollectPlayer, &members, 0));
}

TEST_F(QySgl5Test, GroupTableHasTwentySlots)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 20; ++i) {
        uint32_t id = 0;
        ASSERT_EQ(0, plugin.dll.QyMDllNewGroup(&id, "g", "group"));
        ids.push_back(id);
    }
    // Twenty slots starting at 52 end at 71. One more is refused with -7, where a full player
    // table gives -8.
    EXPECT_EQ(52u, ids.front());
    EXPECT_EQ(71u, ids.back());
    uint32_t id = 0;
    EXPECT_EQ(-7, plugin.dll.QyMDllNewGroup(&id, "g", "group"));

    std::vector<QyMPlayer_Struct> groups;
    ASSERT_EQ(0, plugin.dll.QyMDllDeleteGroup(60));
    ASSERT_EQ(0, plugin.dll.QyMDllEnumGroups(-1, CollectPlayer, &groups, 0));
    ASSERT_EQ(19u, groups.size());
    // Without a gap, entry 7 is 52 + 7 = 59 and entry 8 would be 60; with 60 deleted, 61 moves up.
    // The next new group then takes the freed 60.
    EXPECT_EQ(59u, groups[7].id);
    EXPECT_EQ(61u, groups[8].id);
    EXPECT_STREQ("g", groups[0].shortName);
    ASSERT_EQ(0, plugin.dll.QyMDllNewGroup(&id, "g", "group"));
    EXPECT_EQ(60u, id);
}

TEST_F(QySgl5Test, MemberListsGrowInBlocksAndKeepTheirOrder)
{
    uint32_t group = 0;
    ASSERT_EQ(0, plugin.dll.QyMDllNewGroup(&group, "g", "group"));
    std::vector<uint32_t> ids;
    for (int i = 0; i < 45; ++i) {
        ids.push_back(plugin.Join());
        ASSERT_EQ(0, plugin.dll.QyMDllJoinGroup(group, ids.back()));
    }
    // A freed entry is the first to be used again.
    ASSERT_EQ(0, plugin.dll.QyMDllQuitGroup(group, ids[3]));
    ASSERT_EQ(0, plugin.dll.QyMDllJoinGroup(group, ids[3]));
    plugin.Drain();
    ASSERT_EQ(0, plugin.Send(0xfffe, group, Numbered(1)));
    const auto packets = plugin.Drain();
    ASSERT_EQ(45u, packets.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], packets[i].to);
}

TEST_F(QySgl5Test, DestructFreesEverything)
{
    const uint32_t a = plugin.Join();
    uint32_t group = 0;
    ASSERT_EQ(0, plugin.dll.QyMDllNewGroup(&group, "g", "group"));
    // The queue now holds notices and a data packet, so the empty drain after the destruct shows
    // that they are gone.
    ASSERT_EQ(0, plugin.Send(0xfffe, a, Numbered(1)));
    ASSERT_EQ(0, plugin.dll.QyMDllDestruct());

    // Without a table the service refuses, and the forgotten event is not signalled.
    const int signalsBefore = plugin.signals;
    uint32_t id = 0;
    EXPECT_EQ(-1, plugin.dll.QyMDllJoin(&id, "a", "b"));
    EXPECT_EQ(-1, plugin.Send(0xfffe, 0xfffe, Numbered(1)));
    EXPECT_EQ(-1, plugin.dll.QyMDllNewGroup(&id, "a", "b"));
    EXPECT_TRUE(plugin.Drain().empty());
    EXPECT_EQ(signalsBefore, plugin.signals);

    plugin.Start();
    EXPECT_EQ(1u, plugin.Join());
    EXPECT_EQ(1u, plugin.Drain().size());  // only the new join notice to the host
    ASSERT_EQ(0, plugin.dll.QyMDllNewGroup(&id, "g", "group"));
    EXPECT_EQ(52u, id);
}

TEST_F(QySgl5Test, SendersOnTwoThreadsKeepTheirOrderWhileOneReceives)
{
    const uint32_t a = plugin.Join();
    const uint32_t b = plugin.Join();
    plugin.Drain();
    constexpr uint32_t kCount = 3000;
    // The base keeps the senders' numbers apart: a sends 0 to 2999 and b sends 100000 to 102999,
    // in packets of 8 to 71 bytes.
    auto sender = [&](uint32_t from, uint32_t base) {
        for (uint32_t n = 0; n < kCount; ++n)
            ASSERT_EQ(0, plugin.Send(from, 0xfffe, Numbered(base + n, 8 + n % 64)));
    };
    std::thread t1(sender, a, 0);
    std::thread t2(sender, b, 100000);

    std::map<uint32_t, uint32_t> next{{a, 0}, {b, 100000}};
    uint32_t received = 0;
    std::vector<uint8_t> buffer(4096);
    while (received < 2 * kCount) {
        uint32_t from = 0, to = 0, length = static_cast<uint32_t>(buffer.size());
        const int32_t result = plugin.dll.QyMDllReceiveAll(&from, &to, buffer.data(), &length);
        // An empty queue only means that the senders are behind for the moment; the end is reached
        // by count, after 6000 packets.
        if (result == -22) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(0, result);
        QyPacket packet{from, to, std::vector<uint8_t>(buffer.begin(), buffer.begin() + length)};
        // The two streams may mix in any way, so the order is checked for each sender separately
        // against its own next number.
        ASSERT_EQ(next[from], NumberOf(packet));
        // The remainder by 100000 takes the base off again. For b's number 100065 it gives 65, and
        // 8 + 65 % 64 is 9, the size the sender used.
        ASSERT_EQ(Numbered(next[from], 8 + (next[from] % 100000) % 64), packet.bytes);
        ++next[from];
        ++received;
    }
    t1.join();
    t2.join();
    EXPECT_TRUE(plugin.Drain().empty());
}

}  // namespace
