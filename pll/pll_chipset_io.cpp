/*
 * Drives chipset PLLs through two I/O blocks: checks both bases, decodes M and N into clocks,
 * searches for new dividers and has the chipset load them. Init has to succeed before registers
 * are used, and ReadRegisters comes before the Set calls, since the AGP and PCI Express searches
 * scale by references it decodes. The Set calls change only fields; WriteRegisters sends them and
 * requests the update. A second copy of clocks and dividers records what was last loaded, so a
 * timed-out update can restore the fields. The AGP classes write both PLLs under one update, while
 * CPll5000040 walks the FSB in steps and writes PCI Express last.
 */
#include "pll/pll_chipset_io.h"

#include <algorithm>
#include <cmath>

#include "hw/driver.h"
#include "hw/failure_cause.h"
#include "pci/pci_bus.h"
#include "platform/os.h"
#include "pll/chipset_pll_search.h"
#include "pll/pll_fsb_steps.h"

namespace {

constexpr unsigned kSettleMs = 50;
constexpr const char* kErrorCaption = "Puls Mark Error";

// Where 0:1.0 keeps the block bases (bit 0 marks an I/O base).
constexpr int kAcpiBaseRegister = 0x60;
constexpr int kPllBaseRegister = 0x68;
constexpr uint32_t kIoBaseMask = 0xFFFE;

// Both limits are the offset of the last dword printed, not a byte count.
constexpr int kDumpLastPll = 236;
constexpr int kDumpLastAcpi = 196;

// M in bits 9:0, N in bits 19:10; bits 31:20 belong to the chipset.
constexpr uint32_t kKeepAbove20 = 0xFFF00000;

// Bit 0 marks an I/O base; the 256 ports of a block lie above the legacy devices (0 to
// 0xFF) and inside the 64 KiB of I/O space.
bool IsBlockBase(uint32_t value) {
    const uint32_t base = value & kIoBaseMask;
    return (value & 1) && base >= 0x100 && base <= 0xFF00;
}

// A missing driver or a failed read gives all ones. Update then sees its request bit still set and
// runs into its time limit instead of reporting success.
uint32_t InDword(uint32_t port) {
    uint32_t value = 0xFFFFFFFF;
    if (!g_driver || !g_driver->ReadPortDword(port, &value)) return 0xFFFFFFFF;
    return value;
}

void OutDword(uint32_t port, uint32_t value) {
    if (g_driver) g_driver->WritePortDword(port, value);
}

}  // namespace

CPllChipsetIo::CPllChipsetIo()
    : pllBase(0), acpiBase(0), fsbM(0), fsbN(0), lastFsbMhz(0), loaded{0, 0, 0, 0}, loadedFsbM(0), loadedFsbN(0) {}

int CPllChipsetIo::Init() {
    const uint32_t pll = pciBus->ReadConfig(0, 1, 0, kPllBaseRegister) & 0xFFFF;
    const uint32_t acpi = pciBus->ReadConfig(0, 1, 0, kAcpiBaseRegister) & 0xFFFF;
    // A base the chipset does not decode (0 while the firmware left the block off, no I/O
    // bit, or a block over the legacy devices or past the last port) would send the PLL
    // writes to whatever answers there: nothing is driven then.
    if (!IsBlockBase(pll) || !IsBlockBase(acpi)) {
        NoteFailureCause(
            "the chipset's PLL block (0:1.0 0x%02X = 0x%04X) or ACPI block (0x%02X = 0x%04X) has no "
            "usable I/O base",
            kPllBaseRegister, pll, kAcpiBaseRegister, acpi);
        // Both bases are cleared even if only one was bad, because a write to the PLL block is of
        // no use without the update request in the ACPI block.
        pllBase = acpiBase = 0;
        return 0;
    }
    pllBase = pll & kIoBaseMask;
    acpiBase = acpi & kIoBaseMask;
    return 1;
}

uint32_t CPllChipsetIo::Pll(int offset) { return InDword(pllBase + offset); }
void CPllChipsetIo::SetPll(int offset, uint32_t value) { OutDword(pllBase + offset, value); }

// The settling time is spent only when the bit was really set, so repeated reads of a released
// chipset cost no delay.
void CPllChipsetIo::ReleaseHold() {
    const uint32_t hold = Pll(kHold);
    if (!(hold & 1)) return;
    SetPll(kHold, hold & ~1u);
    Os().Sleep(kSettleMs);
}

