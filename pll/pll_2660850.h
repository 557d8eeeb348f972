// CPll2660850: a clock chip the program only prepares: Init programs its output enables once;
// its clocks are not read or changed (the FSB shown is the bus clock measured at start-up).
#pragma once

#include "pll/pll.h"

class CPll2660850 : public CPll {
public:
    CPll2660850();
    int ReadRegisters() override;
    int WriteRegisters() override;
    float GetFsbMin() override;
    float GetFsbMax() override;
    int SetFsb(float mhz) override;
    int Init() override;

    static constexpr int kPreparedBytes = 17;
};
