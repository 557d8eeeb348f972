// Processor identification of one record, and a whole detection on a two-processor simulated
// board (hyper-threaded Pentium 4): time per call, driver requests per call, and the board
// time the measurement takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "app/launcher.h"
#include "cpu/cpu_info.h"
#include "driver/driver_stand_in.h"
#include "sim/board_file.h"
#include "sim/sim_os.h"

namespace {

// The board's OS layer, counting the device requests that reach the driver.
class CCountingOs : public CSimOs {
public:
    using CSimOs::CSimOs;
    BOOL DeviceIoControl(Handle device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                         DWORD* returned) override {
        ++requests;
        return CSimOs::DeviceIoControl(device, code, in, inSize, out, outSize, returned);
    }
    int64_t requests = 0;
};

class CBenchBoard {
public:
    explicit CBenchBoard(int processors) {
        const std::string boards = std::string(PULSMARK_SOURCE_DIR) + "/boards";
        nlohmann::json document;
        std::string error;
        if (!ReadBoardDocument(boards + "/default.json", &document, &error)) throw std::runtime_error(error);
        document["processors"] = nlohmann::json::array();
        for (int j = 0; j < processors; ++j) document["processors"].push_back({{"profile", "pentium4-2.8c"}, {"logical", j}});
        loaded = BuildBoard(document, boards, CSimClock::Mode::Virtual);
        if (!loaded.board) throw std::runtime_error(loaded.error);
        CSimBoard& b = *loaded.board;
        os = std::make_unique<CCountingOs>(b, ProgramDirectory(), [&b](const std::string&, DriverFlavor flavor) {
            return std::make_shared<CDriverStandIn>(b, flavor);
        });
        os->SetModulePath(ProgramDirectory() + "/pulsmark");
        scope = std::make_unique<COsScope>(*os);
        int code = 0;
        if (!driver.Load(nullptr, "pm", "pm", 0) || !driver.Open(&code)) throw std::runtime_error("driver did not open");
    }
    ~CBenchBoard() {
        driver.Close();
        driver.Unload();
    }

    LoadedBoard loaded;
    std::unique_ptr<CCountingOs> os;
    std::unique_ptr<COsScope> scope;
    CDriver driver;
};

void BM_IdentifyRecord(benchmark::State& state) {
    CBenchBoard board(1);
    CCpuInfo info(&board.driver);
    const int64_t before = board.os->requests;
    int64_t calls = 0;
    for (auto _ : state) {
        CpuRecord record;
        benchmark::DoNotOptimize(record.Identify());
        ++calls;
    }
    state.counters["requestsPerCall"] = static_cast<double>(board.os->requests - before) / static_cast<double>(calls);
}

void BM_DetectTwoProcessors(benchmark::State& state) {
    CBenchBoard board(2);
    CCpuInfo info(&board.driver);
    const int64_t before = board.os->requests;
    const int64_t startNs = board.loaded.board->Clock().NowNs();
    int64_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(info.Detect());
        ++calls;
    }
    const double perCall = static_cast<double>(calls);
    state.counters["requestsPerCall"] = static_cast<double>(board.os->requests - before) / perCall;
    state.counters["boardMsPerCall"] = static_cast<double>(board.loaded.board->Clock().NowNs() - startNs) * 1e-6 / perCall;
    state.counters["busMHz"] = info.records[0].busClockMhz;
}

}  // namespace

BENCHMARK(BM_IdentifyRecord);
BENCHMARK(BM_DetectTwoProcessors)->Unit(benchmark::kMillisecond);
