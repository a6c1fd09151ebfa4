// Client -> server thread -> client through the network object, as the game uses it: the
// client steps its object from its loop, the server thread echoes every message to its sender.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/frame/ServerApp.h"
#include "engine/net/NetObj.h"
#include "model/core/NetMsgHandler.h"
#include "platform/sys/Thread.h"

namespace {

// A chat-sized message.
class CBenchLineMsg : public CMsgObject {
    // Fields carry no names on the stream, so decode has to read them in the order and widths that
    // encode writes.
    DECLARE_NET_MSG(CBenchLineMsg)
    void encode(MSG_net& stream) const override
    {
        stream.WriteFixedText(text, 256);
        stream.WriteLong(seq);
    }
    void decode(MSG_net& stream) override
    {
        text = stream.ReadFixedText(256);
        stream.ReadLong(seq);
    }
    std::string text = "a line of chat";
    uint32_t seq = 0;
};

// An update of 1024 records of 24 bytes, varied like a unit list.
class CBenchUpdateMsg : public CMsgObject {
    DECLARE_NET_MSG(CBenchUpdateMsg)
    CBenchUpdateMsg()
    {
        // The fixed seed gives every run the same payload. Each record is six words: 1000 plus its
        // index, its index modulo 96, and four generator values cut to 20 bits. Record 100 thus
        // starts with 1100 and 4.
        uint32_t r = 99;
        for (uint32_t i = 0; i < 1024 * 6; ++i) {
            r = r * 1103515245u + 12345u;
            words.push_back(i % 6 == 0 ? 1000 + i / 6 : (i % 6 == 1 ? (i / 6) % 96 : r >> 12));
        }
    }
    void encode(MSG_net& stream) const override
    {
        stream.WriteLong(seq);
        stream.WriteLong(static_cast<uint32_t>(words.size()));
        for (uint32_t w : words)
            stream.WriteLong(w);
    }
    void decode(MSG_net& stream) override
    {
        stream.ReadLong(seq);
        // 6144 is the number of words the constructor makes and 4 the bytes of each on the stream,
        // so a change of the record count has to be made here too.
        const uint32_t count = stream.ReadCount(1024 * 6, 4);
        words.resize(count);
        for (uint32_t& w : words)
            stream.ReadLong(w);
    }
    uint32_t seq = 0;
    std::vector<uint32_t> words;
};

class CEchoServerApp : public CServerApp {
public:
    bool InitInstance() override
    {
        if (!CServerApp::InitInstance())
            return false;
        RegisterNetMsgHandler<CBenchLineMsg>(*GetDispatch(), this, &CEchoServerApp::OnLine);
        RegisterNetMsgHandler<CBenchUpdateMsg>(*GetDispatch(), this, &CEchoServerApp::OnUpdate);
        return true;
    }
    void OnLine(const CBenchLineMsg& msg, uint32_t sender) { SendNetMsg(msg, sender, false); }
    void OnUpdate(const CBenchUpdateMsg& msg, uint32_t sender) { SendNetMsg(msg, sender, false); }
};

// One hosted single-player game: the client object, the server thread and the receive thread.
struct Game {
    Game()
    {
        // The session has to exist before the server thread is started on it. A step that fails
        // throws, so no benchmark runs on half a game.
        net = CreateClientNetObj("MarzolBench", 5);
        if (!net->StartSinglePlayer() || !net->CreateAndJoin("Bench", "Host", "Bench"))
            throw std::runtime_error("no single-player session");
        thread = StartServerThread<CEchoServerApp>(net.get());
        if (!thread)
            throw std::runtime_error("no server thread");
        net->StartReceiveThread();
        // Echoes are only counted, not decoded. The callback keeps the address of received, so the
        // Game has to stay where it is while messages can arrive.
        net->SetDeliveryCallback([](uint32_t, MSG_net&, void* context) { ++*static_cast<uint64_t*>(context); },
                                 &received);
    }
    ~Game()
    {
        // The server thread works on net through a plain pointer, so it is ended before the object
        // is closed.
        CloseServerThread(*net, thread);
        net->Close();
    }
    // Steps the client until `count` more messages have come back.
    void AwaitEchoes(uint64_t count)
    {
        // The target counts from the present total, so no echo may be counted between the Send and
        // this call. One counted early would put the target out of reach and end in the exception.
        const uint64_t target = received + count;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (received < target) {
            if (!net->Receive())
                YieldThread();
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("echo lost");
        }
    }

    std::unique_ptr<CNetObj> net;
    std::unique_ptr<CServerThread> thread;
    uint64_t received = 0;
};

template <typename Msg>
void RoundTrip(benchmark::State& state)
{
    Game game;
    Msg msg;
    // Only seq changes between sends and it has a fixed width, so one measurement holds for the
    // whole run.
    const auto bytes = msg.to_net()->GetSize();
    for (auto _ : state) {
        ++msg.seq;
        game.net->Send(msg, NET_ID_SERVER, false);
        game.AwaitEchoes(1);
    }
    state.SetItemsProcessed(state.iterations());
    // Each iteration moves the stream twice, out and back.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * 2));
    state.counters["stream_bytes"] = static_cast<double>(bytes);
}

// Many messages in flight at once: the rate the road sustains.
template <typename Msg>
void Pipelined(benchmark::State& state)
{
    Game game;
    Msg msg;
    const auto window = static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        for (uint64_t i = 0; i < window; ++i) {
            ++msg.seq;
            game.net->Send(msg, NET_ID_SERVER, false);
        }
        // The whole window has to return before the next one is sent, so the number in flight
        // climbs to the window and falls back to zero.
        game.AwaitEchoes(window);
    }
    // One iteration is a whole window: with Arg(16) the reported time covers 16 messages, while
    // the item rate counts single ones.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * window));
}

void BM_RoundTripSmall(benchmark::State& state) { RoundTrip<CBenchLineMsg>(state); }
void BM_RoundTripUpdate1024(benchmark::State& state) { RoundTrip<CBenchUpdateMsg>(state); }
void BM_PipelinedSmall(benchmark::State& state) { Pipelined<CBenchLineMsg>(state); }
void BM_PipelinedUpdate1024(benchmark::State& state) { Pipelined<CBenchUpdateMsg>(state); }

} // namespace

// Part of the work is done on other threads, so the rates are taken from wall time and not from
// this thread's CPU time.
BENCHMARK(BM_RoundTripSmall)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoundTripUpdate1024)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PipelinedSmall)->Arg(16)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PipelinedUpdate1024)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
