// Board files are outside input: whatever the text, building a board gives a board or a
// message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/board_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    // Relative paths resolve inside a directory that holds nothing.
    LoadedBoard loaded = BuildBoard(document, "/nonexistent", CSimClock::Mode::Virtual);
    if (loaded.board) (void)loaded.board->SaveState().dump();
    return 0;
}
