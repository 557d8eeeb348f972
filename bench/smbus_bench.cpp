// One SMBus byte read and one 25-byte block read through the whole path: CSmbus, CDriver's
// requests, the driver stand-in and the 82801EB host model on a simulated board (virtual
// clock, so the routines' millisecond sleeps cost nothing). Counts the port requests per
// transfer and the time per request.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "support/sim_rig.h"
#include "pci/pci_bus.h"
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

// The bench board, with CSmbus bound to its host.
class CBenchRig {
public:
    CBenchRig() : board(nlohmann::json::parse(kBoard), "."), bus(&board.Driver()), smbus(&bus) {
        bus.Enumerate();
        if (!smbus.Detect()) throw std::runtime_error("no SMBus controller");
    }
    uint64_t Requests() const { return board.Requests(); }
    CSmbus& Smbus() { return smbus; }

private:
    CSimRig board;
    CPciBus bus;
    CSmbus smbus;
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
