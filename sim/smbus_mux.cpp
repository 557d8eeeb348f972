/*
 * Models a register device whose bytes 0x80 to 0x8F are a window onto one of eight banks, while
 * the other bytes live in one flat array. A write transfer takes the register pointer first and
 * data after it; a read continues from the pointer left behind. Connected derives the branch state
 * from the stored switch bit each time it is asked, so a register write or a loaded state changes
 * it at once.
 */
#include "sim/smbus_mux.h"

#include "sim/json_util.h"

namespace {
bool Banked(uint8_t reg) { return reg >= 0x80 && reg <= 0x8F; }
}  // namespace

CSmbusMux::CSmbusMux(uint8_t bankValue, uint8_t switchValue, int branchBit) : branchBit(branchBit & 1) {
    global[kBankRegister] = bankValue;
    banked[kSwitchBank][kSwitchRegister & 0x0F] = switchValue;
}

// The bank is looked up for each byte: with 0x4E holding 3, register 0x84 is banked[3][4]. Only
// the low three bits of the bank register count.
uint8_t& CSmbusMux::Slot(uint8_t reg) { return Banked(reg) ? banked[global[kBankRegister] & 7][reg & 0x0F] : global[reg]; }

uint8_t CSmbusMux::Register(uint8_t reg) const {
    return Banked(reg) ? banked[global[kBankRegister] & 7][reg & 0x0F] : global[reg];
}

bool CSmbusMux::Connected() const { return (banked[kSwitchBank][kSwitchRegister & 0x0F] & 1) == branchBit; }

bool CSmbusMux::Start(bool read) {
    ++accesses;
    phase = read ? Phase::Reading : Phase::Pointer;
    return true;
}

bool CSmbusMux::Write(uint8_t byte) {
    switch (phase) {
    case Phase::Pointer:
        pointer = byte;
        phase = Phase::Data;
        return true;
    case Phase::Data:
        // A write to 0x4E changes the bank for the bytes after it, even within the same transfer.
        Slot(pointer) = byte;
        ++pointer;
        return true;
    default:
        return false;
    }
}

uint8_t CSmbusMux::Read(bool) {
    if (phase != Phase::Reading) return 0xFF;
    // The pointer is eight bits wide, so it wraps from 0xFF to 0.
    return Slot(pointer++);
}

void CSmbusMux::Stop() { phase = Phase::Idle; }

nlohmann::json CSmbusMux::SaveState() const {
    std::array<uint8_t, 8 * 16> flat{};
    for (int b = 0; b < 8; ++b)
        for (int r = 0; r < 16; ++r) flat[b * 16 + r] = banked[b][r];
    return {{"registers", HexBytes(global.data(), global.size())}, {"banked", HexBytes(flat.data(), flat.size())}};
}

// Absent keys leave their registers as they are. The transfer phase, pointer and access count are
// not part of the state.
void CSmbusMux::LoadState(const nlohmann::json& state) {
    if (!state.is_object()) return;
    if (state.contains("registers")) {
        std::vector<uint8_t> bytes = JsonBytes(state["registers"], "state.multiplexer registers");
        if (bytes.size() != global.size()) throw CBoardError("state: the multiplexer's registers need 256 bytes");
        std::copy(bytes.begin(), bytes.end(), global.begin());
    }
    if (state.contains("banked")) {
        std::vector<uint8_t> bytes = JsonBytes(state["banked"], "state.multiplexer banked registers");
        if (bytes.size() != 8 * 16) throw CBoardError("state: the multiplexer's banks need 128 bytes");
        for (int b = 0; b < 8; ++b)
            for (int r = 0; r < 16; ++r) banked[b][r] = bytes[b * 16 + r];
    }
}
