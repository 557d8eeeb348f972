// The clock chips of families 2 to 4 against their simulated parts, through CSmbus and the
// ICH host controller model: what each class decodes from the power-on block, what a new FSB
// does to the chip and the board, and the protocol details a mistake in would break the
// transfer (word access only in word mode, the load bits, the 5 MHz steps).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "decoded_clocks.h"
#include "pll/pll_2660850.h"
#include "pll/pll_2862410.h"
#include "pll/pll_4000115.h"
#include "pll/pll_direct_ratio.h"
#include "pll/pll_factory.h"
#include "pll/pll_manager.h"
#include "pll/pll_word_access.h"
#include "sim/block_clock_chips.h"
#include "sim/smbus_block_device.h"
#include "sim/three_pll_chip.h"
#include "sim/word_access_chip.h"
#include "smbus_rig.h"

namespace {

nlohmann::json ChipModel(const std::string& model, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json chip = {{"address", "0x69"}, {"model", model}};
    chip.update(extra);
    return nlohmann::json::array({chip});
}

// One chip class on its simulated part, brought up as the manager does.
struct ChipRig {
    ChipRig(PllChipId id, const std::string& model, nlohmann::json extra = nlohmann::json::object())
        : rig(ChipModel(model, std::move(extra))), pll(CreatePll(id)) {
        pll->smbus = rig.smbus.get();
        pll->fsbMhz = 200.0f;  // the measured bus clock the manager hands over
        rig.Board().OnFsbChange([this](double mhz) { fsbChanges.push_back(mhz); });
    }
    ~ChipRig() { delete pll; }
    CSimSmbusClockChip& Chip() { return *dynamic_cast<CSimSmbusClockChip*>(rig.Board().Smbus().DeviceAt(0x69)); }
    int RegisterWrites() {
        int n = 0;
        for (const auto& t : Chip().Transfers()) n += !t.read && t.reg >= 0;
        return n;
    }
    CSmbusRig rig;
    CPll* pll;
    std::vector<double> fsbChanges;
};

struct ChipCase {
    PllChipId id;
    const char* model;
    DecodedClocks clocks;
    float newFsb;     // asked of SetFsb
    double reached;   // what the chip then runs at
};
void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.model; }

class FamilyChip : public ::testing::TestWithParam<ChipCase> {};

TEST_P(FamilyChip, DecodesThePowerOnBlockAndMovesTheBoardToANewFsb) {
    const ChipCase& c = GetParam();
    ChipRig r(c.id, c.model);
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    ExpectDecoded(*r.pll, c.clocks);
    // The chip and the board run the decoded clock.
    EXPECT_NEAR(r.rig.Board().FsbMhz(), c.clocks.fsb, 0.01);

    ASSERT_EQ(r.pll->SetFsb(c.newFsb), 1);
    EXPECT_NEAR(r.pll->fsbMhz, c.reached, 0.01);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), c.clocks.fsb, 0.01) << "a setter never reaches the chip";
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), c.reached, 0.01);
    EXPECT_NEAR(r.rig.Board().Processor(0)->CoreMhz(), 14 * c.reached, 0.1);
    // Read back, the chip holds what was programmed.
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_NEAR(r.pll->fsbMhz, c.reached, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Families, FamilyChip,
    ::testing::Values(
        // word access: FSB = (N1 + N2 + 4) / 2 x 24 / (M + 2), ratio 6
        ChipCase{0x2360408, "clock-2360408", {200.0, 66.667, 33.333, kNa, 6, 90, 266}, 210, 210.5},
        ChipCase{0x2360408, "clock-2360408", {200.0, 66.667, 33.333, kNa, 6, 90, 266}, 300, 266.5},  // clamped
        ChipCase{0x2360802, "clock-2360802", {200.0, 66.667, 33.333, kNa, 6, 100, 400}, 210, 210.0},
        ChipCase{0x2560266, "clock-2560266", {200.0, 66.667, 33.333, kNa, 6, 50, 233}, 210, 209.0},
        // three PLLs: VCO1 400 / 2, PCI Express from PLL 2
        ChipCase{0x2862410, "clock-2862410", {200.0, kNa, 33.34, 100.0, -1, 100, 500}, 212, 212.0},
        // direct ratio: N 50 x reference / M 24, AGP ratio 3
        ChipCase{0x3283300, "clock-3283300", {199.990, 66.663, 33.332, kNa, -1, 100, 400}, 210, 209.269},
        ChipCase{0x3283470, "clock-3283470", {200.033, 66.678, 33.339, kNa, -1, 66.67, 300}, 210, 209.315},
        ChipCase{0x3283460, "clock-3283460", {200.033, 66.678, 33.339, kNa, -1, 66.67, 300}, 210, 211.235},
        // two banks: N 150 x 200 / 150
        ChipCase{0x4000115, "clock-4000115", {200.0, kNa, 33.34, 100.0, -1, 100, 400}, 240, 240.0}));

