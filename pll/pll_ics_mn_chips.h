// The ICS M / N block chips besides the ICS952607: one row of MnBlockSpec each, and the few
// operations where a chip decodes or writes differently from the shared code.
#pragma once

#include "pll/pll_mn_block.h"

// The rows, by part.
extern const MnBlockSpec kIcs952618Spec, kIcs952001Spec, kIcs954119Spec, kIcs951416Spec, kIcs951001Spec,
    kIcs951402Spec, kIcs950813Spec, kIcs950224Spec, kIcs950403Spec, kIcs950405Spec, kIcs950220Spec,
    kIcs924802Spec, kIcs950211Spec;

// AGP from an AGP PLL of its own (modes 1 and 2 of byte 5 bits 6:5) or from the VCO.
class CPllIcs952618 : public CPllMnBlock {
public:
    CPllIcs952618();
    int GetAgpDivider() override;
    int SetAgp(float mhz) override;

    int agpMode;
    int agpOwnPll;
    float agpRefMhz;
    int agpM;
    int agpN;

protected:
    void DecodeDividers() override;
    void UpdateClocks() override;
    void EncodeRegisters() override;
};

class CPllIcs952001 : public CPllMnBlock {
public:
    CPllIcs952001();
};

// No AGP; the FSB divider follows from the processor's bus clock at start (Init), the PCI
// Express and PCI dividers from it by the mode in byte 0, or all three from the registers.
class CPllIcs954119 : public CPllMnBlock {
public:
    CPllIcs954119();
    int Init() override;
    int ReadRegisters() override;

    int pcieDivider;

protected:
    void DecodeDividers() override;
    void UpdateClocks() override;
    void EncodeRegisters() override;
};

// A second VCO (bytes 15 and 16) for PCI Express; no AGP.
class CPllIcs951416 : public CPllMnBlock {
public:
    CPllIcs951416();
    int ReadRegisters() override;
    float GetPcieMin() override;
    float GetPcieMax() override;
    int SetPcie(float mhz) override;

    int vco2M;
    int vco2N;
    float vco2Mhz;
    int pcieDivider;
    float srcMhz;  // VCO1 over the second divider of byte 19; PCI is half of it
    float pcieMin;
    float pcieMax;

protected:
    void UpdateClocks() override;
    void EncodeRegisters() override;
};

// Both dividers from one code in byte 10 bits 4:0.
class CPllIcs951001 : public CPllMnBlock {
public:
    CPllIcs951001();

protected:
    void DecodeDividers() override;
};

class CPllIcs951402 : public CPllMnBlock {
public:
    CPllIcs951402();
};

// FSB divider by byte 0 bits 1:0; AGP VCO / 6 or fixed by byte 7.
class CPllIcs950813 : public CPllMnBlock {
public:
    CPllIcs950813();

protected:
    void DecodeDividers() override;
    void UpdateClocks() override;
};

// AGP from the VCO or from a frequency register of its own (byte 5).
class CPllIcs950224 : public CPllMnBlock {
public:
    CPllIcs950224();
    int GetAgpDivider() override;
    int SetAgp(float mhz) override;

    int agpRegister;  // byte 5: AGP = value x 0.611 MHz while byte 4 bit 7 is set
    int agpOwnRegister;

protected:
    void DecodeDividers() override;
    void UpdateClocks() override;
    void EncodeRegisters() override;
};

class CPllIcs950403 : public CPllMnBlock {
public:
    CPllIcs950403();
};

// AGP VCO / 6 unless byte 9 fixes it.
class CPllIcs950405 : public CPllMnBlock {
public:
    CPllIcs950405();

protected:
    void DecodeDividers() override;
};

class CPllIcs950220 : public CPllMnBlock {
public:
    CPllIcs950220();
};

class CPllIcs924802 : public CPllMnBlock {
public:
    CPllIcs924802();
};

class CPllIcs950211 : public CPllMnBlock {
public:
    CPllIcs950211();
};
