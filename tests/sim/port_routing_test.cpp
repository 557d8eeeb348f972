// Which device answers a port: the I/O space's ranges (a later mapping over the same ports
// wins, unmapping shows what lay below) and the PCI host's data window, which follows the
// address register and the functions present.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/io_space.h"
#include "sim/pci_host.h"

namespace {

// Answers every read with its own tag and keeps the last write.
class CTaggedDevice : public CIoDevice {
public:
    explicit CTaggedDevice(uint32_t tag) : tag(tag) {}
    uint32_t In(uint16_t, int) override { return tag; }
    void Out(uint16_t port, int, uint32_t value) override { written.push_back({port, value}); }
    uint32_t tag;
    std::vector<std::pair<uint16_t, uint32_t>> written;
};

TEST(IoSpace, UnclaimedPortsReadAllOnesAtEveryWidthAndIgnoreWrites) {
    CIoSpace io;
    CTaggedDevice device(0x12345678);
    io.Map(0x100, 8, &device);
    EXPECT_EQ(io.In(0x0FF, 1), 0xFFu);
    EXPECT_EQ(io.In(0x108, 2), 0xFFFFu);
    EXPECT_EQ(io.In(0x200, 4), 0xFFFFFFFFu);
    io.Out(0x108, 1, 0);
    EXPECT_TRUE(device.written.empty());
    // A claimed port gives the device's answer cut to the width.
    EXPECT_EQ(io.In(0x107, 1), 0x78u);
    EXPECT_EQ(io.In(0x100, 2), 0x5678u);
}

TEST(IoSpace, LaterMappingWinsAndUnmappingShowsTheOneBelow) {
    CIoSpace io;
    CTaggedDevice low(1), high(2);
    io.Map(0x400, 0x20, &low);
    EXPECT_EQ(io.DeviceAt(0x410), &low);  // looked up once before the change
    io.Map(0x410, 0x08, &high);
    EXPECT_EQ(io.DeviceAt(0x40F), &low);
    EXPECT_EQ(io.DeviceAt(0x410), &high);
    EXPECT_EQ(io.DeviceAt(0x417), &high);
    EXPECT_EQ(io.DeviceAt(0x418), &low);
    io.UnmapRange(0x410, 0x08, &high);
    EXPECT_EQ(io.DeviceAt(0x410), &low);
    // The same range mapped again moves to the top.
    io.Map(0x410, 0x08, &high);
    io.Map(0x400, 0x20, &low);
    EXPECT_EQ(io.DeviceAt(0x410), &low);
    io.Unmap(&low);
    EXPECT_EQ(io.DeviceAt(0x410), &high);
    EXPECT_EQ(io.DeviceAt(0x400), nullptr);
}

TEST(IoSpace, RangeAtTheTopOfThePortSpaceStopsAtItsEnd) {
    CIoSpace io;
    CTaggedDevice device(7);
    io.Map(0xFFF0, 0x10, &device);
    EXPECT_EQ(io.DeviceAt(0xFFFF), &device);
    EXPECT_EQ(io.DeviceAt(0x0000), nullptr);
    EXPECT_EQ(io.DeviceAt(0xFFEF), nullptr);
}

TEST(IoSpace, ManyRangesStillAnswerEachFromItsOwnDevice) {
    CIoSpace io;
    std::vector<std::unique_ptr<CTaggedDevice>> devices;
    for (uint32_t i = 0; i < 300; ++i) {
        devices.push_back(std::make_unique<CTaggedDevice>(i));
        io.Map(static_cast<uint16_t>(0x1000 + 4 * i), 4, devices.back().get());
    }
    for (uint32_t i : {0u, 1u, 254u, 255u, 299u}) EXPECT_EQ(io.In(static_cast<uint16_t>(0x1000 + 4 * i + 3), 4), i);
    EXPECT_EQ(io.DeviceAt(0x1000 + 4 * 300), nullptr);
    // Back below the limit: the remaining ranges keep their devices.
    for (uint32_t i = 100; i < 300; ++i) io.Unmap(devices[i].get());
    EXPECT_EQ(io.In(0x1000 + 4 * 99, 4), 99u);
    EXPECT_EQ(io.DeviceAt(0x1000 + 4 * 100), nullptr);
}

// A function that answers with its tag in every register.
class CTaggedFunction : public CSimPciFunction {
public:
    CTaggedFunction(PciAddress address, uint32_t tag) : CSimPciFunction(address), tag(tag) {}
    uint32_t ReadConfig(uint8_t) override { return tag; }
    uint32_t tag;
};

TEST(PciHost, DataWindowFollowsTheAddressRegisterAndTheFunctionsPresent) {
    CIoSpace io;
    CPciHost host;
    host.Attach(io);
    host.Add(std::make_unique<CTaggedFunction>(PciAddress{0, 0, 0}, 0x11111111));
    io.Out(0xCF8, 4, 0x80000000u);
    EXPECT_EQ(io.In(0xCFC, 4), 0x11111111u);
    // Disabled, or addressing an empty slot: all ones.
    io.Out(0xCF8, 4, 0x00000000u);
    EXPECT_EQ(io.In(0xCFC, 4), 0xFFFFFFFFu);
    io.Out(0xCF8, 4, 0x80000800u);  // device 1
    EXPECT_EQ(io.In(0xCFC, 4), 0xFFFFFFFFu);
    // A function added behind the selected address answers at once...
    host.Add(std::make_unique<CTaggedFunction>(PciAddress{0, 1, 0}, 0x22222222));
    EXPECT_EQ(io.In(0xCFC, 4), 0x22222222u);
    // ...and one put in place of it answers instead.
    host.Add(std::make_unique<CTaggedFunction>(PciAddress{0, 1, 0}, 0x33333333));
    EXPECT_EQ(io.In(0xCFE, 2), 0x3333u);
}

}  // namespace
