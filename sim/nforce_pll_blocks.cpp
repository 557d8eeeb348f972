/*
 * Turns port writes into two 256-byte register blocks into board clock frequencies. MapBlocks
 * places the blocks from the bridge's base registers, and CBlock merges port writes into their
 * bytes. New PLL dividers wait in the PLL block until an update requested through the ACPI block
 * completes; Poll then copies them to loaded, and Drive computes the clocks. No timer runs: a due
 * update is noticed only at the next port access to either block. References and mode bits are
 * read from the block itself, not from loaded.
 */
#include "sim/nforce_pll_blocks.h"

#include <cstring>

#include "sim/json_util.h"
#include "sim/reference_crystal.h"

namespace {

constexpr int kAcpiBaseRegister = 0x60;
constexpr int kPllBaseRegister = 0x68;
constexpr uint16_t kBlockSize = 256;
constexpr int kHold = 0xC8;
constexpr int kMode = 0x1C;
constexpr int kUpdate = 0xA4;
constexpr uint32_t kLoadStrobe = 1u << 18;
constexpr uint32_t kPciMode = 1u << 27;

// The registers the hold bit protects and an update loads.
bool IsPllRegister(int offset) { return offset == 0x08 || offset == 0x10 || offset == 0x3C; }

uint32_t BlockDword(const std::array<uint8_t, 256>& bytes, int offset) {
    uint32_t v = 0;
    // The mask rounds down to a dword and keeps all four bytes inside the array. The copy uses the
    // host's byte order, which matches the byte assembly in In on a little-endian host.
    std::memcpy(&v, &bytes[offset & 0xFC], 4);
    return v;
}
void SetBlockDword(std::array<uint8_t, 256>& bytes, int offset, uint32_t v) { std::memcpy(&bytes[offset & 0xFC], &v, 4); }

// Power-on values by layout: 200 MHz FSB, 66.67 MHz AGP or 100 MHz PCI Express, hold set.
struct PowerOnDword {
    int offset;
    uint32_t value;
};
constexpr PowerOnDword kNforce3Agp[] = {
    {0x04, 0x00009DC7},  // reference 220 x 2 x 14.31818 / (1 x 7) / 4 = 225 MHz
    {0x08, 0x80004009},  // FSB PLL M 9, N 16: 16 x 225 / 2 / 9 = 200 MHz
    {0x10, 0x0001001B},  // AGP PLL M 27, N 64 over the reference: 66.67 MHz
    {0x1C, 0x10000000},  // AGP reference = the reference, PCI from the reference
    {0xC8, 0x00000001},
};
constexpr PowerOnDword kNforce3LoadStrobe[] = {
    {0x00, 0x00000000},  // reference PLL off: 286.3636 MHz
    {0x08, 0x00034896},  // FSB PLL M 150, N 210: 200.45 MHz
    {0x10, 0x0000800F},  // AGP PLL M 15, N 32 over 250 MHz: 66.67 MHz
    {0x1C, 0x20000000},  // AGP from the 250 MHz reference
    {0xC8, 0x00000001},
};
constexpr PowerOnDword kNforce4Pcie[] = {
    {0x08, 0x0000801F},  // FSB PLL M 31, N 32 over 193.75 MHz: 200 MHz
    {0x38, 0x00000401},  // PCI Express reference 4 x 25 / 1 = 100 MHz
    {0x3C, 0x00001001},  // PCI Express PLL M 1, N 16: 16 x 100 / 16 / 1 = 100 MHz
    {0xC8, 0x00000001},
};

// Offsets the table doesn't name keep the zeros the block was created with.
template <size_t N> void Fill(std::array<uint8_t, 256>& bytes, const PowerOnDword (&rows)[N]) {
    for (const PowerOnDword& row : rows) SetBlockDword(bytes, row.offset, row.value);
}

}  // namespace

// An unknown name clears the flag but still returns a usable value, so callers must test known.
NforcePllLayout CSimNforceLpcBridge::ParseLayout(const std::string& name, bool* known) {
    *known = true;
    if (name == "nforce3-agp") return NforcePllLayout::Nforce3Agp;
    if (name == "nforce3-load-strobe") return NforcePllLayout::Nforce3LoadStrobe;
    if (name == "nforce4-pcie") return NforcePllLayout::Nforce4Pcie;
    *known = false;
    return NforcePllLayout::Nforce4Pcie;
}

