// The 82865 / 82875 reader on the built-in boards with register images changed, and the
// memory-clock rule.
#include <gtest/gtest.h>

#include "pci/memory_readers.h"
#include "pci_rig.h"

namespace {

using nlohmann::json;

// A built-in board with extra bytes put over a function's configuration space.
json BoardWith(const std::string& name, const std::string& address, json set) {
    // The new keys are merged into the entry's own "set" object, so bytes the board already
    // overrides stay unless the same offset is given again. `entry` refers into `board`, which is
    // why returning `board` carries the change.
    json board = LoadBuiltInBoard(name);
    json& entry = Entry(board, address);
    if (!entry.contains("set")) entry["set"] = json::object();
    for (auto& [key, value] : set.items()) entry["set"][key] = value;
    return board;
}

// These bytes go into the "registers" of 00:06.0, the memory-mapped block behind that device, and
// not into its configuration space as with BoardWith. The keys are offsets in the block: "0x60"
// holds the timings, "0x68" the controller mode and "0x00" the row bytes.
json DefaultWithRegisters(json registers) {
    json board = LoadBuiltInBoard("default");
    for (auto& [key, value] : registers.items()) Entry(board, "00:06.0")["registers"][key] = value;
    return board;
}

// The text reads FSB:memory while the ratio is memory over FSB, so "3:4" goes with 1.3333 and 200
// MHz becomes 266.67 MHz. A value of -1 marks a pair of codes without a rule.
struct RatioCase {
    int gmchConfig;  // 0xC6
    const char* text;
    float ratio;
    float memoryAt200;
};

void PrintTo(const RatioCase& c, std::ostream* os) { *os << std::hex << "0xC6=" << c.gmchConfig; }

class I865Ratios : public ::testing::TestWithParam<RatioCase> {};

TEST_P(I865Ratios, FsbAndDramCodesGiveTheRatio) {
    const RatioCase& c = GetParam();
    char word[8];
    // The low byte comes first, as configuration space stores it: 0x0401 becomes "01 04", putting
    // 01 at 0xC6 and 04 at 0xC7.
    std::snprintf(word, sizeof(word), "%02x %02x", c.gmchConfig & 0xFF, c.gmchConfig >> 8);
    CPciRig rig(BoardWith("default", "00:00.0", {{"0xc6", word}}), 200.0f, 14.0f);
    rig.Identify();
    const CMemoryInfo& memory = *rig.chipset->memoryInfo;
    // The FSB code is bits 1:0 and the DRAM code bits 11:10. The recorded 0x200E has FSB code 2
    // and DRAM code 0, so it must give the same "3:2" as 0x0002; its other set bits have no say.
    EXPECT_EQ(rig.chipset->hostBridge->fsbCode, c.gmchConfig & 3);
    EXPECT_STREQ(memory.ratioText, c.text);
    EXPECT_FLOAT_EQ(memory.ratio, c.ratio);
    EXPECT_EQ(memory.memoryType, 6);
    // The clock is checked twice, as stored by identification and as computed again from the same
    // FSB and multiplier, so the stored value and the rule cannot drift apart.
    if (c.memoryAt200 > 0) {
        EXPECT_NEAR(memory.memoryClock, c.memoryAt200, 0.01);
        EXPECT_NEAR(memory.ComputeMemoryClock(200.0f, 14.0f), c.memoryAt200, 0.01);
    } else {
        // Exact comparison is right here because -1 is a marker that is assigned, not the result
        // of arithmetic.
        EXPECT_EQ(memory.memoryClock, -1.0f);
    }
}

// Rows go through the DRAM codes for one FSB code after another. The same DRAM code means
// different ratios under different FSB codes: code 1 is 3:4, 4:5, 5:4 and 1:1 for FSB codes 0 to
// 3.
const RatioCase kRatioCases[] = {
    {0x0000, "1:1", 1.0f, 200.0f},
    {0x0400, "3:4", 1.3333334f, 266.67f},
    {0x0800, "1:1", 1.0f, 200.0f},
    {0x0C00, "1:1", 1.0f, 200.0f},
    {0x0001, "1:1", 1.0f, 200.0f},
    {0x0401, "4:5", 1.25f, 250.0f},
    {0x0801, "2:3", 1.5f, 300.0f},
    {0x0C01, "", -1.0f, -1.0f},  // no rule for this pair: nothing set
    {0x0002, "3:2", 0.6666667f, 133.33f},
    {0x0402, "5:4", 0.8f, 160.0f},
    {0x0802, "1:1", 1.0f, 200.0f},
    {0x0C02, "", -1.0f, -1.0f},
    {0x0003, "5:4", 0.8f, 160.0f},
    {0x0403, "1:1", 1.0f, 200.0f},
    {0x0803, "1:1", 1.0f, 200.0f},
    {0x200E, "3:2", 0.6666667f, 133.33f},  // the recorded board
};

INSTANTIATE_TEST_SUITE_P(Table, I865Ratios, ::testing::ValuesIn(kRatioCases));

struct TimingCase {
    const char* timing;  // +0x60, little-endian bytes
    int rasActive;
    float cas;
    int rasToCas;
    int rasPrecharge;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.timing; }

class I865Timings : public ::testing::TestWithParam<TimingCase> {};

// The register packs four codes: tRP in bits 1:0, tRCD in bits 3:2, CAS in bits 6:5 and tRAS in
// bits 9:7. The bytes "05 01" make 0x0105, which holds tRP code 1, tRCD code 1, CAS code 0 and
// tRAS code 2, giving 3, 3, 2.5 and 8.
TEST_P(I865Timings, TimingRegisterDecodes) {
    const TimingCase& c = GetParam();
    CPciRig rig(DefaultWithRegisters({{"0x60", c.timing}}));
    rig.Identify();
    const CMemoryInfo& memory = *rig.chipset->memoryInfo;
    EXPECT_EQ(memory.rasActive, c.rasActive);
    EXPECT_FLOAT_EQ(memory.casLatency, c.cas);
    EXPECT_EQ(memory.rasToCasDelay, c.rasToCas);
    EXPECT_EQ(memory.rasPrecharge, c.rasPrecharge);
}

// In the rows with listed codes tRAS is 10 minus its code, and tRCD and tRP are 4 minus theirs.
// CAS is a plain list with no such order: codes 0, 1 and 2 mean 2.5, 2 and 3. The last row sets
// the four fields to their highest codes, and -1 shows that no field was written.
const TimingCase kTimingCases[] = {
    {"00 00 00 00", 10, 2.5f, 4, 4},
    {"05 01 00 00", 8, 2.5f, 3, 3},   // the default board
    {"ca 02 00 00", 5, 3.0f, 2, 2},   // tRAS code 5, CAS code 2, tRCD code 2, tRP code 2
    {"a0 01 00 00", 7, 2.0f, 4, 4},
    {"ff 03 00 00", -1, -1.0f, -1, -1},  // codes outside the lists leave the fields
};

INSTANTIATE_TEST_SUITE_P(Table, I865Timings, ::testing::ValuesIn(kTimingCases));

TEST(I865Reader, DefaultBoardShowsTheOverflowDeviceReadsItAndHidesItAtExit) {
    CPciRig rig(LoadBuiltInBoard("default"), 200.0f, 14.0f);
    CSimPciFunction& overflow = rig.Function(0, 6, 0);
    ASSERT_FALSE(overflow.Visible());
    // Taken before identification because the reader switches memory decoding on in this register
    // to reach the block and must put the old value back once it has read it.
    const uint32_t commandBefore = overflow.Dword(0x04);

    rig.Identify();
    EXPECT_EQ(g_overflowWasVisible, 0);
    EXPECT_TRUE(overflow.Visible());
    EXPECT_GE(rig.IndexOf(0, 6, 0), 0) << "enumerated again once visible";
    EXPECT_EQ(overflow.Dword(0x04), commandBefore) << "memory-space bit undone";

    const CNorthBridge& host = *rig.chipset->hostBridge;
    const CMemoryInfo& memory = *rig.chipset->memoryInfo;
    EXPECT_EQ(host.mmioBase, 0xFECF0000u);
    EXPECT_EQ(memory.channels, 2);
    EXPECT_EQ(memory.ecc, 0);
    EXPECT_STREQ(memory.eccText, "");
    EXPECT_EQ(host.eccFacts, 0) << "the 865's device has no ECC";
    EXPECT_EQ(host.modeFlag, 1) << "FSB code 2 with four rows inverts bit 14";
    // FSB code 2 with DRAM code 0 is 3:2, so 200 MHz x 2/3 gives 133.33 MHz.
    EXPECT_NEAR(memory.memoryClock, 133.33f, 0.01);

    rig.chipset->RestoreHiddenFunctions();
    EXPECT_FALSE(overflow.Visible());
    // Bit 1 of the host bridge's 0xF4 is the switch that makes the overflow device answer. Hiding
    // the device again means this bit is clear once more.
    EXPECT_EQ(rig.Function(0, 0, 0).Byte(0xF4) & 2, 0);
}

TEST(I865Reader, I875BoardHasEccAndTheDeviceAlreadyVisibleStaysSo) {
    json board = LoadBuiltInBoard("i875p");
    // Setting bit 1 of 0xF4 in the board makes the device visible before detection starts, as
    // firmware could have left it.
    Entry(board, "00:00.0")["set"]["0xf4"] = "02";
    CPciRig rig(board, 200.0f, 14.0f);
    // Without this precondition the last check would prove nothing, since restoring must leave
    // visible only a device that was found visible.
    ASSERT_TRUE(rig.Function(0, 6, 0).Visible());
    rig.Identify();
    EXPECT_EQ(g_overflowWasVisible, 1);
    const CMemoryInfo& memory = *rig.chipset->memoryInfo;
    EXPECT_STREQ(rig.chipset->hostBridge->modelName, "i875P");
    EXPECT_EQ(rig.chipset->hostBridge->eccFacts, 1);
    EXPECT_EQ(memory.ecc, 1);
    EXPECT_STREQ(memory.eccText, "ECC");
    EXPECT_STREQ(memory.ratioText, "1:1");
    EXPECT_NEAR(memory.memoryClock, 200.0f, 0.01);
    rig.chipset->RestoreHiddenFunctions();
    EXPECT_TRUE(rig.Function(0, 6, 0).Visible());
}

// The base is the default board with just the overflow device's id changed, so the outcome shows
// that ECC support follows the id of 00:06.0 and not that of the host bridge. The ECC mode is bits
// 19:18 of the register at +0x68: "02 00 24 00" is 0x00240002, mode 1, while a third byte of 28 is
// mode 2.
TEST(I865Reader, EccModesOnlyOnThe875Device) {
    struct Case {
        int deviceId;
        const char* control;  // +0x68
        int ecc;
        const char* text;
        int eccFacts;
    };
    const Case cases[] = {
        {0x257E, "02 00 24 00", 1, "ECC", 1},
        {0x257E, "02 00 20 00", 0, "", 1},
        {0x257E, "02 00 28 00", 0, "", 1},  // mode 2 leaves the fields
        {0x2576, "02 00 24 00", 0, "", 0},  // the 865 device: ECC bits not looked at
    };
    for (const Case& c : cases) {
        json board = LoadBuiltInBoard("default");
        json& overflow = Entry(board, "00:06.0");
        // Assigning replaces the whole "set" object of the entry instead of merging into it. The
        // id is written low byte first, so 0x257E is "7e 25".
        overflow["set"] = {{"0x02", c.deviceId == 0x257E ? "7e 25" : "76 25"}};
        overflow["registers"]["0x68"] = c.control;
        CPciRig rig(board);
        rig.Identify();
        EXPECT_EQ(rig.chipset->memoryInfo->ecc, c.ecc) << c.control;
        EXPECT_STREQ(rig.chipset->memoryInfo->eccText, c.text) << c.control;
        EXPECT_EQ(rig.chipset->hostBridge->eccFacts, c.eccFacts) << c.control;
    }
}

// The channel code is bits 22:21 of +0x68: codes 0, 1 and 2 give 1, 2 and 2 channels, and code 3
// leaves -1. The row bytes are running upper bounds, so a row is populated where its byte exceeds
// the one before: 04 08 0c 10 is four rows, 08 10 is two. The inversion of bit 14 also depends on
// the default board's FSB code 2.
TEST(I865Reader, ChannelsAndModeFlagFromTheControllerAndTheRows) {
    struct Case {
        const char* control;
        const char* rows;
        const char* mode;  // 0:6.0 0x40
        int channels;
        int modeFlag;
    };
    const Case cases[] = {
        {"02 00 00 00", "04 08 0c 10 10 10 10 10", "00", 1, 1},  // four rows, bit 14 clear: inverted
        {"02 40 20 00", "04 08 0c 10 10 10 10 10", "00", 2, 0},  // bit 14 set, inverted
        {"02 40 40 00", "08 10 10 10 10 10 10 10", "00", 2, 1},  // two rows: bit 14 as it is
        {"02 40 60 00", "08 10 10 10 10 10 10 10", "01", -1, 0},  // mode 1; channel code 3 leaves it
    };
    for (const Case& c : cases) {
        json board = DefaultWithRegisters({{"0x68", c.control}, {"0x00", c.rows}});
        Entry(board, "00:06.0")["set"] = {{"0x40", c.mode}};
        CPciRig rig(board);
        rig.Identify();
        EXPECT_EQ(rig.chipset->memoryInfo->channels, c.channels) << c.control;
        EXPECT_EQ(rig.chipset->hostBridge->modeFlag, c.modeFlag) << c.control << " " << c.rows;
    }
}

// The reader may clear the memory-space bit afterwards only if it set it itself. Here the command
// register starts at 02 and must still be 02, and the channel count shows that the block was read
// all the same.
TEST(I865Reader, MemorySpaceBitAlreadySetIsLeftAlone) {
    json board = LoadBuiltInBoard("default");
    Entry(board, "00:06.0")["set"] = {{"0x04", "02 00"}};
    CPciRig rig(board);
    rig.Identify();
    EXPECT_EQ(rig.Function(0, 6, 0).Byte(0x04), 0x02);
    EXPECT_EQ(rig.chipset->memoryInfo->channels, 2);
}

TEST(I865Reader, OverflowDeviceThatStaysHiddenGivesAllOnesAndNoEnumeration) {
    // A host bridge whose enable bit does not take (a generic function): the reader still
    // runs on what the reads return.
    json board = LoadBuiltInBoard("default");
    // Without its model the host bridge is plain storage, so writing the enable bit at 0xF4 no
    // longer reveals 00:06.0.
    Entry(board, "00:00.0").erase("model");
    Entry(board, "00:06.0")["hidden"] = true;
    CPciRig rig(board);
    rig.Identify();
    EXPECT_EQ(g_overflowWasVisible, 0);
    EXPECT_EQ(rig.IndexOf(0, 6, 0), -1);
    // The base address register reads as all ones, and dropping its low 12 bits leaves 0xFFFFF000.
    // Reads there return all ones too, which are codes outside the lists, so timings and channels
    // stay at -1.
    EXPECT_EQ(rig.chipset->hostBridge->mmioBase, 0xFFFFF000u);
    EXPECT_EQ(rig.chipset->memoryInfo->rasActive, -1);
    EXPECT_EQ(rig.chipset->memoryInfo->channels, -1);
    // The ratio codes sit in the host bridge at 0xC6, which still answers, so this value does not
    // depend on the hidden device.
    EXPECT_STREQ(rig.chipset->memoryInfo->ratioText, "3:2");
}

TEST(I865Reader, ReidentifyKeepsTheStateFoundAtStartForTheExit) {
    CPciRig rig(LoadBuiltInBoard("default"));
    rig.Identify();
    ASSERT_TRUE(rig.Function(0, 6, 0).Visible());
    rig.cpu.records[0].busClockMhz = 200.0f;
    rig.cpu.records[0].multiplier = 14.0f;
    EXPECT_EQ(rig.chipset->Reidentify(), 1);
    // The second pass finds the device visible, but only because the first pass revealed it. If it
    // recorded that as the original state, the restore below would leave the device showing.
    EXPECT_EQ(g_overflowWasVisible, 0);
    EXPECT_NEAR(rig.chipset->memoryInfo->memoryClock, 133.33f, 0.01) << "recomputed with the new bus clock";
    rig.chipset->RestoreHiddenFunctions();
    EXPECT_FALSE(rig.Function(0, 6, 0).Visible());
}

// The expected values hold 0 for a current rate that is not set and -1 for an aperture code
// outside the list. `enabled` is compared with two fields of the result, which must agree.
struct AgpCase {
    const char* name;
    json set;
    int major, minor, sideBandSupported, highestRate, sideBandEnabled, enabled, currentRate, apertureMb;
};

void PrintTo(const AgpCase& c, std::ostream* os) { *os << c.name; }

class I865Agp : public ::testing::TestWithParam<AgpCase> {};

TEST_P(I865Agp, RegistersDecode) {
    const AgpCase& c = GetParam();
    CPciRig rig(BoardWith("default", "00:00.0", c.set));
    rig.Identify();
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(rig.chipset->graphicsBus, nullptr);
    const CVideoBusInfo& agp = *rig.chipset->graphicsBus;
    EXPECT_EQ(agp.type, kVideoBusAgp);
    EXPECT_EQ(agp.majorVersion, c.major);
    EXPECT_EQ(agp.minorVersion, c.minor);
    EXPECT_EQ(agp.sideBandSupported, c.sideBandSupported);
    EXPECT_EQ(agp.highestRate, c.highestRate);
    EXPECT_EQ(agp.sideBandEnabled, c.sideBandEnabled);
    EXPECT_EQ(agp.agpEnabled, c.enabled);
    EXPECT_EQ(agp.agpCommandEnable, c.enabled);
    EXPECT_EQ(agp.currentRate, c.currentRate);
    EXPECT_EQ(agp.apertureMb, c.apertureMb);
}

// Bit 3 of the status at 0xA4 decides how rate bits are read, not the version number. With it set,
// rate value 2 means 8x: status 0x020B and command 0x0302 give 8x, side band (bit 9) and enabled
// (bit 8). With it clear the bits are the rates themselves: status 07 gives 4x. That is why the
// one-times row still reports version 3.0. Its current rate is 1 although AGP is not enabled.
const AgpCase kAgpCases[] = {
    // The recorded board: AGP 3.0, status 0x1F004A1B, command 0x00000A00 (side band on, AGP
    // not enabled: no card), aperture code 0x30.
    {"RecordedBoard", json::object(), 3, 0, 1, 8, 1, 0, 0, 64},
    {"Agp3Status020B", {{"0xa4", "0b 02 00 00"}, {"0xa8", "02 03 00 00"}}, 3, 0, 1, 8, 1, 1, 8, 64},
    {"Agp2FourTimes", {{"0xa0", "02 00 20 00"}, {"0xa4", "07 00 00 00"}, {"0xa8", "04 01 00 00"}, {"0xb4", "3c"}},
     2, 0, 0, 4, 0, 1, 4, 16},
    {"Agp2OneTimesApertureUnknownCode", {{"0xa4", "01 00 00 00"}, {"0xa8", "01 00 00 00"}, {"0xb4", "31"}},
     3, 0, 0, 1, 0, 0, 1, -1},
    {"Aperture256", {{"0xb4", "00"}}, 3, 0, 1, 8, 1, 0, 0, 256},
    {"Aperture4", {{"0xb4", "3f"}}, 3, 0, 1, 8, 1, 0, 0, 4},
};

// The row's name becomes the end of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, I865Agp, ::testing::ValuesIn(kAgpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryClock, RuleOrderAndUnavailableInputs) {
    CMemoryInfo memory;
    EXPECT_EQ(memory.ComputeMemoryClock(200.0f, 14.0f), -1.0f) << "no rule";
    memory.offset = 33.34f;
    EXPECT_NEAR(memory.ComputeMemoryClock(133.34f, 10.0f), 166.68f, 0.001);
    // The offset stays set on purpose: the answer must be 200 x 1.25 = 250 and not 200 + 33.34.
    memory.ratio = 1.25f;
    EXPECT_FLOAT_EQ(memory.ComputeMemoryClock(200.0f, 14.0f), 250.0f) << "the ratio comes first";
    EXPECT_EQ(memory.ComputeMemoryClock(-1.0f, 14.0f), -1.0f) << "an unknown FSB gives no clock";
    // A fresh object, so that neither the ratio nor the offset set above can win over the divider.
    // The processor runs at 200 x 9 = 1800 MHz, and 1800 / 9 gives 200.
    CMemoryInfo k8;
    k8.divider = 9;
    EXPECT_FLOAT_EQ(k8.ComputeMemoryClock(200.0f, 9.0f), 200.0f);
    EXPECT_EQ(k8.ComputeMemoryClock(200.0f, -1.0f), -1.0f) << "an unknown multiplier gives no clock";
}

}  // namespace
