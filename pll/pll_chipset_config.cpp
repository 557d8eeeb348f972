/*
 * Programs PLLs inside the chipset through PCI configuration space, with no SMBus and no byte
 * image. Both classes hold an M and N pair per PLL, get new pairs from SearchChipsetPll, and move
 * the FSB in steps starting at lastFsbMhz. CPll5000020 needs Init first, because that picks its
 * register addresses and finds out whether the FSB can be programmed; CPll5000041 takes its
 * dividers and references from ReadRegisters. pciBus has to be set before either touches the
 * hardware.
 */
#include "pll/pll_chipset_config.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pci/pci_bus.h"
#include "platform/os.h"
#include "pll/chipset_pll_search.h"
#include "pll/pll_fsb_steps.h"

namespace {

// A reference from a configuration register: multiplier bits 13:8, divisor bits 4:0, x 25 MHz.
float ReferenceOf(uint32_t value, float kept) {
    // 0x1004 has multiplier 16 and divisor 4, giving 100 MHz. A zero divisor returns the kept
    // reference instead of dividing by it.
    const int multiplier = (value >> 8) & 0x3F, divisor = value & 0x1F;
    return divisor ? multiplier * 25.0f / divisor : kept;
}

// ---- nForce2 ----
constexpr double kNforce2FsbRef = 25.06067;
constexpr double kNforce2AgpRef = 12.5;
constexpr int kTableIndex = 0xA0;  // function 0: the FSB PLL table's index ...
constexpr int kTableData = 0xA4;   // ... and its data (a write moves the index on)
constexpr int kPllEnable = 0xA8;   // function 0 bit 0: the FSB follows the table
constexpr int kAgpMStart = 15;
constexpr unsigned kNforce2TableWaitMs = 100;
constexpr unsigned kEnableWaitMs = 50;
constexpr unsigned kWriteWaitMs = 200;

// ---- nForce4 SLI Intel Edition ----
constexpr int kFsbPll = 0x44;       // function 2
constexpr int kFsbRef = 0x78;       // function 2
constexpr int kFsbPending = 0x58;   // function 2 bit 0
constexpr int kPciePending = 0x90;  // function 3 bit 0
constexpr int kPcieRef = 0x9C;      // function 3
constexpr int kPciePll = 0x84;      // function 3
constexpr uint32_t kFsbPllLoad = 0xC1C00000;
constexpr uint32_t kPciePllLoad = 0xC1E00000;
constexpr uint32_t kPostDivider = 1u << 29;
constexpr unsigned kNforce4SettleMs = 50;

}  // namespace

// ---- 0x5000020 ----

CPll5000020::CPll5000020()
    : fsbMode(kFsbModeProgrammable), agpRegister(0x6C), modeRegister(0x70), fsbM(0), fsbN(0), agpM(kAgpMStart),
      agpN(0), agpScale(1.0f), lastFsbMhz(0) {}

void CPll5000020::ChooseRegisters() {
    // The low byte at offset 0x08 is the PCI revision id. From 0xC0 on, the AGP and mode registers
    // sit 12 bytes higher.
    const bool late = (pciBus->ReadConfig(0, 0, 0, 0x08) & 0xFF) >= 0xC0;
    agpRegister = late ? 0x78 : 0x6C;
    modeRegister = late ? 0x7C : 0x70;
}

// N is held to 250 so that it fits its eight bits. For 200 MHz M falls from 50 to 31, where V is
// 247.4; N = 247 then gives about 199.68 MHz.
bool CPll5000020::SearchFsb(float mhz) { return SearchChipsetPll(mhz, kNforce2FsbRef, 50, 250, &fsbM, &fsbN); }

void CPll5000020::WriteFsbTable() {
    pciBus->WriteConfig(0, 0, 0, kTableIndex, 0);
    const uint32_t setting = static_cast<uint32_t>(fsbN * 256 + fsbM);
    // The order matters: the read sees the entry at the current index, and the write that follows
    // moves the index on. The upper 16 bits of each entry are preserved, N goes to bits 15:8 and M
    // to bits 7:0.
    for (int i = 0; i < kTableEntries; ++i) {
        const uint32_t entry = pciBus->ReadConfig(0, 0, 0, kTableData);
        pciBus->WriteConfig(0, 0, 0, kTableData, (entry & 0xFFFF0000) | setting);
    }
}

