// Two processes on 127.0.0.1 running the session library over QyDP15: a host, and two clients
// one after the other. The first client exchanges guaranteed messages and leaves, and the host
// must see its player created and deleted; the second exchanges and stays until the host leaves,
// which it must see. Run directly and through a relay that loses, delays, reorders, duplicates
// and damages datagrams.
#include "UdpRelay.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

uint16_t FreePort()
{
    CUdpAddress a;
    CUdpAddress::Parse("127.0.0.1:0", 0, a);
    CUdpSocket s;
    s.Open(a);
    return s.LocalPort();
}

class Process {
public:
    Process(const std::vector<std::string>& args, const std::string& ini, const std::string& output)
        : m_output(output)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("QYDP15_INI=", 0) != 0)
                env.push_back(*e);
        env.push_back("QYDP15_INI=" + ini);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process()
    {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // The exit code, or -1 when it did not end in time (it is then stopped).
    int Wait(int seconds)
    {
        if (m_pid <= 0)
            return -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Ended())
                return m_code;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // True once the output holds the text; false when the process ended first or time ran out.
    bool WaitForOutput(const std::string& text, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Output().find(text) != std::string::npos)
                return true;
            if (m_pid <= 0 || Ended())
                return Output().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Stops the process at once: it says no goodbye to anyone.
    void Kill()
    {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_done = true;
            m_code = -1;
        }
    }
    std::string Output() const
    {
        std::ifstream in(m_output);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    bool Ended()
    {
        if (m_done)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_done = true;
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    pid_t m_pid = -1;
    bool m_done = false;
    int m_code = -1;
    std::string m_output;
};

void WriteIni(const std::string& path, uint16_t port, const std::string& hosts, const std::string& data,
              const std::string& bind = "127.0.0.1")
{
    std::ofstream ini(path);
    ini << "[QyDP15]\nBindAddress=" << bind << "\nPort=" << port << "\nHosts=" << hosts
        << "\nPeerTimeout=4000\nDataFolder=" << data << "\n";
}

// With firstVanishes the first client is killed once it has all its echoes, so that its machine
// never says goodbye and only the host's time-out of silent peers can report its player deleted.
void RunSession(const RelayFaults* faults, int messages, bool firstVanishes = false)
{
    TempDir dir;
    const uint16_t hostPort = FreePort();
    std::unique_ptr<CUdpRelay> relay;
    uint16_t clientTarget = hostPort;
    if (faults != nullptr) {
        relay = std::make_unique<CUdpRelay>(hostPort, *faults);
        clientTarget = relay->Port();
    }
    WriteIni(dir.file("host.ini"), hostPort, "127.0.0.1", dir.path().string());
    WriteIni(dir.file("client.ini"), hostPort, "127.0.0.1:" + std::to_string(clientTarget), dir.path().string());
    const std::string n = std::to_string(messages);
    Process host({DPLAY_PEER, "host", "2", n}, dir.file("host.ini"), dir.file("host.out"));
    Process first({DPLAY_PEER, "client", n, "leave"}, dir.file("client.ini"), dir.file("first.out"));
    if (firstVanishes) {
        ASSERT_TRUE(first.WaitForOutput("CLIENT OK", 120)) << "first client:\n" << first.Output() << "host:\n"
                                                           << host.Output();
        first.Kill();
    } else {
        const int firstCode = first.Wait(120);
        ASSERT_EQ(firstCode, 0) << "first client:\n" << first.Output() << "host:\n" << host.Output();
    }
    // The first client's goodbyes are not acknowledged and may all be lost, and then the host
    // learns of its leaving only by its time-out. The host serves one client at a time and takes
    // any data before that notice for a copy of the first client's: the second starts after it.
    ASSERT_TRUE(host.WaitForOutput("DELETED", 60)) << "host:\n" << host.Output();
    Process second({DPLAY_PEER, "client", n, "stay"}, dir.file("client.ini"), dir.file("second.out"));
    const int secondCode = second.Wait(120);
    const int hostCode = host.Wait(60);
    EXPECT_EQ(secondCode, 0) << "second client:\n" << second.Output() << "host:\n" << host.Output();
    ASSERT_EQ(hostCode, 0) << "host:\n" << host.Output();
    const std::string out = host.Output();
    EXPECT_NE(out.find("DELETED"), std::string::npos) << out;
    EXPECT_NE(second.Output().find("HOSTLEFT"), std::string::npos) << second.Output();
    if (relay) {
        EXPECT_GT(relay->Dropped(), 0u);
    }
}

TEST(TwoProcesses, GuaranteedMessagesAndPlayerNotices)
{
    RunSession(nullptr, 100);
}

TEST(TwoProcesses, TenPercentLossWithDuplicatesAndDamage)
{
    RelayFaults f;
    f.loss = 0.10;
    f.duplicate = 0.05;
    f.corrupt = 0.02;
    f.delayMs = 2;
    f.seed = 10;
    RunSession(&f, 60);
}

TEST(TwoProcesses, ThirtyPercentLossAndReordering)
{
    RelayFaults f;
    f.loss = 0.30;
    f.duplicate = 0.05;
    f.corrupt = 0.02;
    f.reorder = 0.3;
    f.holdMs = 40;
    f.delayMs = 1;
    f.seed = 30;
    RunSession(&f, 40);
}

TEST(TwoProcesses, FirstClientVanishingWithoutGoodbye)
{
    RunSession(nullptr, 20, true);
}

// Two network namespaces joined by a veth pair stand for two machines; made and removed by the
// test, and only where it may (as root, with the ip tool). Traffic stays inside them.
class Namespaces {
public:
    Namespaces()
    {
        const std::string id = std::to_string(getpid() % 100000);
        m_a = "dplayA" + id;
        m_b = "dplayB" + id;
        const std::string va = "dpva" + id, vb = "dpvb" + id;
        if (geteuid() != 0 || access(kIp, X_OK) != 0)
            return;
        const std::string ip = kIp;
        const std::vector<std::string> steps = {
            ip + " netns add " + m_a,
            ip + " netns add " + m_b,
            ip + " link add " + va + " type veth peer name " + vb,
            ip + " link set " + va + " netns " + m_a,
            ip + " link set " + vb + " netns " + m_b,
            ip + " -n " + m_a + " addr add " + kHostAddress + "/24 dev " + va,
            ip + " -n " + m_b + " addr add " + kClientAddress + "/24 dev " + vb,
            ip + " -n " + m_a + " link set " + va + " up",
            ip + " -n " + m_b + " link set " + vb + " up",
            ip + " -n " + m_a + " link set lo up",
            ip + " -n " + m_b + " link set lo up",
        };
        m_tried = true;
        for (const std::string& step : steps)
            if (std::system((step + " >/dev/null 2>&1").c_str()) != 0)
                return;
        m_ready = true;
    }
    ~Namespaces()
    {
        if (!m_tried)
            return;
        // Removing a namespace removes its end of the veth pair, and so the pair.
        std::system((std::string(kIp) + " netns del " + m_a + " >/dev/null 2>&1").c_str());
        std::system((std::string(kIp) + " netns del " + m_b + " >/dev/null 2>&1").c_str());
    }
    bool Ready() const { return m_ready; }
    const std::string& A() const { return m_a; }
    const std::string& B() const { return m_b; }

    static constexpr const char* kIp = "/usr/sbin/ip";
    static constexpr const char* kHostAddress = "10.211.7.1";
    static constexpr const char* kClientAddress = "10.211.7.2";

private:
    std::string m_a, m_b;
    bool m_tried = false;
    bool m_ready = false;
};

TEST(TwoProcesses, TwoHostsInNetworkNamespaces)
{
    Namespaces ns;
    if (!ns.Ready())
        GTEST_SKIP() << "network namespaces cannot be made here";
    TempDir dir;
    const uint16_t port = 47700;  // the namespaces are new: nothing else has a port there
    WriteIni(dir.file("host.ini"), port, Namespaces::kHostAddress, dir.path().string(), Namespaces::kHostAddress);
    WriteIni(dir.file("client.ini"), port, std::string(Namespaces::kHostAddress) + ":" + std::to_string(port),
             dir.path().string(), Namespaces::kClientAddress);
    Process host({Namespaces::kIp, "netns", "exec", ns.A(), DPLAY_PEER, "host", "1", "50"}, dir.file("host.ini"),
                 dir.file("host.out"));
    Process client({Namespaces::kIp, "netns", "exec", ns.B(), DPLAY_PEER, "client", "50", "stay"},
                   dir.file("client.ini"), dir.file("client.out"));
    const int clientCode = client.Wait(120);
    const int hostCode = host.Wait(60);
    EXPECT_EQ(clientCode, 0) << "client:\n" << client.Output() << "host:\n" << host.Output();
    EXPECT_EQ(hostCode, 0) << "host:\n" << host.Output();
    EXPECT_NE(client.Output().find("HOSTLEFT"), std::string::npos) << client.Output();
}

}  // namespace
