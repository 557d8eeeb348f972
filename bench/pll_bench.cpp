// SetFsb of the ICS952607 over the whole 100 to 500 MHz range in 0.5 MHz steps (the dialog's
// slider): time per call, and the largest distance between the asked and the programmed FSB.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "pll/pll_ics952607.h"

namespace {

// The power-on image of the board's chip: M 7, N 495, FSB divider code given, AGP divider 12.
void Prepare(CPllIcs952607& pll, int fsbDividerCode) {
    const uint8_t image[25] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x0A, 0x2A, 0x21, 0x19, 0x00, 0x00, 0x87, 0xEF,
                               0x00, 0x00, static_cast<uint8_t>(0x40 | fsbDividerCode), 0x09};
    std::memcpy(pll.regs, image, sizeof(image));
    pll.regCount = 25;
    pll.DecodeRegisters();
}

void BM_SetFsbWholeRange(benchmark::State& state) {
    CPllIcs952607 pll;
    Prepare(pll, static_cast<int>(state.range(0)));
    double worst = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        for (int step = 200; step <= 1000; ++step) {
            const float asked = step * 0.5f;
            int found = pll.SetFsb(asked);
            benchmark::DoNotOptimize(found);
            if (found) worst = std::fmax(worst, std::fabs(pll.fsbMhz - asked));
            ++calls;
        }
    }
    state.SetItemsProcessed(calls);
    state.counters["divider"] = pll.cpuDivider;
    state.counters["worstErrorMHz"] = worst;
    state.counters["nsPerCall"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}

}  // namespace

// FSB divider codes 0 (2), 4 (4, the board's) and 1 (3).
BENCHMARK(BM_SetFsbWholeRange)->Arg(4)->Arg(0)->Arg(1);
