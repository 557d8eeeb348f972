// What both clock chip wires (CIcsBlockChip for the block-only ICS parts, CSimSmbusClockChip for
// the chips with block and register access) share beside the wire itself: the register image,
// its set-up and inspection, and the state it keeps between runs ({"registers": "hex bytes"},
// read back whole).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/json_util.h"
#include "sim/sim_board.h"
#include "sim/smbus_segment.h"

template <class Image>  // std::array<uint8_t, N> or std::vector<uint8_t>
class CSimRegisterChip : public CSmbusDevice, public CSimStateful {
public:
    nlohmann::json SaveState() const override { return {{"registers", HexBytes(regs.data(), regs.size())}}; }
    void LoadState(const nlohmann::json& state) override {
        if (!state.is_object() || !state.contains("registers")) return;
        std::vector<uint8_t> bytes = JsonBytes(state["registers"], "state.clock chip registers");
        if (bytes.size() != regs.size())
            throw CBoardError("state: the clock chip's registers need " + std::to_string(regs.size()) + " bytes");
        std::copy(bytes.begin(), bytes.end(), regs.begin());
        RegistersReplaced();
    }

    // Board set-up and inspection (not on the wire). SetRegister takes effect at once.
    uint8_t Register(int index) const { return regs.at(index); }
    const Image& Registers() const { return regs; }
    void SetRegister(int index, uint8_t value) {
        regs.at(index) = value;
        RegistersReplaced();
    }

protected:
    // board may be null (a chip on a bare segment).
    CSimRegisterChip(CSimBoard* b, Image powerOn) : board(b), regs(std::move(powerOn)) {}
    // The outputs from the registers after a set-up change or a state load.
    virtual void RegistersReplaced() = 0;

    CSimBoard* board;
    Image regs;
};
