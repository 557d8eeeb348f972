// The PLLs inside nVidia chipsets whose registers sit in configuration space of the host
// bridge (bus 0, device 0): 0x5000020 on the nForce2 (FSB PLL table in function 0, AGP PLL
// in function 3) and 0x5000041 on the nForce4 SLI Intel Edition (FSB PLL in function 2,
// PCI Express PLL in function 3). Both move the FSB in steps of 5 MHz.
#pragma once

#include <cstdint>

#include "pll/pll.h"

class CPll5000020 : public CPll {
public:
    CPll5000020();

    int ReadRegisters() override;
    int WriteRegisters() override;
    int GetAgpDivider() override;
    int GetFsbMode() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    float GetAgpMin() override;
    float GetAgpMax() override;
    int SetFsb(float mhz) override;
    int SetAgp(float mhz) override;
    int GetRegisters(uint8_t* dst) override;
    int SetRegisters(const uint8_t* src, int count) override;
    void DumpRegisters(FILE* log) override;
    int Init() override;

    static constexpr int kFsbModeProgrammable = 1;
    static constexpr int kFsbModeFixed = 2;  // the memory runs off its own ratio: FSB left alone
    static constexpr int kTableEntries = 64;

    int fsbMode;
    int agpRegister;   // in function 3, by the host bridge's revision
    int modeRegister;
    int fsbM, fsbN;
    int agpM, agpN;
    float agpScale;
    float lastFsbMhz;

private:
    void ChooseRegisters();
    // The FSB PLL table: every entry gets N and M.
    void WriteFsbTable();
    void ReadAgpPll();
    void WriteAgpPll();
    bool SearchFsb(float mhz);
    void UpdateClocks();
};

class CPll5000041 : public CPll {
public:
    CPll5000041();

    int ReadRegisters() override;
    int WriteRegisters() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    float GetPcieMin() override;
    float GetPcieMax() override;
    int SetFsb(float mhz) override;
    int SetPcie(float mhz) override;
    void DumpRegisters(FILE* log) override;

    int fsbM, fsbN, postDivider;
    int pcieM, pcieN;
    float fsbRefMhz;   // R1
    float pcieRefMhz;  // R2
    float lastFsbMhz;

private:
    void WriteFsbPll();
    void UpdateClocks();
};
