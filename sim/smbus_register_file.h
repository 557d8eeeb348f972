// An SMBus device with 256 byte registers, as sensors and EEPROMs have them: the first byte
// written selects a register, further bytes are stored from there on, and reads return the
// registers from the selected one on (the index moves on by one per byte, wrapping at 256).
#pragma once

#include <array>
#include <cstdint>

#include "sim/smbus_segment.h"

class CSimRegisterFile : public CSmbusDevice {
public:
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read(bool last) override;
    void Stop() override { expectIndex = false; }

    std::array<uint8_t, 256> registers{};
    uint8_t index = 0;

private:
    bool expectIndex = false;
};
