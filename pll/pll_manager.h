// CPllManager: creates the chip object for a chip id, reaches the chip on the SMBus (through
// the multiplexer where a board hides it), and frames reads and writes with log sections.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pll/pll.h"

class CSmbus;
class CPciBus;

using PllChipId = uint32_t;

class CPllManager {
public:
    CPllManager(CPciBus* pciBus, CSmbus* smbus);
    virtual ~CPllManager();

    void SetLog(FILE* log);
    int Initialize();
    int ReadChip();
    int WriteChip();
    void Close();

    PllChipId chipId;
    CPll* pll;
    CSmbus* smbus;
    CPciBus* pciBus;
    FILE* log;
    int logging;
    float cpuBusMhz;
    int muxSwitched;
    uint8_t savedMuxBank;
    uint8_t savedMuxSwitch;
};
