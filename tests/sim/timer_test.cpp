// The board's timer channel 2, the I/O space and the PCI host, as the hardware behaves.
#include <gtest/gtest.h>

#include "sim/sim_board.h"

namespace {

TEST(Timer, Channel2CountsDownAtItsRateWhileGated) {
    CSimBoard board;
    board.PortOut(0x43, 1, 0xB0);
    board.PortOut(0x42, 1, 0xFF);
    board.PortOut(0x42, 1, 0xFF);
    uint16_t loaded = board.Pit().Count();
    board.Clock().Advance(10000000);  // 10 ms, gate still low
    EXPECT_EQ(board.Pit().Count(), loaded);
    board.PortOut(0x61, 1, 0x01);
    board.Clock().Advance(10000000);
    // 10 ms at 1.1931817 MHz: 11931 ticks (plus the access that opened the gate).
    EXPECT_NEAR(0xFFFF - board.Pit().Count(), 11932, 2);
    // Low byte then high byte; the port 0x61 output bit follows terminal count in mode 0.
    uint32_t low = 0, high = 0, speaker = 0;
    board.PortIn(0x42, 1, &low);
    board.PortIn(0x42, 1, &high);
    EXPECT_NEAR(0xFFFF - ((high << 8) | low), 11934, 3);
    board.PortIn(0x61, 1, &speaker);
    EXPECT_EQ(speaker & 0x20, 0u);
    board.Clock().Advance(60000000);
    board.PortIn(0x61, 1, &speaker);
    EXPECT_EQ(speaker & 0x20, 0x20u);
}

TEST(Timer, CountWrapsThroughZero) {
    CSimBoard board;
    board.PortOut(0x61, 1, 0x01);
    board.PortOut(0x43, 1, 0xB0);
    board.PortOut(0x42, 1, 0x10);
    board.PortOut(0x42, 1, 0x00);  // 16
    board.Clock().Advance(20000);  // about 24 ticks
    EXPECT_GT(board.Pit().Count(), 0xFFF0);
}

TEST(IoSpace, UnclaimedPortsReadAllOnes) {
    CSimBoard board;
    uint32_t v = 0;
    board.PortIn(0x1234, 1, &v);
    EXPECT_EQ(v, 0xFFu);
    board.PortIn(0x1234, 4, &v);
    EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST(PciHost, MechanismOneAddressAndData) {
    CSimBoard board;
    auto function = std::make_unique<CSimPciFunction>(PciAddress{0, 31, 3});
    function->SetDword(0x00, 0x24D38086);
    function->SetWritable(0x40, 1, 0x07);
    board.Pci().Add(std::move(function));
    uint32_t v = 0;
    board.PortOut(0xCF8, 4, 0x8000FB00);
    board.PortIn(0xCFC, 4, &v);
    EXPECT_EQ(v, 0x24D38086u);
    board.PortIn(0xCFE, 2, &v);
    EXPECT_EQ(v, 0x24D3u);
    board.PortOut(0xCF8, 4, 0x8000FB40);
    board.PortOut(0xCFC, 4, 0xFFFFFFFF);
    board.PortIn(0xCFC, 4, &v);
    EXPECT_EQ(v, 0x07u);  // only the writable bits took
    // Without the enable bit, or for an absent function, the data port reads all ones.
    board.PortOut(0xCF8, 4, 0x0000FB00);
    board.PortIn(0xCFC, 4, &v);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    board.PortOut(0xCF8, 4, 0x80001000);
    board.PortIn(0xCFC, 4, &v);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    board.Pci().Find(0, 31, 3)->SetVisible(false);
    board.PortOut(0xCF8, 4, 0x8000FB00);
    board.PortIn(0xCFC, 4, &v);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    // Byte accesses to the address port are not the address register on such a machine.
    board.PortIn(0xCF8, 1, &v);
    EXPECT_EQ(v, 0xFFu);
}

}  // namespace
