// Board files are outside input: whatever the text, the program given the board either
// refuses it with a message or runs its start-up and its report on it; its state is saved
// back into the file. Paths inside resolve in a real directory that holds an lspci text, a
// CPUID dump, a dmidecode dump, a base board and a directory, so every import is read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/main_app.h"
#include "app/program_paths.h"
#include "driver/driver_stand_in.h"
#include "sim/board_file.h"
#include "sim/json_util.h"
#include "sim/sim_os.h"
#include "sim/smbios_dump.h"

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The files a fuzzed board may name: "lspci.txt", "cpuid.txt", "dmi.bin", "base.json", "dir".
const std::string& Directory() {
    static const std::string dir = [] {
        char name[] = "/tmp/pulsmark-board-fuzz-XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        const std::string boards = BuiltInBoardsDirectory();
        Write(std::string(name) + "/lspci.txt", ReadTextFile(boards + "/data/pci/865pe-ich5-board-lspci.txt"));
        Write(std::string(name) + "/cpuid.txt", ReadTextFile(boards + "/data/cpuid/GenuineIntel0000F29_P4_Northwood_CPUID.txt"));
        CSmbiosDump dump;
        dump.table = {0x02, 0x08, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 'A', 0xAE, 0, 'B', 0, 0, 0x7F, 0x04, 0x01, 0x00, 0, 0};
        dump.entry.tableLength = static_cast<uint32_t>(dump.table.size());
        dump.entry.structureCount = 2;
        Write(std::string(name) + "/dmi.bin", dump.Contents());
        nlohmann::json base;
        std::string error;
        if (!ReadBoardDocument(boards + "/default.json", &base, &error)) std::abort();
        AbsolutizeBoardPaths(base, boards);
        Write(std::string(name) + "/base.json", base.dump());
        ::mkdir((std::string(name) + "/dir").c_str(), 0700);
        return std::string(name);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = Directory();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return 0;
    LoadedBoard loaded = BuildBoard(document, dir, CSimClock::Mode::Virtual);
    if (!loaded.board) {
        if (loaded.error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    CSimBoard& board = *loaded.board;
    {
        CSimOs os(board, DriverDirectory(), [&board](const std::string&, DriverFlavor flavor) {
            return std::make_shared<CDriverStandIn>(board, flavor);
        });
        os.SetLockDirectory(dir);
        os.SetMessagePresenter([](const char*, const char*, unsigned) { return IDOK; });
        COsScope scope(os);
        CMainApp app;
        app.Run("-report=" + dir + "/report.json");
    }
    Write(dir + "/board.json", text);
    std::string error;
    if (!SaveBoardState(board, dir + "/board.json", &error)) __builtin_trap();
    if (!LoadBoardFile(dir + "/board.json", CSimClock::Mode::Virtual).board) __builtin_trap();
    return 0;
}