// Fills the PLL block directly, past the hold bit that the power-on values themselves set. The
// blocks receive a reference to a bridge still under construction, which works because their
// constructor only stores it.
CSimNforceLpcBridge::CSimNforceLpcBridge(PciAddress address, const std::array<uint8_t, 256>& bytes,
                                         const NforcePllSettings& settings)
    : CSimPciFunction(address), settings(settings), pllBlock(*this, false), acpiBlock(*this, true) {
    config = bytes;
    SetDefaultMasks();
    SetWritable(kAcpiBaseRegister, 2, 0xFF);
    SetWritable(kPllBaseRegister, 2, 0xFF);
    switch (settings.layout) {
    case NforcePllLayout::Nforce3Agp: Fill(pllBlock.bytes, kNforce3Agp); break;
    case NforcePllLayout::Nforce3LoadStrobe: Fill(pllBlock.bytes, kNforce3LoadStrobe); break;
    case NforcePllLayout::Nforce4Pcie: Fill(pllBlock.bytes, kNforce4Pcie); break;
    }
    // The power-on dividers count as already loaded, so the first Drive on Attach produces their
    // clocks without an update request.
    for (int i = 0; i < 64; ++i) loaded[i] = BlockDword(pllBlock.bytes, 4 * i);
}

CSimNforceLpcBridge::~CSimNforceLpcBridge() {
    // The I/O space was given the addresses of these member blocks, so they are unmapped before
    // they go away. An attached bridge must therefore be destroyed before its board.
    if (board) {
        board->Io().Unmap(&pllBlock);
        board->Io().Unmap(&acpiBlock);
    }
}

void CSimNforceLpcBridge::Attach(CSimBoard& b) {
    CSimPciFunction::Attach(b);
    MapBlocks();
    Drive();
}

void CSimNforceLpcBridge::AfterWrite(uint8_t reg) {
    if (reg == kAcpiBaseRegister || reg == kPllBaseRegister) MapBlocks();
}

void CSimNforceLpcBridge::MapBlocks() {
    if (!board) return;
    // Both blocks leave their old ports before the bases change, so neither stays reachable at a
    // former address.
    board->Io().Unmap(&pllBlock);
    board->Io().Unmap(&acpiBlock);
    // Bit 0 marks an I/O base; a base of 0 decodes nothing.
    acpiBlock.base = static_cast<uint16_t>(Word(kAcpiBaseRegister) & 0xFF00);
    // The low byte is dropped, which aligns the block to its 256 ports: 0x4001 maps it at 0x4000.
    pllBlock.base = static_cast<uint16_t>(Word(kPllBaseRegister) & 0xFF00);
    if (acpiBlock.base) board->Io().Map(acpiBlock.base, kBlockSize, &acpiBlock);
    if (pllBlock.base) board->Io().Map(pllBlock.base, kBlockSize, &pllBlock);
}

uint32_t CSimNforceLpcBridge::CBlock::In(uint16_t port, int size) {
    // Runs first, so that software waiting on the request bit sees it clear in the very read that
    // finds the update due.
    owner.Poll();
    const int offset = port - base;
    uint32_t value = 0;
    // Offsets wrap within the block: a four-byte read at 0xFE takes bytes 0xFE, 0xFF, 0x00 and
    // 0x01.
    for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[(offset + i) & 0xFF]) << (8 * i);
    return value;
}

void CSimNforceLpcBridge::CBlock::Out(uint16_t port, int size, uint32_t value) {
    // A due update is finished before this write is stored, so it loads the dividers as they stood
    // and not the value now arriving.
    owner.Poll();
    const int offset = port - base;
    // Narrow writes merge into their dword.
    uint32_t dword = BlockDword(bytes, offset);
    for (int i = 0; i < size; ++i) {
        // Writing the byte 0x12 at +0x09 over a stored 0x00004009 shifts it by 8 and passes on
        // 0x00001209.
        const int shift = 8 * (((offset & 3) + i) & 3);
        dword = (dword & ~(0xFFu << shift)) | (((value >> (8 * i)) & 0xFF) << shift);
    }
    if (acpi) owner.AcpiWrite(offset & 0xFC, dword);
    else owner.PllWrite(offset & 0xFC, dword);
}

