// What tests, benchmarks and fuzz targets share: the built-in boards, board-file entries of
// PCI functions, and a simulated board on a virtual clock with the OS layer over it and a
// driver connection to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "hw/driver.h"
#include "sim/board_file.h"
#include "sim/sim_os.h"

class CDriverStandIn;

// The source tree's built-in boards.
std::string BoardsDirectory();
// "default" reads boards/default.json; each file is read once a process, each caller gets a copy.
nlohmann::json LoadBuiltInBoard(const std::string& name);
// The default board with another host bridge: the chipset check refuses it.
nlohmann::json ForeignChipsetBoard();

// Writes the ids, class code (base class << 8 | sub-class), header type and, unless it is
// -1, the revision into a function's configuration bytes (a JSON array of at least 16).
void SetPciHeader(nlohmann::json& config, int vendor, int device, int classCode, int revision, int headerType);

// A function entry of a board file: 64 header bytes with the ids, class code (base class
// << 8 | sub-class), revision and header type; set adds {"0xNN": "bytes"} over them; model
// names the simulated function ("generic" when empty).
nlohmann::json PciFunction(const std::string& address, int vendor, int device, int classCode, int revision = 0,
                           int headerType = 0, nlohmann::json set = nlohmann::json::object(),
                           const std::string& model = "");

// A simulated board, its OS layer in force, and a driver connection to it.
class CSimRig {
public:
    // directory resolves the board's relative paths.
    explicit CSimRig(const nlohmann::json& board, const std::string& directory = BoardsDirectory());
    ~CSimRig();
    CSimRig(const CSimRig&) = delete;
    CSimRig& operator=(const CSimRig&) = delete;

    CSimBoard& Board() { return *loaded.board; }
    CSimOs& Os() { return *os; }
    // Loads and opens the driver as start-up does on first use; the connection stays open.
    CDriver& Driver();
    // Requests the driver stand-in served so far (benchmarks count them).
    uint64_t Requests() const;

private:
    LoadedBoard loaded;
    std::unique_ptr<CSimOs> os;
    std::unique_ptr<COsScope> scope;
    std::shared_ptr<CDriverStandIn> standIn;
    std::unique_ptr<CDriver> driver;
};
