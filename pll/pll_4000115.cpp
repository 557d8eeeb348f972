#include "pll/pll_4000115.h"

#include <algorithm>
#include <cmath>

namespace {

// Base frequency and FSB step by the 3-bit code (7 has none; 266 MHz has no step of its own).
struct BaseRow {
    float mhz;
    float stepMhz;  // 0: the step stays as it was
};
constexpr BaseRow kBases[8] = {
    {266.0f, 0.0f},
    {133.0f, 133.0f / 150},
    {200.0f, 200.0f / 150},
    {166.0f, 166.0f * 0.008f},
    {333.0f, 333.0f * 0.008f},
    {100.0f, 100.0f / 150},
    {400.0f, 400.0f / 150},
    {0.0f, 0.0f},
};

// PCI by byte 5 bits 5:4 (3 keeps PCI).
constexpr float kPciMhz[3] = {33.34f, 36.36f, 40.0f};

constexpr float k4000115FsbMin = 100.0f, k4000115FsbMax = 400.0f, k4000115PcieMin = 50.0f, k4000115PcieMax = 200.0f;

bool ValidBank(int bank) { return bank == 1 || bank == 2; }

}  // namespace

CPll4000115::CPll4000115()
    : baseCode(-1), baseMhz(0), stepMhz(0), fsbBank(0), pcieBank(0), fsbN{0, 0, 0}, pcieN{0, 0, 0} {
    agpMhz = -1.0f;  // no AGP output
}

int CPll4000115::ReadRegisters() {
    if (!ReadBlockIntoImage()) return 0;
    int code = regs[3] >> 5;
    switch (regs[23] >> 6) {
    case 1: code = (regs[17] >> 5) & 3; break;
    case 2: code = (regs[17] >> 1) & 3; break;
    default: break;
    }
    baseCode = code;
    baseMhz = kBases[code].mhz;
    if (kBases[code].stepMhz > 0) stepMhz = kBases[code].stepMhz;
    const int fsb = (regs[23] >> 4) & 3;
    const int pcie = (regs[23] >> 2) & 3;
    if (ValidBank(fsb)) fsbBank = fsb;
    if (ValidBank(pcie)) pcieBank = pcie;
    fsbN[1] = (regs[17] & 1) * 256 + regs[18];
    fsbN[2] = 2 * regs[19] + (regs[20] >> 7);
    pcieN[1] = (regs[20] & 3) * 128 + (regs[21] >> 1);
    pcieN[2] = (regs[21] & 1) * 256 + regs[22];
    UpdateClocks();
    if (regs[5] & 0x40) {
        pciMhz = pcieMhz / 3;
    } else if (((regs[5] >> 4) & 3) < 3) {
        pciMhz = kPciMhz[(regs[5] >> 4) & 3];
    }
    return 1;
}

void CPll4000115::UpdateClocks() {
    // A base without a step (266 MHz before any other was read) gives no FSB.
    if (fsbBank && stepMhz > 0) fsbMhz = fsbN[fsbBank] * stepMhz;
    if (pcieBank) pcieMhz = pcieN[pcieBank] * kPcieStepMhz;
}

int CPll4000115::SetFsb(float mhz) {
    if (std::isnan(mhz) || !fsbBank || !(stepMhz > 0)) return 0;  // nothing read to compute from
    fsbN[fsbBank] = static_cast<int>(std::lround(std::clamp(mhz, k4000115FsbMin, k4000115FsbMax) / stepMhz));
    UpdateClocks();
    return 1;
}

int CPll4000115::SetPcie(float mhz) {
    if (std::isnan(mhz) || !pcieBank) return 0;
    pcieN[pcieBank] = static_cast<int>(std::lround(std::clamp(mhz, k4000115PcieMin, k4000115PcieMax) / kPcieStepMhz));
    UpdateClocks();
    return 1;
}

void CPll4000115::EncodeBanks() {
    if (fsbBank == 1) {
        regs[18] = static_cast<uint8_t>(fsbN[1] & 0xFF);
        regs[17] = static_cast<uint8_t>((regs[17] & ~1) | ((fsbN[1] >> 8) & 1));
    } else if (fsbBank == 2) {
        regs[19] = static_cast<uint8_t>((fsbN[2] >> 1) & 0xFF);
        regs[20] = static_cast<uint8_t>((regs[20] & 0x7F) | (fsbN[2] & 1) << 7);
    }
    if (pcieBank == 1) {
        regs[21] = static_cast<uint8_t>((regs[21] & 1) | (pcieN[1] & 0x7F) << 1);
        regs[20] = static_cast<uint8_t>((regs[20] & ~3) | ((pcieN[1] >> 7) & 3));
    } else if (pcieBank == 2) {
        regs[22] = static_cast<uint8_t>(pcieN[2] & 0xFF);
        regs[21] = static_cast<uint8_t>((regs[21] & ~1) | ((pcieN[2] >> 8) & 1));
    }
}

int CPll4000115::WriteRegisters() {
    if (regCount <= 0) return 0;
    if (baseCode > 0) {
        // Take the base from byte 17 from now on (both of its code fields), with the
        // software select bits of byte 27.
        regs[17] = static_cast<uint8_t>((baseCode * 2) | (baseCode * 32) | (regs[17] & 0x11));
        regs[23] = static_cast<uint8_t>((regs[23] & 0x3F) | 0x40);
        regs[27] |= 0xA0;
    }
    EncodeBanks();
    return WriteImage(regCount);
}

float CPll4000115::GetFsbMin() { return k4000115FsbMin; }
float CPll4000115::GetFsbMax() { return k4000115FsbMax; }
float CPll4000115::GetPcieMin() { return k4000115PcieMin; }
float CPll4000115::GetPcieMax() { return k4000115PcieMax; }
