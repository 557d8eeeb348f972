// The three-PLL clock chip (part 0x2862410): 48 registers reached one at a time by word
// transfers at command 0x80 + register (a block read at command 0 answers too). The
// processor PLL (M1 byte 11, N1 bytes 14 / 15) and PLL 2 (bytes 20 / 21) take new values when
// bit 0 of register 31 is written, which clears itself. FSB = VCO1 / divider (byte 28);
// PCI Express and PCI by bytes 29 and 30.
#pragma once

#include "sim/smbus_clock_chip.h"

class CSimThreePllChip : public CSimSmbusClockChip {
public:
    explicit CSimThreePllChip(CSimBoard* board);

    static constexpr int kRegisterCount = 48;

protected:
    Access Select(uint8_t command, int* reg) const override;
    void Written(int first, int count) override;
    void PowerOn() override;

private:
    // The clocks from the loaded PLL values and the present source selections.
    Clocks Compute() const;

    int m1 = 0, n1 = 0, m2 = 0, n2 = 0;  // loaded
};
