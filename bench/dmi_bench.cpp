// Reading the SMBIOS table of the default board: the whole Read (the F-segment scan, one
// paragraph per request, then the table copy and walk) with its driver requests per call,
// and the walk and decoders alone on the copied table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "app/launcher.h"
#include "dmi/dmi_info.h"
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
    CBenchBoard() {
        const std::string boards = std::string(PULSMARK_SOURCE_DIR) + "/boards";
        nlohmann::json document;
        std::string error;
        if (!ReadBoardDocument(boards + "/default.json", &document, &error)) throw std::runtime_error(error);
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

void BM_ReadDefaultBoard(benchmark::State& state) {
    CBenchBoard board;
    int64_t requests = 0;
    for (auto _ : state) {
        const int64_t before = board.os->requests;
        CDmiInfo dmi(&board.driver);
        benchmark::DoNotOptimize(dmi.Read());
        requests = board.os->requests - before;
    }
    state.counters["requests"] = static_cast<double>(requests);
}
BENCHMARK(BM_ReadDefaultBoard)->Unit(benchmark::kMillisecond);

void BM_WalkDefaultTable(benchmark::State& state) {
    CBenchBoard board;
    CDmiInfo source(&board.driver);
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
