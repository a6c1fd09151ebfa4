/*
 * Runs sessions between CDirectPlay objects over loopback UDP and checks joining, players, groups,
 * messages and refusals; addresses, events and the data store are tested by themselves. The
 * fixture opens a host, joins a client and takes the join notice off the host's queue, so its
 * tests start with two players. Player and group changes arrive as messages from DPID_SYSMSG in
 * the same queue as data, so a test has to read past them. RawPeer writes datagrams itself to send
 * what a regular client would not.
 */
#include "platform/dplay/DPlay.h"
#include "platform/dplay/DPlayData.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

const DPGuid kApp = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
// Differs from kApp in the first field only, so telling them apart depends on comparing that
// field.
const DPGuid kOtherApp = {0x99999999, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

DPlayConfig HostConfig()
{
    DPlayConfig c;
    c.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free one, which keeps parallel runs apart; LocalPort() then
    // tells the clients where the host is.
    c.port = 0;
    return c;
}

DPlayConfig ClientConfig(uint16_t hostPort)
{
    DPlayConfig c;
    c.bindAddress = "127.0.0.1";
    // The host list below names no port, so this is the port on which the host is asked.
    c.port = hostPort;
    c.hosts = {"127.0.0.1"};
    return c;
}

struct Received {
    DPResult result = DPERR_NOMESSAGES;
    DPID from = 0;
    DPID to = 0;
    std::vector<uint8_t> data;
};

// Polls for the next message for up to two seconds.
Received WaitMessage(CDirectPlay& dp, uint32_t ms = 2000)
{
    Received r;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        uint8_t buffer[2048];
        // Receive takes the buffer size here and writes the message length back, so it must be set
        // again for each try.
        uint32_t length = sizeof buffer;
        r.result = dp.Receive(&r.from, &r.to, DPRECEIVE_ALL, buffer, &length);
        if (r.result == DP_OK) {
            r.data.assign(buffer, buffer + length);
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // On a timeout the result is that of the last try and data is empty.
    return r;
}

// System messages begin with their type code. Data shorter than four bytes gives 0, and memcpy
// reads the word without needing an aligned buffer.
uint32_t FirstWord(const Received& r)
{
    uint32_t w = 0;
    if (r.data.size() >= 4)
        std::memcpy(&w, r.data.data(), 4);
    return w;
}

// A host with its "LSVR"-like first player, and a client that has joined it.
class DPlaySession : public ::testing::Test {
protected:
    // The host's player is created before the client joins, so the client learns of it on joining.
    // A failed assertion in here keeps the test body from running.
    void SetUp() override
    {
        DPSessionDesc desc;
        desc.application = kApp;
        desc.maxPlayers = 5;
        std::strcpy(desc.sessionName, "Battle");
        std::strcpy(desc.password, "pw");
        desc.user1 = 11;
        ASSERT_EQ(host.Open(desc, DPOPEN_CREATESESSION), DP_OK);
        // Open has written the new session's id into the description; tests with hand-made
        // datagrams need it for their headers.
        sessionId = desc.session;
        ASSERT_EQ(host.CreatePlayer(&hostPlayer, "LSVR", "Local Server", &hostEvent), DP_OK);
        client = std::make_unique<CDirectPlay>(ClientConfig(host.LocalPort()));
        ASSERT_EQ(JoinClient(*client, "pw"), DP_OK);
        ASSERT_EQ(client->CreatePlayer(&clientPlayer, "Ann", "Ann Long", &clientEvent), DP_OK);
        // Takes the notice about Ann off the queue. Without this the first message a test reads at
        // the host would be the notice, not its own data.
        Received created = WaitMessage(host);
        ASSERT_EQ(created.result, DP_OK);
        ASSERT_EQ(created.from, DPID_SYSMSG);
        ASSERT_EQ(FirstWord(created), DPSYS_ADDPLAYER);
    }

    // Looks for sessions as a player would and opens the one found with the given password. Errors
    // of either step are returned as they are; finding none, or more than one, becomes
    // DPERR_NOSESSIONS.
    DPResult JoinClient(CDirectPlay& dp, const char* password)
    {
        std::vector<DPSessionDesc> found;
        const DPResult r = dp.EnumSessions(kApp, 300, DPENUMSESSIONS_AVAILABLE, [&](const DPSessionDesc& d) {
            found.push_back(d);
            return true;
        });
        if (r != DP_OK)
            return r;
        if (found.size() != 1)
            return DPERR_NOSESSIONS;
        DPSessionDesc open;
        open.application = kApp;
        open.session = found[0].session;
        std::strcpy(open.password, password);
        return dp.Open(open, DPOPEN_OPENSESSION);
    }

    // Members are destroyed in reverse order, so the client goes before the host it is joined to.
    CDirectPlay host{HostConfig()};
    std::unique_ptr<CDirectPlay> client;
    uint32_t sessionId = 0;
    DPID hostPlayer = 0;
    DPID clientPlayer = 0;
    std::shared_ptr<CDPlayEvent> hostEvent;
    std::shared_ptr<CDPlayEvent> clientEvent;
};

TEST_F(DPlaySession, AnnouncedSessionIsFoundJoinedAndCarriesDataBothWays)
{
    // The host's notice names the new player.
    std::string shortName;
    ASSERT_EQ(host.GetPlayerName(clientPlayer, &shortName, nullptr), DP_OK);
    EXPECT_EQ(shortName, "Ann");

    const char hello[] = "hello host";
    // sizeof counts the terminating zero, so the received bytes can be read as a C string below.
    ASSERT_EQ(client->Send(clientPlayer, hostPlayer, DPSEND_GUARANTEE, hello, sizeof hello), DP_OK);
    Received r = WaitMessage(host);
    ASSERT_EQ(r.result, DP_OK);
    EXPECT_EQ(r.from, clientPlayer);
    EXPECT_EQ(r.to, hostPlayer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data.data())), hello);
    EXPECT_TRUE(hostEvent->IsSet());

    const char reply[] = "hello client";
    ASSERT_EQ(host.Send(hostPlayer, clientPlayer, DPSEND_TRYONCE, reply, sizeof reply), DP_OK);
    // The reply is the first message the client gets: it receives no notice about its own player.
    r = WaitMessage(*client);
    ASSERT_EQ(r.result, DP_OK);
    EXPECT_EQ(r.from, hostPlayer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data.data())), reply);

    // The client knows the host's player from the snapshot it got on joining.
    std::vector<std::string> names;
    ASSERT_EQ(client->EnumPlayers(0, 0, [&](DPID, const char* s, const char*) {
        names.push_back(s);
        return true;
    }), DP_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"LSVR", "Ann"}));

    DPSessionDesc desc;
    ASSERT_EQ(client->GetSessionDesc(&desc), DP_OK);
    EXPECT_STREQ(desc.sessionName, "Battle");
    EXPECT_EQ(desc.maxPlayers, 5u);
    EXPECT_EQ(desc.currentPlayers, 2u);
    EXPECT_EQ(desc.user1, 11u);
}

