// The plug-in's 25 entry points, called directly with the plug-in loaded as the session library
// loads it; the other side of each session is our session layer used directly.
#include "netlib/QyPlugin.h"
#include "platform/dplay/DPlay.h"
#include "platform/sys/Library.h"
#include "plugins/dplay/QyDPlayConvert.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

// The plug-in is started with this text while the layer's side uses the identifier below. Both
// must stand for the same application, or the two sides would not find each other's sessions.
const char kAppText[] = "Marzol";
const char kAppGuid[] = "5A3C0B1E-7D42-4C8F-A1B2-4D617A6F6C31";

// Holds one pointer per entry point, generated from the same list that SetUp binds from, so an
// entry added to the list is both declared and looked up. The pointers start null, which TearDown
// relies on.
struct Entries {
#define QY_ENTRY_MEMBER(name) name##_t name = nullptr;
    QYM_DLL_ENTRY_POINTS(QY_ENTRY_MEMBER)
#undef QY_ENTRY_MEMBER
};

uint16_t FreePort()
{
    CUdpAddress a;
    // Port 0 asks the system to pick an unused port, which LocalPort then reports.
    CUdpAddress::Parse("127.0.0.1:0", 0, a);
    CUdpSocket s;
    s.Open(a);
    return s.LocalPort();
}

DPGuid AppGuid()
{
    DPGuid g;
    QyParseGuidText(kAppGuid, g);
    return g;
}

// Counts the plug-in's receive notices. The event keeps the address of this object as its context,
// so the object must stay in place for as long as the plug-in may raise it; the atomic member
// already rules out copies. The count is atomic because a notice may come from another thread.
struct EventCounter {
    std::atomic<int> count{0};
    QyRcvEvent event{this, [](void* c) { static_cast<EventCounter*>(c)->count++; }};
    // The plug-in takes the address of a pointer to the event, so the pointer itself needs a home
    // that lives as long as the service.
    QyRcvEvent* pointer = &event;
};

// Gives each test a freshly opened plug-in with its own port, settings file and data folder. The
// usual path is Identify, InitService, then New or Open, then Join; Start and Host run the first
// steps of it. The other side is a CDirectPlay on the same port, and Receive and ReceiveRecord
// poll the plug-in for what that side caused.
class PlugIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = FreePort();
        // The settings and the variable naming them are in place before the library is opened and
        // its entries are called.
        WriteSettings("");
        ASSERT_TRUE(library.Open(std::string(MARZOL_BIN_DIR) + "/libQyDP15.so")) << library.Error();
// A missing symbol ends SetUp at once. The remaining pointers then stay null and the test body is
// skipped, but TearDown still runs.
#define QY_BIND(name) e.name = reinterpret_cast<name##_t>(library.Symbol(#name)); ASSERT_NE(e.name, nullptr);
        QYM_DLL_ENTRY_POINTS(QY_BIND)
