// The driver stand-in decodes requests by code and layout and refuses what it cannot serve.
#include <gtest/gtest.h>

#include "driver/driver_stand_in.h"
#include "hw/driver.h"
#include "sim/sim_board.h"

namespace {

// One IoControl call and its expected outcome. inSize and outSize are only the sizes the call
// claims: the buffers really hold 16 and 40 bytes, so the sizes in the table stay inside them.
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
        // error starts at 0, so this shows that the refusal set a code; which code does not matter
        // here.
        EXPECT_NE(error, 0u);
    }
}

// ReadMsr takes 4 bytes in and gives 8 out on NT but 40 on VxD, so 8 is too small there. The low
// two bits of an NT code hold the transfer method, which is why or-ing in 1 makes a different
// code.
INSTANTIATE_TEST_SUITE_P(
    Table, StandInSizes,
    ::testing::Values(SizeCase{"ntReadMsr", DriverFlavor::Nt, DriverCode(DriverFlavor::Nt, DriverRequest::ReadMsr), 4, 8, true},
                      SizeCase{"vxdReadMsr", DriverFlavor::Vxd, DriverCode(DriverFlavor::Vxd, DriverRequest::ReadMsr), 4, 40, true},
                      SizeCase{"vxdOutputTooSmall", DriverFlavor::Vxd, DriverCode(DriverFlavor::Vxd, DriverRequest::ReadMsr), 4, 8, false},
                      SizeCase{"ntInputTooSmall", DriverFlavor::Nt, DriverCode(DriverFlavor::Nt, DriverRequest::WritePortByte), 4, 8, false},
                      SizeCase{"ntCodeOnVxd", DriverFlavor::Vxd, DriverCode(DriverFlavor::Nt, DriverRequest::ReadMsr), 4, 40, false},
                      SizeCase{"vxdCodeOnNt", DriverFlavor::Nt, 1, 4, 8, false},
                      SizeCase{"unusedNtFunction", DriverFlavor::Nt, NtDriverCode(0x907), 4, 8, false},
                      SizeCase{"unusedVxdCode", DriverFlavor::Vxd, 4, 4, 40, false},
                      // A known function number inside a code that is not the driver's.
                      SizeCase{"otherDeviceType", DriverFlavor::Nt, (0x9C41u << 16) | (0x901u << 2), 4, 8, false},
                      SizeCase{"otherTransferMethod", DriverFlavor::Nt, NtDriverCode(0x901) | 1, 4, 8, false},
                      SizeCase{"functionBelowTheDrivers", DriverFlavor::Nt, NtDriverCode(0x8FF), 4, 8, false},
                      SizeCase{"functionAboveTheDrivers", DriverFlavor::Nt, NtDriverCode(0x911), 4, 8, false},
                      SizeCase{"vxdCodeZero", DriverFlavor::Vxd, 0, 4, 40, false},
                      SizeCase{"vxdCodeAboveTheDrivers", DriverFlavor::Vxd, 16 + 7, 4, 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every request of the table is served under its code with exactly its input, and refused
// with one byte less.
TEST(StandIn, ServesEveryRequestOfTheTableWithItsInput) {
    for (DriverFlavor flavor : {DriverFlavor::Vxd, DriverFlavor::Nt}) {
        for (const DriverRequestRow& row : kDriverRequests) {
            // A zero vxdCode marks a request without a VxD code, and code 0 itself is refused.
            if (flavor == DriverFlavor::Vxd && row.vxdCode == 0) continue;
            SCOPED_TRACE(testing::Message() << "flavour " << static_cast<int>(flavor) << ", request "
                                            << static_cast<int>(row.request));
            CSimBoard board;
            board.AddProcessor().SetMultiplier(14);
            board.Processor(0)->SetMsr(0x2C, 0x0E000000);
            board.Memory().AddRegion(0x1000, std::vector<uint8_t>(16, 0));
            uint8_t destination[16] = {};
            // Register, port or address first, then the value or the length, then the pointer.
            struct {
                // One input serves every row, as each call passes only its first row.inSize bytes.
                // The pointer sits at byte 8, right after the two dwords. Taken as address and
                // length, 0x1000 and 4 stay inside the 16-byte region added above.
                uint32_t first = 0x1000, second = 4;
                void* destination;
            } __attribute__((packed)) in{0x1000, 4, destination};
            if (row.request == DriverRequest::ReadMsr || row.request == DriverRequest::WriteMsr) in.first = 0x2C;
            // The comparison relies on the port requests standing together in DriverRequest, from
            // ReadPortByte to WritePortDword.
            if (row.request >= DriverRequest::ReadPortByte && row.request <= DriverRequest::WritePortDword) in.first = 0x80;
            CDriverStandIn driver(board, flavor);
            uint32_t out[10] = {};
            DWORD returned = 0, error = 0;
            const DWORD code = DriverCode(flavor, row.request);
            EXPECT_TRUE(driver.IoControl(code, &in, row.inSize, out, DriverOutputSize(flavor), &returned, &error))
                << "error " << error;
            // No input cannot be shortened: 0 - 1 passed as a DWORD would be 0xFFFFFFFF.
            if (row.inSize == 0) continue;
            // Only the input size differs from the call before, so the refusal must come from it.
            EXPECT_FALSE(driver.IoControl(code, &in, row.inSize - 1, out, DriverOutputSize(flavor), &returned, &error));
            EXPECT_EQ(error, ERROR_INSUFFICIENT_BUFFER);
        }
    }
}

TEST(StandIn, MsrOfAnotherProcessorIsItsOwn) {
    CSimBoard board;
    // The values differ only in their upper halves: 0x12 in the result would mean processor 0 was
    // read.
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
    // The result counts hundredths of a MHz: 14 times a 200 MHz bus is 2800 MHz, about 280000. The
    // tolerance is 0.1 percent.
    EXPECT_NEAR(clock * 0.01, 2800.0, 2.8);
    // Measuring the same board again must give 14 times 210, or 2940; a value kept from the first
    // measurement would fail.
    board.SetFsbMhz(210.0);
    ASSERT_TRUE(CDriverStandIn::MeasureClock(board, 0, &clock));
    EXPECT_NEAR(clock * 0.01, 2940.0, 2.94);
}

}  // namespace