void CPll5000020::ReadAgpPll() {
    const uint32_t value = pciBus->ReadConfig(0, 0, 3, agpRegister);
    agpM = value & 0xFF;
    agpN = (value >> 8) & 0xFF;
    // Bit 20 doubles the AGP clock; WriteAgpPll leaves it alone, so agpScale stays true after a
    // write.
    agpScale = (value & (1u << 20)) ? 2.0f : 1.0f;
}

void CPll5000020::WriteAgpPll() {
    const uint32_t value = pciBus->ReadConfig(0, 0, 3, agpRegister);
    pciBus->WriteConfig(0, 0, 3, agpRegister, (value & 0xFFFF0000) | static_cast<uint32_t>(agpN * 256 + agpM));
}

void CPll5000020::UpdateClocks() {
    // In the fixed mode fsbMhz keeps the value it already had, since M and N do not describe the
    // clock.
    if (fsbMode == kFsbModeProgrammable && fsbM > 0) fsbMhz = static_cast<float>(fsbN * kNforce2FsbRef / fsbM);
    if (agpM > 0) agpMhz = static_cast<float>(agpN * agpScale * kNforce2AgpRef / agpM);
    pciMhz = agpMhz / 2;
}

int CPll5000020::Init() {
    ChooseRegisters();
    // fsbMhz must already hold the measured bus clock when Init is called; the table is filled
    // from it and the first steps start there.
    lastFsbMhz = fsbMhz;
    const uint32_t mode = pciBus->ReadConfig(0, 0, 3, modeRegister);
    // Two equal low nibbles mean programmable: 0x33 is programmable, 0x34 is fixed.
    fsbMode = ((mode >> 4) & 0xF) != (mode & 0xF) ? kFsbModeFixed : kFsbModeProgrammable;
    // Without a measured bus clock there is nothing to program the table with: it is left as
    // the firmware set it.
    if (fsbMode == kFsbModeProgrammable && lastFsbMhz > 0 && SearchFsb(lastFsbMhz)) {
        // The table is filled before the enable bit is set, so the FSB does not start following
        // entries that were not prepared.
        WriteFsbTable();
        Os().Sleep(kNforce2TableWaitMs);
        const uint32_t enable = pciBus->ReadConfig(0, 0, 0, kPllEnable);
        if (!(enable & 1)) {
            pciBus->WriteConfig(0, 0, 0, kPllEnable, enable | 1);
            Os().Sleep(kEnableWaitMs);
            // The bit is read back, and Init fails if the chipset did not take it.
            if (!(pciBus->ReadConfig(0, 0, 0, kPllEnable) & 1)) return 0;
        }
    }
    ReadAgpPll();
    UpdateClocks();
    // Keep the AGP clock, with the finest divider from M 15 down.
    const float agp = agpMhz;
    agpM = kAgpMStart;
    // The reference includes agpScale because UpdateClocks multiplies by it. At scale 1, 66.67 MHz
    // gives V = 66.67 x 15 / 12.5, so N is 80.
    if (SearchChipsetPll(agp, kNforce2AgpRef * agpScale, agpM, 250, &agpM, &agpN)) WriteAgpPll();
    Os().Sleep(kNforce2TableWaitMs);
    UpdateClocks();
    return 1;
}

int CPll5000020::ReadRegisters() {
    if (fsbMode == kFsbModeProgrammable) {
        // Earlier data writes moved the index, so it is set back to 0. One entry is enough, as
        // WriteFsbTable puts the same M and N in all of them.
        pciBus->WriteConfig(0, 0, 0, kTableIndex, 0);
        const uint32_t entry = pciBus->ReadConfig(0, 0, 0, kTableData);
        fsbN = (entry >> 8) & 0xFF;
        fsbM = entry & 0xFF;
    }
    ReadAgpPll();
    UpdateClocks();
    return 1;
}

