// One port of the nVidia nForce SMBus host. Writing the protocol register starts the
// transfer (bit 0 of the protocol reads, the address register holds the 7-bit address in
// bits 7:1); the status register reads 0 until it is over, then bit 7 with an error code in
// bits 4:0 (0x10: the address was not acknowledged, 0x12: a byte was refused).
#pragma once

#include <array>

#include "sim/smbus_host.h"

class CSimNvidiaSmbusHost : public CSimSmbusHost {
public:
    CSimNvidiaSmbusHost(CSimClock& clock, CSmbusSegment& segment);

    static constexpr uint8_t kDone = 0x80, kNoAck = 0x10, kDataRefused = 0x12;

private:
    uint8_t ReadRegister(int offset) override;
    void WriteRegister(int offset, uint8_t value) override;
    void Transfer() override;

    std::array<uint8_t, 0x40> regs{};
    bool busy = false;
};
