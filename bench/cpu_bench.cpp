// Processor identification of one record, and a whole detection on a two-processor simulated
// board (hyper-threaded Pentium 4): time per call, driver requests per call, and the board
// time the measurement takes.
#include <benchmark/benchmark.h>

#include <memory>

#include "support/sim_rig.h"
#include "cpu/cpu_info.h"

namespace {

// The default board with n logical processors of the hyper-threaded Pentium 4.
nlohmann::json BoardWithProcessors(int n) {
    nlohmann::json document = LoadBuiltInBoard("default");
    document["processors"] = nlohmann::json::array();
    for (int j = 0; j < n; ++j) document["processors"].push_back({{"profile", "pentium4-2.8c"}, {"logical", j}});
    return document;
}

void BM_IdentifyRecord(benchmark::State& state) {
    CSimRig board(BoardWithProcessors(1));
    CCpuInfo info(&board.Driver());
    const uint64_t before = board.Requests();
    int64_t calls = 0;
    for (auto _ : state) {
        CpuRecord record;
        benchmark::DoNotOptimize(record.Identify());
        ++calls;
    }
    state.counters["requestsPerCall"] = static_cast<double>(board.Requests() - before) / static_cast<double>(calls);
}

void BM_DetectTwoProcessors(benchmark::State& state) {
    CSimRig board(BoardWithProcessors(2));
    CCpuInfo info(&board.Driver());
    const uint64_t before = board.Requests();
    const int64_t startNs = board.Board().Clock().NowNs();
    int64_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(info.Detect());
        ++calls;
    }
    const double perCall = static_cast<double>(calls);
    state.counters["requestsPerCall"] = static_cast<double>(board.Requests() - before) / perCall;
    state.counters["boardMsPerCall"] = static_cast<double>(board.Board().Clock().NowNs() - startNs) * 1e-6 / perCall;
    state.counters["busMHz"] = info.records[0].busClockMhz;
}

}  // namespace

BENCHMARK(BM_IdentifyRecord);
BENCHMARK(BM_DetectTwoProcessors)->Unit(benchmark::kMillisecond);
