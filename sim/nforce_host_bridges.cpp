/*
 * Derives board clocks from PLL fields in PCI configuration registers. Each class takes a register
 * image, opens its PLL bits for writing and recomputes its clock in Drive, both on Attach and
 * after a relevant write. Drive does nothing without a board, and a PLL that is disabled or has a
 * zero M leaves the board's clock as it was.
 */
#include "sim/nforce_host_bridges.h"

#include "sim/json_util.h"

namespace {

constexpr int kTableIndex = 0xA0;
constexpr int kTableData = 0xA4;
constexpr int kPllEnable = 0xA8;
constexpr double kFsbRef = 25.06067;
constexpr double kAgpRef = 12.5;

}  // namespace

CSimNforce2HostBridge::CSimNforce2HostBridge(PciAddress address, const std::array<uint8_t, 256>& bytes, int strap,
                                             bool enableStuck)
    : CSimPciFunction(address), strap(strap) {
    config = bytes;
    SetDefaultMasks();
    if (!enableStuck) SetWritable(kPllEnable, 1, 0x01);  // a stuck enable: 0xA8 bit 0 cannot be set
    // Power-on table: N 247, M 31 in every entry (199.68 MHz).
    table.fill(static_cast<uint16_t>(247 * 256 + 31));
}

void CSimNforce2HostBridge::Attach(CSimBoard& b) {
    CSimPciFunction::Attach(b);
    Drive();
}

uint32_t CSimNforce2HostBridge::ReadConfig(uint8_t reg) {
    // The index and the table live outside the config array, so these two registers are answered
    // here and not by the base class.
    if (reg == kTableIndex) return static_cast<uint32_t>(index);
    if (reg == kTableData) return table[index];
    return CSimPciFunction::ReadConfig(reg);
}

void CSimNforce2HostBridge::WriteConfig(uint8_t reg, uint32_t value, uint8_t byteEnables) {
    if (reg == kTableIndex) {
        // Only the lowest byte lane sets the index, and the mask keeps it within the table: 0x45
        // selects entry 5.
        if (byteEnables & 1) index = static_cast<int>(value & (kEntries - 1));
        return;
    }
    if (reg == kTableData) {
        // An entry changes only when both of its bytes are enabled, yet the index moves on after
        // any write to the window.
        if ((byteEnables & 3) == 3) table[index] = static_cast<uint16_t>(value & 0xFFFF);
        // Must come before the index advances, while index still names the entry just written.
        if (index == strap) Drive();
        index = (index + 1) % kEntries;
        return;
    }
    CSimPciFunction::WriteConfig(reg, value, byteEnables);
}

void CSimNforce2HostBridge::AfterWrite(uint8_t reg) {
    if (reg == kPllEnable) Drive();
}

void CSimNforce2HostBridge::Drive() {
    // While the enable bit is clear, table writes are only stored; setting the bit later applies
    // the strapped entry through AfterWrite.
    if (!board || !(Byte(kPllEnable) & 1)) return;
    const int m = table[strap] & 0xFF, n = table[strap] >> 8;
    if (m > 0 && n > 0) board->SetFsbMhz(n * kFsbRef / m);
}

nlohmann::json CSimNforce2HostBridge::SaveState() const {
    std::array<uint8_t, 2 * kEntries> bytes{};
    // Low byte first: the power-on entry 0xF71F is saved as 0x1F, 0xF7. LoadState depends on the
    // same order.
    for (int i = 0; i < kEntries; ++i) bytes[2 * i] = table[i] & 0xFF, bytes[2 * i + 1] = table[i] >> 8;
    return {{"fsbTable", HexBytes(bytes.data(), bytes.size())}};
}

