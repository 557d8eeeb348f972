/*
 * Simulates clock chips as register blocks whose bits are turned into FSB, AGP, PCI and PCI
 * Express clocks. Each constructor hands its power-on block to the base and then calls PowerOn,
 * which decodes the registers and passes the clocks to Drive. Later block writes arrive in
 * Written, where the chips differ: one loads a new FSB only on request, one decodes again after
 * every write, and one keeps its outputs.
 */
#include "sim/block_clock_chips.h"

#include <cmath>

namespace {

constexpr int kMByte = 9;

constexpr DirectRatioPart kDirectRatioParts[] = {
    {"clock-3283300", 8, false, 0x7E, 95.995, 0},
    {"clock-3283470", 7, false, 0x7E, 96.016, 1},
    {"clock-3283460", 8, true, 0xFE, 0.0, 2},
};

constexpr double k3283460References[4] = {32.005333, 48.008, 96.016, 64.010666};

// Power-on blocks: N 50, M 24 (about 200 MHz), AGP ratio 3.
std::vector<uint8_t> DirectRatioPowerOn(const DirectRatioPart& part) {
    std::vector<uint8_t> regs(CSimDirectRatioChip::kRegisterCount, 0x00);
    regs[part.nByte] = 50;
    regs[kMByte] = 24 << 1;
    // Code 7 in byte 0 bits 4:1 picks entry 7 of kByCode, ratio 3.0; the next line gets the same
    // ratio from byte 4 bits 5:4 = 3.
    if (part.ratioKind == 0) regs[0] = 7 << 1;
    if (part.ratioKind == 1) regs[4] = 0x30;
    if (part.ratioKind == 2) regs[0] = 0x06;  // reference 96.016 MHz, ratio 3
    return regs;
}

// 0x4000115 base frequencies by code, and their FSB steps (0: none of its own).
constexpr double kBaseMhz[8] = {266, 133, 200, 166, 333, 100, 400, 0};
// Codes 0 and 7 return 0, which tells the caller to keep the step it already has. Code 2 gives 200
// / 150 = 1.333 MHz, code 3 gives 166 x 0.008 = 1.328 MHz.
double StepOf(int code) {
    const double base = kBaseMhz[code];
    if (code == 3 || code == 4) return base * 0.008;
    return code == 0 || code == 7 ? 0.0 : base / 150;
}

// Base 200 MHz (code 2), FSB bank 1 N 150, PCI Express bank 1 N 150, PCI 33.34 MHz.
std::vector<uint8_t> TwoBankPowerOn() {
    std::vector<uint8_t> regs(CSimTwoBankChip::kRegisterCount, 0x00);
    regs[3] = 2 << 5;
    regs[18] = 150;
    regs[20] = 0x01;
    regs[21] = 22 << 1;
    regs[23] = 0x14;
    return regs;
}

}  // namespace

CSimSmbusClockChip::Access CSimBlockClockChip::Select(uint8_t command, int*) const {
    return command == 0 ? Access::Block : Access::Refused;
}

const DirectRatioPart* CSimDirectRatioChip::FindPart(const std::string& model) {
    for (const DirectRatioPart& p : kDirectRatioParts)
        if (model == p.model) return &p;
    return nullptr;
}

CSimDirectRatioChip::CSimDirectRatioChip(CSimBoard* board, const DirectRatioPart& part)
    : CSimBlockClockChip(board, DirectRatioPowerOn(part)), part(part) {
    PowerOn();
}

double CSimDirectRatioChip::Reference() const {
    return part.referenceMhz > 0 ? part.referenceMhz : k3283460References[regs[0] & 3];
}

double CSimDirectRatioChip::Ratio() const {
    if (part.ratioKind == 2) {
        constexpr double kRatios[8] = {1.0, 1.5, 3.0, 2.0, 1.0, 1.5, 3.0, 2.0};
        return kRatios[regs[0] & 7];
    }
    if (part.ratioKind == 1) {
        constexpr double kByByte4[4] = {0, 2.0, 2.5, 3.0};
        // Byte 4 bits 5:4 win whenever they are not zero; otherwise byte 0 selects, with bit 1
        // choosing the table half. Byte 0 = 0x22 gives index 8 + 2 = 10, ratio 3.0.
        if ((regs[4] >> 4) & 3) return kByByte4[(regs[4] >> 4) & 3];
        constexpr double kByByte0[16] = {1.0, 1.5, 2.0, 2.0, 1.0, 1.5, 2.5, 2.0,
                                         1.0, 1.5, 3.0, 2.5, 1.5, 1.5, 3.0, 2.0};
        return kByByte0[8 * ((regs[0] >> 1) & 1) + ((regs[0] >> 4) & 7)];
    }
    constexpr double kByCode[16] = {2.0, 2.0, 1.5, 1.5, 1.5, 2.0, 2.5, 3.0,
                                    1.5, 1.5, 1.5, 2.0, 2.0, 2.5, 2.5, 3.0};
    return kByCode[(regs[0] >> 1) & 0x0F];
}

