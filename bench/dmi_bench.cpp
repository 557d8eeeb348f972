// Reading the SMBIOS table of the default board: the whole Read (the F-segment scan, one
// paragraph per request, then the table copy and walk) with its driver requests per call,
// and the walk and decoders alone on the copied table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "support/sim_rig.h"
#include "dmi/dmi_info.h"

namespace {

void BM_ReadDefaultBoard(benchmark::State& state) {
    CSimRig board(LoadBuiltInBoard("default"));
    int64_t requests = 0;
    for (auto _ : state) {
        const uint64_t before = board.Requests();
        CDmiInfo dmi(&board.Driver());
        benchmark::DoNotOptimize(dmi.Read());
        requests = board.Requests() - before;
    }
    state.counters["requests"] = static_cast<double>(requests);
}
BENCHMARK(BM_ReadDefaultBoard)->Unit(benchmark::kMillisecond);

void BM_WalkDefaultTable(benchmark::State& state) {
    CSimRig board(LoadBuiltInBoard("default"));
    CDmiInfo source(&board.Driver());
    if (!source.Read()) throw std::runtime_error("no table");
    for (auto _ : state) {
        CDmiInfo dmi(nullptr);
        std::memcpy(dmi.table, source.table, CDmiInfo::kTableSize);
        *dmi.entry = *source.entry;
        dmi.Walk();
        benchmark::DoNotOptimize(dmi.boardList);
    }
    state.counters["tableBytes"] = source.entry->tableLength;
}
BENCHMARK(BM_WalkDefaultTable)->Unit(benchmark::kMicrosecond);

}  // namespace