// Sets bit 0 of the request register and keeps its other bits. The sleep comes before each check,
// so even a quick update takes one poll interval, and the limit allows 100 polls of 10 ms.
int CPllChipsetIo::Update() {
    const uint32_t port = acpiBase + kUpdate;
    OutDword(port, InDword(port) | 1);
    for (unsigned waited = 0; waited < kUpdateLimitMs; waited += kUpdatePollMs) {
        Os().Sleep(kUpdatePollMs);
        if (!(InDword(port) & 1)) return 1;
    }
    Os().MessageBox(kUpdateStuckText, kErrorCaption, MB_OK | MB_ICONWARNING);
    return 0;
}

// The fields are added, not masked, so m must fit below nShift and keepMask must leave out both
// fields. With nShift 10, M = 150 and N = 209 give 0x34400 + 0x96 = 0x34496 under the kept bits.
void CPllChipsetIo::WriteMn(int offset, int m, int n, int nShift, uint32_t keepMask) {
    const uint32_t old = Pll(offset);
    SetPll(offset, (static_cast<uint32_t>(n) << nShift) + static_cast<uint32_t>(m) + (old & keepMask));
}

void CPllChipsetIo::DumpBlock(FILE* log, uint32_t base, int last) {
    for (int offset = 0; offset <= last; offset += 4) std::fprintf(log, "%02X\t%08X\n", offset, InDword(base + offset));
}

void CPllChipsetIo::KeepLoaded() {
    loaded[0] = fsbMhz, loaded[1] = agpMhz, loaded[2] = pciMhz, loaded[3] = pcieMhz;
    loadedFsbM = fsbM, loadedFsbN = fsbN;
}

void CPllChipsetIo::BackToLoaded() {
    fsbMhz = loaded[0], agpMhz = loaded[1], pciMhz = loaded[2], pcieMhz = loaded[3];
    fsbM = loadedFsbM, fsbN = loadedFsbN;
}

// ---- 0x5000030 and 0x5000035 ----

CPllChipsetAgp::CPllChipsetAgp()
    : referenceMhz(0), agpRefMhz(0), agpFollowsFsb(0), agpM(0), agpN(0), loadedAgpM(0), loadedAgpN(0) {}

// The AGP clock itself is kept by the base class; only the dividers behind it are added here.
// Restoring one without the other would make the fields disagree.
void CPllChipsetAgp::KeepLoaded() {
    CPllChipsetIo::KeepLoaded();
    loadedAgpM = agpM, loadedAgpN = agpN;
}

void CPllChipsetAgp::BackToLoaded() {
    CPllChipsetIo::BackToLoaded();
    agpM = loadedAgpM, agpN = loadedAgpN;
}

// The order matters: the references must be known before UpdateClocks uses them, and PciMhz comes
// after it because PCI may be derived from the new FSB.
int CPllChipsetAgp::ReadRegisters() {
    ReleaseHold();
    const uint32_t mode = Pll(kMode);
    DecodeReferences(mode);
    const uint32_t fsb = Pll(kFsbPll), agp = Pll(kAgpPll);
    fsbM = fsb & 0x3FF, fsbN = (fsb >> 10) & 0x3FF;
    agpM = agp & 0x3FF, agpN = (agp >> 10) & 0x3FF;
    UpdateClocks();
    pciMhz = PciMhz(mode);
    KeepLoaded();
    return 1;
}

// FSB = N x R / 2 / M and AGP = N x G / 8 / M. With R = 286.3636, M = 150 and N = 210 the FSB is
// 200.45 MHz. The FSB is computed first because it may serve as G. A zero divider or reference
// leaves the earlier clock in place.
void CPllChipsetAgp::UpdateClocks() {
    if (fsbM > 0 && referenceMhz > 0) fsbMhz = static_cast<float>(fsbN * static_cast<double>(referenceMhz) / 2 / fsbM);
    if (agpFollowsFsb) agpRefMhz = fsbMhz;  // the AGP PLL runs from the FSB clock
    if (agpM > 0 && agpRefMhz > 0) agpMhz = static_cast<float>(agpN * static_cast<double>(agpRefMhz) / 8 / agpM);
}

// NaN is refused first because clamp would let it through. Other requests are pulled into 100 to
// 500 MHz, and R / 2 is passed as the factor that UpdateClocks applies to N / M.
int CPllChipsetAgp::SetFsb(float mhz) {
    if (std::isnan(mhz)) return 0;
    if (!SearchChipsetPll(std::clamp(mhz, 100.0f, 500.0f), referenceMhz / 2.0, 150, FsbSearchLimit(), &fsbM, &fsbN))
        return 0;
    UpdateClocks();
    return 1;
}

