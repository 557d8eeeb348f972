// Detection on whole simulated boards: one measurement shared by every record, pinning to each
// processor with the affinity restored, and the topology of threads and cores.
#include <gtest/gtest.h>

#include "cpu_rig.h"

namespace {

// One board per case, with one JSON text in processors for each logical processor. A ratedMhz of
// -1 means that the rated clock cannot be determined.
struct DetectCase {
    const char* label;
    std::vector<std::string> processors;
    double fsbMhz;
    float multiplier;
    int ratedMhz;
};

// GoogleTest finds this overload by argument type and prints the label in failure messages instead
// of the raw bytes of the structure.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.label; }

// The rated clock does not follow the board's bus: pentium4Overclocked runs at 166 * 14 = 2324 MHz
// but is still rated 2800. In prescottByApicTimer both agree, 133.33 * 19 being about 2533.
const DetectCase kDetectCases[] = {
    {"pentium4At200", {R"({"profile": "pentium4-2.8c"})"}, 200.0, 14.0f, 2800},
    {"pentium4Overclocked", {R"({"profile": "pentium4-2.8c"})"}, 166.0, 14.0f, 2800},
    {"prescottByApicTimer", {R"({"profile": "celeron-d-326"})"}, 133.33, 19.0f, 2533},
    {"pentiumM", {R"({"profile": "pentium-m-730"})"}, 133.33, 12.0f, 1600},
    {"coppermineAt66", {R"({"profile": "celeron-700"})"}, 66.67, 10.5f, 700},
    // No bus code for these two: the rated clock stays unknown, the measured clocks do not.
    {"athlonXp", {R"({"profile": "athlon-xp-3200"})"}, 200.0, 11.0f, -1},
    {"athlon64", {R"({"profile": "athlon64-2800"})"}, 200.0, 9.0f, -1},
    {"viaC3", {R"({"profile": "via-c3-800"})"}, 133.33, 6.0f, 800},
    {"hyperThreadingPair", {R"({"profile": "pentium4-2.8c"})", R"({"profile": "pentium4-2.8c", "logical": 1})"},
     200.0, 14.0f, 2800},
};

class Detection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detection, MeasuresTheTrueClocksOnceForEveryRecord) {
    const DetectCase& c = GetParam();
    CCpuRig rig(BoardWithProcessors(c.processors, c.fsbMhz));
    ASSERT_EQ(rig.info.Detect(), 1);
    // Stops the test here on a wrong count, because the loop below indexes the records by
    // numLogical.
    ASSERT_EQ(rig.info.numLogical, static_cast<int>(c.processors.size()));
    const double core = rig.Board().Processor(0)->CoreMhz();
    for (int j = 0; j < rig.info.numLogical; ++j) {
        const CpuRecord& r = rig.info.records[j];
        EXPECT_FLOAT_EQ(r.multiplier, c.multiplier) << j;
        EXPECT_NEAR(RelativeError(r.clockMhz, core), 0.0, 0.001) << j;
        EXPECT_NEAR(RelativeError(r.busClockMhz, c.fsbMhz), 0.0, 0.001) << j;
        EXPECT_EQ(r.ratedMhz, c.ratedMhz) << j;
        // Compared as equal floats, not within the 0.1 percent allowed above: all records carry
        // one measured value, while separate measurements could differ slightly.
        EXPECT_FLOAT_EQ(r.clockMhz, rig.info.records[0].clockMhz);
    }
    EXPECT_EQ(rig.info.selected, 0);
}

// Labels become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, Detection, ::testing::ValuesIn(kDetectCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Detect, DefaultBoardHandsOnA200MHzBus) {
    CCpuRig rig(LoadBuiltInBoard("default"));
    ASSERT_EQ(rig.info.Detect(), 1);
    const CpuRecord& r = rig.info.records[rig.info.selected];
    EXPECT_STREQ(r.name, "Intel Pentium 4");
    // The margins are absolute here but amount to the same 0.1 percent: 0.2 of 200 and 2.8 of
    // 2800.
    EXPECT_NEAR(r.busClockMhz, 200.0f, 0.2f);
    EXPECT_NEAR(r.clockMhz, 2800.0f, 2.8f);
    EXPECT_EQ(rig.info.numPhysical, 1);
}

