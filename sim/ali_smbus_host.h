// The ALi M7101 SMBus host. Status: bit 2 idle (no transfer running and the bus free), bit 3
// host busy, bit 4 done, bit 5 device error (no acknowledge), bit 6 bus error, bit 7 failed
// (killed); bits 4-7 are cleared by writing ones. The type register holds the protocol in
// bits 6:4 (bit 2 kills the transfer); any write to the start register starts it.
#pragma once

#include <functional>

#include "sim/smbus_host.h"

class CSimAliSmbusHost : public CSimSmbusHost {
public:
    CSimAliSmbusHost(CSimClock& clock, CSmbusSegment& segment, std::function<bool()> enabled = nullptr);

    static constexpr uint8_t kIdle = 0x04, kBusy = 0x08, kDone = 0x10, kDeviceError = 0x20, kBusError = 0x40,
                             kFailed = 0x80;

private:
    uint8_t ReadRegister(int offset) override;
    void WriteRegister(int offset, uint8_t value) override;
    void Transfer() override;

    std::function<bool()> enabled;
    uint8_t status = 0, type = 0, address = 0, command = 0;
    uint8_t data[2] = {0, 0};
    bool busy = false;
};
