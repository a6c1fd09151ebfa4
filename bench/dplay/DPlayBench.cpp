// Guaranteed messages per second and round-trip time between two processes on 127.0.0.1: the
// session library over QyDP15 against ENet with a reliable channel, for small and 900-byte
// messages, at 0 % and 10 % loss through the fault relay. The benchmark starts itself as the echo
// process ("bench_dplay qy-echo" / "bench_dplay enet-echo <port>") and drives the client side.
#include "UdpRelay.h"
#include "netlib/QyMulti.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs one library at a time as two processes and times traffic between them. Called with a mode
// argument, the program becomes an echo process that returns each payload to its sender until a
// quit word or a time limit ends it. Called plainly, it starts itself again as that echo process,
// connects as the client, directly or through a relay that drops packets, and hides the library
// behind a pair of send and poll functions. One measuring routine drives both libraries through
// that pair, so their figures come from the same steps and can be divided at the end.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kQuit = 0x51554954;  // "QUIT"
constexpr int kWindow = 32;
// Upper limit on an echo process's life, so one whose quit word never arrives still ends by itself
// after ten minutes.
constexpr int kServerSeconds = 600;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Binding to port 0 lets the system choose an unused port, and LocalPort reads back which one it
// took.
uint16_t FreePort()
{
    CUdpAddress a;
    CUdpAddress::Parse("127.0.0.1:0", 0, a);
    CUdpSocket s;
    s.Open(a);
    return s.LocalPort();
}

// ---- The echo processes ----

int QyEcho()
{
    CQyMulti m;
    if (m.InitService(9, "Marzol") != 0)
        return 1;
    QyMSession_Struct session{};
    std::strcpy(session.name, "Bench");
    session.maxPlayers = 4;
    QyMPlayer_Struct me{};
    std::strcpy(me.shortName, "Echo");
    if (m.CreateAndJoin(&session, &me) != 1)
        return 1;
    m.ReceiveThread();
    m.HeartBeatControl(6000);
    std::vector<uint8_t> buffer(8192);
    const auto end = Clock::now() + std::chrono::seconds(kServerSeconds);
    while (Clock::now() < end) {
        // The length goes in as the buffer's capacity and comes back as the message's size, so it
        // has to be set again on every pass.
        uint32_t length = static_cast<uint32_t>(buffer.size()), from = 0, to = 0;
        int32_t time = 0;
        // A negative result means there is nothing to take, and the loop yields. Zero is a payload
        // to echo; any other kind is skipped without an answer.
        const int kind = m.GetToPlayer(QYM_ID_HOST, buffer.data(), &length, &from, &to, &time);
        if (kind < 0) {
            std::this_thread::yield();
            continue;
        }
        if (kind != 0)
            continue;
        uint32_t word = 0;
        std::memcpy(&word, buffer.data(), 4);
        // Test messages start with their sequence number: below 10000 in the throughput part and
        // from 1000000 for the pings. Neither range reaches kQuit, so no test message can stop the
        // echo.
        if (word == kQuit)
            break;
        m.Send(QYM_ID_HOST, from, buffer.data(), length, 0, 1);
    }
    m.CloseSession();
    m.CloseService();
    return 0;
}

int EnetEcho(uint16_t port)
{
    if (enet_initialize() != 0)
        return 1;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    ENetHost* host = enet_host_create(&address, 8, 1, 0, 0);
    if (host == nullptr)
        return 1;
    const auto end = Clock::now() + std::chrono::seconds(kServerSeconds);
    bool quit = false;
    while (!quit && Clock::now() < end) {
        ENetEvent event;
        // Waits at most 1 ms for an event, so the outer loop gets to check the clock. After a quit
        // word this loop still serves events until none is left, then the outer condition ends it.
        while (enet_host_service(host, &event, 1) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            uint32_t word = 0;
            std::memcpy(&word, event.packet->data, std::min<size_t>(4, event.packet->dataLength));
            if (word == kQuit) {
                quit = true;
            } else {
                // enet_packet_create copies the bytes, as no flag tells it otherwise, so the
                // received packet can be destroyed below while the echo is still queued.
                ENetPacket* echo =
                    enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
                enet_peer_send(event.peer, 0, echo);
            }
            enet_packet_destroy(event.packet);
        }
    }
    // Sends echoes that are still queued, as destroying the host would discard them.
    enet_host_flush(host);
    enet_host_destroy(host);
    enet_deinitialize();
    return 0;
}

// ---- The driver ----

