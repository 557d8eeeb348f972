// The report writes texts that come from firmware, processors and the board file: whatever
// bytes they hold, both forms are written (JSON as UTF-8 a parser takes back), never an abort.
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/program_paths.h"
#include "app/report.h"
#include "app/report_text.h"
#include "app/system.h"
#include "driver/driver_stand_in.h"
#include "sim/board_file.h"
#include "sim/sim_os.h"

namespace {

// The default board detected once, as a report run leaves it.
struct Rig {
    LoadedBoard loaded = BuildBoard(BenchDocument(), BuiltInBoardsDirectory(), CSimClock::Mode::Virtual);
    std::unique_ptr<CSimOs> os;
    std::unique_ptr<COsScope> scope;
    CSystem system;

    static nlohmann::json BenchDocument() {
        nlohmann::json document;
        std::string error;
        if (!ReadBoardDocument(BuiltInBoardPath("default"), &document, &error)) __builtin_trap();
        return document;
    }
    Rig() {
        CSimBoard& board = *loaded.board;
        os = std::make_unique<CSimOs>(board, DriverDirectory(), [&board](const std::string&, DriverFlavor flavor) {
            return std::make_shared<CDriverStandIn>(board, flavor);
        });
        os->SetMessagePresenter([](const char*, const char*, unsigned) { return IDOK; });
        scope = std::make_unique<COsScope>(*os);
        int error = 0;
        if (!system.driver->Load(nullptr, "pm", "pm", 0) || !system.driver->Open(&error)) __builtin_trap();
        system.driver->Close();
        if (!system.Initialize()) __builtin_trap();
        system.ReadClocks();
    }
};

// Puts the next piece of the input into a text field (NUL-terminated inside it).
template <size_t N>
void Fill(char (&field)[N], const uint8_t*& data, size_t& size) {
    const size_t n = size < N - 1 ? size : N - 1;
    if (n) std::memcpy(field, data, n);
    field[n] = 0;
    data += n;
    size -= n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = new Rig;
    CSystem& s = rig->system;
    const std::string failure(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    CpuRecord& cpu = s.cpu->records[0];
    Fill(cpu.brandString, data, size);
    Fill(cpu.vendorId, data, size);
    Fill(cpu.codeName, data, size);
    if (DmiBoardInfo* board = s.dmi->boardList) {
        Fill(board->manufacturer, data, size);
        Fill(board->product, data, size);
    }
    const ReportFailure reported{failure, failure, failure};
    const ReportJson report = BuildReport(&s, size % 2 ? &reported : nullptr);
    const std::string json = report.dump(2);
    if (nlohmann::json::parse(json, nullptr, false).is_discarded()) __builtin_trap();
    (void)RenderReportText(report);
    return 0;
}