#undef QY_BIND
    }
    void TearDown() override
    {
        // The plug-in is shut down here because the library, the event and the folder it was given
        // are members that are destroyed after TearDown.
        if (e.QyMDllDestruct != nullptr)
            e.QyMDllDestruct();
        // The file lies in the temporary folder, so the variable must not outlive the test.
        unsetenv("QYDP15_INI");
    }
    // Writes the whole file anew on each call. The extra lines land in the same section as the
    // fixed ones, so a test can add a setting by calling this again before Identify.
    void WriteSettings(const std::string& extra)
    {
        std::ofstream ini(dir.file("QyDP15.ini"));
        ini << "[QyDP15]\nBindAddress=127.0.0.1\nPort=" << port << "\nHosts=127.0.0.1\nDataFolder="
            << dir.path().string() << "\n" << extra;
        // Closing flushes the text to disk before the plug-in can read it.
        ini.close();
        setenv("QYDP15_INI", dir.file("QyDP15.ini").c_str(), 1);
    }
    // Builds a service row as a caller would pass it. The tests use transport 2 for TCP/IP, 4 for
    // IPX, 1 for a modem and 5 for a serial line.
    QyMService_Struct Row(int family, uint8_t transport, const char* name = "LAN TCP/IP(DX2)", uint8_t kind = 2)
    {
        QyMService_Struct s{};
        std::strcpy(s.name, name);
        s.number = family;
        s.kind = kind;
        s.transport = transport;
        return s;
    }
    // Identifies and starts the TCP/IP row.
    void Start(const char* data = kAppText)
    {
        // The row is a member because Identify fills in fields of it and InitService then takes
        // the same row. A failed ASSERT leaves this helper, not the test that called it.
        service = Row(1, 2);
        ASSERT_EQ(e.QyMDllIdentify(&service, nullptr), 0);
        ASSERT_EQ(e.QyMDllInitService(data, &service, 0, &events.pointer), 0);
    }
    // Starts the service and creates a session. New returns 1 for a session it created; the
    // auto-launch test shows 2 for one it joined.
    void Host(int maxPlayers = 4)
    {
        Start();
        QyMSession_Struct s{};
        std::strcpy(s.name, "Game");
        s.maxPlayers = maxPlayers;
        s.user[0] = 7;
        ASSERT_EQ(e.QyMDllNew(&s), 1);
        // Copied after the call, so that it holds the id New wrote into the record.
        session = s;
    }
    DPlayConfig LayerConfig()
    {
        DPlayConfig c;
        c.bindAddress = "127.0.0.1";
        // The same address and port as in the plug-in's settings, so both sides look for sessions
        // in the same place.
        c.port = port;
        return c;
    }
    // A machine of our layer joining the plug-in's session.
    void JoinRemote(CDirectPlay& remote, DPID* player)
    {
        // Joining takes three steps in order: enumerate to find the session, open it, and create a
        // player. The last step is what the plug-in reports as a new player.
        std::vector<DPSessionDesc> found;
        ASSERT_EQ(remote.EnumSessions(AppGuid(), 300, DPENUMSESSIONS_ALL, [&](const DPSessionDesc& d) {
            found.push_back(d);
            return true;
        }), DP_OK);
        ASSERT_EQ(found.size(), 1u);
        DPSessionDesc open = found[0];
        // Set by hand, so that Open gets the right application whatever the enumeration put in
        // that field.
        open.application = AppGuid();
        ASSERT_EQ(remote.Open(open, DPOPEN_OPENSESSION), DP_OK);
        ASSERT_EQ(remote.CreatePlayer(player, "Ann", "Ann Long", nullptr), DP_OK);
    }
    // Polls the plug-in for up to two seconds.
    int32_t Receive(uint32_t* from, uint32_t* to, std::vector<uint8_t>& data, uint32_t size = 2048)
    {
        int32_t r = QYMERR_NOMESSAGES;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            // The buffer and its length are set up again each round because length goes in as the
            // room available and comes back as the message size.
            data.assign(size, 0);
            uint32_t length = size;
            r = e.QyMDllReceiveAll(from, to, data.data(), &length);
            if (r != QYMERR_NOMESSAGES) {
                // On success the vector shrinks to the message, so callers can read the size from
                // it.
                data.resize(r == 0 ? length : data.size());
                // When the buffer is too small, length holds the size needed. The vector then
                // becomes that many zeros, so its size tells the caller how much room to offer
                // next time.
                if (r == QYMERR_BUFFERTOOSMALL)
                    data.assign(length, 0);
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Reached after the time limit, with the result still saying that no message came.
        return r;
    }
    // Takes the next message and returns it if it is a system record. Any other message is
    // consumed too, so tests have to read in the order in which things were sent.
    QyMServer_Struct ReceiveRecord(uint32_t* to = nullptr)
    {
        uint32_t from = 0, dest = 0;
        std::vector<uint8_t> data;
        QyMServer_Struct rec{};
        // The record codes the tests expect are zero or negative, so 1 marks that nothing suitable
        // arrived and makes the caller's comparison fail.
        rec.code = 1;
        // A record is known by its sender, the reserved host id, together with its exact size; an
        // ordinary message from the server player could share just the first.
        if (Receive(&from, &dest, data) == 0 && data.size() == sizeof rec && from == QYM_ID_HOST)
            std::memcpy(&rec, data.data(), sizeof rec);
        if (to != nullptr)
            *to = dest;
        return rec;
    }

    TempDir dir;
    uint16_t port = 0;
    CSharedLibrary library;
    Entries e;
    EventCounter events;
    QyMService_Struct service{};
    QyMSession_Struct session{};
};

