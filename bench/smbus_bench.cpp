// One SMBus byte read and one 25-byte block read through the whole path: CSmbus, CDriver's
// requests, the driver stand-in and the 82801EB host model on a simulated board (virtual
// clock, so the routines' millisecond sleeps cost nothing). Counts the port requests per
// transfer and the time per request.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "app/launcher.h"
#include "driver/driver_stand_in.h"
#include "hw/driver.h"
#include "pci/pci_bus.h"
#include "sim/board_file.h"
#include "sim/sim_os.h"
#include "smbus/smbus.h"

namespace {

const char* kBoard = R"({
  "name": "SMBus bench board",
  "pci": { "functions": [
    { "address": "00:1f.3", "model": "ich-smbus", "config": "86 80 d3 24 01 00 80 02 02 00 05 0c",
      "set": { "0x20": "01 04", "0x40": "01" } } ] },
  "smbus": { "devices": [
    { "address": "0x50", "model": "register-file", "bytes": "00 11 22 33" },
    { "address": "0x69", "model": "block-device",
      "blocks": { "0x00": "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18" } } ] }
})";

// A board, its OS layer in force, an open driver connection, and CSmbus bound to the host.
class CBenchRig {
public:
    CBenchRig() {
        loaded = BuildBoard(nlohmann::json::parse(kBoard), ".", CSimClock::Mode::Virtual);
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
        bus->Enumerate();
        smbus = std::make_unique<CSmbus>(bus.get());
        if (!smbus->Detect()) throw std::runtime_error("no SMBus controller");
    }
    ~CBenchRig() {
        driver.Close();
        driver.Unload();
    }
    uint64_t Requests() const { return standIn ? standIn->RequestCount() : 0; }
    CSmbus& Smbus() { return *smbus; }

private:
    LoadedBoard loaded;
    std::unique_ptr<CSimOs> os;
    std::unique_ptr<COsScope> scope;
    std::shared_ptr<CDriverStandIn> standIn;
    CDriver driver;
    std::unique_ptr<CPciBus> bus;
    std::unique_ptr<CSmbus> smbus;
};

template <class Transfer> void RunTransfers(benchmark::State& state, Transfer transfer) {
    CBenchRig rig;
    const uint64_t before = rig.Requests();
    int64_t transfers = 0;
    for (auto _ : state) {
        int result = transfer(rig.Smbus());
        benchmark::DoNotOptimize(result);
        if (!result) state.SkipWithError("transfer failed");
        ++transfers;
    }
    const double requests = static_cast<double>(rig.Requests() - before);
    state.counters["requestsPerTransfer"] = requests / static_cast<double>(transfers);
    state.counters["nsPerRequest"] = benchmark::Counter(requests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(transfers);
}

void BM_ReadByte(benchmark::State& state) {
    RunTransfers(state, [](CSmbus& s) {
        uint8_t value = 0;
        return s.ReadByte(0x50, 0x02, &value);
    });
}

void BM_ReadBlock25(benchmark::State& state) {
    RunTransfers(state, [](CSmbus& s) {
        uint8_t buffer[32];
        return s.ReadBlock(0x69, 0x00, buffer) == 25 ? 1 : 0;
    });
}

}  // namespace

BENCHMARK(BM_ReadByte);
BENCHMARK(BM_ReadBlock25);
