#include "pll/pll_2660850.h"

#include <cstring>

CPll2660850::CPll2660850() {
    agpMhz = -1.0f;  // no AGP output
}

int CPll2660850::Init() {
    std::memset(regs, 0, sizeof(regs));
    // The set-up goes out as bytes 0 to 16: a shorter block would send bytes the chip never gave.
    if (ReadBlockIntoImage() < kPreparedBytes) return 0;
    // The set-up the part needs before its outputs run as the board expects: byte 8 = 15,
    // bytes 9 to 15 all ones (every output on), byte 16 bit 0 (the settings in force).
    regs[8] = 15;
    std::memset(&regs[9], 0xFF, 7);
    regs[16] = 1;
    return WriteImage(kPreparedBytes);
}

int CPll2660850::ReadRegisters() { return 1; }
int CPll2660850::WriteRegisters() { return 1; }
int CPll2660850::SetFsb(float) { return 1; }
float CPll2660850::GetFsbMin() { return 90.0f; }
float CPll2660850::GetFsbMax() { return 266.0f; }