TEST_F(PlugIn, IdentifyServesOnlyTheFirstGenerationAndKnownProviders)
{
    // Family 2 is refused although its transport is the one that works for family 1.
    QyMService_Struct other = Row(2, 2);
    EXPECT_EQ(e.QyMDllIdentify(&other, nullptr), -1);
    QyMService_Struct tcp = Row(1, 2);
    ASSERT_EQ(e.QyMDllIdentify(&tcp, nullptr), 0);
    EXPECT_DOUBLE_EQ(tcp.version, 1.2);
    // One library packet with a whole game block (936 + 12 + 16 bytes) fits in one datagram.
    EXPECT_EQ(tcp.maxPacket, 1200);
    // The sum is 964 bytes, which leaves room within the 1200 above.
    EXPECT_GE(tcp.maxPacket, 936 + 12 + 16);
    QyMService_Struct ipx = Row(1, 4, "LAN IPX(DX2)");
    EXPECT_EQ(e.QyMDllIdentify(&ipx, nullptr), -1);  // no IPX provider here
    QyMService_Struct modem = Row(1, 1, "Modem (2 Player)(DX2)", 1);
    EXPECT_EQ(e.QyMDllIdentify(&modem, nullptr), -1);
    QyMService_Struct serial = Row(1, 5);
    EXPECT_EQ(e.QyMDllIdentify(&serial, nullptr), -1);

    // The provider identifiers are settings: IPX rows such as "WINCS" run on UDP when told so.
    WriteSettings("ProviderIPX=" + QyGuidText(DPSPGUID_UDP) + "\n");
    QyMService_Struct wincs = Row(1, 4, "WINCS", 6);
    EXPECT_EQ(e.QyMDllIdentify(&wincs, nullptr), 0);
}

TEST_F(PlugIn, IdentifyWritesItsLine)
{
    std::vector<std::string> lines;
    // The log object carries the vector as its context and a plain function that casts it back; a
    // lambda with captures could not be used as a function pointer.
    QyLogObject log{&lines, [](void* c, const char* t) { static_cast<std::vector<std::string>*>(c)->push_back(t); },
                    nullptr};
    QyMService_Struct tcp = Row(1, 2);
    ASSERT_EQ(e.QyMDllIdentify(&tcp, &log), 0);
    // Stops the test before the first line is read from an empty list.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "QyDp1Dll created");
}

TEST_F(PlugIn, InitServiceRefusesAnUnknownTransport)
{
    QyMService_Struct tcp = Row(1, 2);
    // Identify has to succeed first so that the refusal below is due to the transport. The
    // expected -15 is what the result table gives for 0x80070057, an invalid argument.
    ASSERT_EQ(e.QyMDllIdentify(&tcp, nullptr), 0);
    QyMService_Struct odd = Row(1, 6);
    EXPECT_EQ(e.QyMDllInitService(kAppText, &odd, 0, &events.pointer), -15);
}

