// The AMD 756/766/768 SMBus host (in the power-management I/O block at +0xE0): 16-bit
// global status and enable registers. Status bits 0-5 are cleared by writing ones; bit 3
// is set while the host runs a cycle and bit 11 while the bus is in use. Writing the enable
// register with bit 3 starts the cycle type in bits 2:0 (the bit reads back 0).
#pragma once

#include "sim/smbus_host.h"

class CSimAmdSmbusHost : public CSimSmbusHost {
public:
    CSimAmdSmbusHost(CSimClock& clock, CSmbusSegment& segment);

    static constexpr uint16_t kAbort = 0x0001, kCollision = 0x0002, kProtocolError = 0x0004, kHostBusy = 0x0008,
                              kCycleDone = 0x0010, kTimeout = 0x0020, kBusBusy = 0x0800;

private:
    uint8_t ReadRegister(int offset) override;
    void WriteRegister(int offset, uint8_t value) override;
    void Transfer() override;

    uint16_t status = 0;
    uint8_t control = 0, address = 0, command = 0;
    uint8_t data[2] = {0, 0};
    bool busy = false;
    int cycle = 0;
};
