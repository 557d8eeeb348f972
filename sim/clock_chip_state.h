// The state both clock chip wires keep between runs: the register image, saved as
// {"registers": "hex bytes"} and read back whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/json_util.h"

inline nlohmann::json ClockChipState(const uint8_t* regs, size_t count) {
    return {{"registers", HexBytes(regs, count)}};
}

// The registers a saved state holds (none in a state without them); a state with another
// number of bytes than the chip's count is an error.
inline std::optional<std::vector<uint8_t>> SavedClockChipRegisters(const nlohmann::json& state, size_t count) {
    if (!state.is_object() || !state.contains("registers")) return std::nullopt;
    std::vector<uint8_t> bytes = JsonBytes(state["registers"], "state.clock chip registers");
    if (bytes.size() != count)
        throw CBoardError("state: the clock chip's registers need " + std::to_string(count) + " bytes");
    return bytes;
}
