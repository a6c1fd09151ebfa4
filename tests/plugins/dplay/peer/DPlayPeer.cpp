// One side of a two-process session over the session library and QyDP15, started by the
// plug-in's tests. The settings file comes in QYDP15_INI.
//   dplay_peer host <clients> <messages>    hosts, serves each client in turn, then leaves
//   dplay_peer client <messages> leave|stay  joins, exchanges, then leaves or waits for the host
// Every message carries its index and a pattern, so each side checks that each arrives once,
// intact and in order. Exit code 0 on success; the reason of a failure goes to stderr.
#include "netlib/QyMulti.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kData = 1, kEcho = 2, kDone = 3;
// Budget for one client's whole turn on the host, or for a client's whole run, not for a single
// message.
constexpr int kStepSeconds = 60;

using Clock = std::chrono::steady_clock;

// Sizes run from 12, the header alone, to at most 3011, well under the 8192 bytes Next offers.
// Index 0 gives 12, index 7 gives 12 + 2779 = 2791, and index 8 wraps to 12 + 176 = 188.
uint32_t SizeOf(uint32_t index)
{
    // Small messages and ones cut into several packets.
    return 12 + (index * 397) % 3000;
}

// Three 4-byte words, then a pattern that depends on index and position: byte 12 of message 1 is
// 31 + 84 = 115. Sender and receiver both build messages here, so nothing expected has to be
// stored.
std::vector<uint8_t> Build(uint32_t tag, uint32_t index)
{
    const uint32_t size = SizeOf(index);
    std::vector<uint8_t> m(size);
    std::memcpy(m.data(), &tag, 4);
    std::memcpy(m.data() + 4, &index, 4);
    std::memcpy(m.data() + 8, &size, 4);
    for (uint32_t i = 12; i < size; ++i)
        m[i] = static_cast<uint8_t>(index * 31 + i * 7);
    return m;
}

// The index and size are part of the bytes compared, so a lost, repeated or reordered message
// fails here just as a damaged one does.
bool Check(const std::vector<uint8_t>& m, uint32_t tag, uint32_t index)
{
    return m == Build(tag, index);
}

