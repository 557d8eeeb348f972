/*
 * Shows or hides functions 3 and 6 of the bridge's own PCI device by bits in byte 0xF2, using one
 * table both for the writable mask and for the visibility it applies on attach and after writes.
 */
#include "sim/ich_lpc_bridge.h"

#include "sim/sim_board.h"

namespace {
struct DisableBit {
    uint8_t mask;  // in byte 0xF2
    int function;  // of device 31
};
constexpr DisableBit kFunctionDisable[] = {
    {0x08, 3},  // SMBus controller
    {0x40, 6},  // AC'97 modem
};
}  // namespace

CSimIchLpcBridge::CSimIchLpcBridge(PciAddress address, const std::array<uint8_t, 256>& bytes)
    : CSimPciFunction(address) {
    config = bytes;
    SetDefaultMasks();
    uint8_t mask = 0;
    for (const DisableBit& bit : kFunctionDisable) mask |= bit.mask;
    SetWritable(0xF2, 1, mask);
}

void CSimIchLpcBridge::Attach(CSimBoard& b) {
    CSimPciFunction::Attach(b);
    ApplyFunctionDisable();
}

void CSimIchLpcBridge::AfterWrite(uint8_t reg) {
    if (reg == 0xF0) ApplyFunctionDisable();
}

void CSimIchLpcBridge::ApplyFunctionDisable() {
    if (!board) return;
    for (const DisableBit& bit : kFunctionDisable) {
        CSimPciFunction* target = board->Pci().Find(Address().bus, Address().device, bit.function);
        // A set bit hides: 0x08 hides function 3 and leaves function 6 visible.
        if (target) target->SetVisible(!(Byte(0xF2) & bit.mask));
    }
}