TEST_F(DPlaySession, BroadcastReachesEveryPlayerButTheSender)
{
    DPID second = 0;
    ASSERT_EQ(host.CreatePlayer(&second, "H2", "Second", nullptr), DP_OK);
    // The client hears of H2 before it sends.
    Received notice = WaitMessage(*client);
    ASSERT_EQ(notice.result, DP_OK);
    EXPECT_EQ(notice.from, DPID_SYSMSG);
    EXPECT_EQ(FirstWord(notice), DPSYS_ADDPLAYER);
    const char text[] = "all";
    ASSERT_EQ(client->Send(clientPlayer, DPID_ALLPLAYERS, DPSEND_GUARANTEE, text, sizeof text), DP_OK);
    // Three messages are due at the host: the notice about H2, and one copy of the broadcast for
    // each of its two players.
    std::vector<DPID> to;
    // The host sees its notice about H2 first (sent to its oldest player), then the data.
    for (int i = 0; i < 3; ++i) {
        Received r = WaitMessage(host);
        ASSERT_EQ(r.result, DP_OK);
        if (r.from != DPID_SYSMSG)
            to.push_back(r.to);
    }
    // The test does not depend on which copy comes first. The expected list is ascending only
    // because the player created later has the higher id.
    std::sort(to.begin(), to.end());
    EXPECT_EQ(to, (std::vector<DPID>{hostPlayer, second}));
    // The sender does not hear its own broadcast.
    EXPECT_EQ(WaitMessage(*client, 200).result, DPERR_NOMESSAGES);
}

