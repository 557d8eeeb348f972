// The real machine's backend on the real file primitives, over a fake tree of the kernel's
// files: MSRs at their index in the MSR file, configuration space at the offset and width
// asked, physical memory mapped at its address, ports at the width asked (nothing touches
// this machine).
#include <gtest/gtest.h>

#include "driver/native/native_hardware.h"
#include "fake_sysfs.h"

namespace {

TEST(NativeHardware, MissingDevicesAreNamed) {
    CFakeTree tree;
    tree.Remove("/dev/mem");
    tree.Remove("/dev/cpu/0/msr");
    CFakeMachine machine(tree);
    CNativeHardware hardware(machine);
    ASSERT_EQ(hardware.Notes().size(), 1u);
    EXPECT_NE(hardware.Notes()[0].find("/dev/mem does not exist"), std::string::npos) << hardware.Notes()[0];
    uint64_t msr = 0;
    EXPECT_FALSE(hardware.ReadMsr(0, 0x1B, &msr));
    uint8_t byte = 0;
    EXPECT_FALSE(hardware.ReadPhysical(0xF0000, &byte, 1));
    EXPECT_FALSE(hardware.WritePhysicalDword(0x1000, 0));
}

TEST(NativeHardware, OffsetsAreAddresses) {
    CFakeTree tree;
    std::string msrFile(0x20, '\0');
    msrFile[0x1B] = 0x09;
    tree.WriteFile("/dev/cpu/0/msr", msrFile + std::string(8, '\0'));
    std::string mem(0x2000, '\0');
    mem.replace(0x1CF8, 4, "\x11\x22\x33\x44");
    tree.WriteFile("/dev/mem", mem);
    CFakeMachine machine(tree);
    CNativeHardware hardware(machine);
    EXPECT_TRUE(hardware.Notes().empty());

    uint64_t msr = 0;
    ASSERT_TRUE(hardware.ReadMsr(0, 0x1B, &msr));
    EXPECT_EQ(msr & 0xFF, 0x09u);
    ASSERT_TRUE(hardware.WriteMsr(0, 0x10, 0x0102030405060708ull));
    ASSERT_TRUE(hardware.ReadMsr(0, 0x10, &msr));
    EXPECT_EQ(msr, 0x0102030405060708ull);
    EXPECT_FALSE(hardware.ReadMsr(1, 0x1B, &msr));  // no such processor

    uint8_t four[4] = {};
    ASSERT_TRUE(hardware.ReadPhysical(0x1CF8, four, 4));
    EXPECT_EQ(four[0], 0x11);
    EXPECT_EQ(four[3], 0x44);
    ASSERT_TRUE(hardware.WritePhysicalDword(0x1100, 0xCAFEF00D));
    ASSERT_TRUE(hardware.ReadPhysical(0x1100, four, 4));
    EXPECT_EQ(four[0], 0x0D);
    EXPECT_EQ(four[3], 0xCA);
    // The local APIC belongs to the kernel's timer: never read or written.
    EXPECT_FALSE(hardware.ReadPhysical(0xFEE00390, four, 4));
    EXPECT_FALSE(hardware.WritePhysicalDword(0xFEE00320, 0));
}

// Ports outside the configuration pair reach the machine once, at the width asked.
TEST(NativeHardware, PortsAtTheirWidth) {
    CFakeTree tree;
    CFakeMachine machine(tree);
    machine.portValues = {{0x80, 0xBEEF}, {0xE000, 0x12345678}};
    CNativeHardware hardware(machine);
    uint32_t value = 0;
    const struct { uint16_t port; int size; uint32_t expected; } reads[] = {
        {0x80, 1, 0xEF},
        {0x80, 2, 0xBEEF},
        {0xE000, 4, 0x12345678},
        {0xCF7, 1, 0xFF},  // just below the pair: an ordinary port
    };
    for (const auto& r : reads) {
        machine.ports.clear();
        ASSERT_TRUE(hardware.PortIn(r.port, r.size, &value));
        EXPECT_EQ(value, r.expected);
        ASSERT_EQ(machine.ports.size(), 1u);
        EXPECT_EQ(machine.ports[0], (PortAccess{false, r.port, r.size, r.expected}));
    }
    machine.ports.clear();
    ASSERT_TRUE(hardware.PortOut(0xE004, 4, 0xA1B2C3D4));
    ASSERT_TRUE(hardware.PortOut(0xE002, 2, 0x1234));
    EXPECT_EQ(machine.ports, (std::vector<PortAccess>{{true, 0xE004, 4, 0xA1B2C3D4}, {true, 0xE002, 2, 0x1234}}));
    EXPECT_FALSE(hardware.PortIn(0x80, 3, &value));
}

// Configuration cycles of listed functions go through their configuration file, at the
// offset and width of the program's data port access.
TEST(NativeHardware, ListedFunctionsThroughTheirConfigurationFile) {
    CFakeTree tree;
    tree.AddFunction("0000:00:1f.0", 0x8086, 0x24D0, 0x060100);
    tree.SetConfig("0000:00:1f.0", 0xF0, "\xA0\xA1\xA2\xA3");
    CFakeMachine machine(tree);
    CNativeHardware hardware(machine);
    uint32_t value = 0;
    const uint32_t lpc = 0x80000000u | 31 << 11;
    hardware.PortOut(0xCF8, 4, lpc);
    hardware.PortIn(0xCFC, 4, &value);
    EXPECT_EQ(value, 0x24D08086u);
    hardware.PortOut(0xCF8, 4, lpc | 0xF0);
    hardware.PortIn(0xCFE, 2, &value);
    EXPECT_EQ(value, 0xA3A2u);
    hardware.PortIn(0xCFD, 1, &value);
    EXPECT_EQ(value, 0xA1u);
    hardware.PortOut(0xCFF, 1, 0x5A);
    hardware.PortOut(0xCFC, 2, 0xBBCC);
    EXPECT_EQ(tree.Config("0000:00:1f.0").substr(0xF0, 4), "\xCC\xBB\xA2\x5A");
    EXPECT_TRUE(machine.ports.empty());  // all of it through the file
}

}  // namespace