// When AGP follows the FSB, the search uses the FSB currently in the fields. Set the FSB first: a
// later SetFsb keeps these AGP dividers and so moves the AGP clock with it.
int CPllChipsetAgp::SetAgp(float mhz) {
    if (!SearchChipsetPll(mhz, agpRefMhz / 8.0, 100, 254, &agpM, &agpN)) return 0;
    UpdateClocks();
    return 1;
}

int CPllChipsetAgp::LoadNewDividers() { return Update(); }

int CPllChipsetAgp::WriteRegisters() {
    if (fsbM <= 0) return 0;  // nothing read to write from
    WriteMn(kFsbPll, fsbM, fsbN, 10, kKeepAbove20);
    Os().Sleep(kSettleMs);
    WriteMn(kAgpPll, agpM, agpN, 10, kKeepAbove20);
    Os().Sleep(kSettleMs);
    if (!LoadNewDividers()) {
        BackToLoaded();
        return 0;
    }
    KeepLoaded();
    return 1;
}

int CPllChipsetAgp::GetAgpDivider() { return 255; }
float CPllChipsetAgp::GetFsbMin() { return 100.0f; }
float CPllChipsetAgp::GetFsbMax() { return 500.0f; }
float CPllChipsetAgp::GetAgpMin() { return 33.34f; }
float CPllChipsetAgp::GetAgpMax() { return 133.34f; }

// Fields f3 and f4 are divisors, so a zero in either keeps the previous reference. Mode bits 29:28
// select the AGP source: 0 is the FSB, 1 is R, and 2 or 3 change neither the source flag nor the
// AGP reference.
void CPll5000030::DecodeReferences(uint32_t mode) {
    const uint32_t r = Pll(0x04);
    const int f1 = (r >> 4) & 0xFF, f2 = (r >> 14) & 0x3F, f3 = (r >> 12) & 3, f4 = r & 0x0F;
    if (f3 && f4) referenceMhz = static_cast<float>(f1 * f2 * kCrystalMhz / (f3 * f4) / 4);
    switch ((mode >> 28) & 3) {
    case 0: agpFollowsFsb = 1; break;
    case 1: agpFollowsFsb = 0, agpRefMhz = referenceMhz; break;
    default: break;  // keeps the AGP reference
    }
}

// With the mode bit set, PCI follows the FSB, so 200 MHz gives 33.33. Otherwise it hangs on R
// alone: 225 x 4 / 27 is also 33.33.
float CPll5000030::PciMhz(uint32_t mode) const {
    return (mode & kPciModeBit) ? fsbMhz / 6 : referenceMhz * 4 / 27;
}

void CPll5000030::DumpRegisters(FILE* log) {
    std::fprintf(log, "\nAnalog\n\n");
    DumpBlock(log, pllBase, kDumpLastPll);
    std::fprintf(log, "\nACPI\n\n");
    DumpBlock(log, acpiBase, kDumpLastAcpi);
}

// A zero divisor or multiplier falls back to a fixed reference, so R is never 0 after a read. With
// mode bit 29 clear, agpRefMhz is not set here; UpdateClocks fills it from the FSB.
void CPll5000035::DecodeReferences(uint32_t mode) {
    const uint32_t r = Pll(0x00);
    const int divisor = r & 0x3FF, multiplier = (r >> 10) & 0x3FF;
    referenceMhz = divisor && multiplier ? static_cast<float>(multiplier * kCrystalMhz / divisor) : 286.3636f;
    agpFollowsFsb = !(mode & (1u << 29));
    if (!agpFollowsFsb) agpRefMhz = 250.0f;
}

float CPll5000035::PciMhz(uint32_t mode) const { return (mode & kPciModeBit) ? fsbMhz / 6 : 33.34f; }

// The strobe has to stay up while the chipset works on the update. The result is held in done so
// that the strobe is dropped after a timeout too.
int CPll5000035::LoadNewDividers() {
    SetPll(kMode, Pll(kMode) | kLoadStrobe);
    const int done = Update();
    SetPll(kMode, Pll(kMode) & ~kLoadStrobe);
    return done;
}

void CPll5000035::DumpRegisters(FILE* log) {
    DumpBlock(log, pllBase, kDumpLastPll);
    std::fprintf(log, "\n");
    DumpBlock(log, acpiBase, kDumpLastAcpi);
}

// ---- 0x5000040 ----

namespace {
constexpr double k5000040FsbRef = 387.5 / 2;
}

CPll5000040::CPll5000040() : pcieRefMhz(0), pcieM(0), pcieN(0), loadedPcieM(0), loadedPcieN(0) {
    agpMhz = -1.0f;  // no AGP output
}

void CPll5000040::KeepLoaded() {
    CPllChipsetIo::KeepLoaded();
    loadedPcieM = pcieM, loadedPcieN = pcieN;
}