// Follows one session from both ends. The layer sees the server player in its counts and the
// plug-in's callers do not, so the same session shows as 5 places in one view and 4 in the other.
TEST_F(PlugIn, HostSessionCountsItsServerPlayerAndReportsARemotePlayer)
{
    Host(4);
    EXPECT_GT(session.id, 0);
    uint32_t own = 0;
    // Adds a normal player for the host beside the server player that New made, which is why Ann
    // is the third player and not the second.
    ASSERT_EQ(e.QyMDllJoin(&own, "Host", "The host"), 0);

    CDirectPlay remote(LayerConfig());
    std::vector<DPSessionDesc> found;
    ASSERT_EQ(remote.EnumSessions(AppGuid(), 300, DPENUMSESSIONS_ALL, [&](const DPSessionDesc& d) {
        found.push_back(d);
        return true;
    }), DP_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].maxPlayers, 5u);  // the "LSVR" player counts for the layer
    EXPECT_STREQ(found[0].sessionName, "Game");
    EXPECT_EQ(found[0].user3, 7u);
    DPSessionDesc open = found[0];
    // The description from the enumeration is reused for opening, with the application filled in
    // by hand.
    open.application = AppGuid();
    ASSERT_EQ(remote.Open(open, DPOPEN_OPENSESSION), DP_OK);
    DPID ann = 0;
    ASSERT_EQ(remote.CreatePlayer(&ann, "Ann", "Ann Long", nullptr), DP_OK);

    // The host hears of its own joined player first, as every player does, then of Ann.
    const QyMServer_Struct hostCreated = ReceiveRecord();
    EXPECT_EQ(hostCreated.code, QYM_SYS_PLAYER_CREATED);
    EXPECT_EQ(hostCreated.player, own);
    uint32_t to = 0;
    const QyMServer_Struct created = ReceiveRecord(&to);
    EXPECT_EQ(created.code, QYM_SYS_PLAYER_CREATED);
    EXPECT_EQ(created.player, ann);
    EXPECT_STREQ(created.shortName, "Ann");
    EXPECT_STREQ(created.longName, "Ann Long");
    // The extra field keeps the layer's count, server player included, unlike the session record
    // further down.
    EXPECT_EQ(created.extra, 3u);  // LSVR, Host, Ann
    // The record is addressed to the reserved host id, not to the host's own player.
    EXPECT_EQ(to, QYM_ID_HOST);
    EXPECT_GT(events.count.load(), 0);

    // Listings leave the server player out.
    std::vector<std::string> names;
    ASSERT_EQ(e.QyMDllEnumPlayers(-1, [](QyMPlayer_Struct* p, void* c, uint32_t) {
        // The name is copied into a string during the callback, so the test does not depend on how
        // long the record lives.
        static_cast<std::vector<std::string>*>(c)->push_back(p->shortName);
        return 1;
    }, &names, 0), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "Ann"}));

    QyMSession_Struct current{};
    ASSERT_EQ(e.QyMDllCurrentSession(&current), 0);
    EXPECT_EQ(current.id, session.id);
    EXPECT_EQ(current.maxPlayers, 4);
    // The layer has three players by now; leaving out the server player gives 2.
    EXPECT_EQ(current.curPlayers, 2);

    // Closing the remote side without deleting its player first still has to produce a deletion
    // record for Ann.
    remote.Close();
    const QyMServer_Struct deleted = ReceiveRecord();
    EXPECT_EQ(deleted.code, QYM_SYS_PLAYER_DELETED);
    EXPECT_EQ(deleted.player, ann);
}

// Callers use 0xfffe for the server player and a reserved id for everyone, while the layer knows
// the server player by a real id. The test follows messages both ways to see the ids swapped on
// the way out and on the way in.
TEST_F(PlugIn, SendsMapTheReservedIds)
{
    Host();
    uint32_t own = 0;
    ASSERT_EQ(e.QyMDllJoin(&own, "Host", ""), 0);
    CDirectPlay remote(LayerConfig());
    DPID ann = 0;
    JoinRemote(remote, &ann);
    uint32_t from = 0, to = 0;
    std::vector<uint8_t> data;
    // The two creation records are taken first; otherwise the receive after the send would return
    // one of them.
    ASSERT_EQ(ReceiveRecord().player, own);
    ASSERT_EQ(ReceiveRecord().player, ann);

    const char hello[] = "hi";
    // Id 0 is not a valid receiver and gives -17. The length of 3 includes the ending zero, which
    // lets the text be compared as a string on arrival.
    EXPECT_EQ(e.QyMDllSend(QYM_ID_HOST, 0, hello, 3, 1), -17);
    ASSERT_EQ(e.QyMDllSend(QYM_ID_HOST, QYM_ID_ALL, hello, 3, 1), 0);
    // Everyone but the sender: the host's own player here, and Ann there.
    ASSERT_EQ(Receive(&from, &to, data), 0);
    EXPECT_EQ(from, QYM_ID_HOST);
    EXPECT_EQ(to, own);
    DPID rf = 0, rt = 0;
    uint8_t buffer[64];
    uint32_t length = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    DPResult r = DPERR_NOMESSAGES;
    // The remote side has no helper of its own, so it polls here. The loop ends at the first
    // message of any kind, or after two seconds.
    while (r == DPERR_NOMESSAGES && std::chrono::steady_clock::now() < end) {
        // Receive overwrites length, so the room available has to be given again each time.
        length = sizeof buffer;
        r = remote.Receive(&rf, &rt, DPRECEIVE_ALL, buffer, &length);
    }
    ASSERT_EQ(r, DP_OK);
    EXPECT_EQ(rt, ann);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "hi");
    std::string serverName;
    // From Ann's side the sender is an ordinary player id; looking up its name proves that it is
    // the server player and not the host's own.
    ASSERT_EQ(remote.GetPlayerName(rf, &serverName, nullptr), DP_OK);
    EXPECT_EQ(serverName, "LSVR");

    // Ann's message to the server player arrives for 0xfffe from Ann.
    ASSERT_EQ(remote.Send(ann, rf, DPSEND_GUARANTEE, "yo", 3), DP_OK);
    ASSERT_EQ(Receive(&from, &to, data), 0);
    EXPECT_EQ(from, ann);
    EXPECT_EQ(to, QYM_ID_HOST);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data())), "yo");
}

