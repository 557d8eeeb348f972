// The local APIC's register window as the clock measurement uses it: the timer (LVT timer,
// initial and current count, divide configuration) counting at the board's bus clock, and
// the id and version registers. Processors share the one window at their common base (the
// program measures on one processor at a time); with the APIC globally disabled in MSR 0x1B
// the window reads all ones and ignores writes, as the bus does with nothing decoding it.
#pragma once

#include <cstdint>

#include "sim/phys_memory.h"
#include "sim/sim_board.h"

class CSimLocalApic : public CMemoryDevice {
public:
    static constexpr uint64_t kWindowBytes = 0x1000;
    static constexpr uint32_t kId = 0x20;
    static constexpr uint32_t kVersion = 0x30;
    static constexpr uint32_t kTaskPriority = 0x80;
    static constexpr uint32_t kSpurious = 0xF0;
    static constexpr uint32_t kLvtTimer = 0x320;
    static constexpr uint32_t kInitialCount = 0x380;
    static constexpr uint32_t kCurrentCount = 0x390;
    static constexpr uint32_t kDivide = 0x3E0;

    // Maps the window at the base processor's MSR 0x1B names and follows the bus clock.
    CSimLocalApic(CSimBoard& board, CSimProcessor& processor, uint32_t apicId);

    uint8_t ReadByte(uint64_t offset) override;
    uint32_t ReadDword(uint64_t offset) override;
    void WriteDword(uint64_t offset, uint32_t value) override;

    uint64_t Base() const { return base; }
    // The timer's divisor for a divide configuration value.
    static int Divisor(uint32_t divideConfig);

private:
    bool Enabled();
    uint32_t Register(uint32_t offset);
    // Restarts the count arithmetic from now (bus clock or divisor changes).
    void Rebase();
    double CountAt(int64_t ns) const;

    CSimBoard& board;
    CSimProcessor& processor;
    uint64_t base;
    uint32_t apicId;
    uint32_t taskPriority = 0;
    uint32_t spurious = 0xFF;
    uint32_t lvtTimer = 0x00010000;  // masked after reset
    uint32_t initialCount = 0;
    uint32_t divideConfig = 0;
    double busMhz;
    // The count at baseNs; it falls at busMhz / divisor from there.
    int64_t baseNs = 0;
    double baseCount = 0.0;
};
