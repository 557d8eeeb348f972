/*
 * Turns the register image into output clocks in two stages. PowerOn latches the M and N values of
 * the first two PLLs, at construction and again on a load request; Compute combines the latched
 * values with the present dividers and source selections. A divider change therefore shows at
 * once, while new M or N bytes wait for the load.
 */
#include "sim/three_pll_chip.h"

#include "sim/reference_crystal.h"

namespace {

constexpr int kLoadRegister = 31;

constexpr int kFsbDividers[8] = {2, 3, 4, 5, 6, 7, 8, 10};
constexpr int kPcieDividers[8] = {0, 4, 5, 6, 8, 10, 0, 0};
constexpr int kPciDividers[4] = {0, 20, 24, 30};
constexpr int kPciPll2Dividers[4] = {9, 8, 7, 12};
constexpr double kFixedPci[17] = {37.5,  37.21, 36.92, 36.64, 36.36, 36.09, 35.82, 35.56, 35.3,
                                  35.03, 34.78, 34.53, 34.29, 34.04, 33.8,  33.57, 33.34};

// Power-on: VCO1 400 MHz (M1 23, N1 1536) / 2 = 200 MHz; PLL 2 300 MHz (M2 19, N2 438) / 3 =
// 100 MHz PCI Express; PCI fixed at 33.34 MHz.
std::vector<uint8_t> PowerOnImage() {
    std::vector<uint8_t> regs(CSimThreePllChip::kRegisterCount, 0x00);
    regs[11] = 23;
    regs[14] = regs[17] = 0x06;
    regs[15] = regs[18] = 0x00;
    regs[20] = 0xB6;
    regs[21] = 0x40 | 19;
    regs[28] = 0x00;
    regs[29] = 6 << 4;
    regs[30] = 5 << 4;
    regs[33] = 16;
    regs[35] = 12;
    return regs;
}

}  // namespace

CSimThreePllChip::CSimThreePllChip(CSimBoard* board) : CSimSmbusClockChip(board, PowerOnImage()) { PowerOn(); }

CSimSmbusClockChip::Access CSimThreePllChip::Select(uint8_t command, int* reg) const {
    if (command == 0) return Access::Block;
    // Commands 0x80 to 0xAF are taken; 0x9F, for example, is register 31.
    if (command < 0x80 || command >= 0x80 + kRegisterCount) return Access::Refused;
    *reg = command - 0x80;
    return Access::Register;
}

void CSimThreePllChip::PowerOn() {
    m1 = regs[11];
    // At power-on 6 * 256 + 0 gives N1 1536.
    n1 = (regs[14] & 0x7F) * 256 + regs[15];
    m2 = regs[21] & 0x3F;
    n2 = (regs[21] >> 6) * 256 + regs[20];
    Drive(Compute());
}

void CSimThreePllChip::Written(int first, int count) {
    // Only a write of that single register loads; a longer write covering it just recomputes with
    // the values already latched.
    if (count == 1 && first == kLoadRegister && (regs[first] & 1)) {
        regs[first] &= 0xFE;
        PowerOn();
        return;
    }
    Drive(Compute());
}

CSimSmbusClockChip::Clocks CSimThreePllChip::Compute() const {
    // At power-on: (1536 / 32 + 2) * 600 / (3 * 25) = 400 MHz.
    const double vco1 = (n1 / 32.0 + 2) * 600.0 / (3.0 * (m1 + 2));
    const double vco2 = (n2 + 2) * kCrystalMhz / (m2 + 2);
    // Unlike the other two, this PLL follows its registers directly, without a load.
    const double vco3 = (regs[35] + 2) * kCrystalMhz / ((regs[46] & 0x0F) + 2);
    // Selections that no case below handles keep the clock from Outputs().
    Clocks c = Outputs();
    c.fsbMhz = vco1 / kFsbDividers[(regs[28] >> 4) & 7];
    const int pcie = (regs[29] >> 4) & 7;
    if (pcie >= 1 && pcie <= 5) c.pcieMhz = vco1 / kPcieDividers[pcie];
    else if (pcie == 6) c.pcieMhz = vco2 / 3;
    else if (pcie == 7) c.pcieMhz = vco3;
    const int pci = (regs[30] >> 4) & 7;
    // Selection 4 divides the second PLL; selection 5 reads the fixed table, whose 17 entries
    // bound the index. At power-on, index 16 gives 33.34 MHz, hence AGP 66.68 MHz.
    if (pci >= 1 && pci <= 3) c.pciMhz = vco1 / kPciDividers[pci];
    else if (pci == 4) c.pciMhz = vco2 / kPciPll2Dividers[regs[34] & 3];
    else if (pci == 5 && (regs[33] & 0x1F) < 17) c.pciMhz = kFixedPci[regs[33] & 0x1F];
    c.agpMhz = 2 * c.pciMhz;
    return c;
}