void CSimNforce2HostBridge::LoadState(const nlohmann::json& state) {
    if (!state.is_object() || !state.contains("fsbTable")) return;
    std::vector<uint8_t> bytes = JsonBytes(state["fsbTable"], "state.fsbTable");
    // The size is checked before any entry is copied, so a state of the wrong length leaves the
    // table unchanged.
    if (bytes.size() != 2 * kEntries) throw CBoardError("state.fsbTable: 128 bytes needed");
    for (int i = 0; i < kEntries; ++i) table[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    Drive();
}

CSimNforce2MemoryController::CSimNforce2MemoryController(PciAddress address, const std::array<uint8_t, 256>& bytes)
    : CSimPciFunction(address) {
    config = bytes;
    SetDefaultMasks();
    // Both possible AGP registers are opened, because the choice depends on function 0, which
    // can't be looked up before there is a board.
    for (int reg : {0x6C, 0x78}) {
        SetWritable(reg, 2, 0xFF);
        SetWritable(reg + 2, 1, 0x10);  // bit 20: the doubled reference
    }
}

int CSimNforce2MemoryController::AgpRegister() const {
    // Looked up at each call, so the answer follows the function 0 the board holds at that moment;
    // with none found, 0x6C is used.
    CSimPciFunction* host = board ? board->Pci().Find(0, 0, 0) : nullptr;
    return host && host->Byte(0x08) >= 0xC0 ? 0x78 : 0x6C;
}

void CSimNforce2MemoryController::Attach(CSimBoard& b) {
    CSimPciFunction::Attach(b);
    Drive();
}

void CSimNforce2MemoryController::AfterWrite(uint8_t reg) {
    if (board && reg == AgpRegister()) Drive();
}

void CSimNforce2MemoryController::Drive() {
    if (!board) return;
    const uint32_t v = Dword(AgpRegister());
    const int m = v & 0xFF, n = (v >> 8) & 0xFF;
    if (m == 0) return;
    // With M 12, N 64 and bit 20 clear, 64 x 12.5 / 12 gives 66.67 MHz AGP and half of that, 33.33
    // MHz, for PCI.
    board->agpMhz = n * ((v & (1u << 20)) ? 2 : 1) * kAgpRef / m;
    board->pciMhz = board->agpMhz / 2;
}

namespace {
constexpr int kFsbPll = 0x44, kFsbRefReg = 0x78, kFsbHold = 0x58;
constexpr int kPciePll = 0x84, kPcieRefReg = 0x9C, kPcieHold = 0x90;

// 0x401 holds multiplier 4 and divisor 1, giving 100 MHz, which Drive divides by 4. A zero divisor
// yields 0 instead of dividing by it.
double ReferenceOf(uint32_t v) { return (v & 0x1F) ? ((v >> 8) & 0x3F) * 25.0 / (v & 0x1F) : 0; }
}  // namespace

CSimNforce4IntelPll::CSimNforce4IntelPll(PciAddress address, const std::array<uint8_t, 256>& bytes, bool fsb)
    : CSimPciFunction(address), fsb(fsb) {
    config = bytes;
    SetDefaultMasks();
    SetWritable(fsb ? kFsbPll : kPciePll, 4, 0xFF);
    SetWritable(fsb ? kFsbHold : kPcieHold, 1, 0x01);
}

void CSimNforce4IntelPll::Attach(CSimBoard& b) {
    CSimPciFunction::Attach(b);
    Drive();
}

void CSimNforce4IntelPll::AfterWrite(uint8_t reg) {
    // Both functions' offsets are tested whichever PLL this object is; a write to the other's
    // offset just recomputes the same clock.
    if (reg == kFsbPll || reg == kFsbHold || reg == kPciePll || reg == kPcieHold) Drive();
}

void CSimNforce4IntelPll::Drive() {
    if (!board) return;
    const uint32_t v = Dword(fsb ? kFsbPll : kPciePll);
    const bool held = Byte(fsb ? kFsbHold : kPcieHold) & 1;
    // 0x80006003 has bit 31 set, M 3 and N 24; over a 25 MHz reference that is 200 MHz, or 100 MHz
    // with bit 29 also set.
    const int m = v & 0x1FF, n = (v >> 10) & 0x1FF;
    if (held || !(v & 0x80000000u) || m == 0) return;  // the strapped clock runs
    const double ref = ReferenceOf(Dword(fsb ? kFsbRefReg : kPcieRefReg)) / 4;
    if (fsb) {
        board->SetFsbMhz(n * ref / m / ((v & (1u << 29)) ? 2 : 1));
    } else {
        board->pcieMhz = n * ref / m;
        board->pciMhz = board->pcieMhz / 3;
    }
}
