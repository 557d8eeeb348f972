// The shared M / N search against a brute-force search over every (M, N) of each class's
// limits: for a target the search must find the setting the rule names (the largest M from the
// first one whose N fits), and that setting's VCO must be as near to the target as the best N
// for that M can be.
#include <gtest/gtest.h>

#include <cmath>

#include "pll/pll_mn_block.h"

namespace {

struct Limits {
    const char* name;
    int firstM;
    int maxN;
};

class MnSearch : public ::testing::TestWithParam<Limits> {};

TEST_P(MnSearch, AgreesWithBruteForce) {
    const Limits& l = GetParam();
    for (double target = 150.0; target <= 4000.0; target += 7.3) {
        // Brute force: the largest M (up to firstM) with some N at most maxN reaching target,
        // then the N nearest to the target for that M.
        int bestM = -1, bestN = -1;
        for (int m = l.firstM; m >= 0 && bestM < 0; --m) {
            if (target * (m + 2) / kMnReferenceMhz - 8 > l.maxN) continue;
            bestM = m;
            double bestError = 1e9;
            for (int n = 0; n <= l.maxN; ++n) {
                const double error = std::fabs(MnVcoMhz(m, n) - target);
                if (error < bestError) bestError = error, bestN = n;
            }
        }
        int m = -7, n = -7;
        const bool found = FindMnSetting(target, l.firstM, l.maxN, &m, &n);
        ASSERT_EQ(found, bestM >= 0) << l.name << " target " << target;
        if (!found) {
            EXPECT_EQ(m, -7);
            continue;
        }
        EXPECT_EQ(m, bestM) << l.name << " target " << target;
        EXPECT_NEAR(MnVcoMhz(m, n), MnVcoMhz(bestM, bestN), 1e-9) << l.name << " target " << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, MnSearch,
                         ::testing::Values(Limits{"M32N509", 32, 509}, Limits{"M26N1000", 26, 1000},
                                           Limits{"M32N1000", 32, 1000}, Limits{"M5N509", 5, 509},
                                           Limits{"M16N509", 16, 509}, Limits{"M16N500", 16, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MnSearch, RefusesWhatNoSettingReaches) {
    int m = 3, n = 4;
    EXPECT_FALSE(FindMnSetting(0.0, 32, 509, &m, &n));
    EXPECT_FALSE(FindMnSetting(-5.0, 32, 509, &m, &n));
    EXPECT_FALSE(FindMnSetting(NAN, 32, 509, &m, &n));
    EXPECT_FALSE(FindMnSetting(INFINITY, 32, 509, &m, &n));
    EXPECT_FALSE(FindMnSetting(10000.0, 32, 509, &m, &n));  // N too large even at M 0
    EXPECT_FALSE(FindMnSetting(1.0, 32, 509, &m, &n));      // N would be negative
    EXPECT_EQ(m, 3);
    EXPECT_EQ(n, 4);
}

struct LayoutCase {
    MnLayout layout;
    int m, n;
    uint8_t mByte, nByte;
};

TEST(MnLayouts, EncodeAndDecodeAreInverse) {
    const LayoutCase cases[] = {
        {MnLayout::A, 7, 495, 0x87, 0xEF},       {MnLayout::A, 127, 255, 0x7F, 0xFF},
        {MnLayout::B, 12, 970, 0xCC, 0xCA},      {MnLayout::B, 63, 1023, 0xFF, 0xFF},
        {MnLayout::Doubled, 5, 122, 0x05, 0x3D}, {MnLayout::Doubled, 5, 123, 0x85, 0x3D},
    };
    for (const LayoutCase& c : cases) {
        uint8_t mByte = 0, nByte = 0;
        EncodeMn(c.layout, c.m, c.n, &mByte, &nByte);
        EXPECT_EQ(mByte, c.mByte) << c.m << "/" << c.n;
        EXPECT_EQ(nByte, c.nByte) << c.m << "/" << c.n;
        int m = -1, n = -1;
        DecodeMn(c.layout, c.mByte, c.nByte, &m, &n);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(n, c.n);
    }
}

TEST(DividerTables, FollowTheirBases) {
    const int d11[16] = {2, 3, 5, 11, 4, 6, 10, 22, 8, 12, 20, 44, 16, 24, 40, 88};
    const int d9[16] = {4, 3, 5, 9, 8, 6, 10, 18, 16, 12, 20, 36, 32, 24, 40, 72};
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(DividerFromCode(DividerTable::D11, code), d11[code]);
        EXPECT_EQ(DividerFromCode(DividerTable::D9, code), d9[code]);
        EXPECT_EQ(CodeFromDivider(DividerTable::D11, d11[code]), code);
    }
    EXPECT_EQ(DividerFromCode(DividerTable::D, 16), -1);
    EXPECT_EQ(DividerFromCode(DividerTable::D, -1), -1);
    EXPECT_EQ(DividerFromCode(DividerTable::None, 0), -1);
    EXPECT_EQ(DividerFromCode(DividerTable::D4x15, 3), 15);
    EXPECT_EQ(DividerFromCode(DividerTable::D15, 15), 120);
    EXPECT_EQ(CodeFromDivider(DividerTable::D, 9), -1);
}

}  // namespace