TEST_F(DPlaySession, GroupsAreSharedAndSendsReachTheirMembers)
{
    DPID group = 0;
    ASSERT_EQ(client->CreateGroup(&group, "Red", "Red team"), DP_OK);
    ASSERT_EQ(client->AddPlayerToGroup(group, clientPlayer), DP_OK);
    // Works at once, without waiting: when the client's CreateGroup returns, the host already
    // knows the group.
    ASSERT_EQ(host.AddPlayerToGroup(group, hostPlayer), DP_OK);
    std::vector<DPID> members;
    const auto collect = [&](DPID id, const char*, const char*) {
        members.push_back(id);
        return true;
    };
    // The host's change reaches the client on the ordered stream; wait for its notice.
    Received r;
    // Skips messages until a group notice names the host's player, whose id is in bytes 8 to 11.
    // The size test comes before memcmp so that the comparison stays inside the data.
    do {
        r = WaitMessage(*client);
        ASSERT_EQ(r.result, DP_OK);
    } while (FirstWord(r) != DPSYS_ADDPLAYERTOGROUP || r.data.size() < 12 ||
             std::memcmp(r.data.data() + 8, &hostPlayer, 4) != 0);
    ASSERT_EQ(client->EnumGroupPlayers(group, collect), DP_OK);
    EXPECT_EQ(members, (std::vector<DPID>{clientPlayer, hostPlayer}));

    // Empties the host's queue of group notices until 100 ms pass without one, so that the next
    // message read is the data.
    while (WaitMessage(host, 100).result == DP_OK) {
    }
    const char text[] = "team";
    ASSERT_EQ(client->Send(clientPlayer, group, DPSEND_GUARANTEE, text, sizeof text), DP_OK);
    r = WaitMessage(host);
    ASSERT_EQ(r.result, DP_OK);
    // The receiver sees its own player as the addressee, not the group that the sender named.
    EXPECT_EQ(r.to, hostPlayer);

    // The second removal fails because the player is no longer a member, and a destroyed group is
    // refused as a bad parameter.
    ASSERT_EQ(host.DeletePlayerFromGroup(group, clientPlayer), DP_OK);
    EXPECT_EQ(host.DeletePlayerFromGroup(group, clientPlayer), DPERR_INVALIDPLAYER);
    ASSERT_EQ(host.DestroyGroup(group), DP_OK);
    EXPECT_EQ(host.EnumGroupPlayers(group, collect), DPERR_INVALIDPARAMS);
}

TEST_F(DPlaySession, LeavingAndEndingAreNoticed)
{
    client->Close();
    Received r = WaitMessage(host);
    ASSERT_EQ(r.result, DP_OK);
    EXPECT_EQ(FirstWord(r), DPSYS_DELETEPLAYER);
    // The name is gone along with the player. Both output pointers may be null when only the
    // result matters.
    EXPECT_EQ(host.GetPlayerName(clientPlayer, nullptr, nullptr), DPERR_INVALIDPLAYER);

    CDirectPlay second(ClientConfig(host.LocalPort()));
    ASSERT_EQ(JoinClient(second, "pw"), DP_OK);
    DPID id = 0;
    ASSERT_EQ(second.CreatePlayer(&id, "Bob", "", nullptr), DP_OK);
    host.Close();
    r = WaitMessage(second);
    ASSERT_EQ(r.result, DP_OK);
    EXPECT_EQ(r.from, DPID_SYSMSG);
    EXPECT_EQ(FirstWord(r), DPSYS_SESSIONLOST);
    const char x = 1;
    // After the session is lost, sending fails with a connection error even for a player that
    // existed before.
    EXPECT_EQ(second.Send(id, 0, 0, &x, 1), DPERR_NOCONNECTION);
}

