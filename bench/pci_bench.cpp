// PCI enumeration and chipset identification on the default board: the whole walk of 16
// buses, and identification with the overflow device and the SMBus function shown, read and
// hidden again. Counts the driver requests each costs (virtual clock: the chipset's waits
// cost nothing).
#include <benchmark/benchmark.h>

#include <memory>

#include "support/sim_rig.h"
#include "cpu/cpu_info.h"
#include "pci/chipset.h"
#include "pci/pci_bus.h"

namespace {

// The default board with the PCI bus and processor objects identification works on.
class CBenchRig {
public:
    CBenchRig() : board(LoadBuiltInBoard("default")), bus(std::make_unique<CPciBus>(&board.Driver())),
                  cpu(std::make_unique<CCpuInfo>(&board.Driver())) {}
    uint64_t Requests() const { return board.Requests(); }

    CSimRig board;
    std::unique_ptr<CPciBus> bus;
    std::unique_ptr<CCpuInfo> cpu;
};

// Runs body once an iteration and counts the driver requests it costs, on average.
template <class Body> void CountRequests(benchmark::State& state, CBenchRig& rig, Body body) {
    uint64_t requests = 0;
    for (auto _ : state) {
        const uint64_t before = rig.Requests();
        body();
        requests += rig.Requests() - before;
    }
    state.counters["requests"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
}

void BM_Enumerate(benchmark::State& state) {
    CBenchRig rig;
    CountRequests(state, rig, [&rig] {
        rig.bus->Enumerate();
        benchmark::DoNotOptimize(rig.bus->deviceCount);
    });
    state.counters["functions"] = rig.bus->deviceCount;
}
BENCHMARK(BM_Enumerate)->Unit(benchmark::kMillisecond);

void BM_IdentifyAndRestore(benchmark::State& state) {
    CBenchRig rig;
    CountRequests(state, rig, [&rig] {
        rig.bus->Enumerate();
        CChipset chipset(rig.bus.get(), rig.cpu.get());
        chipset.Identify();
        chipset.RestoreHiddenFunctions();
    });
}
BENCHMARK(BM_IdentifyAndRestore)->Unit(benchmark::kMillisecond);

}  // namespace
