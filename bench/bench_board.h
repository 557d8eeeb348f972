// What the benchmarks share: a simulated board on a virtual clock with its OS layer in
// force, an open driver connection, and a count of the driver requests made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "driver/driver_stand_in.h"
#include "hw/driver.h"
#include "sim/board_file.h"
#include "sim/sim_os.h"

// The built-in board's document (boards/<name>.json of the source tree).
nlohmann::json BenchBoardDocument(const std::string& name = "default");

class CBenchBoard {
public:
    // directory resolves the document's relative paths (default: the source tree's boards).
    explicit CBenchBoard(const nlohmann::json& document, const std::string& directory = "");
    ~CBenchBoard();
    CBenchBoard(const CBenchBoard&) = delete;
    CBenchBoard& operator=(const CBenchBoard&) = delete;

    CSimBoard& Board() { return *loaded.board; }
    // Requests the driver stand-in served so far.
    uint64_t Requests() const { return standIn ? standIn->RequestCount() : 0; }

    CDriver driver;

private:
    LoadedBoard loaded;
    std::unique_ptr<CSimOs> os;
    std::unique_ptr<COsScope> scope;
    std::shared_ptr<CDriverStandIn> standIn;
};