// std::_Exit runs no destructors and need not flush streams, so the reason is flushed by hand
// first and the session is left without being closed.
[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "FAIL %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

struct Message {
    int kind = -22;
    uint32_t from = 0;
    std::vector<uint8_t> data;
    int32_t code() const
    {
        int32_t c = 0;
        if (data.size() >= 4)
            std::memcpy(&c, data.data(), 4);
        return c;
    }
    uint32_t word(size_t at) const
    {
        uint32_t w = 0;
        if (data.size() >= at + 4)
            std::memcpy(&w, data.data() + at, 4);
        return w;
    }
};

// Polls about once a millisecond until a message comes or the deadline passes. A negative result
// counts as nothing yet, so a lasting error also ends as the time-out.
Message Next(CQyMulti& m, uint32_t own, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        Message msg;
        msg.data.resize(8192);
        // Goes in as the room in the buffer and comes back as the message's size. Data is then cut
        // to it, which Check needs for its exact comparison.
        uint32_t length = static_cast<uint32_t>(msg.data.size());
        uint32_t to = 0;
        int32_t time = 0;
        msg.kind = m.GetToPlayer(own, msg.data.data(), &length, &msg.from, &to, &time);
        if (msg.kind >= 0) {
            msg.data.resize(length);
            return msg;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Fail("time-out waiting for a message");
}

Clock::time_point Deadline()
{
    return Clock::now() + std::chrono::seconds(kStepSeconds);
}

// Takes the clients strictly one after another: learns a client's id from its creation notice,
// echoes its messages in index order, sends kDone, then waits for its deletion or, with the last
// client, for its acknowledgements.
int RunHost(int clients, uint32_t messages)
{
    CQyMulti m;
    if (int r = m.InitService(9, "Marzol"); r != 0)
        Fail("InitService " + std::to_string(r));
    QyMSession_Struct session{};
    std::strcpy(session.name, "PeerTest");
    session.maxPlayers = 4;
    QyMPlayer_Struct me{};
    std::strcpy(me.shortName, "Host");
    if (int r = m.CreateAndJoin(&session, &me); r != 1)
        Fail("CreateAndJoin " + std::to_string(r));
    m.ReceiveThread();
    m.HeartBeatControl(6000);
    std::printf("READY\n");
    std::fflush(stdout);
    for (int c = 1; c <= clients; ++c) {
        uint32_t client = 0;
        uint32_t expected = 0;
        const auto deadline = Deadline();
        while (expected < messages) {
            Message msg = Next(m, QYM_ID_HOST, deadline);
            if (msg.kind == 3) {
                // A notice about the host's own player is passed over; client stays 0 until
                // another player is reported.
                if (msg.code() == QYM_SYS_PLAYER_CREATED && msg.word(4) != me.id) {
                    if (client != 0)
                        Fail("a second player created");
                    client = msg.word(4);
                    std::printf("CREATED %u\n", client);
                }
                continue;
            }
            if (msg.kind != 0)
                continue;
            if (client == 0 || msg.from != client)
                Fail("data from " + std::to_string(msg.from) + " before its player was reported");
            if (!Check(msg.data, kData, expected))
                Fail("message " + std::to_string(expected) + " missing, damaged or out of order (got index " +
                     std::to_string(msg.word(4)) + ")");
            std::vector<uint8_t> echo = Build(kEcho, expected);
            if (int r = m.Send(QYM_ID_HOST, client, echo.data(), static_cast<uint32_t>(echo.size()), 0, 1); r != 0)
                Fail("echo send " + std::to_string(r));
            ++expected;
        }
        const uint32_t done = kDone;
        m.Send(QYM_ID_HOST, client, &done, 4, 0, 1);
        std::printf("GOT %u\n", expected);
        std::fflush(stdout);
        if (c < clients) {
            // The client leaves: its player is reported deleted.
            for (;;) {
                Message msg = Next(m, QYM_ID_HOST, deadline);
                if (msg.kind == 0)
                    Fail("data after the last message (from " + std::to_string(msg.from) + ", index " +
                         std::to_string(msg.word(4)) + ")");
                if (msg.kind == 3 && msg.code() == QYM_SYS_PLAYER_DELETED && msg.word(4) == client)
                    break;
            }
            // RunSession starts the second client once it reads this text, so it may be printed
            // only after the deletion notice.
            std::printf("DELETED %u\n", client);
            std::fflush(stdout);
        } else {
            // Every echo and the last word acknowledged, then the host leaves.
            while (!m.GuaranteedReceived(client)) {
                if (Clock::now() > deadline)
                    Fail("echoes never acknowledged");
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    m.CloseSession();
    m.CloseService();
    std::printf("HOST OK\n");
    return 0;
}

int32_t KeepFirst(QyMSession_Struct* s, void* context, uint32_t)
{
    *static_cast<QyMSession_Struct*>(context) = *s;
    return 0;
}

// Sends every message before it reads an echo, then checks the echoes in order until kDone. One
// deadline covers the search, the exchange and, with stay, the wait for the host to leave.
int RunClient(uint32_t messages, bool stay)
{
    CQyMulti m;
    if (int r = m.InitService(9, "Marzol"); r != 0)
        Fail("InitService " + std::to_string(r));
    QyMSession_Struct found{};
    found.id = -1;
    const auto deadline = Deadline();
    while (found.id == -1) {
        if (Clock::now() > deadline)
            Fail("no session found");
        m.EnumSessions(KeepFirst, &found, 0);
    }
    if (std::strcmp(found.name, "PeerTest") != 0 || found.maxPlayers != 4)
        Fail(std::string("wrong session record ") + found.name);
    QyMPlayer_Struct me{};
    std::strcpy(me.shortName, "Client");
    std::strcpy(me.longName, "The client");
    if (int r = m.OpenAndJoin(found.id, nullptr, &me); r != 0)
        Fail("OpenAndJoin " + std::to_string(r));
    m.ReceiveThread();
    m.HeartBeatControl(6000);
    for (uint32_t i = 0; i < messages; ++i) {
        std::vector<uint8_t> msg = Build(kData, i);
        if (int r = m.Send(me.id, QYM_ID_HOST, msg.data(), static_cast<uint32_t>(msg.size()), 0, 1); r != 0)
            Fail("send " + std::to_string(r));
    }
    uint32_t expected = 0;
    for (;;) {
        Message msg = Next(m, me.id, deadline);
        if (msg.kind != 0)
            continue;
        // An echo has at least 12 bytes, so a 4-byte kDone cannot be mistaken for one.
        if (msg.word(0) == kDone && msg.data.size() == 4)
            break;
        if (!Check(msg.data, kEcho, expected))
            Fail("echo " + std::to_string(expected) + " missing, damaged or out of order");
        ++expected;
    }
    // kDone carries no count. If it came after 99 of 100 echoes, each of them would have passed
    // Check, and only this comparison would show the gap.
    if (expected != messages)
        Fail("echoes " + std::to_string(expected));
    // The vanishing-client test kills the process when it sees this line, so it comes only after
    // the last echo has been checked.
    std::printf("CLIENT OK\n");
    std::fflush(stdout);
    if (stay) {
        for (;;) {
            Message msg = Next(m, me.id, deadline);
            if (msg.kind == 3 && msg.code() == QYM_SYS_SESSION_LOST)
                break;
        }
        std::printf("HOSTLEFT\n");
    } else {
        // Our last acknowledgements go out before we leave.
        m.Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    m.CloseSession();
    m.CloseService();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The tests send stdout to a file, which would otherwise be fully buffered, and poll it for
    // progress lines while the process runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A test that dies takes its peers with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "host" && argc == 4)
        return RunHost(std::atoi(argv[2]), static_cast<uint32_t>(std::atoi(argv[3])));
    // Any last word other than stay means leave.
    if (mode == "client" && argc == 4)
        return RunClient(static_cast<uint32_t>(std::atoi(argv[2])), std::string(argv[3]) == "stay");
    std::fprintf(stderr, "usage: dplay_peer host <clients> <messages> | client <messages> leave|stay\n");
    return 2;
}