TEST(Detect, HyperThreadingPairIsOnePackageOneCoreTwoThreads) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c"})", R"({"profile": "pentium4-2.8c", "logical": 1})"}));
    // The process starts pinned to the second processor; detection puts that back.
    ASSERT_TRUE(rig.Os().SetProcessAffinityMask(2));
    ASSERT_EQ(rig.info.Detect(), 1);
    EXPECT_EQ(rig.info.numLogical, 2);
    EXPECT_EQ(rig.info.numPhysical, 1);
    const CpuRecord* r = rig.info.records;
    // With two logical processors and one core per package, the lowest bit of the APIC id is the
    // thread number. Ids 0 and 1 therefore share package 0 and core 0 and differ only as threads 0
    // and 1.
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(r[j].apicId, j);
        EXPECT_EQ(r[j].logicalPerPackage, 2);
        EXPECT_EQ(r[j].packageId, 0);
        EXPECT_EQ(r[j].coreId, 0);
        EXPECT_EQ(r[j].threadId, j);
        EXPECT_EQ(r[j].siblingThread, j);
        EXPECT_STREQ(r[j].name, "Intel Pentium 4");
    }
    DWORD mask = 0, system = 0;
    ASSERT_TRUE(rig.Os().GetProcessAffinityMask(&mask, &system));
    // Bit 1 alone, the second processor, as set before detection; 1 or 3 would mean that the
    // process was left on a different set.
    EXPECT_EQ(mask, 2u);
}

TEST(Detect, DualCoreWithoutHyperThreadingKeepsTwoPhysicalProcessors) {
    // Leaf 4 reports two cores; leaf 1 two logical processors per package.
    auto core = [](int apic) {
        // The APIC id is spliced in as one hex digit, so it must stay below 10. For id 1 the
        // second register of leaf 1 becomes 01020800: id 1 in the top byte, two logical processors
        // in the next. In leaf 4, 04000121 holds 1 in its top six bits, the number of cores less
        // one.
        return std::string(R"({"multiplier": 14, "cpuid": {"00000000": "00000004-756E6547-6C65746E-49656E69",
            "00000001": "00000F43-0)") + std::to_string(apic) + R"(020800-00000000-BFEBFBFF",
            "00000004.0": "04000121-01C0003F-0000003F-00000000"}})";
    };
    CCpuRig rig(BoardWithProcessors({core(0), core(1)}));
    ASSERT_EQ(rig.info.Detect(), 1);
    // Both processors have a core of their own, so numPhysical is 2 where the hyper-threading pair
    // gives 1. Here the low bit of the APIC id selects the core, and threadId stays 0 for both.
    EXPECT_EQ(rig.info.numPhysical, 2);
    for (int j = 0; j < 2; ++j) {
        const CpuRecord& r = rig.info.records[j];
        EXPECT_EQ(r.coresPerPackage, 2);
        EXPECT_EQ(r.hyperThreading, 0);
        EXPECT_EQ(r.threadId, 0);
        EXPECT_EQ(r.coreId, j);
        EXPECT_EQ(r.siblingThread, 0);
    }
}

TEST(Detect, MissingAffinityEntryIdentifiesNothingButStillMeasures) {
    nlohmann::json board = BoardWithProcessors({R"({"profile": "pentium4-2.8c"})", R"({"profile": "pentium4-2.8c", "logical": 1})"});
    board["os"]["affinityEntryMissing"] = true;
    CCpuRig rig(board);
    EXPECT_EQ(rig.info.SetAffinity(1), 0);
    // Detection still succeeds although no processor can be pinned; only the identification is
    // skipped.
    ASSERT_EQ(rig.info.Detect(), 1);
    const CpuRecord& r = rig.info.records[0];
    EXPECT_STREQ(r.name, "");
    EXPECT_FLOAT_EQ(r.multiplier, -1.0f);
    // Without a ratio the bus cannot be derived from the timed core clock, so it stays unknown
    // while the core clock is known.
    EXPECT_FLOAT_EQ(r.busClockMhz, -1.0f);
    EXPECT_NEAR(RelativeError(r.clockMhz, 2800.0), 0.0, 0.001);
    EXPECT_FLOAT_EQ(rig.info.records[1].clockMhz, r.clockMhz);
}

TEST(Detect, RunningAgainRebuildsTheRecords) {
    CCpuRig rig(LoadBuiltInBoard("default"));
    ASSERT_EQ(rig.info.Detect(), 1);
    // The bus changes between two runs on the same CCpuInfo, so a clock kept from the first run
    // would show up as 200 instead of 150.
    rig.Board().SetFsbMhz(150.0);
    ASSERT_EQ(rig.info.Detect(), 1);
    EXPECT_NEAR(RelativeError(rig.info.records[0].busClockMhz, 150.0), 0.0, 0.001);
    // Six is the number of register reads in one identification of this processor; a record reused
    // without a reset would go on counting from six.
    EXPECT_EQ(rig.info.records[0].msrLogCount, 6);
}

}  // namespace