int CPll5000020::SetFsb(float mhz) {
    // In the fixed mode a new FSB would never be written: refuse it rather than show it.
    if (fsbMode != kFsbModeProgrammable || std::isnan(mhz)) return 0;
    if (!SearchFsb(std::clamp(mhz, 66.67f, 301.0f))) return 0;
    fsbMhz = static_cast<float>(fsbN * kNforce2FsbRef / fsbM);
    return 1;
}

int CPll5000020::SetAgp(float mhz) {
    // The search starts at the M in force, so between reads M can only stay or fall. NaN, zero and
    // negative clocks are refused by the search itself.
    if (!SearchChipsetPll(mhz, kNforce2AgpRef * agpScale, agpM > 0 ? agpM : kAgpMStart, 250, &agpM, &agpN)) return 0;
    UpdateClocks();
    return 1;
}

int CPll5000020::WriteRegisters() {
    if (fsbMode == kFsbModeProgrammable) {
        const float target = fsbMhz;
        for (float step : FsbSteps(lastFsbMhz, target, GetFsbMin(), GetFsbMax())) {
            if (!SearchFsb(step)) return 0;
            WriteFsbTable();
            // Follows the table write, so after a failed search the next call continues from the
            // last step written.
            lastFsbMhz = step;
        }
        Os().Sleep(kWriteWaitMs);
    }
    if (agpM > 0) WriteAgpPll();
    Os().Sleep(kWriteWaitMs);
    // Until here fsbMhz held the wanted clock; now it becomes the one the last M and N really
    // give.
    UpdateClocks();
    return 1;
}

int CPll5000020::GetRegisters(uint8_t* dst) {
    if (!dst) return 0;
    // The saved state is two floats in MHz, FSB then AGP, not register bytes; dst needs room for
    // both.
    std::memcpy(dst, &fsbMhz, sizeof(float));
    std::memcpy(dst + sizeof(float), &agpMhz, sizeof(float));
    return 2 * sizeof(float);
}

int CPll5000020::SetRegisters(const uint8_t* src, int count) {
    if (!src || count < static_cast<int>(2 * sizeof(float))) return 0;
    float fsb = 0, agp = 0;
    std::memcpy(&fsb, src, sizeof(float));
    std::memcpy(&agp, src + sizeof(float), sizeof(float));
    agpMhz = agp;
    SetAgp(agp);
    // Must follow SetAgp, whose UpdateClocks can overwrite fsbMhz from the old M and N.
    fsbMhz = fsb;  // the target of the steps
    return WriteRegisters() ? 1 : 0;
}

void CPll5000020::DumpRegisters(FILE* log) { std::fprintf(log, "Not yet implemented !\n"); }

int CPll5000020::GetAgpDivider() { return 255; }
int CPll5000020::GetFsbMode() { return fsbMode; }
// SetFsb clamps to the same two numbers as literals, so the limits have to be changed in both
// places.
float CPll5000020::GetFsbMin() { return 66.67f; }
float CPll5000020::GetFsbMax() { return 301.0f; }
float CPll5000020::GetAgpMin() { return 30.0f; }
float CPll5000020::GetAgpMax() { return 120.0f; }

// ---- 0x5000041 ----

CPll5000041::CPll5000041()
    : fsbM(0), fsbN(0), postDivider(0), pcieM(0), pcieN(0), fsbRefMhz(0), pcieRefMhz(0), lastFsbMhz(0) {
    agpMhz = -1.0f;  // no AGP output
}

void CPll5000041::UpdateClocks() {
    // The PLL runs from a quarter of the reference, and the post-divider bit halves the result
    // when set.
    if (fsbM > 0) fsbMhz = static_cast<float>(fsbN * static_cast<double>(fsbRefMhz) / 4 / fsbM / (1 << postDivider));
    if (pcieM > 0) pcieMhz = static_cast<float>(pcieN * static_cast<double>(pcieRefMhz) / 4 / pcieM);
    pciMhz = pcieMhz / 3;
}

