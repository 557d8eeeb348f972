// CPll: the interface of every PLL clock chip, and a complete class of its own for chips
// the program does not know (it reads and logs the raw block and decodes nothing).
#pragma once

#include <cstdint>
#include <cstdio>

class CSmbus;
class CPciBus;

// Where every SMBus clock chip answers, and the pause after each block transfer to it.
constexpr int kPllAddress = 0x69;
constexpr unsigned kBlockWaitMs = 500;
// The reference crystal the board's clocks are made from, in MHz.
constexpr double kCrystalMhz = 14.31818;

class CPll {
public:
    CPll();
    virtual ~CPll();
    virtual int ReadRegisters();
    virtual int WriteRegisters();
    virtual int GetAgpDivider();
    virtual int GetPcieDivider();
    virtual int GetFsbMode();
    virtual float GetFsbMin();
    virtual float GetFsbMax();
    virtual float GetAgpMin();
    virtual float GetAgpMax();
    virtual float GetPcieMin();
    virtual float GetPcieMax();
    virtual int SetFsb(float mhz);
    virtual int SetPcie(float mhz);
    virtual int SetAgp(float mhz);
    virtual int GetRegisters(uint8_t* dst);
    virtual int SetRegisters(const uint8_t* src, int count);
    virtual void DumpRegisters(FILE* log);
    virtual int Init();
    virtual void Shutdown();
    virtual int SetFrequencyIndex(int index);
    virtual int GetFrequencyIndex();

    CSmbus* smbus;
    CPciBus* pciBus;
    float fsbMhz;
    float auxMhz;
    float agpMhz;
    float pciMhz;
    float pcieMhz;
    int regCount;
    uint8_t regs[64];
    // Register blocks sent to the chip so far (a read may send one: the byte-count fix-up).
    int writesSent = 0;

protected:
    // One block read from command 0 into regs (regCount set, 0 on failure) and the pause.
    int ReadBlockIntoImage(unsigned waitMs = kBlockWaitMs);
    // One block write of the first count bytes of regs, and the pause; 1 when it went out.
    int WriteImage(int count);
};