// The host has joined no player of its own here, so the first record in the queue is Ann's.
TEST_F(PlugIn, ASystemRecordWaitsForABufferOfAHundredBytes)
{
    Host();
    CDirectPlay remote(LayerConfig());
    DPID ann = 0;
    JoinRemote(remote, &ann);
    uint32_t from = 0, to = 0;
    std::vector<uint8_t> data;
    // With room for 60 bytes the call fails and reports the 100 it needs. The record stays queued,
    // so the second call, with exactly that much room, gets the same one.
    ASSERT_EQ(Receive(&from, &to, data, 60), QYMERR_BUFFERTOOSMALL);
    EXPECT_EQ(data.size(), 100u);
    ASSERT_EQ(Receive(&from, &to, data, 100), 0);
    QyMServer_Struct rec;
    std::memcpy(&rec, data.data(), sizeof rec);
    EXPECT_EQ(rec.code, QYM_SYS_PLAYER_CREATED);
    EXPECT_EQ(rec.player, ann);
}

// The plug-in answers a request to find "Bob" by sending the asking player a chat message that
// appears to come from "Server". The fixed offsets below are the layout the receiving program
// reads.
TEST_F(PlugIn, LocateAnswerComesFromServer)
{
    Host();
    CDirectPlay remote(LayerConfig());
    DPID ann = 0;
    JoinRemote(remote, &ann);
    ASSERT_EQ(e.QyMDllLocateExChat(ann, "Bob"), 0);
    DPID rf = 0, rt = 0;
    uint8_t buffer[2048];
    uint32_t length = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    DPResult r = DPERR_NOMESSAGES;
    while (r == DPERR_NOMESSAGES && std::chrono::steady_clock::now() < end) {
        length = sizeof buffer;
        r = remote.Receive(&rf, &rt, DPRECEIVE_ALL, buffer, &length);
    }
    ASSERT_EQ(r, DP_OK);
    const std::string text = "Bob Cannot Be Found!";
    // The text has 20 characters, so the whole message is 96 bytes.
    ASSERT_EQ(length, text.size() + 76);
    uint32_t kind = 0;
    // The kind is the first four bytes; the sender's name starts at 16 and the text at 52, each
    // ended by a zero.
    std::memcpy(&kind, buffer, 4);
    EXPECT_EQ(kind, QYM_KIND_LOCATE_CHAT);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer + 16), "Server");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 52)), text);
    // A text longer than a packet is cut to fit one.
    const std::string longText(3000, 'x');
    // 3000 characters exceed the 1200-byte packet limit, so success here means that the text was
    // shortened and not refused.
    EXPECT_EQ(e.QyMDllLocateExChat(ann, longText.c_str()), 0);
}

