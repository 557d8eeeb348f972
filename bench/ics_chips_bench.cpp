// SetFsb of every ICS M / N block chip class over its whole FSB range in 0.5 MHz steps (the
// dialog's slider), from the power-on image of its simulated chip: time per call, and the
// largest distance between the asked and the programmed FSB.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "pll/pll_factory.h"
#include "pll/pll_mn_block.h"
#include "sim/ics_mn_chip.h"

namespace {

std::unique_ptr<CPllMnBlock> Prepared(const PllChipRow& row) {
    std::unique_ptr<CPllMnBlock> pll(dynamic_cast<CPllMnBlock*>(row.create()));
    std::string model = row.part;
    for (char& c : model) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const IcsChipModel* chip = FindIcsChipModel(model);
    if (!pll || !chip) return nullptr;
    for (int i = 0; i < CIcsBlockChip::kRegisterCount; ++i) pll->regs[i] = chip->powerOn[i];
    pll->regCount = pll->spec.fullCount;
    pll->fsbMhz = 200.0f;  // the bus clock the ICS954119's dividers start from
    pll->Decode();
    return pll;
}

void BM_SetFsbWholeRange(benchmark::State& state, const PllChipRow* row) {
    std::unique_ptr<CPllMnBlock> pll = Prepared(*row);
    if (!pll) {
        state.SkipWithError("no simulated chip for this class");
        return;
    }
    const int first = static_cast<int>(std::ceil(pll->GetFsbMin() * 2)), last = static_cast<int>(pll->GetFsbMax() * 2);
    double worst = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        for (int step = first; step <= last; ++step) {
            const float asked = step * 0.5f;
            int found = pll->SetFsb(asked);
            benchmark::DoNotOptimize(found);
            if (found) worst = std::fmax(worst, std::fabs(pll->fsbMhz - asked));
            ++calls;
        }
    }
    state.SetItemsProcessed(calls);
    state.counters["divider"] = pll->cpuDivider;
    state.counters["worstErrorMHz"] = worst;
    state.counters["nsPerCall"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One benchmark per M / N class of the factory.
const bool registered = [] {
    for (const PllChipRow* row = PllChipsBegin(); row != PllChipsEnd(); ++row) {
        std::unique_ptr<CPll> probe(row->create());
        if (!dynamic_cast<CPllMnBlock*>(probe.get())) continue;
        benchmark::RegisterBenchmark((std::string("BM_SetFsbWholeRange/") + row->part).c_str(), BM_SetFsbWholeRange, row);
    }
    return true;
}();

}  // namespace