void CPll5000040::BackToLoaded() {
    CPllChipsetIo::BackToLoaded();
    pcieM = loadedPcieM, pcieN = loadedPcieN;
}

int CPll5000040::Init() {
    if (!CPllChipsetIo::Init()) return 0;
    lastFsbMhz = fsbMhz;  // the bus clock measured at start-up
    return 1;
}

int CPll5000040::ReadRegisters() {
    ReleaseHold();
    const uint32_t fsb = Pll(kFsbPll), ref = Pll(kPcieRef), pcie = Pll(kPciePll);
    fsbM = fsb & 0x3FF, fsbN = (fsb >> 10) & 0x3FF;
    const int multiplier = (ref >> 8) & 0x3F, divisor = ref & 0x1F;
    // A multiplier of 32 over a divisor of 2 gives 400 MHz; M = 128 and N = 512 then make 512 x
    // 400 / 16 / 128 = 100 MHz. A zero divisor keeps the previous reference.
    if (divisor) pcieRefMhz = multiplier * 25.0f / divisor;
    pcieM = pcie & 0xFF, pcieN = (pcie >> 8) & 0x3FF;
    UpdateClocks();
    pciMhz = (Pll(kMode) & kPciModeBit) ? fsbMhz / 6 : 33.34f;
    // Without a measured bus clock the steps start from the FSB the chipset runs.
    if (!(lastFsbMhz > 0)) lastFsbMhz = fsbMhz;
    KeepLoaded();
    return 1;
}

void CPll5000040::UpdateClocks() {
    if (fsbM > 0) fsbMhz = static_cast<float>(fsbN * k5000040FsbRef / fsbM);
    if (pcieM > 0) pcieMhz = static_cast<float>(pcieN * static_cast<double>(pcieRefMhz) / 16 / pcieM);
}

int CPll5000040::SetFsb(float mhz) {
    if (std::isnan(mhz)) return 0;
    if (!SearchChipsetPll(std::clamp(mhz, 100.0f, 600.0f), k5000040FsbRef, 256, 1000, &fsbM, &fsbN)) return 0;
    UpdateClocks();
    return 1;
}

int CPll5000040::SetPcie(float mhz) {
    if (!SearchChipsetPll(mhz, pcieRefMhz / 16.0, 128, 1000, &pcieM, &pcieN)) return 0;
    UpdateClocks();
    return 1;
}

int CPll5000040::WriteRegisters() {
    if (fsbM <= 0) return 0;  // nothing read to write from
    // SetFsb overwrites fsbMhz and the FSB dividers at each step, so the goal must be saved before
    // the loop.
    const float target = fsbMhz;
    const int targetPcieM = pcieM, targetPcieN = pcieN;
    // Each step's update loads the PCI Express PLL as it stands: the chipset runs the old one
    // until its own write at the end.
    pcieM = loadedPcieM, pcieN = loadedPcieN;
    for (float step : FsbSteps(lastFsbMhz, target, GetFsbMin(), GetFsbMax())) {
        SetFsb(step);
        WriteMn(kFsbPll, fsbM, fsbN, 10, kKeepAbove20);
        Os().Sleep(kSettleMs);
        if (!Update()) {
            BackToLoaded();
            return 0;
        }
        Os().Sleep(kSettleMs);
        // Recorded only after the update finished. If a later step fails, the next write starts
        // from this step, and BackToLoaded returns to its dividers.
        lastFsbMhz = step;
        KeepLoaded();
    }
    pcieM = targetPcieM, pcieN = targetPcieN;
    // N starts at bit 8 here and ends at bit 17, so the mask keeps bits 31:18. If this update
    // fails, only PCI Express falls back; the FSB stays at the last finished step.
    WriteMn(kPciePll, pcieM, pcieN, 8, 0xFFFC0000);
    if (!Update()) {
        BackToLoaded();
        return 0;
    }
    Os().Sleep(kSettleMs);
    // The steps computed the PCI Express clock from the old dividers, so it is worked out again
    // before being kept as loaded.
    UpdateClocks();
    KeepLoaded();
    return 1;
}

float CPll5000040::GetFsbMin() { return 100.0f; }
float CPll5000040::GetFsbMax() { return 600.0f; }
float CPll5000040::GetPcieMin() { return 50.0f; }
float CPll5000040::GetPcieMax() { return 200.0f; }

void CPll5000040::DumpRegisters(FILE* log) {
    std::fprintf(log, "[AC]\n");
    DumpBlock(log, pllBase, kDumpLastPll);
    std::fprintf(log, "\n[ACPI]\n");
    DumpBlock(log, acpiBase, kDumpLastAcpi);
}
