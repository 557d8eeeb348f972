// Every ICS M / N block chip class against its simulated chip, through CSmbus and the host
// controller model: the decode of a known block (the power-on one and the modes the registers
// switch), the byte-count repair of the short first read, an FSB change and what the write
// leaves in the chip and the board, and a chip that is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "pll/pll_factory.h"
#include "pll/pll_ics_mn_chips.h"
#include "sim/json_util.h"
#include "smbus_rig.h"

namespace {

struct IcsMnChipCase {
    const char* name;
    PllChipId id;
    std::vector<std::pair<int, int>> registers;  // bytes over the power-on image
    int fullCount;
    int countByte;
    float fsb, agp, pci, pcie;  // pcie 0: not decoded
    int agpDivider;
    float fsbTarget;
    std::vector<int> written;  // bytes a write may change (besides 10, 11, 12)
};
void PrintTo(const IcsMnChipCase& c, std::ostream* os) { *os << c.name; }

nlohmann::json ChipAt0x69(const IcsMnChipCase& c) {
    const PllChipRow* row = FindPllChip(c.id);
    std::string model = row->part;
    for (char& ch : model) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    nlohmann::json chip = {{"address", "0x69"}, {"model", model}};
    if (!c.registers.empty()) {
        auto image = FindIcsChipModel(model)->powerOn;
        for (auto [byte, value] : c.registers) image[byte] = static_cast<uint8_t>(value);
        chip["registers"] = HexBytes(image.data(), image.size());
    }
    return nlohmann::json::array({chip});
}

class IcsMnChips : public ::testing::TestWithParam<IcsMnChipCase> {
protected:
    void SetUp() override {
        rig = std::make_unique<CSmbusRig>(ChipAt0x69(GetParam()));
        pll.reset(CreatePll(GetParam().id));
        pll->smbus = rig->smbus.get();
        pll->fsbMhz = 200.0f;  // the processor's bus clock, as the manager hands it over
        ASSERT_EQ(pll->Init(), 1);
        ASSERT_EQ(pll->ReadRegisters(), 1);
    }
    std::unique_ptr<CSmbusRig> rig;
    std::unique_ptr<CPll> pll;
};

TEST_P(IcsMnChips, DecodeTheBlockAsTheChipRunsIt) {
    const IcsMnChipCase& c = GetParam();
    EXPECT_EQ(pll->regCount, c.fullCount);
    EXPECT_NEAR(pll->fsbMhz, c.fsb, 0.01);
    EXPECT_NEAR(pll->agpMhz, c.agp, 0.01);
    EXPECT_NEAR(pll->pciMhz, c.pci, 0.01);
    if (c.pcie > 0) {
        EXPECT_NEAR(pll->pcieMhz, c.pcie, 0.01);
    }
    EXPECT_EQ(pll->GetAgpDivider(), c.agpDivider);
    // What the class decodes is what the chip puts out.
    const IcsChipOutputs& out = rig->IcsChip().Outputs();
    EXPECT_NEAR(pll->fsbMhz, out.fsbMhz, 0.01);
    EXPECT_NEAR(rig->Board().FsbMhz(), out.fsbMhz, 1e-9);
    if (out.agpMhz > 0) {
        EXPECT_NEAR(pll->agpMhz, out.agpMhz, 0.01);
    }
    EXPECT_NEAR(pll->pciMhz, out.pciMhz, 0.01);
}

TEST_P(IcsMnChips, ShortFirstReadIsRepairedOnce) {
    const IcsMnChipCase& c = GetParam();
    const auto& t = rig->IcsChip().Transfers();
    ASSERT_GE(t.size(), 3u);
    // The short block, one write of the bytes up to the count register, the full block.
    EXPECT_TRUE(t[0].read);
    EXPECT_EQ(t[0].bytes, c.countByte + 1);
    EXPECT_FALSE(t[1].read);
    EXPECT_EQ(t[1].bytes, c.countByte + 1);
    EXPECT_TRUE(t[2].read);
    EXPECT_EQ(t[2].bytes, c.fullCount);
    EXPECT_EQ(rig->IcsChip().Register(c.countByte), c.fullCount);
    // Later reads need no repair.
    const size_t before = t.size();
    ASSERT_EQ(pll->ReadRegisters(), 1);
    EXPECT_EQ(rig->IcsChip().Transfers().size(), before + 1);
}

TEST_P(IcsMnChips, FsbChangeReachesTheChipAndTheBoard) {
    const IcsMnChipCase& c = GetParam();
    const auto before = rig->IcsChip().Registers();
    const float agpBefore = pll->agpMhz;
    ASSERT_EQ(pll->SetFsb(c.fsbTarget), 1);
    EXPECT_NEAR(pll->fsbMhz, c.fsbTarget, 0.6f) << "the nearest setting";
    if (pll->GetAgpDivider() == 255) {
        EXPECT_FLOAT_EQ(pll->agpMhz, agpBefore) << "AGP does not follow the VCO";
    }
    const float programmed = pll->fsbMhz;
    ASSERT_EQ(pll->WriteRegisters(), 1);

    CIcsMnChip& chip = rig->IcsChip();
    EXPECT_TRUE(chip.Programmed());
    EXPECT_NEAR(chip.Outputs().fsbMhz, programmed, 0.01);
    EXPECT_NEAR(rig->Board().FsbMhz(), programmed, 0.01);
    for (int i = 0; i < pll->regCount; ++i) {
        const bool mayChange = i == 10 || i == 11 || i == 12 ||
                               std::find(c.written.begin(), c.written.end(), i) != c.written.end();
        if (!mayChange) {
            EXPECT_EQ(chip.Register(i), before[i]) << "byte " << i;
        }
    }
    // The next read sees what was written.
    ASSERT_EQ(pll->ReadRegisters(), 1);
    EXPECT_NEAR(pll->fsbMhz, programmed, 0.01);
}

TEST_P(IcsMnChips, AbsentChipReadsAndWritesNothing) {
    CSmbusRig empty(nlohmann::json::array());
    std::unique_ptr<CPll> missing(CreatePll(GetParam().id));
    missing->smbus = empty.smbus.get();
    missing->fsbMhz = 200.0f;
    EXPECT_EQ(missing->ReadRegisters(), 0);
    EXPECT_EQ(missing->regCount, 0);
    EXPECT_EQ(missing->SetFsb(GetParam().fsbTarget), 0);
    EXPECT_EQ(missing->WriteRegisters(), 0);
}

// Power-on images of the models (sim/ics_mn_chip.cpp) and the modes their bytes switch.
INSTANTIATE_TEST_SUITE_P(
    Table, IcsMnChips,
    ::testing::Values(
        IcsMnChipCase{"Ics952618", 0x1952618, {}, 25, 8, 200.06f, 66.69f, 33.34f, 0, 12, 210.0f, {}},
        // Mode 1: the AGP PLL, reference 19.2 MHz (byte 1 bit 4), M 10, N 34.
        IcsMnChipCase{"Ics952618AgpPll", 0x1952618, {{5, 0x2A}, {6, 0x22}}, 25, 8, 200.06f, 67.2f, 33.6f, 0, 255,
                 230.0f, {5, 6}},
        IcsMnChipCase{"Ics952001", 0x1952001, {}, 24, 8, 133.37f, 66.69f, 33.34f, 0, 12, 150.0f, {}},
        IcsMnChipCase{"Ics954119", 0x1954119, {}, 21, 8, 200.05f, -1.0f, 33.34f, 100.02f, -1, 210.0f, {0}},
        // Dividers from the registers (byte 0 bit 7 clear); PCI fixed at 37.7 by byte 5.
        IcsMnChipCase{"Ics954119Registers", 0x1954119, {{0, 0x02}, {5, 0x08}}, 21, 8, 200.05f, -1.0f, 37.7f, 100.02f, -1,
                 190.0f, {0}},
        IcsMnChipCase{"Ics951416", 0x1951416, {}, 21, 8, 200.05f, -1.0f, 33.34f, 100.02f, -1, 210.0f, {0, 15, 16}},
        IcsMnChipCase{"Ics951001", 0x1951001, {}, 20, 8, 132.95f, 66.48f, 33.24f, 0, 4, 150.0f, {}},
        // Ratio code 12: FSB and AGP both VCO / 3.
        IcsMnChipCase{"Ics951001Code12", 0x1951001, {{10, 12}}, 20, 8, 88.64f, 88.64f, 44.32f, 0, 3, 100.0f, {}},
        IcsMnChipCase{"Ics951402", 0x1951402, {}, 18, 8, 200.06f, 66.69f, 33.34f, 0, 12, 220.0f, {}},
        IcsMnChipCase{"Ics950813", 0x1950813, {}, 14, 8, 200.06f, 66.67f, 33.335f, 0, 255, 220.0f, {}},
        // Byte 7 bits 5:4 = 2 fix AGP at 88 MHz.
        IcsMnChipCase{"Ics950813Fixed88", 0x1950813, {{7, 0x20}}, 14, 8, 200.06f, 88.0f, 44.0f, 0, 255, 220.0f, {}},
        // Byte 7 bit 6: AGP is VCO / 6.
        IcsMnChipCase{"Ics950813Divided", 0x1950813, {{7, 0x40}}, 14, 8, 200.06f, 133.37f, 66.69f, 0, 6, 220.0f, {}},
        IcsMnChipCase{"Ics950224", 0x1950224, {}, 24, 8, 200.06f, 66.6f, 33.3f, 0, 255, 220.0f, {5}},
        IcsMnChipCase{"Ics950224Divided", 0x1950224, {{4, 0x00}}, 24, 8, 200.06f, 66.69f, 33.34f, 0, 12, 220.0f, {5}},
        IcsMnChipCase{"Ics950403", 0x1950403, {}, 25, 6, 200.06f, 66.69f, 33.34f, 0, 12, 220.0f, {}},
        IcsMnChipCase{"Ics950403Fixed75", 0x1950403, {{21, 0x02}}, 25, 6, 200.06f, 75.4f, 37.7f, 0, 255, 220.0f, {}},
        IcsMnChipCase{"Ics950405", 0x1950405, {}, 25, 6, 200.06f, 66.0f, 33.0f, 0, 255, 220.0f, {}},
        IcsMnChipCase{"Ics950405Divided", 0x1950405, {{9, 0x40}}, 25, 6, 200.06f, 133.37f, 66.69f, 0, 6, 220.0f, {}},
        IcsMnChipCase{"Ics950220", 0x1950220, {}, 24, 8, 200.06f, 66.69f, 33.34f, 0, 12, 220.0f, {}},
        IcsMnChipCase{"Ics950220Fixed64", 0x1950220, {{4, 0x80}}, 24, 8, 200.06f, 64.0f, 32.0f, 0, 255, 220.0f, {}},
        IcsMnChipCase{"Ics924802", 0x1924802, {}, 25, 8, 133.37f, 66.69f, 33.34f, 0, 12, 150.0f, {}},
        IcsMnChipCase{"Ics950211", 0x1950211, {}, 24, 8, 166.61f, 66.64f, 33.32f, 0, 10, 180.0f, {}},
        IcsMnChipCase{"Ics950211Fixed64", 0x1950211, {{4, 0x00}}, 24, 8, 166.61f, 64.0f, 32.0f, 0, 255, 180.0f, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IcsMnChip, Ics951416SetPcieMovesOnlyTheSecondVco) {
    CSmbusRig rig(nlohmann::json::array({{{"address", "0x69"}, {"model", "ics951416"}}}));
    CPllIcs951416 pll;
    pll.smbus = rig.smbus.get();
    ASSERT_EQ(pll.ReadRegisters(), 1);
    const float fsb = pll.fsbMhz;
    EXPECT_FLOAT_EQ(pll.GetPcieMin(), 50.0f);
    EXPECT_FLOAT_EQ(pll.GetPcieMax(), 200.0f);
    ASSERT_EQ(pll.SetPcie(110.0f), 1);
    EXPECT_NEAR(pll.pcieMhz, 110.0f, 0.1f);
    EXPECT_FLOAT_EQ(pll.fsbMhz, fsb);
    ASSERT_EQ(pll.WriteRegisters(), 1);
    EXPECT_NEAR(rig.IcsChip().Outputs().pcieMhz, pll.pcieMhz, 0.01);
    EXPECT_NEAR(rig.Board().pcieMhz, pll.pcieMhz, 0.01);
    EXPECT_NEAR(rig.Board().FsbMhz(), fsb, 0.01);
    EXPECT_TRUE(rig.IcsChip().Register(0) & 0x80);
    ASSERT_EQ(pll.SetPcie(500.0f), 1);  // clamped to 200
    EXPECT_NEAR(pll.pcieMhz, 200.0f, 0.2f);
}

TEST(IcsMnChip, Ics952618SetAgpProgramsTheAgpPllOnly) {
    CSmbusRig rig(nlohmann::json::array(
        {{{"address", "0x69"}, {"model", "ics952618"}, {"registers", "00 ff ff 7f ff 2a 22"}}}));
    CPllIcs952618 pll;
    pll.smbus = rig.smbus.get();
    ASSERT_EQ(pll.ReadRegisters(), 1);
    ASSERT_EQ(pll.SetAgp(72.0f), 1);
    EXPECT_NEAR(pll.agpMhz, 72.0f, 0.5f);
    ASSERT_EQ(pll.WriteRegisters(), 1);
    EXPECT_NEAR(rig.IcsChip().Outputs().agpMhz, pll.agpMhz, 0.01);
    EXPECT_EQ(rig.IcsChip().Register(5) & 0x60, 0x20) << "the mode bits are not written";
}

TEST(IcsMnChip, Ics950224SetAgpWritesTheFrequencyRegister) {
    CSmbusRig rig(nlohmann::json::array({{{"address", "0x69"}, {"model", "ics950224"}}}));
    CPllIcs950224 pll;
    pll.smbus = rig.smbus.get();
    ASSERT_EQ(pll.ReadRegisters(), 1);
    ASSERT_EQ(pll.SetAgp(75.0f), 1);
    EXPECT_EQ(pll.agpRegister, 122);  // 75 x 1.6366612 = 122.7
    EXPECT_NEAR(pll.agpMhz, 122 * 0.611f, 1e-3);
    // A value past the register's byte would wrap to a slow clock: refused, nothing changed.
    EXPECT_EQ(pll.SetAgp(200.0f), 0);
    EXPECT_EQ(pll.agpRegister, 122);
    ASSERT_EQ(pll.WriteRegisters(), 1);
    EXPECT_EQ(rig.IcsChip().Register(5), 122);
    EXPECT_NEAR(rig.Board().agpMhz, 122 * 0.611, 1e-3);
}

TEST(IcsMnChip, Ics954119DividersFollowTheBusClockAtInit) {
    CSmbusRig rig(nlohmann::json::array({{{"address", "0x69"}, {"model", "ics954119"}}}));
    CPllIcs954119 pll;
    pll.smbus = rig.smbus.get();
    pll.fsbMhz = 100.0f;  // a bus clock of 100 MHz: e = 1000 / 100 = 10
    ASSERT_EQ(pll.Init(), 1);
    EXPECT_EQ(pll.cpuDivider, 10);
    EXPECT_EQ(pll.pcieDivider, 20);  // mode 2: q = 2e
    EXPECT_EQ(pll.pciDivider, 60);   // r = 3q
    // A later read keeps them.
    ASSERT_EQ(pll.ReadRegisters(), 1);
    EXPECT_EQ(pll.cpuDivider, 10);
    EXPECT_NEAR(pll.fsbMhz, 100.02f, 0.01);
}

}  // namespace