// Player data is kept in files named after the player's short name and a tag, both of which can
// hold characters that mean something in a path. The test checks the exact file names, so a change
// to the escaping would also lose data stored under the old names.
TEST_F(PlugIn, PlayerDataStaysInsideItsFolder)
{
    uint32_t length = 4;
    char buffer[16] = {};
    EXPECT_EQ(e.QyMDllGetPlayerDataGT(1, "tag", buffer, &length), -19);  // no service yet
    Host();
    CDirectPlay remote(LayerConfig());
    DPID evil = 0;
    {
        // Does the steps of JoinRemote by hand, because that helper fixes the player's name to
        // Ann.
        std::vector<DPSessionDesc> found;
        remote.EnumSessions(AppGuid(), 300, DPENUMSESSIONS_ALL, [&](const DPSessionDesc& d) {
            found.push_back(d);
            return true;
        });
        ASSERT_EQ(found.size(), 1u);
        DPSessionDesc open = found[0];
        open.application = AppGuid();
        ASSERT_EQ(remote.Open(open, DPOPEN_OPENSESSION), DP_OK);
        // A player named to climb out of the data folder.
        ASSERT_EQ(remote.CreatePlayer(&evil, "../../x", "", nullptr), DP_OK);
    }
    // Waits until the plug-in has reported the player before using its id.
    ASSERT_EQ(ReceiveRecord().code, QYM_SYS_PLAYER_CREATED);
    // The tag's last four characters are ".ini". Escaping turns each dot into %2E and each slash
    // into %2F, so name and tag join into one file name with no separator left in it.
    ASSERT_EQ(e.QyMDllSetPlayerDataGT(evil, "/../.ini", "data", 4), 0);
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        files.push_back(f.path().filename().string());
    // Directory listings come in no fixed order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    // The short name and the tag's last four characters, escaped.
    EXPECT_EQ(files, (std::vector<std::string>{"%2E%2E%2F%2E%2E%2Fx%2Eini", "QyDP15.ini"}));
    length = sizeof buffer;
    // A different tag with the same last four characters leads to the same file, so the data
    // written above is read back.
    ASSERT_EQ(e.QyMDllGetPlayerDataGT(evil, "x.ini", buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "data");

    // Without a tag the data text's last four characters serve ("Marzol" -> "rzol").
    ASSERT_EQ(e.QyMDllSetPlayerDataGT(QYM_ID_HOST, nullptr, "srv", 3), 0);
    // The reserved host id stands for the server player, so its name LSVR begins the file name.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "LSVRrzol"));
    // Length is both the room offered and the size read, so it is set again before each read.
    length = sizeof buffer;
    ASSERT_EQ(e.QyMDllGetPlayerDataGT(QYM_ID_HOST, "", buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "srv");
    length = sizeof buffer;
    // Data that was never stored is not an error: the call succeeds with a length of 0.
    ASSERT_EQ(e.QyMDllGetPlayerDataGT(QYM_ID_HOST, "none", buffer, &length), 0);
    EXPECT_EQ(length, 0u);
    // An id that belongs to no player is an error, unlike a missing file.
    EXPECT_EQ(e.QyMDllGetPlayerDataGT(0x7777, "tag", buffer, &length), -17);
}

// Turns the roles round: the layer hosts and the plug-in is the client. The host therefore has to
// create the LSVR player itself, as the plug-in would when hosting.
TEST_F(PlugIn, ClientOpensEnumeratedSessionAndSeesTheHostLeave)
{
    CDirectPlay host(LayerConfig());
    DPSessionDesc desc;
    desc.application = AppGuid();
    desc.maxPlayers = 5;
    std::strcpy(desc.sessionName, "Remote");
    // The layer's user1 must reach the plug-in's caller as slot 1 of the user array.
    desc.user1 = 21;
    ASSERT_EQ(host.Open(desc, DPOPEN_CREATESESSION), DP_OK);
    DPID lsvr = 0;
    ASSERT_EQ(host.CreatePlayer(&lsvr, "LSVR", "Local Server", nullptr), DP_OK);

    Start();
    std::vector<QyMSession_Struct> found;
    ASSERT_EQ(e.QyMDllEnumSessions([](QyMSession_Struct* s, void* c, uint32_t) {
        // Each record is copied out during the callback and used after the enumeration has ended.
        static_cast<std::vector<QyMSession_Struct>*>(c)->push_back(*s);
        return 1;
    }, &found, 0), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].maxPlayers, 4);
    // The server player is the one player present, so the count without it is 0.
    EXPECT_EQ(found[0].curPlayers, 0);
    EXPECT_EQ(found[0].user[1], 21u);
    QyMSession_Struct open{};
    // The id alone picks the session from the ones enumerated before; Open fills in the rest of
    // the record.
    open.id = found[0].id;
    ASSERT_EQ(e.QyMDllOpen(&open), 0);
    EXPECT_STREQ(open.name, "Remote");
    EXPECT_EQ(open.curPlayers, 1);
    // A second Open while a session is already open is refused.
    EXPECT_EQ(e.QyMDllOpen(&open), -2);
    uint32_t me = 0;
    ASSERT_EQ(e.QyMDllJoin(&me, "Cli", "Client"), 0);
    // 0xfffe is the server player there.
    ASSERT_EQ(e.QyMDllSend(me, QYM_ID_HOST, "up", 3, 1), 0);
    DPID rf = 0, rt = 0;
    uint8_t buffer[256];
    uint32_t length = 0;
    DPResult r = DPERR_NOMESSAGES;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        length = sizeof buffer;
        r = host.Receive(&rf, &rt, DPRECEIVE_ALL, buffer, &length);
        // The host's queue also holds system messages, such as the one for the joining client, so
        // the loop goes on until a message from a player comes.
        if (r == DP_OK && rf != DPID_SYSMSG)
            break;
    }
    ASSERT_EQ(r, DP_OK);
    EXPECT_EQ(rf, me);
    // The client sent to 0xfffe and the message reached the real id of the host's LSVR player.
    EXPECT_EQ(rt, lsvr);

    host.Close();
    uint32_t to = 0;
    const QyMServer_Struct lost = ReceiveRecord(&to);
    EXPECT_EQ(lost.code, QYM_SYS_SESSION_LOST);
    EXPECT_EQ(lost.player, QYM_ID_HOST);
    // On a client the record is addressed to its own player, whereas on a host such records go to
    // 0xfffe.
    EXPECT_EQ(to, me);
}

