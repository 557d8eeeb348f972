// CDriver's requests against the driver stand-in on a simulated board, for both code sets.
#include <gtest/gtest.h>

#include "hw/driver.h"
#include "support/test_support.h"

namespace {

nlohmann::json BoardWith(const std::string& platform) {
    nlohmann::json board = LoadBuiltInBoard("default");
    board["os"]["platform"] = platform;
    return board;
}

// A small device that remembers what was written to it, to see the bytes on the wire.
class CLatch : public CIoDevice {
public:
    uint32_t In(uint16_t, int) override { return value; }
    void Out(uint16_t, int size, uint32_t v) override {
        value = v;
        lastSize = size;
    }
    uint32_t value = 0;
    int lastSize = 0;
};

class DriverRequests : public ::testing::TestWithParam<std::string> {};

TEST_P(DriverRequests, PortsMsrsAndMemoryReachTheBoard) {
    CSimRig rig(BoardWith(GetParam()));
    CDriver& driver = rig.Driver();
    EXPECT_EQ(driver.platformId, GetParam() == "9x" ? 1 : 2);

    CLatch latch;
    rig.Board().Io().Map(0x300, 4, &latch);
    // Byte and word writes send the value masked in a 32-bit word.
    ASSERT_TRUE(driver.WritePortByte(0x300, 0x12345678));
    EXPECT_EQ(latch.value, 0x78u);
    EXPECT_EQ(latch.lastSize, 1);
    ASSERT_TRUE(driver.WritePortWord(0x300, 0x12345678));
    EXPECT_EQ(latch.value, 0x5678u);
    ASSERT_TRUE(driver.WritePortDword(0x300, 0xCAFEF00D));
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t d = 0;
    ASSERT_TRUE(driver.ReadPortByte(0x300, &b));
    ASSERT_TRUE(driver.ReadPortWord(0x300, &w));
    ASSERT_TRUE(driver.ReadPortDword(0x300, &d));
    EXPECT_EQ(b, 0x0D);
    EXPECT_EQ(w, 0xF00D);
    EXPECT_EQ(d, 0xCAFEF00Du);

    uint32_t high = 0, low = 0;
    ASSERT_TRUE(driver.ReadMsr(0x2C, &high, &low));
    EXPECT_EQ(low, 0x0E12000Eu);
    EXPECT_EQ(high, 0u);
    ASSERT_TRUE(driver.WriteMsr(0x2A, 0x1, 0x2));
    ASSERT_TRUE(driver.ReadMsr(0x2A, &high, &low));
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 2u);

    rig.Board().Memory().AddRegion(0x1000, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(driver.ReadPhysicalDwordAt(0x1000, 4), 0x08070605u);
    ASSERT_TRUE(driver.WritePhysicalDwordAt(0x1000, 0, 0xAABBCCDD));
    EXPECT_EQ(driver.ReadPhysicalDwordAt(0x1000, 0), 0xAABBCCDDu);
    // Unbacked memory reads all ones, like a failure.
    EXPECT_EQ(driver.ReadPhysicalDwordAt(0x20000000, 0), 0xFFFFFFFFu);
}

TEST_P(DriverRequests, ClockMeasurementMatchesTheBoard) {
    CSimRig rig(BoardWith(GetParam()));
    CDriver& driver = rig.Driver();
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(driver.MeasureCpuClock(&first, &second));
    const double trueClock = rig.Board().Processor(0)->CoreMhz();
    EXPECT_NEAR(second * 0.01, trueClock, trueClock * 0.001);
}

INSTANTIATE_TEST_SUITE_P(BothCodeSets, DriverRequests, ::testing::Values("nt", "9x"));

TEST(DriverRequests, MissingMsrReadsAsFailureWithAllOnes) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver& driver = rig.Driver();
    uint32_t high = 0, low = 0;
    EXPECT_FALSE(driver.ReadMsr(0x1234, &high, &low));
    EXPECT_EQ(high, 0xFFFFFFFFu);
    EXPECT_EQ(low, 0xFFFFFFFFu);
    // A register that holds all ones in both halves is reported as a failure too.
    rig.Board().Processor(0)->SetMsr(0x1235, ~0ull);
    EXPECT_FALSE(driver.ReadMsr(0x1235, &high, &low));
}

TEST(DriverRequests, ClosedConnectionFailsAndLeavesOutValues) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver& driver = rig.Driver();
    driver.Close();
    uint8_t b = 0x5A;
    uint32_t high = 7, low = 9, first = 3, second = 4;
    EXPECT_FALSE(driver.ReadPortByte(0x61, &b));
    EXPECT_EQ(b, 0x5A);
    EXPECT_FALSE(driver.ReadMsr(0x2C, &high, &low));
    EXPECT_EQ(high, 7u);
    EXPECT_EQ(low, 9u);
    EXPECT_FALSE(driver.MeasureCpuClock(&first, &second));
    EXPECT_EQ(first, 3u);
    EXPECT_FALSE(driver.WritePortByte(0x80, 1));
    EXPECT_EQ(driver.ReadPhysicalDwordAt(0xF0000, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(driver.PortByteEquals(0x61, 0));
    EXPECT_EQ(driver.Close(), 1);  // closing twice is harmless
}

TEST(DriverRequests, UnsupportedPlatformFailsEverything) {
    CSimRig rig(BoardWith("unsupported"));
    CDriver driver;
    EXPECT_EQ(driver.Load(nullptr, "pm", "pm", 0), 0);
    int error = 0;
    EXPECT_EQ(driver.Open(&error), 0);
    EXPECT_EQ(error, 0x5001);
    uint8_t b = 0;
    EXPECT_FALSE(driver.ReadPortByte(0x61, &b));
}

}  // namespace

namespace {

// A timer whose count never moves: the measurement gives up instead of waiting forever.
class CStuckTimer : public CIoDevice {
public:
    uint32_t In(uint16_t, int) override { return 0x12; }
    void Out(uint16_t, int, uint32_t) override {}
};

TEST(DriverRequests, InProcessMeasurementEndsOnAStuckTimer) {
    nlohmann::json board = LoadBuiltInBoard("default");
    board["os"]["platform"] = "9x";
    CSimRig rig(board);
    CDriver& driver = rig.Driver();
    CStuckTimer stuck;
    rig.Board().Io().Map(0x42, 1, &stuck);
    uint32_t first = 0, second = 0;
    driver.MeasureCpuClock(&first, &second);
    EXPECT_EQ(second, 0u);  // no clock could be measured
}

}  // namespace

namespace {

// A device handle that was closed takes no more requests, though the last request went to it.
TEST(DriverConnection, ClosedDeviceHandleIsRefused) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CDriver& driver = rig.Driver();
    const Handle device = driver.deviceHandle;
    uint32_t in = 0x80;
    uint32_t out[2] = {};
    DWORD returned = 0;
    const DWORD code = DriverCode(DriverFlavor::Nt, DriverRequest::ReadPortByte);
    ASSERT_TRUE(rig.Os().DeviceIoControl(device, code, &in, sizeof(in), out, sizeof(out), &returned));
    ASSERT_TRUE(driver.Close());
    EXPECT_FALSE(rig.Os().DeviceIoControl(device, code, &in, sizeof(in), out, sizeof(out), &returned));
    EXPECT_EQ(rig.Os().GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