TEST(FamilyChipAbsent, EveryClassFailsItsFirstTransferWithoutAChip) {
    for (PllChipId id : {0x2360408u, 0x2360802u, 0x2560266u, 0x3283300u, 0x3283460u, 0x3283470u, 0x4000115u,
                         0x2660850u, 0x2862410u}) {
        CSmbusRig rig(nlohmann::json::array());
        CPll* pll = CreatePll(id);
        pll->smbus = rig.smbus.get();
        // The classes that read at Init fail there; the others on their first read.
        const bool initReads = id == 0x2360408 || id == 0x2360802 || id == 0x2560266 || id == 0x2660850;
        if (initReads) {
            EXPECT_EQ(pll->Init(), 0) << std::hex << id;
        } else {
            EXPECT_EQ(pll->ReadRegisters(), 0) << std::hex << id;
        }
        delete pll;
    }
}

// The word-access chips send bytes 0 to 16 of their block back to switch into word access,
// the init-only chip sends its set-up as bytes 0 to 16: a chip whose block is shorter gets
// nothing it never gave, and the start fails.
TEST(FamilyChipShortBlock, ClassesThatSendBytesZeroToSixteenNeedThemFromTheChip) {
    for (PllChipId id : {0x2360408u, 0x2360802u, 0x2560266u, 0x2660850u}) {
        for (int bytes : {16, 17}) {
            CSmbusRig rig(ChipModel("block-device", {{"blocks", {{"0x00", std::vector<int>(bytes, 0xFF)}}}}));
            auto& device = dynamic_cast<CSimBlockDevice&>(*rig.Board().Smbus().DeviceAt(0x69));
            CPll* pll = CreatePll(id);
            pll->smbus = rig.smbus.get();
            EXPECT_EQ(pll->Init(), bytes == 17 ? 1 : 0) << std::hex << id << std::dec << ", " << bytes << " bytes";
            pll->Shutdown();
            // Only the init-only chip writes at Init, and only the whole set-up; the end of the
            // run leaves a chip that did not start alone.
            EXPECT_EQ(device.completedWrites, bytes == 17 && id == 0x2660850 ? 1 : 0) << std::hex << id;
            delete pll;
        }
    }
}

// A word-access read that misses a register leaves no fields to write: a write then sends
// nothing (the 2360408 class reads 40 registers, the 2560266 part has 37).
TEST(WordAccessChip, ReadThatMissesARegisterIsNotFollowedByAWrite) {
    ChipRig r(0x2360408, "clock-2560266");
    auto& chip = dynamic_cast<CSimWordAccessChip&>(r.Chip());
    ASSERT_EQ(r.pll->Init(), 1);
    EXPECT_EQ(r.pll->ReadRegisters(), 0);
    EXPECT_FALSE(chip.WordAccess());
    const int writes = r.RegisterWrites();
    const size_t transfers = chip.Transfers().size();
    r.pll->SetFsb(210);
    EXPECT_EQ(r.pll->WriteRegisters(), 0);
    EXPECT_EQ(chip.Transfers().size(), transfers);
    EXPECT_EQ(r.RegisterWrites(), writes);
    EXPECT_TRUE(r.fsbChanges.empty());
}