void CSimDirectRatioChip::PowerOn() {
    const int n = regs[part.nByte] & (part.nWide ? 0xFF : 0x7F);
    const int m = (regs[kMByte] & part.mMask) >> 1;
    // M = 0 would divide by zero, so the FSB loaded before stays. At power-on the first part gets
    // 50 x 95.995 / 24, about 199.99 MHz, hence AGP 66.66 and PCI 33.33.
    if (m > 0) fsbMhz = n * Reference() / m;
    Clocks c;
    c.fsbMhz = fsbMhz;
    c.agpMhz = fsbMhz / Ratio();
    c.pciMhz = c.agpMhz / 2;
    c.pcieMhz = 100.0;
    Drive(c);
}

void CSimDirectRatioChip::Written(int, int) {
    // The new N and M are loaded by the write that sets byte 9 bit 0; others only change
    // the ratio selection.
    if (regs[kMByte] & 0x01) {
        PowerOn();
        return;
    }
    // The loaded FSB is used, not the N and M bytes, which may already hold values that are not in
    // force yet.
    const double loaded = fsbMhz;
    Clocks c = Outputs();
    c.agpMhz = loaded / Ratio();
    c.pciMhz = c.agpMhz / 2;
    Drive(c);
}

CSimTwoBankChip::CSimTwoBankChip(CSimBoard* board) : CSimBlockClockChip(board, TwoBankPowerOn()) { PowerOn(); }

void CSimTwoBankChip::PowerOn() {
    int code = regs[3] >> 5;
    // Byte 23 bits 7:6 can move the base code to one of two fields in byte 17; these are two bits
    // wide, so they reach only codes 0 to 3.
    if ((regs[23] >> 6) == 1) code = (regs[17] >> 5) & 3;
    if ((regs[23] >> 6) == 2) code = (regs[17] >> 1) & 3;
    if (StepOf(code) > 0) step = StepOf(code);
    const int fsbBank = (regs[23] >> 4) & 3, pcieBank = (regs[23] >> 2) & 3;
    // Bank 2 has its own N; any other bank value reads bank 1. The power-on block gives FSB N 150
    // x 1.333 = 200 MHz and PCI Express N 128 + 22 = 150, times 2/3 = 100 MHz.
    const int fsbN = fsbBank == 2 ? 2 * regs[19] + (regs[20] >> 7) : (regs[17] & 1) * 256 + regs[18];
    const int pcieN = pcieBank == 2 ? (regs[21] & 1) * 256 + regs[22] : (regs[20] & 3) * 128 + (regs[21] >> 1);
    Clocks c = Outputs();
    if (step > 0) c.fsbMhz = fsbN * step;
    c.pcieMhz = pcieN * 2.0 / 3.0;
    constexpr double kPci[4] = {33.34, 36.36, 40.0, 33.34};
    c.pciMhz = (regs[5] & 0x40) ? c.pcieMhz / 3 : kPci[(regs[5] >> 4) & 3];
    c.agpMhz = 2 * c.pciMhz;
    Drive(c);
}

void CSimTwoBankChip::Written(int, int) { PowerOn(); }

// The board's FSB is read once here, so it must be set before the chip is built; without a board
// 200 MHz is taken.
CSimInitOnlyChip::CSimInitOnlyChip(CSimBoard* board)
    : CSimBlockClockChip(board, std::vector<uint8_t>(kRegisterCount, 0x00)),
      strappedFsbMhz(board ? board->FsbMhz() : 200.0) {
    PowerOn();
}

bool CSimInitOnlyChip::Prepared() const {
    for (int r = 9; r <= 15; ++r)
        if (regs[r] != 0xFF) return false;
    return regs[8] == 15 && (regs[16] & 1);
}

void CSimInitOnlyChip::PowerOn() {
    Clocks c;
    c.fsbMhz = strappedFsbMhz;
    c.agpMhz = 66.67;
    c.pciMhz = 33.33;
    c.pcieMhz = 100.0;
    Drive(c);
}
