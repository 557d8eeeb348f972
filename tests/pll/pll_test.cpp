// The plain CPll (a chip the program does not know): the raw block read, the image copy and
// raw write, the dump, and the operations that answer "not supported".
#include <gtest/gtest.h>

#include <cstdio>

#include "pll/pll.h"
#include "smbus_rig.h"

namespace {

std::string Dump(CPll& pll) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    pll.DumpRegisters(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(Pll, PlainChipReadsRawAndSupportsNothingElse) {
    CSmbusRig rig(ChipOnTheBus());
    ASSERT_TRUE(rig.detected);
    CPll pll;
    pll.smbus = rig.smbus.get();
    pll.fsbMhz = 200.0f;
    ASSERT_EQ(pll.ReadRegisters(), 1);
    EXPECT_EQ(pll.regCount, 25);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(pll.regs[i], rig.Chip().Register(i)) << i;
    EXPECT_FLOAT_EQ(pll.fsbMhz, 200.0f);  // nothing decoded

    EXPECT_EQ(pll.WriteRegisters(), 0);
    EXPECT_EQ(pll.SetFsb(210.0f), 0);
    EXPECT_EQ(pll.SetAgp(70.0f), 0);
    EXPECT_EQ(pll.SetPcie(100.0f), 0);
    EXPECT_EQ(pll.GetAgpDivider(), -1);
    EXPECT_EQ(pll.GetPcieDivider(), -1);
    EXPECT_EQ(pll.GetFsbMode(), 0);
    EXPECT_EQ(pll.GetFrequencyIndex(), -1);
    EXPECT_EQ(pll.SetFrequencyIndex(3), 0);
    EXPECT_EQ(pll.Init(), 1);
    for (float (CPll::*range)() : {&CPll::GetFsbMin, &CPll::GetFsbMax, &CPll::GetAgpMin, &CPll::GetAgpMax,
                                   &CPll::GetPcieMin, &CPll::GetPcieMax})
        EXPECT_FLOAT_EQ((pll.*range)(), 0.0f);
    EXPECT_EQ(rig.BlockWrites(), 0);
}

TEST(Pll, DumpShowsIndexesThenBytes) {
    CPll pll;
    EXPECT_EQ(Dump(pll), "\n\n");  // nothing read
    pll.regCount = 25;
    for (int i = 0; i < 25; ++i) pll.regs[i] = static_cast<uint8_t>(i * 11);
    std::string indexes, bytes;
    char cell[16];
    for (int i = 0; i < 25; ++i) {
        std::snprintf(cell, sizeof(cell), "%02d ", i);
        indexes += cell;
        std::snprintf(cell, sizeof(cell), "%02X ", i * 11 & 0xFF);
        bytes += cell;
    }
    EXPECT_EQ(Dump(pll), indexes + "\n" + bytes + "\n");
    EXPECT_EQ(indexes.substr(0, 6), "00 01 ");
    EXPECT_EQ(indexes.substr(indexes.size() - 3), "24 ");
}

TEST(Pll, GetAndSetRegistersWorkOnTheImageReadLast) {
    CSmbusRig rig(ChipOnTheBus());
    ASSERT_TRUE(rig.detected);
    CPll pll;
    pll.smbus = rig.smbus.get();
    uint8_t image[64] = {};
    EXPECT_EQ(pll.GetRegisters(image), 0);
    EXPECT_EQ(pll.SetRegisters(image, 1), 0);  // no image read yet
    ASSERT_EQ(pll.ReadRegisters(), 1);
    ASSERT_EQ(pll.GetRegisters(image), 25);
    EXPECT_EQ(image[8], 25);

    // One byte more than was read is refused and sends nothing.
    EXPECT_EQ(pll.SetRegisters(image, 26), 0);
    EXPECT_EQ(pll.SetRegisters(image, -1), 0);
    EXPECT_EQ(rig.BlockWrites(), 0);

    // The whole image, with the VCO enabled at M 5, N 481.
    image[10] |= 0x80;
    image[11] = 0x85;
    image[12] = 0xE1;
    ASSERT_EQ(pll.SetRegisters(image, 25), 1);
    ASSERT_EQ(rig.BlockWrites(), 1);
    EXPECT_EQ(rig.Chip().Transfers().back().bytes, 25);
    EXPECT_EQ(rig.Chip().Register(11), 0x85);
    EXPECT_NEAR(rig.Board().FsbMhz(), 250.0568, 1e-3);
}

TEST(Pll, ChipWithoutAnSmbusReadsNothing) {
    CPll pll;
    EXPECT_EQ(pll.ReadRegisters(), 0);
    EXPECT_EQ(pll.regCount, 0);
}

}  // namespace