void CSimNforceLpcBridge::PllWrite(int offset, uint32_t value) {
    // The hold covers only the divider registers. The hold register itself stays writable,
    // otherwise software could never release it.
    if (IsPllRegister(offset) && (BlockDword(pllBlock.bytes, kHold) & 1)) return;  // held
    SetBlockDword(pllBlock.bytes, offset, value);
}

void CSimNforceLpcBridge::AcpiWrite(int offset, uint32_t value) {
    if (offset == kUpdate) {
        // A request made while one is pending doesn't restart the wait. This also covers a narrow
        // write to a neighbouring byte, whose merged dword carries the request bit still set.
        const bool request = (value & 1) && !pending;
        // The request bit is the chipset's to clear: software writes only set it.
        SetBlockDword(acpiBlock.bytes, offset, (value & ~1u) | (pending || (value & 1) ? 1u : 0u));
        if (request) {
            pending = true;
            requestedNs = board ? board->Clock().NowNs() : 0;
        }
        return;
    }
    SetBlockDword(acpiBlock.bytes, offset, value);
}

void CSimNforceLpcBridge::Poll() {
    if (!pending || settings.updateStuck || !board) return;
    // With the default of 2,000,000 ns, an access 1,999,999 ns after the request still finds it
    // pending, and one at 2,000,000 ns completes it.
    if (board->Clock().NowNs() - requestedNs < settings.updateNs) return;
    pending = false;
    SetBlockDword(acpiBlock.bytes, kUpdate, BlockDword(acpiBlock.bytes, kUpdate) & ~1u);
    // One part loads its FSB and AGP PLLs only while its strobe is held.
    const bool strobe = BlockDword(pllBlock.bytes, kMode) & kLoadStrobe;
    // Without the strobe on that layout the request still completes and is counted, but the old
    // dividers stay in force.
    if (settings.layout != NforcePllLayout::Nforce3LoadStrobe || strobe) {
        // Takes the block's contents at completion, so dividers written after the request but
        // before it is finished are loaded too.
        for (int offset : {0x08, 0x10, 0x3C}) loaded[offset / 4] = BlockDword(pllBlock.bytes, offset);
    }
    ++updates;
    Drive();
}