TEST_F(DPlaySession, HostRefusesWrongPasswordStoppedJoinsAndFullSessions)
{
    CDirectPlay wrong(ClientConfig(host.LocalPort()));
    // The session is still listed for this client; the password is checked only when it opens the
    // session.
    EXPECT_EQ(JoinClient(wrong, "nope"), DPERR_ACCESSDENIED);

    // Five players at most: two exist, three more fit.
    DPID id = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(client->CreatePlayer(&id, "P", "", nullptr), DP_OK);
    EXPECT_EQ(client->CreatePlayer(&id, "P", "", nullptr), DPERR_CANTCREATEPLAYER);
    // id still names the third player made above, since the refused call left it alone. Destroying
    // it frees a place, so the refusal further down comes from EnableNewPlayers and not from a
    // full session.
    ASSERT_EQ(client->DestroyPlayer(id), DP_OK);

    ASSERT_EQ(host.EnableNewPlayers(false), DP_OK);
    EXPECT_EQ(client->EnableNewPlayers(false), DPERR_ACCESSDENIED);
    EXPECT_EQ(client->CreatePlayer(&id, "Q", "", nullptr), DPERR_CANTCREATEPLAYER);
    // A session that takes no players is listed only when every session is asked for.
    CDirectPlay looker(ClientConfig(host.LocalPort()));
    int available = 0, all = 0;
    // The comma expression counts the session and then returns true to keep the enumeration going.
    // This client lists sessions without having joined one.
    looker.EnumSessions(kApp, 250, DPENUMSESSIONS_AVAILABLE, [&](const DPSessionDesc&) { return ++available, true; });
    looker.EnumSessions(kApp, 250, DPENUMSESSIONS_ALL, [&](const DPSessionDesc&) { return ++all, true; });
    EXPECT_EQ(available, 0);
    EXPECT_EQ(all, 1);
}

TEST_F(DPlaySession, ClientMayNotDestroyAnotherMachinesPlayer)
{
    EXPECT_EQ(client->DestroyPlayer(hostPlayer), DPERR_ACCESSDENIED);
    // The refusal must also leave the player in place at the host.
    EXPECT_EQ(host.GetPlayerName(hostPlayer, nullptr, nullptr), DP_OK);
}

