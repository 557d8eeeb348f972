// CPllIcs952607 against the simulated chip, through CSmbus and the host controller model:
// what it decodes, the settings it computes, and what its writes do to the chip and the board.
#include <gtest/gtest.h>

#include "pll/pll_ics952607.h"
#include "smbus_rig.h"

namespace {

// Reads the chip once through the rig's SMBus.
class Ics952607 : public ::testing::Test {
protected:
    void Start(const nlohmann::json& devices = ChipOnTheBus()) {
        rig = std::make_unique<CSmbusRig>(devices);
        ASSERT_TRUE(rig->detected);
        pll.smbus = rig->smbus.get();
    }
    void StartAndRead(const nlohmann::json& devices = ChipOnTheBus()) {
        Start(devices);
        ASSERT_EQ(pll.ReadRegisters(), 1);
    }
    std::unique_ptr<CSmbusRig> rig;
    CPllIcs952607 pll;
};

TEST_F(Ics952607, ReadDecodesThePowerOnImage) {
    StartAndRead();
    EXPECT_EQ(pll.regCount, 25);
    EXPECT_EQ(pll.vcoM, 7);
    EXPECT_EQ(pll.vcoN, 495);
    EXPECT_EQ(pll.cpuDivider, 4);
    EXPECT_EQ(pll.agpDivider, 12);
    EXPECT_EQ(pll.agpMode, 0);
    EXPECT_EQ(pll.controlBit, 0);
    EXPECT_NEAR(pll.vcoMhz, 800.2272, 1e-3);
    EXPECT_NEAR(pll.fsbMhz, 200.0568, 1e-3);
    EXPECT_NEAR(pll.agpMhz, 66.6856, 1e-3);
    EXPECT_NEAR(pll.pciMhz, 33.3428, 1e-3);
    EXPECT_EQ(pll.GetAgpDivider(), 12);
    EXPECT_FLOAT_EQ(pll.GetFsbMin(), 100.0f);
    EXPECT_FLOAT_EQ(pll.GetFsbMax(), 500.0f);
    EXPECT_FLOAT_EQ(pll.GetAgpMin(), 33.34f);
    EXPECT_FLOAT_EQ(pll.GetAgpMax(), 133.34f);
    // One block read, nothing written.
    EXPECT_EQ(rig->BlockWrites(), 0);
}

struct FsbCase {
    float asked;
    int m;
    int n;
    double fsbMhz;
};
void PrintTo(const FsbCase& c, std::ostream* os) { *os << "SetFsb(" << c.asked << ")"; }

class Ics952607Fsb : public Ics952607, public ::testing::WithParamInterface<FsbCase> {};

TEST_P(Ics952607Fsb, SetFsbClampsAndTakesTheLargestM) {
    StartAndRead();
    const FsbCase& c = GetParam();
    const auto before = rig->Chip().Registers();
    ASSERT_EQ(pll.SetFsb(c.asked), 1);
    EXPECT_EQ(pll.vcoM, c.m);
    EXPECT_EQ(pll.vcoN, c.n);
    EXPECT_NEAR(pll.fsbMhz, c.fsbMhz, 1e-3);
    // Mode 0: AGP and PCI follow the VCO through their divider.
    EXPECT_NEAR(pll.agpMhz, c.fsbMhz * 4 / 12, 1e-3);
    EXPECT_NEAR(pll.pciMhz, c.fsbMhz * 4 / 24, 1e-3);
    // A setter never touches the bus.
    EXPECT_EQ(rig->Chip().Registers(), before);
    EXPECT_EQ(rig->BlockWrites(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ics952607, Ics952607Fsb,
                         ::testing::Values(FsbCase{200.0f, 7, 495, 200.0568},  // the worked example
                                           FsbCase{50.0f, 16, 495, 100.0284},  // clamped to 100
                                           FsbCase{100.0f, 16, 495, 100.0284},
                                           FsbCase{600.0f, 1, 411, 499.9431},  // clamped to 500
                                           FsbCase{500.0f, 1, 411, 499.9431},
                                           FsbCase{250.0f, 5, 481, 250.0568},
                                           FsbCase{166.67f, 9, 504, 166.6115},
                                           FsbCase{210.0f, 6, 461, 209.8508}));

TEST_F(Ics952607, WriteSendsTheWholeImageOnceAndTheBoardFollows) {
    StartAndRead();
    ASSERT_EQ(pll.SetFsb(250.0f), 1);
    ASSERT_EQ(pll.WriteRegisters(), 1);
    CIcs952607Chip& chip = rig->Chip();
    ASSERT_EQ(rig->BlockWrites(), 1);
    EXPECT_EQ(chip.Transfers().back().bytes, 25);
    EXPECT_TRUE(chip.Programmed());
    EXPECT_EQ(chip.Register(11), 0x85);  // M 5, N bit 8 set
    EXPECT_EQ(chip.Register(12), 0xE1);  // N 481
    EXPECT_NEAR(rig->Board().FsbMhz(), 250.0568, 1e-3);
    EXPECT_NEAR(rig->Board().Processor(0)->CoreMhz(), 14 * 250.0568, 1e-2);
    EXPECT_NEAR(rig->Board().agpMhz, 83.3523, 1e-3);

    // A fresh object reads back what was programmed.
    CPllIcs952607 again;
    again.smbus = rig->smbus.get();
    ASSERT_EQ(again.ReadRegisters(), 1);
    EXPECT_EQ(again.controlBit, 1);
    EXPECT_EQ(again.vcoM, 5);
    EXPECT_EQ(again.vcoN, 481);
    EXPECT_NEAR(again.fsbMhz, 250.0568, 1e-3);
}

TEST_F(Ics952607, EveryWriteSetsTheControlBitUntilAReadSeesIt) {
    StartAndRead();
    ASSERT_EQ(pll.WriteRegisters(), 1);
    EXPECT_TRUE(rig->Chip().Programmed());
    // The chip lost its enable (a reset, say): the next write without a read sets it again.
    rig->Chip().SetRegister(10, 0x00);
    ASSERT_EQ(pll.WriteRegisters(), 1);
    EXPECT_TRUE(rig->Chip().Programmed());
    EXPECT_EQ(pll.controlBit, 0);
    ASSERT_EQ(pll.ReadRegisters(), 1);
    EXPECT_EQ(pll.controlBit, 1);
}

TEST_F(Ics952607, NothingReadMeansNothingSetAndNothingWritten) {
    Start();
    EXPECT_EQ(pll.SetFsb(200.0f), 0);
    EXPECT_EQ(pll.SetAgp(66.0f), 0);
    EXPECT_EQ(pll.WriteRegisters(), 0);
    EXPECT_EQ(pll.GetAgpDivider(), -1);
    EXPECT_EQ(rig->BlockWrites(), 0);
    EXPECT_TRUE(rig->Chip().Transfers().empty());
}

// Mode 0 takes AGP from the main VCO; modes 1 and 2 from the AGP PLL.
class Ics952607AgpMode : public Ics952607, public ::testing::WithParamInterface<int> {};

TEST_P(Ics952607AgpMode, DecidesWhatSetAgpAndAWriteTouch) {
    const int mode = GetParam();
    // AGP PLL M 10, N 42 on the 16 MHz reference (66.67 MHz).
    StartAndRead(ChipOnTheBus({{"registers", "ff ff ff 7f ff " + std::string(mode == 0 ? "0a" : mode == 1 ? "2a" : "4a") + " 2a"}}));
    const auto before = rig->Chip().Registers();
    ASSERT_EQ(pll.agpMode, mode);

    if (mode == 0) {
        EXPECT_EQ(pll.GetAgpDivider(), 12);
        float agp = pll.agpMhz;
        EXPECT_EQ(pll.SetAgp(75.0f), 1);
        EXPECT_FLOAT_EQ(pll.agpMhz, agp);
        ASSERT_EQ(pll.SetFsb(250.0f), 1);
        EXPECT_NEAR(pll.agpMhz, 83.3523, 1e-3);  // moves with the FSB
    } else {
        EXPECT_EQ(pll.GetAgpDivider(), 255);
        EXPECT_NEAR(pll.agpMhz, 66.6667, 1e-3);
        ASSERT_EQ(pll.SetFsb(250.0f), 1);
        EXPECT_NEAR(pll.agpMhz, 66.6667, 1e-3);  // held by its own PLL
        EXPECT_NEAR(pll.pciMhz, 33.3333, 1e-3);
        EXPECT_EQ(pll.SetAgp(75.0f), 1);
        EXPECT_EQ(pll.agpM, 10);
        EXPECT_EQ(pll.agpN, 48);
        EXPECT_NEAR(pll.agpMhz, 74.6667, 1e-3);
        EXPECT_NEAR(pll.pciMhz, 37.3333, 1e-3);
    }
    ASSERT_EQ(pll.WriteRegisters(), 1);
    CIcs952607Chip& chip = rig->Chip();
    EXPECT_EQ(chip.Register(5) & 0x60, before[5] & 0x60);  // the mode is written back as read
    if (mode == 0) {
        EXPECT_EQ(chip.Register(5), before[5]);
        EXPECT_EQ(chip.Register(6), before[6]);
        EXPECT_EQ(chip.Register(16) & 0x0F, 9);
        EXPECT_NEAR(chip.AgpMhz(), 83.3523, 1e-3);
    } else {
        EXPECT_EQ(chip.Register(5) & 0x0F, 10);
        EXPECT_EQ(chip.Register(6), 48);
        EXPECT_NEAR(chip.AgpMhz(), 74.6667, 1e-3);
        EXPECT_NEAR(chip.PciMhz(), 37.3333, 1e-3);
    }
    EXPECT_NEAR(chip.CpuMhz(), 250.0568, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Ics952607, Ics952607AgpMode, ::testing::Values(0, 1, 2));

struct ReferenceCase {
    const char* byte3;
    const char* byte6;  // bit 7 the high select bit, N in bits 6:0
    double refMhz;
    double agpMhz;
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.refMhz << " MHz reference"; }

class Ics952607Reference : public Ics952607, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(Ics952607Reference, SelectBitsPickTheAgpReference) {
    const ReferenceCase& c = GetParam();
    StartAndRead(ChipOnTheBus({{"registers", std::string("ff ff ff ") + c.byte3 + " ff 2a " + c.byte6}}));
    EXPECT_EQ(pll.agpOwnPll, 1);
    EXPECT_NEAR(pll.agpRefMhz, c.refMhz, 1e-4);
    EXPECT_NEAR(pll.agpMhz, c.agpMhz, 1e-3);
    EXPECT_NEAR(pll.pciMhz, c.agpMhz / 2, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Ics952607, Ics952607Reference,
                         ::testing::Values(ReferenceCase{"7f", "2a", 16.0, 66.6667},
                                           // s = 1 with M 10, N 34: 42 x 19.2 / 12.
                                           ReferenceCase{"ff", "22", 19.2, 67.2},
                                           ReferenceCase{"7f", "aa", 17.46, 72.75}));

TEST_F(Ics952607, UndefinedReferenceOnTheFirstReadLeavesAgpUnavailable) {
    // s = 3 names no reference and there is none from an earlier read.
    StartAndRead(ChipOnTheBus({{"registers", "ff ff ff ff ff 2a aa"}}));
    EXPECT_EQ(pll.GetAgpDivider(), 255);
    EXPECT_LT(pll.agpMhz, 0);
    EXPECT_LT(pll.pciMhz, 0);
    EXPECT_EQ(pll.FindAgpSetting(66.0f), 0);
    EXPECT_EQ(pll.SetAgp(66.0f), 1);
    EXPECT_LT(pll.agpMhz, 0);
}

// Mode 3 decodes no AGP source: AGP keeps what it was (nothing yet on the first read) and PCI
// stays half of it.
TEST_F(Ics952607, ModeThreeKeepsTheAgpClockAsItWas) {
    StartAndRead(ChipOnTheBus({{"registers", "ff ff ff 7f ff 6a 2a"}}));
    EXPECT_EQ(pll.agpMode, 3);
    EXPECT_EQ(pll.agpOwnPll, 0);
    EXPECT_FLOAT_EQ(pll.agpMhz, 0.0f);
    EXPECT_FLOAT_EQ(pll.pciMhz, 0.0f);

    // From the AGP PLL first, then mode 3: the PLL's clock and the AGP controls stay.
    rig->Chip().SetRegister(5, 0x2A);
    ASSERT_EQ(pll.ReadRegisters(), 1);
    ASSERT_NEAR(pll.agpMhz, 66.6667, 1e-3);
    rig->Chip().SetRegister(5, 0x6A);
    ASSERT_EQ(pll.ReadRegisters(), 1);
    EXPECT_EQ(pll.agpMode, 3);
    EXPECT_EQ(pll.GetAgpDivider(), 255);
    EXPECT_NEAR(pll.agpMhz, 66.6667, 1e-3);
    EXPECT_NEAR(pll.pciMhz, 33.3333, 1e-3);
}

TEST_F(Ics952607, AgpTargetsOutsideThePllKeepTheSetting) {
    StartAndRead(ChipOnTheBus({{"registers", "ff ff ff 7f ff 2a 2a"}}));
    // Too slow: N would be negative and wrap in its 7 bits. Too fast: no M gives N <= 126.
    for (float asked : {5.0f, 2000.0f}) {
        EXPECT_EQ(pll.FindAgpSetting(asked), 0) << asked;
        EXPECT_EQ(pll.SetAgp(asked), 1) << asked;
        EXPECT_EQ(pll.agpM, 10);
        EXPECT_EQ(pll.agpN, 42);
        EXPECT_NEAR(pll.agpMhz, 66.6667, 1e-3);
    }
}

TEST_F(Ics952607, ShortByteCountIsRaisedByOneNineByteWrite) {
    StartAndRead(ChipOnTheBus({{"byteCount", 9}}));
    const auto& transfers = rig->Chip().Transfers();
    ASSERT_EQ(transfers.size(), 3u);
    EXPECT_TRUE(transfers[0].read);
    EXPECT_EQ(transfers[0].bytes, 9);
    EXPECT_FALSE(transfers[1].read);
    EXPECT_EQ(transfers[1].bytes, 9);
    EXPECT_TRUE(transfers[2].read);
    EXPECT_EQ(transfers[2].bytes, 25);
    EXPECT_EQ(rig->Chip().Register(8), 25);
    EXPECT_EQ(pll.regCount, 25);
    EXPECT_NEAR(pll.fsbMhz, 200.0568, 1e-3);
}

struct ShortChipCase {
    const char* name;
    nlohmann::json chip;
    int blockWrites;
};
void PrintTo(const ShortChipCase& c, std::ostream* os) { *os << c.name; }

class Ics952607ShortChip : public Ics952607, public ::testing::WithParamInterface<ShortChipCase> {};

TEST_P(Ics952607ShortChip, ThatCannotGiveTheClocksFailsTheRead) {
    Start(ChipOnTheBus(GetParam().chip));
    pll.fsbMhz = 123.0f;
    EXPECT_EQ(pll.ReadRegisters(), 0);
    EXPECT_EQ(pll.regCount, 0);
    EXPECT_FLOAT_EQ(pll.fsbMhz, 123.0f);
    EXPECT_EQ(rig->BlockWrites(), GetParam().blockWrites);
    EXPECT_EQ(pll.WriteRegisters(), 0);
    EXPECT_EQ(rig->BlockWrites(), GetParam().blockWrites);
}

INSTANTIATE_TEST_SUITE_P(
    Ics952607, Ics952607ShortChip,
    ::testing::Values(
        // Byte 8 is not in a 5-byte answer: raising it would send bytes 5 to 7 unread.
        ShortChipCase{"NoByteCountInTheAnswer", {{"byteCount", 5}}, 0},
        // A part whose count cannot be raised keeps answering 9 bytes, without the dividers.
        ShortChipCase{"CountStaysShort", {{"byteCount", 9}, {"byteCountFixed", true}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ics952607, NoChipNoRead) {
    Start(nlohmann::json::array());
    pll.fsbMhz = 123.0f;
    EXPECT_EQ(pll.ReadRegisters(), 0);
    EXPECT_EQ(pll.regCount, 0);
    EXPECT_FLOAT_EQ(pll.fsbMhz, 123.0f);
}

// The chip needs its pause after each block transfer; on the board's virtual clock it costs
// no real time, and shows as elapsed board time.
TEST_F(Ics952607, PausesAfterEveryBlockTransfer) {
    Start(ChipOnTheBus({{"byteCount", 9}}));
    CSimClock& clock = rig->Board().Clock();
    auto elapsedMs = [&clock](auto&& step) {
        int64_t start = clock.NowNs();
        step();
        return (clock.NowNs() - start) / 1000000;
    };
    // Read, fix-up write, second read: 500 + 500 + 200 ms and the bus time.
    int64_t read = elapsedMs([this] { ASSERT_EQ(pll.ReadRegisters(), 1); });
    EXPECT_GE(read, 1200);
    EXPECT_LT(read, 1400);
    int64_t again = elapsedMs([this] { ASSERT_EQ(pll.ReadRegisters(), 1); });
    EXPECT_GE(again, 500);
    EXPECT_LT(again, 600);
    int64_t write = elapsedMs([this] { ASSERT_EQ(pll.WriteRegisters(), 1); });
    EXPECT_GE(write, 500);
    EXPECT_LT(write, 600);
}

TEST(Ics952607Dividers, CodesMapBothWays) {
    constexpr int kDividers[16] = {2, 3, 5, 7, 4, 6, 10, 14, 8, 12, 20, 28, 16, 24, 40, 56};
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(CPllIcs952607::DividerFromCode(code), kDividers[code]) << code;
        EXPECT_EQ(CPllIcs952607::CodeFromDivider(kDividers[code]), code) << code;
    }
    for (int code : {-1, 16, 255}) EXPECT_EQ(CPllIcs952607::DividerFromCode(code), -1) << code;
    for (int divider : {0, 1, 9, 11, 13, 32, 57, -2}) EXPECT_EQ(CPllIcs952607::CodeFromDivider(divider), -1) << divider;
}

}  // namespace
