// The ICH LPC bridge as the program meets it.
#pragma once

#include "sim/pci_function.h"

// The ICH LPC bridge (0:31.0): the function-disable bits at 0xF2 hide functions of device
// 31 from configuration space: bit 3 the SMBus controller (31.3), bit 6 the AC'97 modem
// (31.6).
class CSimIchLpcBridge : public CSimPciFunction {
public:
    CSimIchLpcBridge(PciAddress address, const std::array<uint8_t, 256>& bytes);

    void AfterWrite(uint8_t reg) override;
    void Attach(CSimBoard& board) override;

private:
    void ApplyFunctionDisable();
};
