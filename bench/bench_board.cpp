/*
 * Sets up a simulated board for benchmarks in layers, board, OS, OS scope, then driver, and throws
 * when a board document, the board or the driver fails.
 */
#include "bench/bench_board.h"

#include <stdexcept>

#include "app/launcher.h"

namespace {
std::string SourceBoards() { return std::string(PULSMARK_SOURCE_DIR) + "/boards"; }
}  // namespace

nlohmann::json BenchBoardDocument(const std::string& name) {
    nlohmann::json document;
    std::string error;
    if (!ReadBoardDocument(SourceBoards() + "/" + name + ".json", &document, &error)) throw std::runtime_error(error);
    return document;
}

CBenchBoard::CBenchBoard(const nlohmann::json& document, const std::string& directory) {
    loaded = BuildBoard(document, directory.empty() ? SourceBoards() : directory, CSimClock::Mode::Virtual);
    if (!loaded.board) throw std::runtime_error(loaded.error);
    CSimBoard& b = *loaded.board;
    os = std::make_unique<CSimOs>(b, ProgramDirectory(), [this, &b](const std::string&, DriverFlavor flavor) {
        standIn = std::make_shared<CDriverStandIn>(b, flavor);
        return standIn;
    });
    os->SetModulePath(ProgramDirectory() + "/pulsmark");
    scope = std::make_unique<COsScope>(*os);
    int error = 0;
    if (!driver.Load(nullptr, "pm", "pm", 0) || !driver.Open(&error)) throw std::runtime_error("the driver did not open");
}

// Runs before the members are destroyed, so the driver closes while the simulated OS is still
// there.
CBenchBoard::~CBenchBoard() {
    driver.Close();
    driver.Unload();
}