TEST_F(DPlaySession, TooSmallBufferKeepsTheMessageAndPeekLeavesIt)
{
    const char text[] = "0123456789";
    // Ten characters without the terminating zero, so the length reported later is exactly 10.
    ASSERT_EQ(client->Send(clientPlayer, hostPlayer, DPSEND_GUARANTEE, text, 10), DP_OK);
    DPID from = 0, to = 0;
    uint32_t length = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // A peek with no buffer and length 0 still succeeds and reports the size. It is repeated
    // because the datagram may not have arrived yet.
    while (host.Receive(&from, &to, DPRECEIVE_PEEK, nullptr, &length) != DP_OK && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(length, 10u);
    char small[4];
    length = sizeof small;
    // The message stays queued and length becomes the size needed, so a caller can come back with
    // a larger buffer.
    EXPECT_EQ(host.Receive(&from, &to, 0, small, &length), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(length, 10u);
    char big[16];
    length = sizeof big;
    ASSERT_EQ(host.Receive(&from, &to, 0, big, &length), DP_OK);
    EXPECT_EQ(std::string(big, length), "0123456789");
}

TEST_F(DPlaySession, SendChecksItsArguments)
{
    // One byte over the limit, to test both sides of it: this size is refused, and DPW_MAX_PAYLOAD
    // itself is accepted.
    std::vector<uint8_t> big(DPW_MAX_PAYLOAD + 1, 1);
    EXPECT_EQ(client->Send(clientPlayer, hostPlayer, 0, big.data(), static_cast<uint32_t>(big.size())), DPERR_SENDTOOBIG);
    EXPECT_EQ(client->Send(clientPlayer, hostPlayer, 0, big.data(), DPW_MAX_PAYLOAD), DP_OK);
    EXPECT_EQ(client->Send(hostPlayer, clientPlayer, 0, big.data(), 4), DPERR_INVALIDPLAYER);  // not ours
    EXPECT_EQ(client->Send(clientPlayer, 0x7777, 0, big.data(), 4), DPERR_INVALIDPLAYER);
    EXPECT_EQ(client->Send(clientPlayer, hostPlayer, 0, big.data(), 0), DPERR_INVALIDPARAMS);
}

// Datagrams written by hand, as a stranger or a misbehaving peer would send them.
class RawPeer {
public:
    // Binds to a port of its own, so the host sees an address different from that of the fixture's
    // client.
    explicit RawPeer(uint16_t hostPort)
    {
        CUdpAddress bind;
        CUdpAddress::Parse("127.0.0.1:0", 0, bind);
        m_socket.Open(bind);
        CUdpAddress::Parse("127.0.0.1", hostPort, m_host);
    }
    // h.length is sent as given and not taken from the payload, which lets a test make the two
    // disagree.
    void Send(const DPWHeader& h, const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> out;
        DPWPutHeader(out, h);
        out.insert(out.end(), payload.begin(), payload.end());
        // Sealing comes after the payload is in place. The damage comes after sealing, so that the
        // checksum no longer fits the bytes; one flipped bit is enough.
        DPWSeal(out);
        if (m_damage)
            out.back() ^= 0x40;
        m_socket.SendTo(m_host, out.data(), out.size());
    }
    // Reads what the host sends for up to the time, acknowledging its reliable datagrams and noting the
    // sequence numbers it acknowledges and the control records it sends; stops early once done() holds.
    template <typename Done>
    void Pump(int ms, Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (!m_socket.WaitReadable(5))
                continue;
            uint8_t buffer[DPW_MAX_DATAGRAM];
            CUdpAddress from;
            const int n = m_socket.ReceiveFrom(from, buffer, sizeof buffer);
            DPWHeader h;
            // Skips failed reads and datagrams without a valid header; the time limit still
            // applies.
            if (n < 0 || !DPWGetHeader(buffer, static_cast<size_t>(n), h))
                continue;
            if (h.kind == DPW_ACK)
                acked.push_back(h.seq);
            // The acknowledgement repeats the session and sequence number of the datagram it
            // answers, which tells the host to stop sending it again.
            if (h.flags & DPW_FLAG_RELIABLE) {
                DPWHeader ack;
                ack.kind = DPW_ACK;
                ack.session = h.session;
                ack.seq = h.seq;
                Send(ack, {});
            }
            // Sequence numbers are not compared here, so a record that the host sends twice is
            // kept twice.
            if (h.kind == DPW_CONTROL && h.length == DPW_CONTROL_SIZE)
                controls.push_back(DPWGetControl(buffer + DPW_HEADER));
        }
    }
    bool Acked(uint32_t seq) const { return std::find(acked.begin(), acked.end(), seq) != acked.end(); }
    void SendReliable(uint32_t session, uint8_t kind, uint32_t seq, DPID from, DPID to,
                      const std::vector<uint8_t>& payload)
    {
        // Sends once and keeps nothing for a repeat. The caller picks the sequence number, so it
        // can leave gaps, jump ahead or repeat itself.
        DPWHeader h;
        h.kind = kind;
        h.flags = DPW_FLAG_RELIABLE;
        h.length = static_cast<uint16_t>(payload.size());
        h.session = session;
        h.seq = seq;
        h.from = from;
        h.to = to;
        Send(h, payload);
    }
    std::vector<uint32_t> acked;
    std::vector<DPWControl> controls;

    void Damage(bool on) { m_damage = on; }
    // Sends the bytes as they are, with neither header nor checksum added.
    void SendBytes(const std::vector<uint8_t>& bytes) { m_socket.SendTo(m_host, bytes.data(), bytes.size()); }
    // Joins the session as the real client does, and acknowledges nothing.
    void Join(uint32_t session, const char* password)
    {
        DPWJoinRequest j;
        j.application = kApp;
        std::strcpy(j.password, password);
        j.nonce = 77;
        std::vector<uint8_t> p;
        DPWPutJoinRequest(p, j);
        DPWHeader h;
        h.kind = DPW_JOIN_REQUEST;
        h.length = static_cast<uint16_t>(p.size());
        h.session = session;
        // Returns without waiting for an answer, so a caller that needs the join to have been
        // taken must allow time for it.
        Send(h, p);
    }

private:
    CUdpSocket m_socket;
    CUdpAddress m_host;
    bool m_damage = false;
};

// Waits until the sum of the counters reaches total, or two seconds have passed, and returns the
// last counts read. Only the sum ends the wait; the caller compares the single counters.
DPlayDropCounts WaitDrops(CDirectPlay& dp, uint32_t total)
{
    DPlayDropCounts d;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        d = dp.DropCounts();
        if (d.unknownPeer + d.badSize + d.badKind + d.badSender + d.badSession + d.badChecksum >= total)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return d;
}

TEST_F(DPlaySession, MalformedAndStrangeDatagramsAreDroppedAndCounted)
{
    RawPeer stranger(host.LocalPort());
    DPWHeader h;
    // Session and player ids are real ones, so the unknown address is the only thing wrong with
    // the first datagram.
    h.session = sessionId;
    h.from = clientPlayer;
    h.to = hostPlayer;
    // Data from an address that never joined.
    h.kind = DPW_DATA;
    h.length = 3;
    stranger.Send(h, {1, 2, 3});
    // Too short for a header, and longer than any datagram of ours.
    stranger.SendBytes({1, 2, 3});
    stranger.SendBytes(std::vector<uint8_t>(DPW_MAX_DATAGRAM + 1, 0));
    // A length field that disagrees with the datagram.
    h.length = 10;
    stranger.Send(h, {1, 2, 3});
    // An unknown kind, and something that is not ours at all.
    DPWHeader odd = h;
    odd.kind = 99;
    // Matches the empty payload, so that the kind and not the size is at fault.
    odd.length = 0;
    stranger.Send(odd, {});
    stranger.SendBytes(std::vector<uint8_t>(40, 0xAB));
    // An enumeration request of the wrong size.
    DPWHeader en;
    en.kind = DPW_ENUM_REQUEST;
    en.length = 3;
    stranger.Send(en, {1, 2, 3});
    // A well-formed enumeration request damaged on the way.
    stranger.Damage(true);
    DPWEnumRequest er;
    er.application = kApp;
    std::vector<uint8_t> erp;
    DPWPutEnumRequest(erp, er);
    en.length = static_cast<uint16_t>(erp.size());
    stranger.Send(en, erp);

    // Eight datagrams were sent. The four bad sizes are the 3-byte one, the oversized one, the
    // false length and the short enumeration request; the two bad kinds are kind 99 and the block
    // of 0xAB bytes.
    const DPlayDropCounts d = WaitDrops(host, 8);
    EXPECT_EQ(d.unknownPeer, 1u);
    EXPECT_EQ(d.badSize, 4u);
    EXPECT_EQ(d.badKind, 2u);
    EXPECT_EQ(d.badChecksum, 1u);
    EXPECT_EQ(WaitMessage(host, 100).result, DPERR_NOMESSAGES);

    // The session goes on.
    const char ok = 5;
    ASSERT_EQ(client->Send(clientPlayer, hostPlayer, DPSEND_GUARANTEE, &ok, 1), DP_OK);
    EXPECT_EQ(WaitMessage(host).result, DP_OK);
}

TEST_F(DPlaySession, HostDropsDataClaimingAnotherMachinesPlayer)
{
    RawPeer impostor(host.LocalPort());
    // The join makes this address known to the host. Otherwise its data would be counted under
    // unknownPeer and the sender check would not be reached.
    impostor.Join(sessionId, "pw");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DPWHeader h;
    h.kind = DPW_DATA;
    h.session = sessionId;
    h.from = clientPlayer;  // Ann's id, from another address
    h.to = hostPlayer;
    h.length = 4;
    impostor.Send(h, {'f', 'a', 'k', 'e'});
    // And for a session that is not this one.
    h.session = sessionId + 1;
    impostor.Send(h, {'f', 'a', 'k', 'e'});
    // The second datagram still carries Ann's id but is counted under the session alone, so the
    // session is checked before the sender.
    const DPlayDropCounts d = WaitDrops(host, 2);
    EXPECT_EQ(d.badSender, 1u);
    EXPECT_EQ(d.badSession, 1u);
    EXPECT_EQ(WaitMessage(host, 100).result, DPERR_NOMESSAGES);
}

TEST_F(DPlaySession, ReliableDatagramTooFarAheadIsNotAcknowledgedAndTheStreamRecovers)
{
    RawPeer raw(host.LocalPort());
    raw.Join(sessionId, "pw");
    // A player of its own, so that its data is accepted.
    DPWControl create;
    create.op = DPWOP_REQ_CREATE;
    create.request = 1;
    create.type = DPPLAYERTYPE_PLAYER;
    std::strcpy(create.shortName, "Raw");
    std::vector<uint8_t> cp;
    DPWPutControl(cp, create);
    // Sequence number 1 opens this peer's reliable stream, so the data that follows starts at 2.
    raw.SendReliable(sessionId, DPW_CONTROL, 1, 0, 0, cp);
    DPID rawPlayer = 0;
    // Looks for the reply to request 1 among the records gathered so far. On a match the comma
    // expression stores the new player's id from the record and returns true.
    auto replied = [&] {
        for (const DPWControl& c : raw.controls)
            if (c.op == DPWOP_REPLY && c.request == 1)
                return rawPlayer = c.a, true;
        return false;
    };
    raw.Pump(2000, replied);
    ASSERT_TRUE(replied());
    ASSERT_EQ(rawPlayer != 0, true);
    ASSERT_TRUE(raw.Acked(1));
    // Takes the notice about the new player off the queue, so that the data messages come next.
    ASSERT_EQ(FirstWord(WaitMessage(host)), DPSYS_ADDPLAYER);

    // The payload is the sequence number itself, which lets the final loop check the order of
    // arrival.
    auto data = [&](uint32_t seq) {
        std::vector<uint8_t> p(4);
        std::memcpy(p.data(), &seq, 4);
        raw.SendReliable(sessionId, DPW_DATA, seq, rawPlayer, hostPlayer, p);
    };
    // Next expected is 2; 258 is beyond the window of early arrivals. Datagram 2 follows it on the same
    // socket, so once 2 is acknowledged the host has dealt with 258 too.
    const uint32_t far = 2 + 256;
    data(far);
    data(2);
    raw.Pump(2000, [&] { return raw.Acked(2); });
    ASSERT_TRUE(raw.Acked(2));
    // Its sender would take an acknowledgement as delivery and not send it again, and the stream
    // would then wait for it for ever.
    EXPECT_FALSE(raw.Acked(far)) << "a datagram thrown away must not be acknowledged";

    // The gap filled, and the far one sent again as its sender would: all of it arrives, in order.
    // In small batches, so that neither side's socket buffer overflows.
    for (uint32_t first = 3; first < far; first += 32) {
        // Batches run 3 to 34, 35 to 66 and so on; the eighth is cut to 227 to 257, so that 258 is
        // left for its own step.
        const uint32_t last = std::min(first + 31, far - 1);
        for (uint32_t seq = first; seq <= last; ++seq)
            data(seq);
        raw.Pump(2000, [&] { return raw.Acked(last); });
        ASSERT_TRUE(raw.Acked(last)) << "seq " << last;
    }
    data(far);
    raw.Pump(2000, [&] { return raw.Acked(far); });
    EXPECT_TRUE(raw.Acked(far));
    // A repeat of one already taken is acknowledged again, so that its sender stops.
    auto acksOfTwo = [&] { return std::count(raw.acked.begin(), raw.acked.end(), 2u); };
    // Counted beforehand because 2 has been acknowledged already; only a further acknowledgement
    // shows that the repeat was answered.
    const auto before = acksOfTwo();
    data(2);
    raw.Pump(2000, [&] { return acksOfTwo() > before; });
    EXPECT_GT(acksOfTwo(), before);
    // Datagrams 2 to 258 give 257 messages. The repeated 2 was acknowledged but must not be
    // delivered again, which the empty queue after the loop confirms.
    for (uint32_t seq = 2; seq <= far; ++seq) {
        const Received r = WaitMessage(host);
        ASSERT_EQ(r.result, DP_OK) << "seq " << seq;
        EXPECT_EQ(r.from, rawPlayer);
        ASSERT_EQ(r.data.size(), 4u);
        EXPECT_EQ(FirstWord(r), seq);
    }
    EXPECT_EQ(WaitMessage(host, 100).result, DPERR_NOMESSAGES);
}

TEST(DPlay, EnumerationAsksOnlyItsHostsAndMatchesTheApplication)
{
    CDirectPlay host(HostConfig());
    DPSessionDesc desc;
    desc.application = kApp;
    ASSERT_EQ(host.Open(desc, DPOPEN_CREATESESSION), DP_OK);

    CDirectPlay other(ClientConfig(host.LocalPort()));
    int found = 0;
    // Finding nothing is not an error: the call returns DP_OK and the callback is not run.
    ASSERT_EQ(other.EnumSessions(kOtherApp, 250, DPENUMSESSIONS_ALL, [&](const DPSessionDesc&) { return ++found, true; }),
              DP_OK);
    EXPECT_EQ(found, 0);

    // A host list naming another port finds nothing.
    DPlayConfig elsewhere = ClientConfig(host.LocalPort());
    // The neighbouring port, or the one below when the host has the highest, so that the number
    // stays valid. A port given in the list takes precedence over the configured one.
    elsewhere.hosts = {"127.0.0.1:" + std::to_string(host.LocalPort() == 65535 ? 65534 : host.LocalPort() + 1)};
    CDirectPlay looker(elsewhere);
    ASSERT_EQ(looker.EnumSessions(kApp, 250, DPENUMSESSIONS_ALL, [&](const DPSessionDesc&) { return ++found, true; }),
              DP_OK);
    EXPECT_EQ(found, 0);

    DPSessionDesc open;
    open.application = kApp;
    open.session = desc.session;
    // The session id is right, but this client's host list does not lead to the host.
    EXPECT_EQ(looker.Open(open, DPOPEN_OPENSESSION), DPERR_NOSESSIONS);
    EXPECT_EQ(host.Open(open, DPOPEN_CREATESESSION), DPERR_ALREADYINITIALIZED);
}

TEST(DPlay, OneUdpProviderIsListed)
{
    const auto providers = CDirectPlay::EnumServiceProviders();
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0].id, DPSPGUID_UDP);
}

