// CPllManager: creates the chip object for a chip id, reaches the chip on the SMBus (through
// the multiplexer where a board hides it), and frames reads and writes with log sections.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pll/pll.h"
#include "pll/pll_factory.h"

class CSmbus;
class CPciBus;

// The hardware monitor whose registers switch the SMBus branch the clock chip hangs on.
constexpr int kMuxAddress = 0x2D;
constexpr int kMuxBankRegister = 0x4E;
constexpr int kMuxSwitchRegister = 0x84;
constexpr uint8_t kMuxClockBank = 0x03;

class CPllManager {
public:
    CPllManager(CPciBus* pciBus, CSmbus* smbus);
    virtual ~CPllManager();

    void SetLog(FILE* log);
    int Initialize();
    int ReadChip();
    int WriteChip();
    void Close();

private:
    // Whether the chip answers at its address now.
    int ProbeChip();
    // Switches the multiplexer to reach the chip; 1 when the chip answers.
    int SwitchMux();
    // Puts the multiplexer registers back as they were before the switch.
    void RestoreMux();
    bool muxBankSaved = false;
    bool muxSwitchSaved = false;

public:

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
    // 1 once a restore of the multiplexer did not stick (the board keeps it switched).
    int muxRestoreFailed = 0;
};
