// CPll: the interface of every PLL clock chip, and a complete class of its own for chips
// the program does not know (it reads and logs the raw block and decodes nothing).
#pragma once

#include <cstdint>
#include <cstdio>

class CSmbus;
class CPciBus;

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
};