void CSimNforceLpcBridge::Drive() {
    if (!board) return;
    auto m = [&](int offset, uint32_t mask) { return static_cast<double>(loaded[offset / 4] & mask); };
    auto n = [&](int offset, int shift, uint32_t mask) { return static_cast<double>((loaded[offset / 4] >> shift) & mask); };
    const uint32_t mode = BlockDword(pllBlock.bytes, kMode);
    // Starting from the board's present clocks means a PLL whose M is 0 leaves its clock
    // unchanged.
    double fsb = board->FsbMhz(), agp = board->agpMhz, pci = board->pciMhz, pcie = board->pcieMhz;
    switch (settings.layout) {
    case NforcePllLayout::Nforce3Agp: {
        const uint32_t r = BlockDword(pllBlock.bytes, 0x04);
        const double f3 = (r >> 12) & 3, f4 = r & 0xF;
        // A zero in either divisor field gives a reference of 0 instead of a division by zero.
        const double ref = f3 && f4 ? ((r >> 4) & 0xFF) * ((r >> 14) & 0x3F) * kCrystalMhz / (f3 * f4) / 4 : 0;
        if (m(0x08, 0x3FF) > 0) fsb = n(0x08, 10, 0x3FF) * ref / 2 / m(0x08, 0x3FF);
        // Mode bits 29:28 choose the AGP source: zero takes the FSB computed just above, so the
        // FSB must come first.
        const double g = ((mode >> 28) & 3) == 0 ? fsb : ref;
        if (m(0x10, 0x3FF) > 0) agp = n(0x10, 10, 0x3FF) * g / 8 / m(0x10, 0x3FF);
        // With the mode bit set, a 200 MHz FSB gives 33.33 MHz; otherwise a 225 MHz reference
        // gives 225 x 4 / 27, also 33.33 MHz.
        pci = (mode & kPciMode) ? fsb / 6 : ref * 4 / 27;
        break;
    }
    case NforcePllLayout::Nforce3LoadStrobe: {
        const uint32_t r = BlockDword(pllBlock.bytes, 0x00);
        // If either reference field is zero, as at power-on, the fixed 286.3636 MHz is used.
        const double ref = (r & 0x3FF) && ((r >> 10) & 0x3FF) ? ((r >> 10) & 0x3FF) * kCrystalMhz / (r & 0x3FF) : 286.3636;
        if (m(0x08, 0x3FF) > 0) fsb = n(0x08, 10, 0x3FF) * ref / 2 / m(0x08, 0x3FF);
        const double g = (mode & (1u << 29)) ? 250.0 : fsb;
        if (m(0x10, 0x3FF) > 0) agp = n(0x10, 10, 0x3FF) * g / 8 / m(0x10, 0x3FF);
        pci = (mode & kPciMode) ? fsb / 6 : 33.34;
        break;
    }
    case NforcePllLayout::Nforce4Pcie: {
        const uint32_t r = BlockDword(pllBlock.bytes, 0x38);
        const double ref = (r & 0x1F) ? ((r >> 8) & 0x3F) * 25.0 / (r & 0x1F) : 100.0;
        if (m(0x08, 0x3FF) > 0) fsb = n(0x08, 10, 0x3FF) * 193.75 / m(0x08, 0x3FF);
        // N sits at bit 8 here, not at bit 10 as in the FSB register, and M is only 8 bits wide.
        if (m(0x3C, 0xFF) > 0) pcie = n(0x3C, 8, 0x3FF) * ref / 16 / m(0x3C, 0xFF);
        pci = (mode & kPciMode) ? fsb / 6 : 33.34;
        agp = 66.67;
        break;
    }
    }
    // An FSB that is zero or unchanged isn't set again, while the other clocks are plain fields
    // and are simply stored.
    if (fsb > 0 && fsb != board->FsbMhz()) board->SetFsbMhz(fsb);
    board->agpMhz = agp;
    board->pciMhz = pci;
    board->pcieMhz = pcie;
}

uint32_t CSimNforceLpcBridge::Pll(int offset) const { return BlockDword(pllBlock.bytes, offset); }
uint32_t CSimNforceLpcBridge::Acpi(int offset) const { return BlockDword(acpiBlock.bytes, offset); }

// Bypasses both the hold bit and the update request by writing the block and the loaded copy
// together; offset 0x08 is loaded entry 2.
void CSimNforceLpcBridge::SetPll(int offset, uint32_t value) {
    SetBlockDword(pllBlock.bytes, offset, value);
    loaded[(offset & 0xFC) / 4] = value;
    Drive();
}

nlohmann::json CSimNforceLpcBridge::SaveState() const {
    std::array<uint8_t, 256> loadedBytes{};
    // Copies the dwords in host byte order, and LoadState copies them back the same way.
    std::memcpy(loadedBytes.data(), loaded.data(), loadedBytes.size());
    return {{"pll", HexBytes(pllBlock.bytes.data(), 256)},
            {"acpi", HexBytes(acpiBlock.bytes.data(), 256)},
            {"loaded", HexBytes(loadedBytes.data(), 256)},
            {"pending", pending}};
}

void CSimNforceLpcBridge::LoadState(const nlohmann::json& state) {
    if (!state.is_object()) return;
    auto take = [&](const char* key, uint8_t* into) {
        if (!state.contains(key)) return;
        std::vector<uint8_t> bytes = JsonBytes(state[key], std::string("state.") + key);
        // The copy below always takes 256 bytes, so any other length must be refused first. Blocks
        // taken before a failing one keep their new contents.
        if (bytes.size() != 256) throw CBoardError(std::string("state.") + key + ": 256 bytes needed");
        std::memcpy(into, bytes.data(), 256);
    };
    take("pll", pllBlock.bytes.data());
    take("acpi", acpiBlock.bytes.data());
    take("loaded", reinterpret_cast<uint8_t*>(loaded.data()));
    pending = state.value("pending", false);
    // The request time isn't saved, so an update pending in the state waits its full time again
    // from the load.
    requestedNs = board ? board->Clock().NowNs() : 0;
    Drive();
}
