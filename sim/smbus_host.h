// What every simulated SMBus host controller register block shares: it sits in I/O space at
// a base its PCI function decodes, and reaches the devices through one SMBus segment.
#pragma once

#include <cstdint>

#include "sim/io_space.h"

class CSimSmbusHost : public CIoDevice {
public:
    // Ports reach the block relative to this base.
    void SetBase(uint16_t base) { this->base = base; }
    uint16_t Base() const { return base; }

protected:
    uint16_t base = 0;
};
