// CPllIcs952607: the ICS952607 clock chip of the 865 / 875 boards. Reads the register block,
// decodes the main VCO and the FSB, AGP and PCI clocks, computes divider settings for a new
// FSB or AGP clock, and writes the whole block back in one transfer.
#pragma once

#include "pll/pll.h"

class CPllIcs952607 : public CPll {
public:
    CPllIcs952607();

    int ReadRegisters() override;
    int WriteRegisters() override;
    int GetAgpDivider() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    float GetAgpMin() override;
    float GetAgpMax() override;
    int SetFsb(float mhz) override;
    int SetAgp(float mhz) override;

    // The 4-bit output divider codes: divider = base << (code >> 2), base 2, 3, 5, 7.
    static int DividerFromCode(int code);
    static int CodeFromDivider(int divider);

    // The largest M (at most 32) whose N for targetMhz stays at or below 509; 0 when none.
    int FindVcoSetting(float targetMhz);
    // The AGP PLL's M (at most 10) and N (0 to 126) for mhz; 0 when none (M, N kept).
    int FindAgpSetting(float mhz);
    void UpdateAgpFromPll();
    void UpdateClocks();
    void EncodeRegisters();
    // Fields and clocks from the image just read.
    void DecodeRegisters();

    static constexpr float kReferenceMhz = 14.31818f;
    // The image the chip must return for the fields to be read (bytes 0 to 16), and the
    // count it is raised to when it returns fewer.
    static constexpr int kDecodedBytes = 17;
    static constexpr int kFullCount = 25;

    int agpMode;
    int controlBit;
    int vcoM;
    int vcoN;
    int cpuDivider;
    int agpDivider;
    int agpOwnPll;
    float agpRefMhz;
    int agpM;
    int agpN;
    float vcoMhz;
    float fsbMin;
    float fsbMax;
    float agpMin;
    float agpMax;
};