// Word access works only while the chip is switched into it, and the class leaves the chip
// in its normal mode after every read and write (the next run's block read depends on it).
TEST(WordAccessChip, ModeIsRestoredAfterEveryTransferAndBlockReadsStillWork) {
    for (auto [id, model] : {std::pair{0x2360408u, "clock-2360408"}, std::pair{0x2360802u, "clock-2360802"},
                             std::pair{0x2560266u, "clock-2560266"}}) {
        ChipRig r(id, model);
        auto& chip = dynamic_cast<CSimWordAccessChip&>(r.Chip());
        ASSERT_EQ(r.pll->Init(), 1) << model;
        ASSERT_EQ(r.pll->ReadRegisters(), 1) << model;
        EXPECT_FALSE(chip.WordAccess()) << model;
        ASSERT_EQ(r.pll->SetFsb(205), 1);
        ASSERT_EQ(r.pll->WriteRegisters(), 1);
        EXPECT_FALSE(chip.WordAccess()) << model;
        // In normal mode a word read is refused, a block read answers.
        uint16_t word = 0;
        EXPECT_EQ(r.rig.smbus->ReadWord(0x69, 18, &word), 0) << model;
        uint8_t block[32];
        EXPECT_GT(r.rig.smbus->ReadBlock(0x69, 0, block), 0) << model;
        r.pll->Shutdown();
        EXPECT_FALSE(chip.WordAccess()) << model;
    }
}

TEST(WordAccessChip, DividersWrittenWithoutTheEnableBitAreIgnoredByThePart) {
    // The part ignores divider writes unless register 31 bit 0 is set first: a class that
    // skipped it would leave the FSB where it was.
    ChipRig r(0x2360408, "clock-2360408");
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    ASSERT_EQ(r.pll->SetFsb(220), 1);
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), 220.5, 0.01);
    // Both control bits cleared themselves; the AGP selection stayed.
    EXPECT_EQ(r.Chip().Register(31), 4 << 3);
}

TEST(WordAccessChip, FixedAgpSelectionsAndTheirDivider) {
    struct Case {
        PllChipId id;
        const char* model;
        uint8_t reg31;
        double agp, pci;
    };
    for (const Case& c : {Case{0x2360408, "clock-2360408", 5 << 3, 88.0, 44.0},
                          Case{0x2360408, "clock-2360408", 7 << 3, 66.67, 33.335},
                          Case{0x2360802, "clock-2360802", 5 << 2, 66.67, 33.335},
                          Case{0x2360802, "clock-2360802", 7 << 2, 88.0, 44.0}}) {
        ChipRig r(c.id, c.model);
        r.Chip().SetRegister(31, c.reg31);
        ASSERT_EQ(r.pll->Init(), 1);
        ASSERT_EQ(r.pll->ReadRegisters(), 1);
        EXPECT_EQ(r.pll->GetAgpDivider(), 255) << c.model;
        EXPECT_NEAR(r.pll->agpMhz, c.agp, 1e-3) << c.model;
        ASSERT_EQ(r.pll->SetFsb(230), 1);
        EXPECT_NEAR(r.pll->agpMhz, c.agp, 1e-3) << "fixed AGP does not follow the FSB";
        EXPECT_NEAR(r.pll->pciMhz, c.pci, 1e-3);
    }
}

