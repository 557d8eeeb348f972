// The two frequency-table chips against their simulated chips: the row the select code names,
// the software-select write of the ICS951412's read, a chosen row's code in the chip and the
// board's FSB, and a chip that is not there.
#include <gtest/gtest.h>

#include <memory>

#include "pll/pll_factory.h"
#include "pll/pll_freq_table.h"
#include "smbus_rig.h"

namespace {

struct TableCase {
    const char* name;
    PllChipId id;
    const char* model;
    const char* registers;  // over the power-on image; "" for none
    int row;                // the row read
    float fsb, agp, pci;
    int chosenRow;          // written next
    int selectByte;         // the byte holding the code
    int writtenSelect;      // its value after the write
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class FreqTableChips : public ::testing::TestWithParam<TableCase> {};

TEST_P(FreqTableChips, ReadTheRowAndWriteAChosenOne) {
    const TableCase& c = GetParam();
    nlohmann::json chip = {{"address", "0x69"}, {"model", c.model}};
    if (*c.registers) chip["registers"] = c.registers;
    CSmbusRig rig(nlohmann::json::array({chip}));
    std::unique_ptr<CPll> pll(CreatePll(c.id));
    pll->smbus = rig.smbus.get();
    ASSERT_EQ(pll->ReadRegisters(), 1);
    EXPECT_EQ(pll->GetFrequencyIndex(), c.row);
    EXPECT_FLOAT_EQ(pll->fsbMhz, c.fsb);
    EXPECT_FLOAT_EQ(pll->auxMhz, c.fsb);
    EXPECT_FLOAT_EQ(pll->agpMhz, c.agp);
    EXPECT_FLOAT_EQ(pll->pciMhz, c.pci);
    EXPECT_NEAR(rig.Board().FsbMhz(), c.fsb, 1e-3);
    // No FSB setter and no limits: only rows can be chosen.
    EXPECT_EQ(pll->SetFsb(c.fsb + 10), 0);
    EXPECT_FLOAT_EQ(pll->GetFsbMax(), 0.0f);
    EXPECT_EQ(pll->SetFrequencyIndex(-1), 0);
    EXPECT_EQ(pll->SetFrequencyIndex(FrequencyTableOf(pll.get())->rowCount), 0);

    ASSERT_EQ(pll->SetFrequencyIndex(c.chosenRow), 1);
    const float chosen = pll->fsbMhz;
    ASSERT_EQ(pll->WriteRegisters(), 1);
    EXPECT_EQ(rig.IcsChip().Register(c.selectByte), c.writtenSelect);
    EXPECT_NEAR(rig.Board().FsbMhz(), chosen, 1e-3);
    ASSERT_EQ(pll->ReadRegisters(), 1);
    EXPECT_EQ(pll->GetFrequencyIndex(), c.chosenRow);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreqTableChips,
    ::testing::Values(
        // Strap code 7 (200 MHz); the read selects by software, a write sends row 11's code 11.
        TableCase{"Ics951412", 0x1951412, "ics951412", "", 9, 200.0f, 66.67f, 33.34f, 11, 0, 0x8B},
        TableCase{"Ics951412Strap13", 0x1951412, "ics951412", "0d", 3, 136.0f, 68.0f, 34.0f, 0, 0, 0x84},
        // Strap code 3 (133.34 MHz); row 16 is code 2: bits 7:4 = 2, bit 3 software select.
        TableCase{"Ics924801", 0x1924801, "ics924801", "", 9, 133.34f, 66.67f, 33.34f, 16, 4, 0x28},
        // Byte 4 = 0x34: code 3 + 16 = 19, row 10.
        TableCase{"Ics924801Code19", 0x1924801, "ics924801", "ff ff ff ff 34", 10, 133.9f, 68.67f, 33.48f, 1, 4,
                  0x0C}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreqTableChip, Ics951412ReadSelectsBySoftwareFirst) {
    CSmbusRig rig(nlohmann::json::array({{{"address", "0x69"}, {"model", "ics951412"}}}));
    CPllIcs951412 pll;
    pll.smbus = rig.smbus.get();
    ASSERT_EQ(pll.ReadRegisters(), 1);
    const auto& t = rig.IcsChip().Transfers();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_TRUE(t[0].read);
    EXPECT_FALSE(t[1].read);
    EXPECT_TRUE(t[2].read);
    EXPECT_EQ(rig.IcsChip().Register(0) & 0xD0, 0x80);  // bit 7 set, bits 6 and 4 clear
}

TEST(FreqTableChip, AbsentChipIsReportedAndNothingIsWritten) {
    for (PllChipId id : {0x1951412u, 0x1924801u}) {
        CSmbusRig empty(nlohmann::json::array());
        std::unique_ptr<CPll> pll(CreatePll(id));
        pll->smbus = empty.smbus.get();
        EXPECT_EQ(pll->ReadRegisters(), 0) << std::hex << id;
        EXPECT_EQ(pll->SetFrequencyIndex(0), 1);
        EXPECT_EQ(pll->WriteRegisters(), 0) << "no image read";
    }
}

TEST(FreqTableChip, RowOfFsbNamesOneRowOrNone) {
    CPllIcs924801 pll;
    EXPECT_EQ(pll.RowOfFsb(133.34f), 9);
    EXPECT_EQ(pll.RowOfFsb(133.3f), 9);
    EXPECT_EQ(pll.RowOfFsb(133.9f), 10);
    EXPECT_EQ(pll.RowOfFsb(133.62f), -1);
    EXPECT_EQ(pll.RowOfFsb(200.0f), -1);
    EXPECT_EQ(pll.RowOfFsb(-1.0f), -1);
    EXPECT_EQ(pll.NearestRow(1000.0f), 16);
    EXPECT_EQ(pll.FsbList().rfind("66.67, 90.00, 100.00, ", 0), 0u);
}

}  // namespace
