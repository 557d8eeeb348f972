// CPll4000115: a synthesizer with two banks of FSB and PCI Express dividers and a fixed
// frequency step: FSB = N x step, the step set by the base frequency the chip is strapped
// or programmed to; PCI Express = N x 2/3 MHz.
#pragma once

#include "pll/pll.h"

class CPll4000115 : public CPll {
public:
    CPll4000115();

    int ReadRegisters() override;
    int WriteRegisters() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    float GetPcieMin() override;
    float GetPcieMax() override;
    int SetFsb(float mhz) override;
    int SetPcie(float mhz) override;

    static constexpr float kPcieStepMhz = 2.0f / 3.0f;

    int baseCode;    // 3-bit base frequency code in force; -1 before a read
    float baseMhz;   // 0 for a code without a frequency
    float stepMhz;   // 0 until a base with a step was read
    int fsbBank;     // 1 or 2; 0 before a read
    int pcieBank;
    int fsbN[3];     // by bank (index 0 unused)
    int pcieN[3];

private:
    void UpdateClocks();
    void EncodeBanks();
};
