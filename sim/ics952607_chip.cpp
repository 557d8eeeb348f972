#include "sim/ics952607_chip.h"

namespace {

// Register layout of the part (byte, bits).
constexpr int kAgpRefLowByte = 3;      // bit 7: AGP PLL reference select, low bit
constexpr int kAgpModeByte = 5;        // bits 6:5 AGP source, bits 3:0 AGP PLL M
constexpr int kAgpNByte = 6;           // bit 7 reference select high bit, bits 6:0 AGP PLL N
constexpr int kVendorByte = 7;         // vendor / revision id, read only
constexpr int kByteCountByte = 8;      // bytes returned on a block read
constexpr int kVcoMByte = 11;          // bits 6:0 M, bit 7 N bit 8
constexpr int kVcoNByte = 12;          // N bits 7:0
constexpr int kCpuDividerByte = 15;    // bits 3:0
constexpr int kAgpDividerByte = 16;    // bits 3:0

// The AGP PLL's reference by its two select bits; the last one feeds it the main crystal.
constexpr double kAgpReferenceMhz[4] = {16.0, 19.2, 17.46, CIcs952607Chip::kReferenceMhz};

// Divider = base << (code >> 2), base by the low two bits.
constexpr int kDividerBase[4] = {2, 3, 5, 7};

constexpr CIcsBlockChip::RegisterImage kPowerOn = {
    0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x0A, 0x2A, 0x21,  // outputs on, AGP PLL M 10 N 42, id 0x21
    0x19, 0x00, 0x00, 0x87, 0xEF, 0x00, 0x00, 0x44,  // 25 bytes, M 7, N 495, CPU divider 4
    0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // AGP divider 12
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

}  // namespace

int CIcs952607Chip::Divider(int code) { return kDividerBase[code & 3] << ((code >> 2) & 3); }

CIcsBlockChip::RegisterImage CIcs952607Chip::PowerOnRegisters() { return kPowerOn; }

CIcs952607Chip::CIcs952607Chip(CSimBoard* b, double latched)
    : CIcsBlockChip(b, kPowerOn, kByteCountByte, kVendorByte), latchedFsbMhz(latched) {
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

