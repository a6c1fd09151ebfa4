// A plain timing program: two players of one library object (the host 0xfffe and player 1, as
// the game's server and client) exchange guaranteed messages. The library is pumped on this
// thread (receive round, then the pending acknowledgements), so the numbers are the cost of the
// library and the plug-in, not of thread wake-ups.
#include "netlib/QyMulti.h"
#include "plugins/faulty/QyFault.h"
#include "platform/sys/Clock.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The library's clock running faster than real time, so that resend intervals of lossy runs
// pass in milliseconds of real time.
class CFastClock : public IClock {
public:
    explicit CFastClock(uint32_t factor) : m_factor(factor), m_start(Clock::now()) {}
    uint32_t NowMs() override
    {
        auto ms = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count();
        return uint32_t(1 + ms * m_factor / 1000);
    }

private:
    uint32_t m_factor;
    Clock::time_point m_start;
};

uint32_t FaultClock(void* context)
{
    return static_cast<CFastClock*>(context)->NowMs();
}

struct Run {
    const char* name;
    const char* plugin;  // file in the program folder
    uint32_t loss;
    uint32_t clockFactor;
    int share;  // the run sends messages / share and pings / share
};

struct Result {
    double messagesPerSecond = 0;
    double rttMean = 0, rttMedian = 0, rttP99 = 0;  // microseconds of real time
    bool ok = false;
};

void Pump(CQyMulti& multi)
{
    multi.ReceiveAll(0);
    multi.Flush();
}

// Takes every data message for the player; the number taken.
int Drain(CQyMulti& multi, uint32_t player, std::vector<char>& buffer)
{
    int n = 0;
    for (;;) {
        uint32_t length = uint32_t(buffer.size()), from, to;
        int32_t time;
        int kind = multi.GetToPlayer(player, buffer.data(), &length, &from, &to, &time);
        if (kind < 0)
            return n;
        if (kind == 0)
            ++n;
    }
}

Result Measure(const Run& run, int messages, int window, int pings)
{
    Result result;
    std::string bin = MARZOL_BIN_DIR;
    std::string folder = (std::filesystem::temp_directory_path() / ("netlib-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder + "/libQySgl5.so");
    std::filesystem::create_symlink(bin + "/" + run.plugin, folder + "/libQySgl5.so");
    CQyMulti::SetPlugInFolder(folder.c_str());
    CFastClock clock(run.clockFactor);
    CQyMulti::SetClock(&clock);
    void* handle = dlopen((bin + "/" + run.plugin).c_str(), RTLD_NOW);
    {
        CQyMulti multi;
        QyMSession_Struct session{};
        session.maxPlayers = 4;
        QyMPlayer_Struct player{};
        std::strcpy(player.shortName, "bench");
        if (multi.InitAutoLaunch("QYSGL", "bench", 6) != 16 || multi.CreateAndJoin(&session, &player) != 1) {
            std::fprintf(stderr, "%s: cannot start the service\n", run.name);
        } else {
            multi.HeartBeatControl(6000);
            if (handle && dlsym(handle, "QyFaultConfigure")) {
                QyFaultConfig config{};
                config.seed = 1;
                config.dropPercent = run.loss;
                config.clock = &FaultClock;
                config.clockContext = &clock;
                reinterpret_cast<QyFaultConfigure_t>(dlsym(handle, "QyFaultConfigure"))(&config);
            }
            std::vector<char> buffer(8192);
            Pump(multi);
            Drain(multi, 0xfffe, buffer);
            std::string message(100, 'm');

            // Throughput: windows of guaranteed messages from the client to the server.
            auto start = Clock::now();
            int received = 0;
            for (int sent = 0; sent < messages;) {
                int n = std::min(window, messages - sent);
                for (int i = 0; i < n; ++i)
                    multi.Send(player.id, 0xfffe, message.data(), uint32_t(message.size()), 4, 1);
                sent += n;
                while (received < sent || multi.GuaranteedReceived(0) == 0) {
                    Pump(multi);
                    received += Drain(multi, 0xfffe, buffer);
                }
            }
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            result.messagesPerSecond = messages / seconds;

            // Round trips: the client asks, the server answers.
            std::vector<double> rtt;
            for (int i = 0; i < pings; ++i) {
                auto t0 = Clock::now();
                multi.Send(player.id, 0xfffe, "ping", 4, 4, 1);
                while (Drain(multi, 0xfffe, buffer) == 0)
                    Pump(multi);
                multi.Send(0xfffe, player.id, "pong", 4, 4, 1);
                while (Drain(multi, player.id, buffer) == 0)
                    Pump(multi);
                rtt.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            while (multi.GuaranteedReceived(0) == 0)
                Pump(multi);
            std::sort(rtt.begin(), rtt.end());
            double sum = 0;
            for (double r : rtt)
                sum += r;
            result.rttMean = sum / double(rtt.size());
            result.rttMedian = rtt[rtt.size() / 2];
            result.rttP99 = rtt[rtt.size() * 99 / 100];
            result.ok = true;
        }
    }
    CQyMulti::SetClock(nullptr);
    CQyMulti::SetPlugInFolder(nullptr);
    if (handle)
        dlclose(handle);
    std::filesystem::remove_all(folder);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    int messages = argc > 1 ? std::atoi(argv[1]) : 100000;
    int pings = argc > 2 ? std::atoi(argv[2]) : 10000;
    const Run runs[] = {
        {"loop-back (QySgl5)", "libQySgl5.so", 0, 1, 1},
        {"fault plug-in, 0 % loss", "libQyFault.so", 0, 1, 1},
        // Lost packets wait for the resend interval: the library's clock runs 100 times faster,
        // so its 2000 ms interval is 20 ms of real time.
        {"fault plug-in, 10 % loss (library clock x100)", "libQyFault.so", 10, 100, 10},
    };
    std::printf("%-48s %14s %12s %12s %12s\n", "run", "messages/s", "rtt mean us", "rtt median", "rtt p99");
    for (const Run& run : runs) {
        Result r = Measure(run, std::max(1, messages / run.share), 32, std::max(1, pings / run.share));
        if (!r.ok)
            return 1;
        std::printf("%-48s %14.0f %12.1f %12.1f %12.1f\n", run.name, r.messagesPerSecond, r.rttMean, r.rttMedian,
                    r.rttP99);
    }
    return 0;
}
