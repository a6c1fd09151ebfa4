// Message encode and decode against memcpy of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/messages/TacticMMsgList.h"
#include "model/messages/UpdateMessages.h"

namespace {

// Times how fast two kinds of game messages are turned into byte streams and back, and sets each
// time against a plain copy of the same bytes. Two sample streams are built once and shared by the
// benchmarks: encoding first decodes its stream into a message outside the timed loop, decoding
// reads the stream in each pass, and the copy uses its bytes directly. A reporter collects the
// times by benchmark name while the console output runs and prints the ratios at the end.
std::vector<uint8_t> StreamBytes(const CMsgObject& message)
{
    std::unique_ptr<MSG_net> stream = message.to_net();
    std::vector<uint8_t> bytes(stream->GetLength());
    stream->Seek(0);
    stream->Read(bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

std::unique_ptr<MSG_net> Received(const std::vector<uint8_t>& stream)
{
    return std::make_unique<ImplMSG_net>(stream);
}

// A full unit update, built as a received one (no rules catalogue needed).
const std::vector<uint8_t>& UnitUpdateStream()
{
    // Built on first use and then kept, so the benchmarks of this group share the same bytes and
    // later calls cost almost nothing.
    static const std::vector<uint8_t> stream = [] {
        ImplMSG_net s(CUpdateUnitsMsg::NetTypeName, 0);
        s.WriteLong(1);
        // The record count, which must match the number of loop passes below.
        s.WriteLong(1024);
        // Twelve values for each record, varied by index: record 100 gets 101, 1, 4, 0, 4, 4, 1,
        // 5, 2, 50, 20, 0.
        for (uint32_t i = 0; i < 1024; ++i)
            for (uint32_t w : {i + 1, i % 9, i % 12, i % 5, i % 8, i % 96, i / 96, i % 96 + 1, i / 96 + 1, 50u, 20u, 0u})
                s.WriteLong(w);
        s.Finish();
        std::vector<uint8_t> bytes(s.GetLength());
        s.Read(bytes.data(), uint32_t(bytes.size()));
        return bytes;
    }();
    return stream;
}

// A batch of 600 records of mixed kinds: moves, shots, damage and destruction.
const std::vector<uint8_t>& TacticBatchStream()
{
    static const std::vector<uint8_t> stream = [] {
        CTacticMMsgList list;
        uint16_t seq = 1;
        // Appends one record of the given kind: zeros of the kind's full size with the header
        // copied over the front. It takes the next sequence number, and after holds the number of
        // an earlier record, or 0.
        auto add = [&](uint16_t kind, uint16_t after) {
            std::vector<uint8_t> r(TacticRecordSize(kind), 0);
            const tactic_mmsg_header h{kind, TacticRecordSize(kind), seq++, after, 0};
            std::memcpy(r.data(), &h, sizeof(h));
            list.add(*CreateTacticClientMMsg(r.data(), r.size()));
        };
        for (int i = 0; i < 150; ++i) {
            // Read before add, which advances seq. The first round numbers its records 1 to 4: the
            // shot, 2, refers to move 1, and records 3 and 4 refer to shot 2. The next round
            // starts at 5.
            const uint16_t move = seq;
            add(0, 0);
            const uint16_t shot = seq;
            add(1, move);
            add(10, shot);
            add(13, shot);
        }
        return StreamBytes(CMultiNetMsg(list));
    }();
    return stream;
}

void BM_UnitUpdateEncode(benchmark::State& state)
{
    CUpdateUnitsMsg message;
    // The message is filled once outside the loop, so only to_net is timed.
    message.from_net(*Received(UnitUpdateStream()));
    for (auto _ : state)
        benchmark::DoNotOptimize(message.to_net());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(UnitUpdateStream().size()));
}

void BM_UnitUpdateDecode(benchmark::State& state)
{
    auto stream = Received(UnitUpdateStream());
    for (auto _ : state) {
        // A new message in each pass means its construction and destruction are part of the decode
        // time.
        CUpdateUnitsMsg message;
        message.from_net(*stream);
        benchmark::DoNotOptimize(message.get_count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(UnitUpdateStream().size()));
}

void BM_UnitUpdateMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& source = UnitUpdateStream();
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        // Makes the compiler treat the copied bytes as used; without it the memcpy could be
        // dropped and the baseline would mean nothing.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

void BM_TacticBatchEncode(benchmark::State& state)
{
    CMultiNetMsg message;
    message.from_net(*Received(TacticBatchStream()));
    for (auto _ : state)
        benchmark::DoNotOptimize(message.to_net());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TacticBatchStream().size()));
}

// Decode and rebuild every record, as the client does before replaying.
void BM_TacticBatchDecode(benchmark::State& state)
{
    auto stream = Received(TacticBatchStream());
    for (auto _ : state) {
        CMultiNetMsg message;
        message.from_net(*stream);
        CTacticMMsgList list;
        message.unpack(list);
        benchmark::DoNotOptimize(list.get_count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TacticBatchStream().size()));
}

void BM_TacticBatchMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& source = TacticBatchStream();
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

// CRatioReporter finds results by these function names, so renaming one or registering it with
// arguments removes its ratio from the report.
BENCHMARK(BM_UnitUpdateEncode);
BENCHMARK(BM_UnitUpdateDecode);
BENCHMARK(BM_UnitUpdateMemcpy);
BENCHMARK(BM_TacticBatchEncode);
BENCHMARK(BM_TacticBatchDecode);
BENCHMARK(BM_TacticBatchMemcpy);

// The console report, then each operation's time as a multiple of the memcpy of its bytes.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the time of each plain run and leaves out aggregates such as means. With repetitions
    // the last run of a name replaces the earlier ones.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // A group whose copy did not run, for example because of a filter on the command line, is
    // skipped, as there is nothing to divide by. An encode of 300 ns against a copy of 100 ns
    // prints 3.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* group : {"UnitUpdate", "TacticBatch"}) {
            const std::string base = std::string("BM_") + group;
            const auto copy = m_times.find(base + "Memcpy");
            if (copy == m_times.end() || copy->second <= 0)
                continue;
            for (const char* op : {"Encode", "Decode"}) {
                const auto t = m_times.find(base + op);
                if (t != m_times.end())
                    std::cout << base << op << " / memcpy of the same bytes: " << t->second / copy->second << "\n";
            }
        }
    }

private:
    // Real time per iteration by benchmark name. The benchmarks all use the default time unit, so
    // the quotients need no conversion.
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    // Printing the sizes also builds both streams, so that work is done before any benchmark
    // starts.
    std::cout << "unit update stream: " << UnitUpdateStream().size() << " bytes; tactical batch stream: "
              << TacticBatchStream().size() << " bytes\n";
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