TEST_F(PlugIn, OpenWithoutAServerPlayerFails)
{
    CDirectPlay host(LayerConfig());
    DPSessionDesc desc;
    desc.application = AppGuid();
    // The session is open but has no LSVR player. It still shows up in the enumeration; the
    // refusal comes when the plug-in tries to open it.
    ASSERT_EQ(host.Open(desc, DPOPEN_CREATESESSION), DP_OK);
    Start();
    std::vector<QyMSession_Struct> found;
    ASSERT_EQ(e.QyMDllEnumSessions([](QyMSession_Struct* s, void* c, uint32_t) {
        static_cast<std::vector<QyMSession_Struct>*>(c)->push_back(*s);
        return 1;
    }, &found, 0), 0);
    ASSERT_EQ(found.size(), 1u);
    QyMSession_Struct open{};
    open.id = found[0].id;
    EXPECT_EQ(e.QyMDllOpen(&open), -1);
}

TEST_F(PlugIn, AutoLaunchFindsEmptyOrBusySessions)
{
    service = Row(1, 2, "WINPS", 6);
    // The rows below use the IPX transport, so a provider has to be set for it before Identify.
    WriteSettings("ProviderIPX=" + QyGuidText(DPSPGUID_UDP) + "\n");
    QyMService_Struct winps = Row(1, 4, "WINPS", 6);
    ASSERT_EQ(e.QyMDllIdentify(&winps, nullptr), 0);
    // WINPS gives 16 and so does WINCS with kind 5; it takes WINCS with kind 6 to get the other
    // answers below.
    EXPECT_EQ(e.QyMDllInitAutoLch(kAppText, &winps, "WINPS", &events.pointer), 16);
    QyMService_Struct wincs5 = Row(1, 4, "WINCS", 5);
    EXPECT_EQ(e.QyMDllInitAutoLch(kAppText, &wincs5, "WINCS", &events.pointer), 16);
    QyMService_Struct wincs = Row(1, 4, "WINCS", 6);
    // No session exists yet, and the answer for that is 48.
    EXPECT_EQ(e.QyMDllInitAutoLch(kAppText, &wincs, "WINCS", &events.pointer), 48);

    CDirectPlay host(LayerConfig());
    DPSessionDesc desc;
    desc.application = AppGuid();
    desc.maxPlayers = 5;
    ASSERT_EQ(host.Open(desc, DPOPEN_CREATESESSION), DP_OK);
    DPID lsvr = 0;
    ASSERT_EQ(host.CreatePlayer(&lsvr, "LSVR", "Local Server", nullptr), DP_OK);
    // Only the server player: an empty session, which New then joins.
    EXPECT_EQ(e.QyMDllInitAutoLch(kAppText, &wincs, "WINCS", &events.pointer), 16);
    QyMSession_Struct s{};
    EXPECT_EQ(e.QyMDllNew(&s), 2);
    // The layer wrote the new session's number into the description when it was opened, so it can
    // be compared with the id that New returned.
    EXPECT_EQ(static_cast<uint32_t>(s.id), desc.session);
    // The plug-in leaves the session it just joined before it searches again.
    e.QyMDllCloseSession();
    DPID other = 0;
    ASSERT_EQ(host.CreatePlayer(&other, "P", "", nullptr), DP_OK);
    // One more player beside LSVR makes the session busy, and the answer changes from 16 to 32.
    EXPECT_EQ(e.QyMDllInitAutoLch(kAppText, &wincs, "WINCS", &events.pointer), 32);
}

