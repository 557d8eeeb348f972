// What a chip object must decode from its part and the limits it must give, as the tables of
// cases write it, and the one check of it the chip tests share.
#pragma once

#include <gtest/gtest.h>

#include "pll/pll.h"

inline constexpr double kNa = -1.0;  // the class does not give this clock

struct DecodedClocks {
    double fsb, agp, pci, pcie;
    int agpDivider;
    float fsbMin, fsbMax;
};

inline void ExpectDecoded(CPll& pll, const DecodedClocks& want) {
    EXPECT_NEAR(pll.fsbMhz, want.fsb, 0.01);
    if (want.agp != kNa) {
        EXPECT_NEAR(pll.agpMhz, want.agp, 0.01);
    }
    if (want.pci != kNa) {
        EXPECT_NEAR(pll.pciMhz, want.pci, 0.01);
    }
    if (want.pcie != kNa) {
        EXPECT_NEAR(pll.pcieMhz, want.pcie, 0.01);
    }
    EXPECT_EQ(pll.GetAgpDivider(), want.agpDivider);
    EXPECT_FLOAT_EQ(pll.GetFsbMin(), want.fsbMin);
    EXPECT_FLOAT_EQ(pll.GetFsbMax(), want.fsbMax);
}
