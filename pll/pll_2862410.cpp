/*
 * Drives a three-PLL clock chip with single-word SMBus transfers instead of the base class's
 * blocks. ReadRegisters fills the byte image and decodes it into divider fields, from which
 * UpdateClocks derives the clocks. SetFsb and SetPcie change only these fields; WriteRegisters
 * then walks the FSB in steps, loading the PLLs after each one, and sends the PLL 2 registers
 * last. A successful read has to come first, as it supplies the FSB divider, the PCI Express
 * source and the start of the walk.
 */
#include "pll/pll_2862410.h"

#include <algorithm>
#include <cmath>

#include "platform/os.h"
#include "pll/pll_fsb_steps.h"
#include "smbus/smbus.h"

namespace {

constexpr unsigned kStepWaitMs = 50;
constexpr int kLoadRegister = 31;  // bit 0 loads the PLL registers

// FSB divider by byte 28 bits 6:4.
constexpr int kFsbDividers[8] = {2, 3, 4, 5, 6, 7, 8, 10};
// PCI Express from PLL 1 by byte 29 bits 6:4 = 1 to 5.
constexpr int kPcieDividers[6] = {0, 4, 5, 6, 8, 10};
// PCI from PLL 1 by byte 30 bits 6:4 = 1 to 3; from PLL 2 by byte 34 bits 1:0.
constexpr int kPciPll1Dividers[4] = {0, 20, 24, 30};
constexpr int kPciPll2Dividers[4] = {9, 8, 7, 12};
// Fixed PCI clocks by byte 33 bits 4:0.
constexpr float kFixedPci[17] = {37.5f,  37.21f, 36.92f, 36.64f, 36.36f, 36.09f, 35.82f, 35.56f, 35.3f,
                                 35.03f, 34.78f, 34.53f, 34.29f, 34.04f, 33.8f,  33.57f, 33.34f};

constexpr float k2862410FsbMin = 100.0f, k2862410FsbMax = 500.0f, k2862410PcieMin = 50.0f, k2862410PcieMax = 200.0f;

}  // namespace

CPll2862410::CPll2862410()
    : m1(0), n1(0), m2(0), n2(0), n3(0), m3(0), fsbDivider(2), pcieSource(0), pcieDivider(0), vco1Mhz(0), vco2Mhz(0),
      vco3Mhz(0), lastFsbMhz(0) {
    agpMhz = -1.0f;  // no AGP output
}

int CPll2862410::ReadRegisters() {
    regCount = kRegisterCount;
    int read = 1;
    for (int r = 0; r < kRegisterCount && read; ++r) {
        regs[r] = 0;
        uint16_t word = 0;
        read = smbus && smbus->ReadWord(kPllAddress, kCommandBase | r, &word);
        // The register's value arrives in the high byte of the word.
        regs[r] = static_cast<uint8_t>(word >> 8);
    }
    // A register that did not come gives nothing to decode.
    if (!read) {
        // A count of 0 makes WriteRegisters and the base class's register copies refuse the
        // partial image.
        regCount = 0;
        return 0;
    }
    Decode();
    lastFsbMhz = fsbMhz;
    return 1;
}

void CPll2862410::Decode() {
    m1 = regs[11];
    // N1 has 15 bits; bit 7 of byte 14 is not part of it, and WritePll1 preserves that bit.
    n1 = (regs[14] & 0x7F) * 256 + regs[15];
    // Byte 21 is shared: its top two bits extend N2 to ten bits, the lower six are M2.
    n2 = (regs[21] >> 6) * 256 + regs[20];
    m2 = regs[21] & 0x3F;
    n3 = regs[35];
    m3 = regs[46] & 0x0F;
    fsbDivider = kFsbDividers[(regs[28] >> 4) & 7];
    const int pcieCode = (regs[29] >> 4) & 7;
    if (pcieCode != 0) pcieSource = pcieCode;  // 0 keeps the previous source
    if (pcieSource >= 1 && pcieSource <= 5) pcieDivider = kPcieDividers[pcieSource];
    UpdateClocks();

    const int pciCode = (regs[30] >> 4) & 7;
    if (pciCode >= 1 && pciCode <= 3) {
        pciMhz = vco1Mhz / kPciPll1Dividers[pciCode];
    } else if (pciCode == 4) {
        pciMhz = vco2Mhz / kPciPll2Dividers[regs[34] & 3];
    } else if (pciCode == 5) {
        const int fixed = regs[33] & 0x1F;
        // Codes 17 to 31 have no table entry and leave pciMhz as it was.
        if (fixed < 17) pciMhz = kFixedPci[fixed];
    }
}

void CPll2862410::UpdateClocks() {
    // With M1 = 23 and N1 = 3136 this is (98 + 2) x 600 / 75 = 800 MHz, an FSB of 200 with divider
    // 4.
    vco1Mhz = static_cast<float>((n1 / 32.0 + 2) * 600.0 / (3.0 * (m1 + 2)));
    vco2Mhz = static_cast<float>((n2 + 2) * kCrystalMhz / (m2 + 2));
    vco3Mhz = static_cast<float>((n3 + 2) * kCrystalMhz / (m3 + 2));
    fsbMhz = vco1Mhz / fsbDivider;
    if (pcieSource >= 1 && pcieSource <= 5) pcieMhz = vco1Mhz / pcieDivider;
    else if (pcieSource == 6) pcieMhz = vco2Mhz / 3;
    else if (pcieSource == 7) pcieMhz = vco3Mhz;
}

