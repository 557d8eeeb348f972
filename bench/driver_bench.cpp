// Every kind of driver request on its own, through the whole path: CDriver builds it, the OS
// layer hands it to the driver stand-in, the stand-in performs it on the built-in board.
// Gives the time per request and the requests per second of each kind; the goal for a port
// request is 100 ns or less (Release build).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "support/sim_rig.h"

namespace {

constexpr uint32_t kConfigAddress = 0xCF8;          // PCI configuration mechanism #1
constexpr uint32_t kConfigData = 0xCFC;
constexpr uint32_t kHostBridgeId = 0x80000000u;     // bus 0, device 0, function 0, register 0
constexpr uint32_t kApicBaseMsr = 0x1B;
constexpr uint32_t kBiosArea = 0xF0000;

// Runs request once per iteration on the default board; the counters say how many driver
// requests that was and how many the path serves per second.
template <class Request> void RunRequests(benchmark::State& state, Request request) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver& driver = rig.Driver();
    driver.WritePortDword(kConfigAddress, kHostBridgeId);
    const uint64_t before = rig.Requests();
    for (auto _ : state) {
        if (!request(driver)) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    const double requests = static_cast<double>(rig.Requests() - before);
    state.counters["requestsPerSecond"] = benchmark::Counter(requests, benchmark::Counter::kIsRate);
    state.counters["nsPerRequest"] = benchmark::Counter(requests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadPortByte(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { uint8_t v = 0; int ok = d.ReadPortByte(kConfigData, &v); benchmark::DoNotOptimize(v); return ok; });
}
void BM_ReadPortWord(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { uint16_t v = 0; int ok = d.ReadPortWord(kConfigData, &v); benchmark::DoNotOptimize(v); return ok; });
}
void BM_ReadPortDword(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { uint32_t v = 0; int ok = d.ReadPortDword(kConfigData, &v); benchmark::DoNotOptimize(v); return ok; });
}
void BM_WritePortByte(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { return d.WritePortByte(kConfigAddress, 0x00); });
}
void BM_WritePortWord(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { return d.WritePortWord(kConfigAddress, 0x0000); });
}
void BM_WritePortDword(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { return d.WritePortDword(kConfigAddress, kHostBridgeId); });
}
void BM_ReadMsr(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { uint32_t high = 0, low = 0; return d.ReadMsr(kApicBaseMsr, &high, &low); });
}
void BM_WriteMsr(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) {
        uint32_t high = 0, low = 0;
        return d.ReadMsr(kApicBaseMsr, &high, &low) && d.WriteMsr(kApicBaseMsr, high, low);  // puts it back as it was
    });
}
void BM_ReadPhysicalMemory(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { uint32_t word = 0; int ok = d.ReadPhysicalMemory(kBiosArea, 4, &word); benchmark::DoNotOptimize(word); return ok; });
}
void BM_WritePhysicalDword(benchmark::State& state) {
    RunRequests(state, [](CDriver& d) { return d.WritePhysicalDword(0x1000, 0x12345678); });
}

}  // namespace

BENCHMARK(BM_ReadPortByte);
BENCHMARK(BM_ReadPortWord);
BENCHMARK(BM_ReadPortDword);
BENCHMARK(BM_WritePortByte);
BENCHMARK(BM_WritePortWord);
BENCHMARK(BM_WritePortDword);
BENCHMARK(BM_ReadMsr);
BENCHMARK(BM_WriteMsr);
BENCHMARK(BM_ReadPhysicalMemory);
BENCHMARK(BM_WritePhysicalDword);