TEST(ThreePllChip, MovesTheFsbInFiveMegahertzStepsThenLoadsPll2) {
    ChipRig r(0x2862410, "clock-2862410");
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    ASSERT_EQ(r.pll->GetPcieDivider(), 255);  // PCI Express from PLL 2
    ASSERT_EQ(r.pll->SetFsb(212), 1);
    ASSERT_EQ(r.pll->SetPcie(110), 1);
    r.fsbChanges.clear();
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    ASSERT_EQ(r.fsbChanges.size(), 3u);
    EXPECT_NEAR(r.fsbChanges[0], 205.0, 0.01);
    EXPECT_NEAR(r.fsbChanges[1], 210.0, 0.01);
    EXPECT_NEAR(r.fsbChanges[2], 212.0, 0.01);
    EXPECT_NEAR(r.rig.Board().pcieMhz, r.pll->pcieMhz, 1e-3);
    EXPECT_NEAR(r.rig.Board().pcieMhz, 110.0, 0.1);
    // Downwards likewise, from the FSB last programmed.
    ASSERT_EQ(r.pll->SetFsb(199), 1);
    r.fsbChanges.clear();
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    ASSERT_EQ(r.fsbChanges.size(), 3u);
    EXPECT_NEAR(r.fsbChanges[0], 207.0, 0.01);
    EXPECT_NEAR(r.fsbChanges[2], 199.0, 0.01);
}

// The chip sits behind the multiplexer, switched away for the read and back for the write: a
// write after the failed read would send PLL fields the chip never gave.
TEST(ThreePllChip, AReadThatFailedIsNotFollowedByAWrite) {
    CSmbusRig rig(BehindTheMux(ChipModel("clock-2862410")));
    auto& chip = dynamic_cast<CSimThreePllChip&>(*rig.Mux().BranchDevice(0x69));
    std::unique_ptr<CPll> pll(CreatePll(0x2862410));
    pll->smbus = rig.smbus.get();
    EXPECT_EQ(pll->ReadRegisters(), 0);
    ASSERT_TRUE(rig.smbus->WriteByte(kMuxAddress, kMuxBankRegister, kMuxClockBank));
    ASSERT_TRUE(rig.smbus->WriteByte(kMuxAddress, kMuxSwitchRegister, 1));
    ASSERT_TRUE(rig.Mux().Connected());
    pll->SetFsb(210);
    EXPECT_EQ(pll->WriteRegisters(), 0);
    EXPECT_TRUE(chip.Transfers().empty());
    // Once a read came through, the write goes out.
    ASSERT_EQ(pll->ReadRegisters(), 1);
    pll->SetFsb(210);
    EXPECT_EQ(pll->WriteRegisters(), 1);
    EXPECT_NEAR(rig.Board().FsbMhz(), 210.0, 0.5);
}

TEST(ThreePllChip, PciExpressFromPll1CannotBeSetOnItsOwn) {
    ChipRig r(0x2862410, "clock-2862410");
    r.Chip().SetRegister(29, 1 << 4);  // VCO1 / 4
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_EQ(r.pll->GetPcieDivider(), 0);
    EXPECT_NEAR(r.pll->pcieMhz, 100.0, 0.01);
    EXPECT_EQ(r.pll->SetPcie(120), 0);
}

TEST(TwoBankChip, BaseTwoHundredStepsByTwoHundredOver150) {
    ChipRig r(0x4000115, "clock-4000115");
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    auto* pll = dynamic_cast<CPll4000115*>(r.pll);
    EXPECT_FLOAT_EQ(pll->stepMhz, 200.0f / 150);
    ASSERT_EQ(pll->SetFsb(240), 1);
    EXPECT_EQ(pll->fsbN[1], 180);
    ASSERT_EQ(pll->SetPcie(110), 1);
    EXPECT_EQ(pll->pcieN[1], 165);
    ASSERT_EQ(pll->WriteRegisters(), 1);
    // The base now comes from byte 17, selected by byte 23 bits 7:6.
    EXPECT_EQ(r.Chip().Register(17), 0x44);
    EXPECT_EQ(r.Chip().Register(23) >> 6, 1);
    EXPECT_EQ(r.Chip().Register(27) & 0xA0, 0xA0);
    EXPECT_NEAR(r.rig.Board().pcieMhz, 110.0, 1e-3);
    ASSERT_EQ(pll->ReadRegisters(), 1);
    EXPECT_NEAR(pll->fsbMhz, 240.0, 1e-3);
}

