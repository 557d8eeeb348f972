// CPll2862410: a clock chip with three PLLs (the processor PLL, a second one that can feed
// PCI Express and PCI, and a third), reached by word transfers at command 0x80 + register.
// A new FSB is reached in steps of 5 MHz.
#pragma once

#include "pll/pll.h"

class CPll2862410 : public CPll {
public:
    CPll2862410();

    int ReadRegisters() override;
    int WriteRegisters() override;
    int GetPcieDivider() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    float GetPcieMin() override;
    float GetPcieMax() override;
    int SetFsb(float mhz) override;
    int SetPcie(float mhz) override;

    static constexpr int kRegisterCount = 48;
    static constexpr int kCommandBase = 0x80;

    int m1;
    int n1;
    int m2;
    int n2;
    int n3;
    int m3;
    int fsbDivider;
    int pcieSource;  // 1 to 5: PLL 1 through a divider, 6: PLL 2, 7: PLL 3; 0 before a read
    int pcieDivider;
    float vco1Mhz;
    float vco2Mhz;
    float vco3Mhz;
    float lastFsbMhz;  // the FSB last read or programmed: where the next steps start

private:
    void Decode();
    void UpdateClocks();
    int WritePll1();
    int WriteWordRegister(int reg);
    int LoadPlls();
};