void CPll5000041::WriteFsbPll() {
    // The post-divider bit stays as it is: the search ran for it.
    const uint32_t old = pciBus->ReadConfig(0, 0, 2, kFsbPll);
    // M and N are nine-bit fields, N starting at bit 10; the FSB search limits of 64 and 500 keep
    // both within their fields.
    pciBus->WriteConfig(0, 0, 2, kFsbPll,
                        kFsbPllLoad | (old & kPostDivider) | static_cast<uint32_t>(fsbN) << 10 | static_cast<uint32_t>(fsbM));
    Os().Sleep(kNforce4SettleMs);
}

int CPll5000041::ReadRegisters() {
    const uint32_t fsb = pciBus->ReadConfig(0, 0, 2, kFsbPll);
    fsbM = fsb & 0x1FF, fsbN = (fsb >> 10) & 0x1FF, postDivider = (fsb >> 29) & 1;
    fsbRefMhz = ReferenceOf(pciBus->ReadConfig(0, 0, 2, kFsbRef), fsbRefMhz);
    const uint32_t pending = pciBus->ReadConfig(0, 0, 2, kFsbPending);
    // Reading can therefore write to the chipset: a pending FSB setting is loaded with the M and N
    // just decoded, and only then is its flag cleared.
    if (pending & 1) {
        WriteFsbPll();
        pciBus->WriteConfig(0, 0, 2, kFsbPending, pending & ~1u);
    }
    const uint32_t pciePending = pciBus->ReadConfig(0, 0, 3, kPciePending);
    // For PCI Express only the flag is cleared; its PLL is not rewritten here.
    if (pciePending & 1) pciBus->WriteConfig(0, 0, 3, kPciePending, pciePending & ~1u);
    pcieRefMhz = ReferenceOf(pciBus->ReadConfig(0, 0, 3, kPcieRef), pcieRefMhz);
    const uint32_t pcie = pciBus->ReadConfig(0, 0, 3, kPciePll);
    pcieM = pcie & 0x1FF, pcieN = (pcie >> 10) & 0x1FF;
    UpdateClocks();
    // The steps of the next write start from what the chipset runs now.
    lastFsbMhz = fsbMhz;
    return 1;
}

int CPll5000041::SetFsb(float mhz) {
    if (std::isnan(mhz)) return 0;
    const double target = std::clamp(mhz, 100.0f, 400.0f) * static_cast<double>(1 << postDivider);
    // With a 100 MHz reference and no post-divider, 200 MHz gives V = 512 at M 64, which is too
    // large; M 62 fits with N = 496. Before a read the reference is 0 and the search refuses it.
    if (!SearchChipsetPll(target, fsbRefMhz / 4.0, 64, 500, &fsbM, &fsbN)) return 0;
    UpdateClocks();
    return 1;
}

int CPll5000041::SetPcie(float mhz) {
    if (std::isnan(mhz)) return 0;
    if (!SearchChipsetPll(std::clamp(mhz, 50.0f, 200.0f), pcieRefMhz / 4.0, 62, 254, &pcieM, &pcieN)) return 0;
    UpdateClocks();
    return 1;
}

int CPll5000041::WriteRegisters() {
    if (fsbM <= 0) return 0;  // nothing read to write from
    // SetFsb replaces fsbMhz at each step, so the goal is kept apart.
    const float target = fsbMhz;
    for (float step : FsbSteps(lastFsbMhz, target, GetFsbMin(), GetFsbMax())) {
        if (!SetFsb(step)) return 0;
        WriteFsbPll();
        lastFsbMhz = step;
    }
    pciBus->ReadConfig(0, 0, 3, kPciePll);
    // PCI Express goes out in one write without steps, after the FSB walk has finished.
    pciBus->WriteConfig(0, 0, 3, kPciePll, kPciePllLoad + static_cast<uint32_t>(pcieN) * 1024 + static_cast<uint32_t>(pcieM));
    Os().Sleep(kNforce4SettleMs);
    return 1;
}

void CPll5000041::DumpRegisters(FILE*) {}

float CPll5000041::GetFsbMin() { return 100.0f; }
float CPll5000041::GetFsbMax() { return 400.0f; }
float CPll5000041::GetPcieMin() { return 50.0f; }
float CPll5000041::GetPcieMax() { return 200.0f; }
