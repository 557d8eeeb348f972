// The driver stand-in decodes requests by code and layout and refuses what it cannot serve.
#include <gtest/gtest.h>

#include "driver/driver_stand_in.h"
#include "hw/driver.h"
#include "sim/sim_board.h"

namespace {

struct SizeCase {
    const char* name;
    DriverFlavor flavor;
    DWORD code;
    DWORD inSize;
    DWORD outSize;
    bool ok;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class StandInSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StandInSizes, AreChecked) {
    CSimBoard board;
    board.AddProcessor().SetMsr(0x2C, 0x0E000000);
    CDriverStandIn driver(board, GetParam().flavor);
    uint32_t in[4] = {0x2C, 0, 0, 0};
    uint32_t out[10] = {};
    DWORD returned = 0, error = 0;
    BOOL ok = driver.IoControl(GetParam().code, in, GetParam().inSize, out, GetParam().outSize, &returned, &error);
    EXPECT_EQ(ok != 0, GetParam().ok);
    if (!ok) {
        EXPECT_NE(error, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandInSizes,
    ::testing::Values(SizeCase{"ntReadMsr", DriverFlavor::Nt, kNtCodes.readMsr, 4, 8, true},
                      SizeCase{"vxdReadMsr", DriverFlavor::Vxd, kVxdCodes.readMsr, 4, 40, true},
                      SizeCase{"vxdOutputTooSmall", DriverFlavor::Vxd, kVxdCodes.readMsr, 4, 8, false},
                      SizeCase{"ntInputTooSmall", DriverFlavor::Nt, kNtCodes.writePortByte, 4, 8, false},
                      SizeCase{"ntCodeOnVxd", DriverFlavor::Vxd, kNtCodes.readMsr, 4, 40, false},
                      SizeCase{"vxdCodeOnNt", DriverFlavor::Nt, 1, 4, 8, false},
                      SizeCase{"unusedNtFunction", DriverFlavor::Nt, NtDriverCode(0x907), 4, 8, false},
                      SizeCase{"unusedVxdCode", DriverFlavor::Vxd, 4, 4, 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StandIn, MsrOfAnotherProcessorIsItsOwn) {
    CSimBoard board;
    board.AddProcessor().SetMsr(0x8B, 0x1200000000ull);
    board.AddProcessor().SetMsr(0x8B, 0x3400000000ull);
    uint64_t value = 0;
    ASSERT_TRUE(board.ReadMsr(1, 0x8B, &value));
    EXPECT_EQ(value >> 32, 0x34u);
}

TEST(StandIn, ClockMeasurementFollowsTheBusClock) {
    CSimBoard board;
    board.AddProcessor().SetMultiplier(14);
    uint32_t clock = 0;
    ASSERT_TRUE(CDriverStandIn::MeasureClock(board, 0, &clock));
    EXPECT_NEAR(clock * 0.01, 2800.0, 2.8);
    board.SetFsbMhz(210.0);
    ASSERT_TRUE(CDriverStandIn::MeasureClock(board, 0, &clock));
    EXPECT_NEAR(clock * 0.01, 2940.0, 2.94);
}

}  // namespace
