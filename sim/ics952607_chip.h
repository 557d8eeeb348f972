// The ICS952607 clock generator as it sits on the SMBus at 0x69: a block of byte registers
// reached by block transfers only, and the clock outputs its registers select. Its CPU output
// is the board's FSB, so a programmed change moves the processors' time-stamp counters and
// everything else clocked from the bus.
#pragma once

#include "sim/ics_block_chip.h"

class CIcs952607Chip : public CIcsBlockChip {
public:
    static constexpr double kReferenceMhz = 14.31818;
    // What the outputs run at until the M / N registers are enabled (the strap-latched mode).
    static constexpr double kLatchedAgpMhz = 66.67;

    // board may be null (a chip on a bare segment); latchedFsbMhz is the power-on CPU clock.
    CIcs952607Chip(CSimBoard* board, double latchedFsbMhz);

    // The power-on register image of the parts on the 865 boards: M 7, N 495, CPU divider 4,
    // AGP divider 12 from the main VCO, 25 bytes returned on a block read.
    static RegisterImage PowerOnRegisters();

    // The outputs as the chip drives them now.
    bool Programmed() const { return (regs[10] & 0x80) != 0; }
    double VcoMhz() const;
    double CpuMhz() const { return cpuMhz; }
    double AgpMhz() const { return agpMhz; }
    double PciMhz() const { return pciMhz; }

    // The divider a 4-bit output divider code selects.
    static int Divider(int code);

protected:
    void Apply() override;

private:
    double latchedFsbMhz;
    double cpuMhz = 0, agpMhz = 0, pciMhz = 0;
};