TEST_F(PlugIn, GroupsPassThrough)
{
    Host();
    uint32_t own = 0, group = 0;
    ASSERT_EQ(e.QyMDllJoin(&own, "Host", ""), 0);
    ASSERT_EQ(e.QyMDllNewGroup(&group, "Red", "Red team"), 0);
    ASSERT_EQ(e.QyMDllJoinGroup(group, own), 0);
    std::vector<uint32_t> ids;
    // One collector serves both listings, since groups are passed in the same record type as
    // players.
    const auto collect = [](QyMPlayer_Struct* p, void* c, uint32_t) {
        static_cast<std::vector<uint32_t>*>(c)->push_back(p->id);
        return 1;
    };
    ASSERT_EQ(e.QyMDllEnumGroupPlayers(group, collect, &ids, 0), 0);
    EXPECT_EQ(ids, std::vector<uint32_t>{own});
    ids.clear();
    ASSERT_EQ(e.QyMDllEnumGroups(-1, collect, &ids, 0), 0);
    EXPECT_EQ(ids, std::vector<uint32_t>{group});
    ASSERT_EQ(e.QyMDllQuitGroup(group, own), 0);
    // The player has already left the group, so the second try gives -17 and must not produce a
    // notice.
    EXPECT_EQ(e.QyMDllQuitGroup(group, own), -17);
    ASSERT_EQ(e.QyMDllDeleteGroup(group), 0);
    // Group notices reach the host's server player.
    std::vector<int32_t> codes;
    // Exactly five records are expected, one for each successful step from the join to the
    // deletion. An extra record from the refused second quit would push the deletion out of place.
    for (int i = 0; i < 5; ++i)
        codes.push_back(ReceiveRecord().code);
    EXPECT_EQ(codes, (std::vector<int32_t>{QYM_SYS_PLAYER_CREATED, QYM_SYS_GROUP_CREATED, QYM_SYS_PLAYER_ADDED_TO_GROUP,
                                           QYM_SYS_PLAYER_REMOVED_FROM_GROUP, QYM_SYS_GROUP_DELETED}));
    EXPECT_EQ(e.QyMDllStopJoin(), 0);
    QyMCaps_Struct caps{};
    ASSERT_EQ(e.QyMDllGetCaps(&caps), 0);
    EXPECT_EQ(caps.maxPacket, 1200u);
    // The capabilities do not claim guaranteed delivery, so a caller cannot count on the plug-in
    // for it.
    EXPECT_EQ(caps.flags & QYM_CAPS_GUARANTEED, 0u);
}

}  // namespace