TEST(TwoBankChip, SecondBankCarriesTheFsbWhenSelected) {
    ChipRig r(0x4000115, "clock-4000115");
    r.Chip().SetRegister(19, 105);      // N = 2 x 105 + bit 7 of byte 20
    r.Chip().SetRegister(20, 0x81);
    r.Chip().SetRegister(23, 0x24);     // FSB bank 2, PCI Express bank 1
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_NEAR(r.pll->fsbMhz, 211 * 200.0 / 150, 1e-3);
    ASSERT_EQ(r.pll->SetFsb(250), 1);
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_NEAR(r.rig.Board().FsbMhz(), 188 * 200.0 / 150, 1e-3);
}

TEST(DirectRatioChip, TheNewDividersWaitForTheLoadBit) {
    ChipRig r(0x3283300, "clock-3283300");
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    ASSERT_EQ(r.pll->SetFsb(250), 1);
    ASSERT_EQ(r.pll->WriteRegisters(), 1);
    // Two block writes, the second with byte 9 bit 0 set; the FSB moved once.
    int writes = 0;
    for (const auto& t : r.Chip().Transfers()) writes += !t.read;
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(r.fsbChanges.size(), 1u);
    EXPECT_EQ(r.Chip().Register(9) & 1, 1);
}

TEST(DirectRatioChip, RatioCodeThatKeepsTheRatioOnTheFirstReadLeavesAgpUnknown) {
    ChipRig r(0x3283300, "clock-3283300");
    r.Chip().SetRegister(0, 0x00);  // code 0: keep the ratio, of which there is none yet
    ASSERT_EQ(r.pll->Init(), 1);
    ASSERT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_NEAR(r.pll->fsbMhz, 199.99, 0.01);
    EXPECT_FLOAT_EQ(r.pll->agpMhz, -1.0f);
    EXPECT_FLOAT_EQ(r.pll->pciMhz, -1.0f);
}

TEST(DirectRatioChip, ReferenceOf3283460FollowsByteZero) {
    struct Case {
        uint8_t byte0;
        double fsb, agp;
    };
    for (const Case& c : {Case{0x04, 50 * 32.005333 / 24, 50 * 32.005333 / 24},      // 32 MHz, ratio 1
                          Case{0x05, 50 * 48.008 / 24, 50 * 48.008 / 24 / 1.5},      // 48 MHz, ratio 1.5
                          Case{0x03, 50 * 64.010666 / 24, 50 * 64.010666 / 24 / 2}}) {  // 64 MHz, ratio 2
        ChipRig r(0x3283460, "clock-3283460");
        r.Chip().SetRegister(0, c.byte0);
        ASSERT_EQ(r.pll->ReadRegisters(), 1);
        EXPECT_NEAR(r.pll->fsbMhz, c.fsb, 1e-3);
        EXPECT_NEAR(r.pll->agpMhz, c.agp, 1e-3);
    }
}

TEST(InitOnlyChip, InitPreparesTheChipAndNothingElseTouchesTheBus) {
    ChipRig r(0x2660850, "clock-2660850");
    auto& chip = dynamic_cast<CSimInitOnlyChip&>(r.Chip());
    EXPECT_FALSE(chip.Prepared());
    ASSERT_EQ(r.pll->Init(), 1);
    EXPECT_TRUE(chip.Prepared());
    const size_t transfers = chip.Transfers().size();
    EXPECT_EQ(r.pll->ReadRegisters(), 1);
    EXPECT_EQ(r.pll->SetFsb(230), 1);
    EXPECT_EQ(r.pll->WriteRegisters(), 1);
    EXPECT_EQ(chip.Transfers().size(), transfers);
    EXPECT_FLOAT_EQ(r.pll->fsbMhz, 200.0f);
    EXPECT_FLOAT_EQ(r.pll->GetFsbMax(), 266.0f);
}

}  // namespace
