// The word-access clock chips (parts 0x2360408, 0x2360802, 0x2560266): block transfers in
// their normal mode; single registers by word transfers (command = register) only while
// word access is on: byte 16 bits 1:0 = 3 with the part's mode bit of byte 0 clear. The PLL
// dividers take effect when the part's load bit is written; its enable bit must be set for
// divider writes to be taken (on the parts that have one). Both bits clear themselves.
#pragma once

#include <string>

#include "sim/smbus_clock_chip.h"

struct WordAccessPart {
    const char* model;   // board-file model name
    uint8_t modeBit;     // byte 0 bit that must be clear for word access
    int registerCount;
    int enableRegister;  // bit 0 opens the divider registers; -1: always open
    int loadRegister;    // writing this register with loadBit set loads the dividers
    uint8_t loadBit;
    int firstDivider;    // divider registers, first to last
    int lastDivider;
};

class CSimWordAccessChip : public CSimSmbusClockChip {
public:
    CSimWordAccessChip(CSimBoard* board, const WordAccessPart& part);

    static const WordAccessPart* FindPart(const std::string& model);
    bool WordAccess() const;
    const WordAccessPart& Part() const { return part; }

protected:
    Access Select(uint8_t command, int* reg) const override;
    bool Takes(int reg) const override;
    void Written(int first, int count) override;
    void PowerOn() override;

private:
    // The FSB the divider registers give now, and the AGP / PCI clocks at that FSB.
    double DividerFsb() const;
    Clocks ClocksAt(double fsbMhz) const;

    const WordAccessPart& part;
    double fsbMhz = 0;  // the dividers last loaded
};