pid_t Spawn(const std::vector<std::string>& args, const std::string& ini)
{
    // These pointers refer to the strings in args, which stay alive until posix_spawn has
    // returned. argv[0] is also the path to run; PATH is not searched.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // Copies the environment without QYDP15_INI, because RunQy sets that variable in this process
    // for the client. The child must get only the entry added below.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("QYDP15_INI=", 0) != 0)
            env.push_back(*e);
    env.push_back("QYDP15_INI=" + ini);
    std::vector<char*> envp;
    // The pointers are taken only once env is complete, since a later push_back could move the
    // strings and leave them dangling.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// Polls 500 times at 10 ms, so the child has about 5 seconds to leave by itself. After that it is
// killed, and the blocking waitpid collects it so that no zombie remains.
void Reap(pid_t pid)
{
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// One side's send and its wait for the next echo; Poll returns the echo's size or -1.
struct Link {
    std::function<bool(const std::vector<uint8_t>&)> send;
    // Must return promptly when nothing has arrived, because Measure looks at its deadlines only
    // between calls.
    std::function<int()> poll;
};

struct Result {
    // Completed round trips per second. Print doubles it for messages, as the request and its echo
    // are both guaranteed: 5000 round trips are 10000 messages.
    double perSecond = 0;
    // Both times are in milliseconds and stay 0 if no ping came back.
    double rttMedian = 0;
    double rttMean = 0;
    int lost = 0;  // messages whose echo never came
};

// The size must be at least 4 to hold the sequence number. The rest is filled with its low byte:
// number 300 (0x12C) gives a body of 0x2C bytes.
std::vector<uint8_t> Message(uint32_t size, uint32_t seq)
{
    std::vector<uint8_t> m(size, static_cast<uint8_t>(seq));
    std::memcpy(m.data(), &seq, 4);
    return m;
}

// Three stages over one link: throughput with a full window until all messages are echoed or the
// time is up, a drain of late echoes, then single pings for the round-trip time. Echoes are
// counted, not matched to their numbers, so the stages must stay in this order.
Result Measure(Link& link, uint32_t size, int messages, int pings, double seconds)
{
    Result r;
    // Throughput: a window of messages in flight, each echo lets the next one go.
    const auto start = Clock::now();
    const auto stop = start + std::chrono::duration<double>(seconds);
    int sent = 0, echoed = 0;
    for (; sent < kWindow && sent < messages; ++sent)
        link.send(Message(size, static_cast<uint32_t>(sent)));
    auto progress = Clock::now();
    while (echoed < messages && Clock::now() < stop) {
        if (link.poll() < 0) {
            // A message that never comes back would shrink the window for good: after a quiet
            // spell one more goes out, and the loss shows in the count below.
            if (Clock::now() - progress > std::chrono::milliseconds(300) && sent < messages) {
                link.send(Message(size, static_cast<uint32_t>(sent++)));
                // Restarting the quiet period here limits the extra sends to one per 300 ms of
                // silence.
                progress = Clock::now();
            }
            continue;
        }
        progress = Clock::now();
        ++echoed;
        if (sent < messages)
            link.send(Message(size, static_cast<uint32_t>(sent++)));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // Taken before the drain, so that only echoes inside the timed part count towards the rate.
    r.perSecond = echoed / elapsed;
    // Drain what is still in flight before timing single round trips.
    const auto drainEnd = Clock::now() + std::chrono::seconds(5);
    // A ping takes the next echo as its own, so one left over from the window would make its time
    // far too short.
    while (echoed < sent && Clock::now() < drainEnd)
        if (link.poll() >= 0)
            ++echoed;
    // Counts only messages that were really sent: 1500 sent of 2000 and 1490 echoed gives 10 lost,
    // not 510.
    r.lost = sent - echoed;
    std::vector<double> rtt;
    for (int i = 0; i < pings; ++i) {
        const auto t0 = Clock::now();
        link.send(Message(size, 1000000u + static_cast<uint32_t>(i)));
        const auto limit = t0 + std::chrono::seconds(5);
        bool got = false;
        while (!got && Clock::now() < limit)
            got = link.poll() >= 0;
        // A ping without an echo within 5 seconds counts as lost and adds no time to the
        // statistics.
        if (!got) {
            ++r.lost;
            continue;
        }
        rtt.push_back(Ms(Clock::now() - t0));
    }
    if (!rtt.empty()) {
        std::sort(rtt.begin(), rtt.end());
        // For an even count this is the upper of the two middle values: with 300 times, index 150.
        r.rttMedian = rtt[rtt.size() / 2];
        double sum = 0;
        for (double v : rtt)
            sum += v;
        r.rttMean = sum / static_cast<double>(rtt.size());
    }
    return r;
}

void WriteIni(const std::string& path, uint16_t port, uint16_t target)
{
    std::ofstream ini(path);
    ini << "[QyDP15]\nBindAddress=127.0.0.1\nPort=" << port << "\nHosts=127.0.0.1:" << target << "\n";
}

struct Config {
    uint32_t size;
    // A fraction from 0 to 1; Print shows 0.1 as 10 %.
    double loss;
};

void Print(const char* name, const Config& c, const Result& r)
{
    std::printf("%-16s %4u B  loss %3.0f %%  %8.0f round trips/s (%8.0f guaranteed msgs/s)  RTT median %7.3f ms"
                "  mean %7.3f ms  never echoed %d\n",
                name, c.size, c.loss * 100, r.perSecond, 2 * r.perSecond, r.rttMedian, r.rttMean, r.lost);
    std::fflush(stdout);
}

// Measures every size over one session and returns a result for each, or an empty list if the
// service or the session could not be set up.
std::vector<std::pair<Config, Result>> RunQy(const std::string& self, double loss, const std::vector<uint32_t>& sizes,
                                             const std::string& folder)
{
    std::vector<std::pair<Config, Result>> results;
    const uint16_t port = FreePort();
    // Declared outside the block below so that it outlives the client session whose packets it
    // forwards.
    std::unique_ptr<CUdpRelay> relay;
    uint16_t target = port;
    if (loss > 0) {
        RelayFaults f;
        f.loss = loss;
        // A fixed seed, the same as in RunEnet, gives both libraries the same fault settings.
        f.seed = 7;
        relay = std::make_unique<CUdpRelay>(port, f);
        target = relay->Port();
    }
    const std::string hostIni = folder + "/bench-host.ini", clientIni = folder + "/bench-client.ini";
    // The host's file points at its own port, while the client's points at the relay whenever loss
    // is wanted.
    WriteIni(hostIni, port, port);
    WriteIni(clientIni, port, target);
    const pid_t server = Spawn({self, "qy-echo"}, hostIni);
    setenv("QYDP15_INI", clientIni.c_str(), 1);
    {
        CQyMulti m;
        if (m.InitService(9, "Marzol") != 0) {
            std::printf("QyDP15: InitService failed\n");
            Reap(server);
            return results;
        }
        QyMSession_Struct found{};
        found.id = -1;
        // The echo process has only just been started and may not have its session yet, so the
        // search is repeated up to 40 times. The callback has no captures and hands the session
        // out through the context pointer.
        for (int i = 0; i < 40 && found.id == -1; ++i)
            m.EnumSessions([](QyMSession_Struct* s, void* c, uint32_t) {
                *static_cast<QyMSession_Struct*>(c) = *s;
                return 0;
            }, &found, 0);
        QyMPlayer_Struct me{};
        std::strcpy(me.shortName, "Bench");
        if (found.id == -1 || m.OpenAndJoin(found.id, nullptr, &me) != 0) {
            std::printf("QyDP15: no session\n");
            // No quit word can reach the echo process without a session, so it is killed first and
            // Reap need not wait out its 5 seconds.
            kill(server, SIGKILL);
            Reap(server);
            return results;
        }
        m.ReceiveThread();
        m.HeartBeatControl(6000);
        std::vector<uint8_t> buffer(8192);
        // Both functions capture by reference, so m, me and buffer must outlive the link.
        Link link;
        link.send = [&](const std::vector<uint8_t>& msg) {
            return m.Send(me.id, QYM_ID_HOST, msg.data(), static_cast<uint32_t>(msg.size()), 0, 1) == 0;
        };
        link.poll = [&]() {
            uint32_t length = static_cast<uint32_t>(buffer.size()), from = 0, to = 0;
            int32_t time = 0;
            const int kind = m.GetToPlayer(me.id, buffer.data(), &length, &from, &to, &time);
            if (kind == 0)
                return static_cast<int>(length);
            std::this_thread::yield();
            return -1;
        };
        for (uint32_t size : sizes) {
            const Config c{size, loss};
            // Under loss the counts drop from 10000 messages and 300 pings to 2000 and 100. The
            // throughput part stops after 10 seconds in either case.
            const Result r = Measure(link, size, loss > 0 ? 2000 : 10000, loss > 0 ? 100 : 300, 10.0);
            Print("QyMultR5+QyDP15", c, r);
            results.emplace_back(c, r);
        }
        const uint32_t quit = kQuit;
        m.Send(me.id, QYM_ID_HOST, &quit, 4, 0, 1);
        // Gives the quit word up to 2 seconds to be confirmed before the session closes; otherwise
        // the echo process might never see it.
        for (int i = 0; i < 200 && !m.GuaranteedReceived(QYM_ID_HOST); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m.CloseSession();
        m.CloseService();
    }
    Reap(server);
    return results;
}

std::vector<std::pair<Config, Result>> RunEnet(const std::string& self, double loss, const std::vector<uint32_t>& sizes)
{
    std::vector<std::pair<Config, Result>> results;
    const uint16_t port = FreePort();
    std::unique_ptr<CUdpRelay> relay;
    uint16_t target = port;
    if (loss > 0) {
        RelayFaults f;
        f.loss = loss;
        f.seed = 7;
        relay = std::make_unique<CUdpRelay>(port, f);
        target = relay->Port();
    }
    const pid_t server = Spawn({self, "enet-echo", std::to_string(port)}, "");
    // Gives the echo process time to bind its port before the first connect goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = target;
    // This only starts the handshake. The connection is usable once the CONNECT event arrives in
    // the loop below, which waits at most 10 seconds.
    ENetPeer* peer = enet_host_connect(client, &address, 1, 0);
    ENetEvent event;
    bool connected = false;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!connected && Clock::now() < end)
        if (enet_host_service(client, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            connected = true;
    if (!connected) {
        std::printf("ENet: no connection\n");
        kill(server, SIGKILL);
        Reap(server);
        enet_host_destroy(client);
        return results;
    }
    Link link;
    link.send = [&](const std::vector<uint8_t>& msg) {
        enet_peer_send(peer, 0, enet_packet_create(msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE));
        // Puts the packet on the wire now; otherwise it would wait for the next service call and
        // add to the measured time.
        enet_host_flush(client);
        return true;
    };
    link.poll = [&]() {
        ENetEvent e;
        // A timeout of 0 keeps the poll from blocking, and the call also handles acknowledgements
        // and resends. Events other than a received packet report -1.
        if (enet_host_service(client, &e, 0) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) {
            const int n = static_cast<int>(e.packet->dataLength);
            enet_packet_destroy(e.packet);
            return n;
        }
        return -1;
    };
    for (uint32_t size : sizes) {
        const Config c{size, loss};
        const Result r = Measure(link, size, loss > 0 ? 2000 : 10000, loss > 0 ? 100 : 300, 10.0);
        Print("ENet reliable", c, r);
        results.emplace_back(c, r);
    }
    const uint32_t quit = kQuit;
    link.send(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&quit), reinterpret_cast<const uint8_t*>(&quit) + 4));
    // Keeps the host serviced for up to half a second, so that the quit word can be resent if the
    // relay drops it.
    for (int i = 0; i < 50; ++i)
        enet_host_service(client, &event, 10);
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(client);
    Reap(server);
    return results;
}

}  // namespace

// The echo modes are handled first, so a child never reaches the driver part and starts no further
// processes.
int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "qy-echo")
        return QyEcho();
    if (mode == "enet-echo" && argc > 2)
        return EnetEcho(static_cast<uint16_t>(std::atoi(argv[2])));
    char self[4096] = {};
    // readlink writes no terminating zero; the cleared array and the spare byte supply it.
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    // mkdtemp replaces the X characters in place and returns this same array, so it must stay
    // alive as long as folder is used.
    char folderTemplate[] = "/tmp/bench-dplay-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr || enet_initialize() != 0)
        return 1;
    const std::vector<uint32_t> sizes = {16, 900};
    std::printf("Two processes on 127.0.0.1, window of %d messages in flight; each round trip is two guaranteed messages.\n",
                kWindow);
    std::vector<std::pair<Config, Result>> qy, en;
    for (double loss : {0.0, 0.1}) {
        for (auto& r : RunQy(self, loss, sizes, folder))
            qy.push_back(r);
        for (auto& r : RunEnet(self, loss, sizes))
            en.push_back(r);
    }
    std::printf("\nratio QyMultR5+QyDP15 / ENet:\n");
    // Pairs results by position. Both lists run through the losses and, within each, the sizes, so
    // index 2 is 16 bytes at 10 % loss when all runs complete.
    for (size_t i = 0; i < qy.size() && i < en.size(); ++i) {
        const Config& c = qy[i].first;
        std::printf("  %4u B, loss %3.0f %%: throughput %.2f x, RTT median %.2f x\n", c.size, c.loss * 100,
                    en[i].second.perSecond > 0 ? qy[i].second.perSecond / en[i].second.perSecond : 0.0,
                    en[i].second.rttMedian > 0 ? qy[i].second.rttMedian / en[i].second.rttMedian : 0.0);
    }
    enet_deinitialize();
    // rmdir removes only an empty folder, so the files go first.
    unlink((std::string(folder) + "/bench-host.ini").c_str());
    unlink((std::string(folder) + "/bench-client.ini").c_str());
    rmdir(folder);
    return 0;
}