TEST(DPlay, WaitForAnyWakesOnTheEventThatWasSet)
{
    // Both events share one hub, through which setting either can wake a thread that waits for the
    // two together.
    auto hub = std::make_shared<CDPlayEventHub>();
    CDPlayEvent a(hub), b(hub);
    EXPECT_EQ(DPlayWaitForAny({&a, &b}, 20), -1);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        b.Set();
    });
    // The result is the position in the list, so 1 stands for b. The thread sets it after about 20
    // ms, well inside the limit.
    EXPECT_EQ(DPlayWaitForAny({&a, &b}, 2000), 1);
    setter.join();
    b.Reset();
    EXPECT_FALSE(b.IsSet());
    EXPECT_EQ(DPlayWaitForAny({}, 10), -1);
}

TEST(UdpAddress, ParsesNumericAddressesOnly)
{
    struct Case {
        const char* text;
        bool ok;
        uint16_t port;
    };
    // 47624 is the default port handed to Parse and applies where the text names none. IPv6 needs
    // brackets, without which the port could not be told from the address, and 70000 does not fit
    // into 16 bits. The port of a refused text is not compared.
    const Case cases[] = {
        {"127.0.0.1", true, 47624}, {"127.0.0.1:9000", true, 9000}, {"[::1]:7", true, 7},
        {"[::1]", true, 47624},     {"::1", false, 0},              {"localhost", false, 0},
        {"127.0.0.1:70000", false, 0}, {"127.0.0.1:x", false, 0},   {"", false, 0},
    };
    for (const Case& c : cases) {
        CUdpAddress a;
        EXPECT_EQ(CUdpAddress::Parse(c.text, 47624, a), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a.Port(), c.port) << c.text;
        }
    }
}

