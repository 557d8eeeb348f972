// The real machine's backend reads ports, memory and MSRs at the offsets the kernel's device
// files use; plain files stand in for the devices here (nothing touches this machine).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "driver/native/native_hardware.h"
#include "support/test_support.h"

namespace {

TEST(NativeHardware, MissingDevicesAreNamed) {
    CNativeHardware hardware("/nonexistent/port", "/nonexistent/mem", "/nonexistent/cpu");
    EXPECT_NE(hardware.Problem().find("/nonexistent/port"), std::string::npos);
    uint32_t value = 7;
    EXPECT_FALSE(hardware.PortIn(0x61, 1, &value));
    EXPECT_FALSE(hardware.PortOut(0x80, 1, 0));
    uint64_t msr = 0;
    EXPECT_FALSE(hardware.ReadMsr(0, 0x1B, &msr));
}

TEST(NativeHardware, OffsetsAreAddresses) {
    std::string dir = MakeTempDir();
    std::string bytes(0x1000, '\0');
    bytes[0xCF8] = 0x11;
    bytes[0xCF9] = 0x22;
    bytes[0xCFA] = 0x33;
    bytes[0xCFB] = 0x44;
    std::string port = WriteTextFile(dir, "port", bytes);
    std::string mem = WriteTextFile(dir, "mem", bytes);
    ::mkdir((dir + "/cpu").c_str(), 0700);
    ::mkdir((dir + "/cpu/0").c_str(), 0700);
    std::string msrFile(0x20, '\0');
    msrFile[0x1B] = 0x09;
    WriteTextFile(dir + "/cpu/0", "msr", msrFile + std::string(8, '\0'));

    CNativeHardware hardware(port, mem, dir + "/cpu");
    EXPECT_TRUE(hardware.Problem().empty());
    uint32_t value = 0;
    ASSERT_TRUE(hardware.PortIn(0xCF8, 4, &value));
    EXPECT_EQ(value, 0x44332211u);  // the bytes of the following ports, little end first
    ASSERT_TRUE(hardware.PortOut(0x80, 2, 0xBEEF));
    ASSERT_TRUE(hardware.PortIn(0x80, 2, &value));
    EXPECT_EQ(value, 0xBEEFu);
    uint8_t four[4] = {};
    ASSERT_TRUE(hardware.ReadPhysical(0xCF8, four, 4));
    EXPECT_EQ(four[3], 0x44);
    ASSERT_TRUE(hardware.WritePhysicalDword(0x100, 0xCAFEF00D));
    ASSERT_TRUE(hardware.ReadPhysical(0x100, four, 4));
    EXPECT_EQ(four[0], 0x0D);
    uint64_t msr = 0;
    ASSERT_TRUE(hardware.ReadMsr(0, 0x1B, &msr));
    EXPECT_EQ(msr & 0xFF, 0x09u);
    EXPECT_FALSE(hardware.ReadMsr(1, 0x1B, &msr));  // no such processor
}

}  // namespace
