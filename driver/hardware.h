// CHardware: what the driver stand-in performs requests on. The simulated board is one
// backend, the real machine another.
#pragma once

#include <cstdint>

class CHardware {
public:
    virtual ~CHardware() = default;

    // Port I/O of 1, 2 or 4 bytes. False when the backend cannot reach the port at all.
    virtual bool PortIn(uint16_t port, int size, uint32_t* value) = 0;
    virtual bool PortOut(uint16_t port, int size, uint32_t value) = 0;
    // Model-specific registers of one processor. False when the register does not exist.
    virtual bool ReadMsr(int cpu, uint32_t index, uint64_t* value) = 0;
    virtual bool WriteMsr(int cpu, uint32_t index, uint64_t value) = 0;
    // Physical memory.
    virtual bool ReadPhysical(uint64_t address, void* destination, uint32_t length) = 0;
    virtual bool WritePhysicalDword(uint64_t address, uint32_t value) = 0;
    // The time-stamp counter of one processor, as the driver reads it in kernel mode.
    virtual uint64_t ReadTsc(int cpu) = 0;
};
