#include "pll/chipset_pll_homes.h"

namespace {

struct ChipsetHome {
    PllChipId chip;
    int vendorId;
    int deviceId;
};

// nForce2 (function 3 mode registers), nForce3 150 / 250 and nForce4 (the MCP's I/O blocks
// at 0:1.0), nForce4 SLI Intel Edition (functions 2 and 3).
constexpr ChipsetHome kHomes[] = {
    {0x5000020, 0x10DE, 0x01E0},
    {0x5000030, 0x10DE, 0x00D1},
    {0x5000030, 0x10DE, 0x00E1},
    {0x5000035, 0x10DE, 0x00D1},
    {0x5000035, 0x10DE, 0x00E1},
    {0x5000040, 0x10DE, 0x005E},
    {0x5000041, 0x10DE, 0x0070},
    {0x5000041, 0x10DE, 0x0071},
};

}  // namespace

bool PllInChipset(PllChipId id) { return PllBusOf(id) == PllBus::Pci; }

bool ChipsetHoldsPll(PllChipId id, int vendorId, int deviceId) {
    for (const ChipsetHome& home : kHomes)
        if (home.chip == id && home.vendorId == vendorId && home.deviceId == deviceId) return true;
    return false;
}
