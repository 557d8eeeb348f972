// One port of the nVidia nForce SMBus host. Writing the protocol register starts the
// transfer (bit 0 of the protocol reads, the address register holds the 7-bit address in
// bits 7:1); the status register reads 0 until it is over, then bit 7 with an error code in
// bits 4:0 (0x10: the address was not acknowledged, 0x12: a byte was refused).
#pragma once

#include <array>

#include "sim/smbus_host.h"
#include "sim/smbus_host_timer.h"
#include "sim/smbus_host_wire.h"

class CSimNvidiaSmbusHost : public CSimSmbusHost {
public:
    CSimNvidiaSmbusHost(CSimClock& clock, CSmbusSegment& segment);

    uint32_t In(uint16_t port, int size) override;
    void Out(uint16_t port, int size, uint32_t value) override;

    static constexpr uint8_t kDone = 0x80, kNoAck = 0x10, kDataRefused = 0x12;

private:
    void Begin();

    CSmbusHostTimer timer;
    CSmbusHostWire wire;
    std::array<uint8_t, 0x40> regs{};
    bool busy = false;
};
