// PCI enumeration and chipset identification on the default board: the whole walk of 16
// buses, and identification with the overflow device and the SMBus function shown, read and
// hidden again. Counts the driver requests each costs (virtual clock: the chipset's waits
// cost nothing).
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "app/launcher.h"
#include "cpu/cpu_info.h"
#include "driver/driver_stand_in.h"
#include "hw/driver.h"
#include "pci/chipset.h"
#include "pci/pci_bus.h"
#include "sim/board_file.h"
#include "sim/sim_os.h"

namespace {

class CBenchRig {
public:
    CBenchRig() {
        loaded = LoadBoardFile(std::string(PULSMARK_SOURCE_DIR) + "/boards/default.json", CSimClock::Mode::Virtual);
        if (!loaded.board) throw std::runtime_error(loaded.error);
        CSimBoard& b = *loaded.board;
        os = std::make_unique<CSimOs>(b, ProgramDirectory(), [this, &b](const std::string&, DriverFlavor flavor) {
            standIn = std::make_shared<CDriverStandIn>(b, flavor);
            return standIn;
        });
        os->SetModulePath(ProgramDirectory() + "/pulsmark");
        scope = std::make_unique<COsScope>(*os);
        int error = 0;
        if (!driver.Load(nullptr, "pm", "pm", 0) || !driver.Open(&error)) throw std::runtime_error("driver");
        bus = std::make_unique<CPciBus>(&driver);
        cpu = std::make_unique<CCpuInfo>(&driver);
    }
    ~CBenchRig() {
        driver.Close();
        driver.Unload();
    }
    uint64_t Requests() const { return standIn ? standIn->RequestCount() : 0; }

    LoadedBoard loaded;
    std::unique_ptr<CSimOs> os;
    std::unique_ptr<COsScope> scope;
    std::shared_ptr<CDriverStandIn> standIn;
    CDriver driver;
    std::unique_ptr<CPciBus> bus;
    std::unique_ptr<CCpuInfo> cpu;
};

void BM_Enumerate(benchmark::State& state) {
    CBenchRig rig;
    uint64_t requests = 0;
    for (auto _ : state) {
        uint64_t before = rig.Requests();
        rig.bus->Enumerate();
        requests += rig.Requests() - before;
        benchmark::DoNotOptimize(rig.bus->deviceCount);
    }
    state.counters["requests"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
    state.counters["functions"] = rig.bus->deviceCount;
}
BENCHMARK(BM_Enumerate)->Unit(benchmark::kMillisecond);

void BM_IdentifyAndRestore(benchmark::State& state) {
    CBenchRig rig;
    uint64_t requests = 0;
    for (auto _ : state) {
        uint64_t before = rig.Requests();
        rig.bus->Enumerate();
        CChipset chipset(rig.bus.get(), rig.cpu.get());
        chipset.Identify();
        chipset.RestoreHiddenFunctions();
        requests += rig.Requests() - before;
    }
    state.counters["requests"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdentifyAndRestore)->Unit(benchmark::kMillisecond);

}  // namespace
