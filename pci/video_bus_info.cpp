/*
 * Turns raw PCI configuration reads of a host bridge into AGP facts. DecodeAgpRegisters reads the
 * registers at the offsets it is given and fills the bus record, using two tables to translate bit
 * patterns, while FindAgpCapability walks the bridge's capability list for the AGP block. A
 * pattern that matches no table row leaves its field as the record had it.
 */
#include "pci/video_bus_info.h"

#include "pci/pci_bus.h"

namespace {

struct ApertureRow {
    int code;
    int sizeMb;
};
// Each further bit set from bit 5 down halves the size: 0x38 has three set, so 256 / 8 = 32 MB.
constexpr ApertureRow kApertureSizes[] = {
    {0x00, 256},
    {0x20, 128},
    {0x30, 64},
    {0x38, 32},
    {0x3C, 16},
    {0x3E, 8},
    {0x3F, 4},
};

// The rate bits of the AGP status register, highest first: in AGP 3.0 mode bit 1 is 8x
// and bit 0 is 4x; otherwise bits 2, 1, 0 are 4x, 2x and 1x.
struct RateRow {
    int agp3;
    unsigned bit;
    int rate;
};
constexpr RateRow kRates[] = {
    {1, 1u << 1, 8},
    {1, 1u << 0, 4},
    {0, 1u << 2, 4},
    {0, 1u << 1, 2},
    {0, 1u << 0, 1},
};

}  // namespace

void DecodeAgpRegisters(const PciDeviceRecord& bridge, const AgpRegisterOffsets& offsets, CVideoBusInfo& bus) {
    if (bus.type != kVideoBusAgp) return;
    uint32_t ident = bridge.ReadConfig(offsets.ident);
    bus.majorVersion = static_cast<int>((ident >> 20) & 0xF);
    bus.minorVersion = static_cast<int>((ident >> 16) & 0xF);

    uint32_t status = bridge.ReadConfig(offsets.status);
    int agp3 = (status >> 3) & 1;
    bus.sideBandSupported = (status >> 9) & 1;
    // The first match wins, so the table order matters: outside 3.0 mode, status bits 0 to 2 all
    // set give 4, not 1.
    for (const RateRow& row : kRates) {
        if (row.agp3 == agp3 && (status & row.bit)) {
            bus.highestRate = row.rate;
            break;
        }
    }

    uint32_t command = bridge.ReadConfig(offsets.command);
    bus.sideBandEnabled = (command >> 9) & 1;
    bus.agpEnabled = bus.agpCommandEnable = (command >> 8) & 1;
    // The shift scales the 3.0 codes: command bits 2 mean 2 << 2 = 8 there, but plain 2 otherwise.
    bus.currentRate = static_cast<int>(command & 7) << (agp3 ? 2 : 0);

    if (offsets.aperture < 0) return;
    int code = static_cast<int>(bridge.ReadConfig(offsets.aperture) & 0x3F);
    for (const ApertureRow& row : kApertureSizes) {
        if (row.code == code) bus.apertureMb = row.sizeMb;
    }
}

int FindAgpCapability(const PciDeviceRecord& bridge) {
    if (!(bridge.ReadConfig(0x06) & 0x10)) return -1;
    uint32_t p = bridge.ReadConfig(0x34) & 0xFF;
    // Entries are 4-byte aligned from 0x40 to 0xFC, at most 192 / 4 = 48 of them, so the bound
    // also ends a list that loops.
    for (int i = 0; i < 48 && p >= 0x40; ++i) {
        int o = static_cast<int>(p & 0xFC);
        uint32_t id = bridge.ReadConfig(o) & 0xFF;
        if (id == 0xFF) break;
        if (id == 2) return o;
        p = bridge.ReadConfig(o + 1) & 0xFF;
    }
    return -1;
}
