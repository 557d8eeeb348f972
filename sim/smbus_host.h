// What every simulated SMBus host controller register block shares: it sits in I/O space at
// a base its PCI function decodes, reaches the devices through one SMBus segment, paces its
// transfers on the board clock, and is reached byte register by byte register.
#pragma once

#include <cstdint>

#include "sim/io_space.h"
#include "sim/smbus_host_timer.h"
#include "sim/smbus_host_wire.h"

class CSimSmbusHost : public CIoDevice {
public:
    CSimSmbusHost(CSimClock& clock, CSmbusSegment& segment) : timer(clock), wire(segment) {}

    // Ports reach the block relative to this base.
    void SetBase(uint16_t base) { this->base = base; }
    uint16_t Base() const { return base; }

    // Run the steps that are due, then read or write each byte register the access covers
    // (the lowest port in the lowest byte).
    uint32_t In(uint16_t port, int size) override;
    void Out(uint16_t port, int size, uint32_t value) override;

protected:
    // offset: the port relative to the base.
    virtual uint8_t ReadRegister(int offset) = 0;
    virtual void WriteRegister(int offset, uint8_t value) = 0;
    // The transfer itself, run once the bus is free with the wire's count restarted.
    virtual void Transfer() = 0;

    // Starts the transfer one edge from now; a device holding the clock low keeps the host
    // waiting for as long as it does.
    void Launch();

    CSmbusHostTimer timer;
    CSmbusHostWire wire;
    uint16_t base = 0;

private:
    void TransferWhenFree();
};