int CPll2862410::GetPcieDivider() { return pcieSource == 6 ? 255 : 0; }
float CPll2862410::GetFsbMin() { return k2862410FsbMin; }
float CPll2862410::GetFsbMax() { return k2862410FsbMax; }
float CPll2862410::GetPcieMin() { return k2862410PcieMin; }
float CPll2862410::GetPcieMax() { return k2862410PcieMax; }

int CPll2862410::SetFsb(float mhz) {
    // std::clamp lets NaN through, and converting it to int below would be undefined.
    if (std::isnan(mhz)) return 0;
    const double target = std::clamp(mhz, k2862410FsbMin, k2862410FsbMax) * static_cast<double>(fsbDivider);
    int m = 23;
    // Solves the PLL 1 formula of UpdateClocks for N, lowering M while N is above 16000. At 500
    // MHz with divider 10 the target is 5000: M 23 gives 19936, so M drops to 18, where N is
    // 15936.
    double n = (target * 3 * (m + 2) / 600 - 2) * 32;
    while (n > 16000 && m > 0) {
        --m;
        n = (target * 3 * (m + 2) / 600 - 2) * 32;
    }
    m1 = m;
    n1 = static_cast<int>(n + 0.5);
    UpdateClocks();
    return 1;
}

int CPll2862410::SetPcie(float mhz) {
    if (pcieSource != 6 || std::isnan(mhz)) return 0;  // only PLL 2 can be moved for PCI Express
    // UpdateClocks divides PLL 2 by 3, hence the factor. 100 MHz gives 300 x 21 / 14.31818 - 2, so
    // N is 438; the upper limit of 200 MHz gives 878, still within N2's ten bits.
    const double target = std::clamp(mhz, k2862410PcieMin, k2862410PcieMax) * 3.0;
    int m = 19;
    double n = target * (m + 2) / kCrystalMhz - 2;
    while (n > 1000 && m > 0) {
        --m;
        n = target * (m + 2) / kCrystalMhz - 2;
    }
    m2 = m;
    n2 = static_cast<int>(n + 0.5);
    UpdateClocks();
    return 1;
}

int CPll2862410::WriteWordRegister(int reg) {
    // The byte goes into both halves of the word, so the high half matches what ReadRegisters
    // takes.
    return smbus && smbus->WriteWord(kPllAddress, kCommandBase | reg, static_cast<uint16_t>(regs[reg] | regs[reg] << 8));
}

int CPll2862410::LoadPlls() {
    uint16_t word = 0;
    if (!smbus || !smbus->ReadWord(kPllAddress, kCommandBase | kLoadRegister, &word)) return 0;
    // Bit 8 of the word is bit 0 of the register, whose value sits in the high byte; the other
    // bits go back as just read.
    return smbus->WriteWord(kPllAddress, kCommandBase | kLoadRegister, static_cast<uint16_t>(word | 0x0100));
}

int CPll2862410::WritePll1() {
    regs[11] = static_cast<uint8_t>(m1);
    // N1 is kept in two register pairs, 14/15 and 17/18, which must carry the same value; Decode
    // looks only at the first.
    for (int r : {14, 17}) regs[r] = static_cast<uint8_t>((regs[r] & 0x80) | ((n1 >> 8) & 0x7F));
    for (int r : {15, 18}) regs[r] = static_cast<uint8_t>(n1 & 0xFF);
    // The PLL 2 bytes change only in the image here; WriteRegisters sends them after the walk.
    regs[20] = static_cast<uint8_t>(n2 & 0xFF);
    regs[21] = static_cast<uint8_t>((m2 & 0x3F) | ((n2 >> 8) & 3) << 6);
    for (int r : {11, 14, 15, 17, 18})
        if (!WriteWordRegister(r)) return 0;
    Os().Sleep(kStepWaitMs);
    if (!LoadPlls()) return 0;
    Os().Sleep(kStepWaitMs);
    return 1;
}

int CPll2862410::WriteRegisters() {
    // Without a read the PLL fields hold nothing the chip said: PLL 2 would go out as zeros.
    if (regCount <= 0) return 0;
    // Copied because SetFsb overwrites fsbMhz at every step.
    const float target = fsbMhz;
    // A transfer that fails stops the walk: the chip keeps the last step it took.
    for (float step : FsbSteps(lastFsbMhz, target, GetFsbMin(), GetFsbMax())) {
        SetFsb(step);
        if (!WritePll1()) return 0;
        // Recorded only once the step is loaded, so a later call resumes from the last step that
        // succeeded.
        lastFsbMhz = step;
    }
    if (!WriteWordRegister(20) || !WriteWordRegister(21)) return 0;
    return LoadPlls();
}
