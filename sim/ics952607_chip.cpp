#include "sim/ics952607_chip.h"

#include "sim/json_util.h"

namespace {

// Register layout of the part (byte, bits).
constexpr int kAgpRefLowByte = 3;      // bit 7: AGP PLL reference select, low bit
constexpr int kAgpModeByte = 5;        // bits 6:5 AGP source, bits 3:0 AGP PLL M
constexpr int kAgpNByte = 6;           // bit 7 reference select high bit, bits 6:0 AGP PLL N
constexpr int kVendorByte = 7;         // vendor / revision id, read only
constexpr int kByteCountByte = 8;      // bytes returned on a block read
constexpr int kControlByte = 10;       // bit 7 enables the M / N registers
constexpr int kVcoMByte = 11;          // bits 6:0 M, bit 7 N bit 8
constexpr int kVcoNByte = 12;          // N bits 7:0
constexpr int kCpuDividerByte = 15;    // bits 3:0
constexpr int kAgpDividerByte = 16;    // bits 3:0

// The AGP PLL's reference by its two select bits; the last one feeds it the main crystal.
constexpr double kAgpReferenceMhz[4] = {16.0, 19.2, 17.46, CIcs952607Chip::kReferenceMhz};

// Divider = base << (code >> 2), base by the low two bits.
constexpr int kDividerBase[4] = {2, 3, 5, 7};

constexpr std::array<uint8_t, CIcs952607Chip::kRegisterCount> kPowerOn = {
    0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x0A, 0x2A, 0x21,  // outputs on, AGP PLL M 10 N 42, id 0x21
    0x19, 0x00, 0x00, 0x87, 0xEF, 0x00, 0x00, 0x44,  // 25 bytes, M 7, N 495, CPU divider 4
    0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // AGP divider 12
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

}  // namespace

int CIcs952607Chip::Divider(int code) { return kDividerBase[code & 3] << ((code >> 2) & 3); }

std::array<uint8_t, CIcs952607Chip::kRegisterCount> CIcs952607Chip::PowerOnRegisters() { return kPowerOn; }

CIcs952607Chip::CIcs952607Chip(CSimBoard* board, double latchedFsbMhz)
    : board(board), latchedFsbMhz(latchedFsbMhz), regs(kPowerOn) {
    Apply();
}

bool CIcs952607Chip::Start(bool read) {
    // A repeated start ends the write before it like a stop does.
    if (phase != Phase::Idle) EndTransfer();
    moved = 0;
    if (read) {
        phase = Phase::Reading;
        countSent = false;
        index = 0;
    } else {
        phase = Phase::Command;
    }
    return true;
}

bool CIcs952607Chip::Write(uint8_t byte) {
    switch (phase) {
    case Phase::Command:  // the command code does not select a register: writes start at byte 0
        phase = Phase::Count;
        return true;
    case Phase::Count:    // the host's byte count; only the bytes that follow count
        phase = Phase::Data;
        index = 0;
        return true;
    case Phase::Data:
        if (index >= kRegisterCount) return false;
        if (index != kVendorByte && !(index == kByteCountByte && byteCountFixed)) regs[index] = byte;
        ++index;
        ++moved;
        return true;
    default:
        return false;  // a byte written during a read is not acknowledged
    }
}

uint8_t CIcs952607Chip::Read(bool last) {
    if (phase != Phase::Reading) return 0xFF;
    if (!countSent) {
        countSent = true;
        return regs[kByteCountByte];
    }
    ++moved;
    return index < kRegisterCount ? regs[index++] : 0xFF;
}

void CIcs952607Chip::Stop() { EndTransfer(); }

void CIcs952607Chip::EndTransfer() {
    if (phase == Phase::Reading) {
        transfers.push_back({true, moved});
    } else if (phase == Phase::Data) {
        transfers.push_back({false, moved});
        if (moved > 0) Apply();
    }
    phase = Phase::Idle;
    moved = 0;
}

void CIcs952607Chip::SetRegister(int index, uint8_t value) {
    regs.at(index) = value;
    Apply();
}

double CIcs952607Chip::VcoMhz() const {
    int m = regs[kVcoMByte] & 0x7F;
    int n = regs[kVcoNByte] | ((regs[kVcoMByte] & 0x80) << 1);
    return kReferenceMhz * (n + 8) / (m + 2);
}

void CIcs952607Chip::Apply() {
    if (!Programmed()) {
        cpuMhz = latchedFsbMhz;
        agpMhz = kLatchedAgpMhz;
    } else {
        double vco = VcoMhz();
        cpuMhz = vco / Divider(regs[kCpuDividerByte] & 0x0F);
        switch ((regs[kAgpModeByte] >> 5) & 3) {
        case 0:
            agpMhz = vco / Divider(regs[kAgpDividerByte] & 0x0F);
            break;
        case 1:
        case 2: {
            int select = ((regs[kAgpNByte] >> 7) << 1) | (regs[kAgpRefLowByte] >> 7);
            int m = regs[kAgpModeByte] & 0x0F;
            int n = regs[kAgpNByte] & 0x7F;
            agpMhz = kAgpReferenceMhz[select] * (n + 8) / (m + 2);
            break;
        }
        default:  // the AGP output keeps its fixed 66 MHz
            agpMhz = kLatchedAgpMhz;
            break;
        }
    }
    pciMhz = agpMhz / 2;
    if (board) {
        if (board->FsbMhz() != cpuMhz) board->SetFsbMhz(cpuMhz);
        board->agpMhz = agpMhz;
        board->pciMhz = pciMhz;
    }
}

nlohmann::json CIcs952607Chip::SaveState() const { return {{"registers", HexBytes(regs.data(), regs.size())}}; }

void CIcs952607Chip::LoadState(const nlohmann::json& state) {
    if (!state.is_object() || !state.contains("registers")) return;
    std::vector<uint8_t> bytes = JsonBytes(state["registers"], "state.clock chip registers");
    if (bytes.size() != regs.size()) throw CBoardError("state: the clock chip's registers need 32 bytes");
    std::copy(bytes.begin(), bytes.end(), regs.begin());
    Apply();
}