TEST(DPlayDataStore, NamesFromTheNetworkStayInsideTheFolder)
{
    struct Case {
        const char* key;
        const char* file;
    };
    // Letters, digits, underscore and hyphen stay as they are; another character becomes a percent
    // sign and two hexadecimal digits, so '.' gives %2E and '/' gives %2F. With dots and
    // separators encoded, a name cannot lead to another folder.
    const Case cases[] = {
        {"Ann.dat", "Ann%2Edat"}, {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
        {"..", "%2E%2E"},         {"a\\b", "a%5Cb"},
        {"/abs", "%2Fabs"},       {"x_y-Z9", "x_y-Z9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDPlayDataStore::FileName(c.key), c.file) << c.key;
    // The explicit length keeps the zero byte in the key, where a plain C string would end at "a".
    EXPECT_EQ(CDPlayDataStore::FileName(std::string("a\0b", 3)), "a%00b");
    EXPECT_EQ(CDPlayDataStore::FileName(""), "");

    TempDir dir;
    // The store's folder lies one level down, so a key that climbed out of it would leave its file
    // in dir, where the check below looks.
    std::filesystem::create_directory(dir.path() / "data");
    CDPlayDataStore store((dir.path() / "data").string());
    ASSERT_TRUE(store.Write("../escape", "abc", 3));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape"));
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "data" / "%2E%2E%2Fescape"));

    char buffer[8] = {};
    // Shorter than the three bytes stored. Read then succeeds with the part that fits, unlike
    // Receive, which refuses a small buffer.
    uint32_t length = 2;
    ASSERT_TRUE(store.Read("../escape", buffer, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    length = sizeof buffer;
    // A missing key is no failure either: the call succeeds with length 0.
    ASSERT_TRUE(store.Read("missing", buffer, &length));
    EXPECT_EQ(length, 0u);
    // Writing again replaces the old content, so the length falls from 3 to 1.
    ASSERT_TRUE(store.Write("../escape", "z", 1));
    length = sizeof buffer;
    ASSERT_TRUE(store.Read("../escape", buffer, &length));
    EXPECT_EQ(length, 1u);
    EXPECT_FALSE(store.Write("", "z", 1));
}

}  // namespace
