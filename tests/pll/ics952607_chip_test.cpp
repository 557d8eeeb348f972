// The simulated ICS952607 and the multiplexer in front of it, driven at the level of the wire.
#include <gtest/gtest.h>

#include <vector>

#include "sim/ics952607_chip.h"
#include "sim/smbus_mux.h"
#include "support/test_support.h"

namespace {

constexpr uint8_t kChip = 0x69;
constexpr uint8_t kMux = 0x2D;

// A bare board: one processor at 14 x the bus clock and the SMBus devices.
nlohmann::json BoardWithDevices(nlohmann::json devices) {
    return {{"name", "clock chip bench"},
            {"fsbMhz", 200.0},
            {"processors", {{{"multiplier", 14}}}},
            {"smbus", {{"devices", std::move(devices)}}}};
}

std::unique_ptr<CSimBoard> Build(const nlohmann::json& document) {
    LoadedBoard loaded = BuildBoard(document, BoardsDirectory(), CSimClock::Mode::Virtual);
    if (!loaded.board) ADD_FAILURE() << loaded.error;
    return std::move(loaded.board);
}

CIcs952607Chip& ChipOf(CSimBoard& board) {
    auto* chip = dynamic_cast<CIcs952607Chip*>(board.Smbus().DeviceAt(kChip));
    if (!chip) throw std::runtime_error("no clock chip at 0x69");
    return *chip;
}

// A block read as a host does it: command, repeated start, the count, then that many bytes.
// Empty when the chip does not acknowledge.
std::vector<uint8_t> BlockRead(CSmbusSegment& bus) {
    std::vector<uint8_t> bytes;
    if (!bus.Start(kChip, false) || !bus.Write(0) || !bus.Start(kChip, true)) {
        bus.Stop();
        return bytes;
    }
    int count = bus.Read(false);
    for (int i = 0; i < count; ++i) bytes.push_back(bus.Read(i == count - 1));
    bus.Stop();
    return bytes;
}

// A block write: command, count, the bytes. False when a byte is not acknowledged.
bool BlockWrite(CSmbusSegment& bus, uint8_t command, const std::vector<uint8_t>& bytes) {
    bool ok = bus.Start(kChip, false) && bus.Write(command) && bus.Write(static_cast<uint8_t>(bytes.size()));
    for (uint8_t b : bytes) ok = ok && bus.Write(b);
    bus.Stop();
    return ok;
}

std::vector<uint8_t> Image(const CIcs952607Chip& chip, int count) {
    return {chip.Registers().begin(), chip.Registers().begin() + count};
}

TEST(Ics952607Chip, PowersOnLatchedAndAnswersABlockReadWithItsCountFirst) {
    auto board = Build(BoardWithDevices({{{"address", "0x69"}, {"model", "ics952607"}}}));
    CIcs952607Chip& chip = ChipOf(*board);
    std::vector<uint8_t> block = BlockRead(board->Smbus());
    ASSERT_EQ(block.size(), 25u);
    auto powerOn = CIcs952607Chip::PowerOnRegisters();
    EXPECT_EQ(block, std::vector<uint8_t>(powerOn.begin(), powerOn.begin() + 25));
    EXPECT_FALSE(chip.Programmed());
    EXPECT_DOUBLE_EQ(board->FsbMhz(), 200.0);
    EXPECT_DOUBLE_EQ(board->agpMhz, 66.67);
    EXPECT_DOUBLE_EQ(board->pciMhz, 33.335);
    EXPECT_DOUBLE_EQ(board->Processor(0)->CoreMhz(), 14 * 200.0);
}

struct OutputCase {
    const char* name;
    std::vector<std::pair<int, uint8_t>> writes;  // register, value (over the power-on image)
    double cpuMhz;
    double agpMhz;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class ChipOutputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ChipOutputs, FollowTheRegistersWrittenOnTheWire) {
    const OutputCase& c = GetParam();
    auto board = Build(BoardWithDevices({{{"address", "0x69"}, {"model", "ics952607"}}}));
    CIcs952607Chip& chip = ChipOf(*board);
    std::vector<uint8_t> image = Image(chip, 25);
    for (auto [reg, value] : c.writes) image[reg] = value;
    ASSERT_TRUE(BlockWrite(board->Smbus(), 0, image));
    EXPECT_NEAR(chip.CpuMhz(), c.cpuMhz, 1e-6);
    EXPECT_NEAR(chip.AgpMhz(), c.agpMhz, 1e-6);
    EXPECT_NEAR(chip.PciMhz(), c.agpMhz / 2, 1e-6);
    // The board runs on what the chip puts out: bus clock, processor clock, AGP and PCI.
    EXPECT_NEAR(board->FsbMhz(), c.cpuMhz, 1e-6);
    EXPECT_NEAR(board->Processor(0)->CoreMhz(), 14 * c.cpuMhz, 1e-5);
    EXPECT_NEAR(board->agpMhz, c.agpMhz, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Ics952607Chip, ChipOutputs,
    ::testing::Values(
        // M / N changed but not enabled: the latched 200 MHz stays.
        OutputCase{"NotEnabled", {{11, 0x05}, {12, 0xE1}}, 200.0, 66.67},
        // Enabled: VCO 14.31818 x 503 / 9 = 800.227 MHz, CPU / 4, AGP / 12.
        OutputCase{"PowerOnDividers", {{10, 0x80}}, 200.05679277777778, 66.6855975925926},
        // M 5, N 481: 1000.22 MHz VCO.
        OutputCase{"Vco1000", {{10, 0x80}, {11, 0x85}, {12, 0xE1}}, 250.05678642857143, 83.35226214285714},
        // CPU divider code 9 is 12; AGP divider code 4 is 4.
        OutputCase{"OtherDividerCodes", {{10, 0x80}, {15, 0x49}, {16, 0x04}}, 66.6855975925926, 200.05679277777778},
        // AGP from its own PLL: M 10, N 42 on the 16 MHz reference.
        OutputCase{"AgpPll16", {{10, 0x80}, {5, 0x2A}, {6, 0x2A}}, 200.05679277777778, 66.66666666666667},
        // Mode 2, reference select 1 (byte 3 bit 7): 19.2 MHz, M 10, N 34.
        OutputCase{"AgpPll19_2", {{10, 0x80}, {3, 0xFF}, {5, 0x4A}, {6, 0x22}}, 200.05679277777778, 67.2},
        // Reference select 2 (byte 6 bit 7): 17.46 MHz.
        OutputCase{"AgpPll17_46", {{10, 0x80}, {5, 0x2A}, {6, 0xAA}}, 200.05679277777778, 72.75},
        // Mode 3: the fixed 66 MHz output.
        OutputCase{"AgpFixed", {{10, 0x80}, {5, 0x6A}}, 200.05679277777778, 66.67}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ics952607Chip, WritesStartAtByteZeroAndChangeOnlyTheBytesSent) {
    auto board = Build(BoardWithDevices({{{"address", "0x69"}, {"model", "ics952607"}}}));
    CIcs952607Chip& chip = ChipOf(*board);
    auto before = chip.Registers();
    // The command code does not select a register.
    ASSERT_TRUE(BlockWrite(board->Smbus(), 0x55, {0x11, 0x22, 0x33}));
    EXPECT_EQ(chip.Register(0), 0x11);
    EXPECT_EQ(chip.Register(2), 0x33);
    for (int i = 3; i < CIcs952607Chip::kRegisterCount; ++i) EXPECT_EQ(chip.Register(i), before[i]) << i;
    EXPECT_FALSE(chip.Programmed());

    // The vendor id in byte 7 is read only.
    std::vector<uint8_t> nine(9, 0x00);
    nine[8] = 25;
    ASSERT_TRUE(BlockWrite(board->Smbus(), 0, nine));
    EXPECT_EQ(chip.Register(7), 0x21);

    // The block has 32 registers: a 33rd byte is not acknowledged.
    EXPECT_FALSE(BlockWrite(board->Smbus(), 0, std::vector<uint8_t>(33, 0)));
    ASSERT_FALSE(chip.Transfers().empty());
    EXPECT_FALSE(chip.Transfers().back().read);
    EXPECT_EQ(chip.Transfers().back().bytes, 32);
}

TEST(Ics952607Chip, ByteCountRegisterSetsTheReadLength) {
    auto board = Build(BoardWithDevices({{{"address", "0x69"}, {"model", "ics952607"}, {"byteCount", 9}}}));
    CIcs952607Chip& chip = ChipOf(*board);
    std::vector<uint8_t> block = BlockRead(board->Smbus());
    ASSERT_EQ(block.size(), 9u);
    block[8] = 25;
    ASSERT_TRUE(BlockWrite(board->Smbus(), 0, block));
    EXPECT_EQ(BlockRead(board->Smbus()).size(), 25u);
    ASSERT_EQ(chip.Transfers().size(), 3u);
    EXPECT_EQ(chip.Transfers()[0].bytes, 9);
    EXPECT_EQ(chip.Transfers()[1].bytes, 9);
    EXPECT_EQ(chip.Transfers()[2].bytes, 25);
}

TEST(Ics952607Chip, KeepsItsRegistersAndClockBetweenRuns) {
    nlohmann::json document = BoardWithDevices({{{"address", "0x69"}, {"model", "ics952607"}}});
    auto first = Build(document);
    std::vector<uint8_t> image = Image(ChipOf(*first), 25);
    image[10] |= 0x80;
    image[11] = 0x85;
    image[12] = 0xE1;
    ASSERT_TRUE(BlockWrite(first->Smbus(), 0, image));
    document["state"] = first->SaveState();

    auto second = Build(document);
    CIcs952607Chip& chip = ChipOf(*second);
    EXPECT_EQ(Image(chip, 25), image);
    EXPECT_NEAR(second->FsbMhz(), 250.05678642857143, 1e-6);
    EXPECT_NEAR(second->Processor(0)->CoreMhz(), 14 * 250.05678642857143, 1e-5);
}

nlohmann::json MuxBoard(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json mux = {{"address", "0x2d"},
                          {"model", "smbus-mux"},
                          {"devices", {{{"address", "0x69"}, {"model", "ics952607"}}}}};
    mux.update(extra);
    return BoardWithDevices(nlohmann::json::array({mux}));
}

TEST(SmbusMux, ConnectsTheClockChipOnlyWhileSwitchedThroughBankThree) {
    auto board = Build(MuxBoard());
    CSmbusSegment& bus = board->Smbus();
    EXPECT_TRUE(BlockRead(bus).empty());

    // The switch register is banked: written in bank 0 it switches nothing.
    ASSERT_TRUE(bus.WriteByteData(kMux, 0x84, 0x01));
    EXPECT_TRUE(BlockRead(bus).empty());

    uint8_t value = 0xAA;
    ASSERT_TRUE(bus.WriteByteData(kMux, 0x4E, 0x03));
    ASSERT_TRUE(bus.ReadByteData(kMux, 0x84, &value));
    EXPECT_EQ(value, 0x00);
    ASSERT_TRUE(bus.WriteByteData(kMux, 0x84, 0x01));
    EXPECT_EQ(BlockRead(bus).size(), 25u);

    // Switched back, the chip is gone again; the bank register reads what was written.
    ASSERT_TRUE(bus.WriteByteData(kMux, 0x84, 0x00));
    EXPECT_TRUE(BlockRead(bus).empty());
    ASSERT_TRUE(bus.ReadByteData(kMux, 0x4E, &value));
    EXPECT_EQ(value, 0x03);
}

TEST(SmbusMux, BranchBitAndPowerOnSwitchComeFromTheBoardFile) {
    // This board's clock branch is selected by bit 0 clear, and the switch powers on at 1.
    auto board = Build(MuxBoard({{"switch", 1}, {"branchBit", 0}, {"bank", "0x80"}}));
    CSmbusSegment& bus = board->Smbus();
    auto* mux = dynamic_cast<CSmbusMux*>(bus.DeviceAt(kMux));
    ASSERT_NE(mux, nullptr);
    EXPECT_EQ(mux->Bank(), 0x80);
    EXPECT_TRUE(BlockRead(bus).empty());
    ASSERT_TRUE(bus.WriteByteData(kMux, 0x4E, 0x03));
    ASSERT_TRUE(bus.WriteByteData(kMux, 0x84, 0x00));
    EXPECT_EQ(BlockRead(bus).size(), 25u);
}

TEST(SmbusMux, KeepsItsSwitchBetweenRuns) {
    nlohmann::json document = MuxBoard();
    auto first = Build(document);
    ASSERT_TRUE(first->Smbus().WriteByteData(kMux, 0x4E, 0x03));
    ASSERT_TRUE(first->Smbus().WriteByteData(kMux, 0x84, 0x01));
    document["state"] = first->SaveState();
    auto second = Build(document);
    EXPECT_EQ(BlockRead(second->Smbus()).size(), 25u);
}

struct BadEntry {
    const char* name;
    nlohmann::json device;
    const char* message;
};
void PrintTo(const BadEntry& c, std::ostream* os) { *os << c.name; }

class ClockChipBoardErrors : public ::testing::TestWithParam<BadEntry> {};

TEST_P(ClockChipBoardErrors, NameThePlace) {
    const nlohmann::json devices = nlohmann::json::array({GetParam().device});
    LoadedBoard loaded = BuildBoard(BoardWithDevices(devices), BoardsDirectory(), CSimClock::Mode::Virtual);
    EXPECT_EQ(loaded.board, nullptr);
    EXPECT_NE(loaded.error.find(GetParam().message), std::string::npos) << loaded.error;
}

INSTANTIATE_TEST_SUITE_P(
    BoardFile, ClockChipBoardErrors,
    ::testing::Values(
        BadEntry{"TooManyRegisters",
                 {{"address", "0x69"}, {"model", "ics952607"}, {"registers", std::string(33 * 2, '0')}},
                 "registers: more than 32 bytes"},
        BadEntry{"ByteCountNotAByte", {{"address", "0x69"}, {"model", "ics952607"}, {"byteCount", 256}}, "byteCount"},
        BadEntry{"NoLatchedClock", {{"address", "0x69"}, {"model", "ics952607"}, {"latchedFsbMhz", 0}}, "latchedFsbMhz"},
        BadEntry{"BranchBit", {{"address", "0x2d"}, {"model", "smbus-mux"}, {"branchBit", 2}}, "branchBit"},
        BadEntry{"UnknownDeviceBehind",
                 {{"address", "0x2d"}, {"model", "smbus-mux"}, {"devices", {{{"address", "0x69"}, {"model", "nope"}}}}},
                 "devices[0].model"},
        BadEntry{"BehindAtItsOwnAddress",
                 {{"address", "0x2d"}, {"model", "smbus-mux"}, {"devices", {{{"address", "0x2d"}, {"model", "ics952607"}}}}},
                 "devices[0].address"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
