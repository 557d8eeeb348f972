// The multiplier readers against simulated processors holding the registers, and the
// power-state objects' tables and transitions.
#include <gtest/gtest.h>

#include "cpu/power_state.h"
#include "cpu/ratio_readers.h"
#include "cpu_rig.h"

namespace {

using Reader = void (*)(CpuRecord&);

// What the identification has found before a reader runs.
struct Known {
    // Rows fill these members in order and may stop early: {8, 3} sets model and stepping, and the
    // rest keep their defaults. {2, 7, 9, 0xF27} goes on to the brand id and the signature.
    int model = 0;
    int stepping = 0;
    // Can override the bus bits: on model 8 zero bits mean 6667, but with brand id 2 they mean
    // 10000.
    int brandId = 0;
    int signature = 0;
    // The AMD rows repeat the model here, as the extended leaf would give it; the Intel, VIA and
    // IDT rows leave it at -1.
    int extModel = -1;
    // Decides whether leaf 0x80000007 may be asked about frequency control. k8StartFid stops at
    // 0x80000006 and gets 9.0 from the start FID; k8CurrentFid reaches 0x80000007 and gets 11.0
    // from the current one.
    uint32_t maxExtLeaf = 0;
};

struct RatioCase {
    const char* label;
    Reader reader;
    Known known;
    // Spliced into the processor's JSON object, so a row can put "cpuid" beside "msr". An empty
    // "msr" object makes the register reads fail.
    const char* registers;  // the processor's "msr" and "cpuid" members
    // Stays -1 when the register is missing or its code has no ratio. k8FidOutOfTable reads FID
    // 0x2B = 43, one past the last code in the table.
    float multiplier;
    // Hundredths of a MHz, so 13334 is 133.34 MHz. Bus and ratio are decoded independently:
    // c3CodeWithoutRatio expects a bus without a ratio, nehemiahExtended a ratio without a bus.
    int busCode;
    // Only p4Model2MaxRatio expects one: 0x0E12000E holds the current ratio 14 in its top byte and
    // the maximum 14 in its lowest.
    float maxMultiplier;
};

// The same register value can mean different ratios: 0x0AC00000 has 11 in bits 25:22 and bit 27
// set, which is 10.0 on model 8 stepping 3 but 6.0 on stepping 1. On Pentium 4 model 2 the ratio
// is bits 31:24 and the bus code bits 18:16, so 0x12010000 is 18.0 at code 1, 133 MHz. Bus code 0
// depends on the model: 10000 on model 2, 26667 on model 4.
const RatioCase kRatioCases[] = {
    // Intel P6: bits 25:22 through the table of the model, bit 27 the extension.
    {"p6Model8Stepping3Extended", ReadP6Ratio, {8, 3}, R"("msr": {"2A": "0x0AC00000"})", 10.0f, 6667, -1.0f},
    {"p6Model8Stepping1", ReadP6Ratio, {8, 1}, R"("msr": {"2A": "0x0AC00000"})", 6.0f, 6667, -1.0f},
    {"p6Brand2BusIs100", ReadP6Ratio, {8, 6, 2}, R"("msr": {"2A": "0x00000000"})", 5.0f, 10000, -1.0f},
    {"p6TualatinExtended", ReadP6Ratio, {11, 1}, R"("msr": {"2A": "0x0A800000"})", 13.0f, 6667, -1.0f},
    {"p6KatmaiAt133", ReadP6Ratio, {7, 3}, R"("msr": {"2A": "0x00840000"})", 4.0f, 13334, -1.0f},
    {"pentiumMRatioAsNumber", ReadP6Ratio, {13, 8}, R"("msr": {"2A": "0x43080000"})", 12.0f, 10000, -1.0f},
    {"p6Model14KeepsRatio", ReadP6Ratio, {14, 0}, R"("msr": {"2A": "0x00440000"})", -1.0f, 13334, -1.0f},
    {"p6WithoutRegister", ReadP6Ratio, {8, 3}, R"("msr": {})", -1.0f, -1, -1.0f},
    // Pentium 4.
    {"p4Model2", ReadP4Ratio, {2, 7, 9, 0xF27}, R"("msr": {"2C": "0x12010000"})", 18.0f, 13334, -1.0f},
    {"p4Model2MaxRatio", ReadP4Ratio, {2, 9, 9, 0xF29}, R"("msr": {"2C": "0x0E12000E"})", 14.0f, 20000, 14.0f},
    {"p4Model4Bus0Is266", ReadP4Ratio, {4, 1, 0, 0xF41}, R"("msr": {"2C": "0x10000000"})", 16.0f, 26667, -1.0f},
    {"p4Model2Bus0Is100", ReadP4Ratio, {2, 9, 0, 0xF29}, R"("msr": {"2C": "0x10000000"})", 16.0f, 10000, -1.0f},
    {"p4ZeroRatioIsNoRatio", ReadP4Ratio, {2, 9, 0, 0xF29}, R"("msr": {"2C": "0x00020000"})", -1.0f, 20000, -1.0f},
    {"willametteLowCodes", ReadP4Ratio, {1, 2, 8, 0xF12}, R"("msr": {"2A": "0x00000500"})", 21.0f, 10000, -1.0f},
    {"willametteHighCodes", ReadP4Ratio, {1, 2, 8, 0xF12}, R"("msr": {"2A": "0x00000A00"})", 10.0f, 10000, -1.0f},
    {"willametteWithoutRegister", ReadP4Ratio, {1, 2, 8, 0xF12}, R"("msr": {})", -1.0f, 10000, -1.0f},
    // AMD.
    {"k6Plus", ReadK6Ratio, {13, 0, 0, 0, 13}, R"("msr": {"C0000087": "0x00000003"})", 5.5f, -1, -1.0f},
    {"k6PlusBit3", ReadK6Ratio, {13, 0, 0, 0, 13}, R"("msr": {"C0000087": "0x0000000B"})", -1.0f, -1, -1.0f},
    {"k7Desktop", ReadK7Ratio, {10, 0, 0, 0, 10, 0x80000006}, R"("msr": {"C0010015": "0x09080000"})", 22.0f, -1, -1.0f},
    {"k7Thunderbird13", ReadK7Ratio, {4, 2, 0, 0, 4, 0x80000006}, R"("msr": {"C0010015": "0x03000000"})", 13.0f, -1, -1.0f},
    {"k7Mobile", ReadK7Ratio, {6, 0, 0, 0, 6, 0x80000007},
     R"("msr": {"C0010042": "0x00000014", "C0010015": "0"}, "cpuid": {"80000007": "00000000-00000000-00000000-00000002"})",
     13.0f, -1, -1.0f},
    {"k8StartFid", ReadK8Ratio, {4, 10, 0, 0, 4, 0x80000006}, R"("msr": {"C0010015": "0x0A000000"})", 9.0f, -1, -1.0f},
    {"k8CurrentFid", ReadK8Ratio, {4, 10, 0, 0, 4, 0x80000007},
     R"("msr": {"C0010041": "0", "C0010042": "0x0000000E"}, "cpuid": {"80000007": "00000000-00000000-00000000-00000006"})",
     11.0f, -1, -1.0f},
    {"k8FidOutOfTable", ReadK8Ratio, {4, 10, 0, 0, 4, 0x80000007},
     R"("msr": {"C0010041": "0", "C0010042": "0x0000002B"}, "cpuid": {"80000007": "00000000-00000000-00000000-00000002"})",
     -1.0f, -1, -1.0f},
    {"k7MobileHighCodes", ReadK7Ratio, {8, 0, 0, 0, 8, 0x80000007},
     R"("msr": {"C0010042": "0x0000001F", "C0010015": "0"}, "cpuid": {"80000007": "00000000-00000000-00000000-00000002"})",
     24.0f, -1, -1.0f},
    {"k7MobileWithoutStatus", ReadK7Ratio, {6, 0, 0, 0, 6, 0x80000007},
     R"("msr": {"C0010015": "0"}, "cpuid": {"80000007": "00000000-00000000-00000000-00000002"})", -1.0f, -1, -1.0f},
    {"k6WithoutRegister", ReadK6Ratio, {13, 0, 0, 0, 13}, R"("msr": {})", -1.0f, -1, -1.0f},
    {"k8WithoutConfigurationRegister", ReadK8Ratio, {4, 10, 0, 0, 4, 0x80000006}, R"("msr": {})", -1.0f, -1, -1.0f},
    // VIA and IDT.
    {"c3Samuel2", ReadC3Ratio, {7, 3}, R"("msr": {"2A": "0x01C40000"})", 11.0f, 13334, -1.0f},
    {"winChipC2WithoutRegister", ReadWinChipC2Ratio, {5}, R"("msr": {})", -1.0f, -1, -1.0f},
    {"c3Samuel", ReadC3Ratio, {6}, R"("msr": {"2A": "0x00C80000"})", 10.0f, 10000, -1.0f},
    {"c3CodeWithoutRatio", ReadC3Ratio, {6}, R"("msr": {"2A": "0x00480000"})", -1.0f, 10000, -1.0f},
    {"ezraAsRecorded", ReadEzraRatio, {7, 8}, R"("msr": {"2A": "0xC2C40000"})", 6.0f, 13334, -1.0f},
    {"nehemiahExtended", ReadNehemiahRatio, {9, 8}, R"("msr": {"2A": "0x0A400000"})", 15.0f, -1, -1.0f},
    {"winChipC2", ReadWinChipC2Ratio, {5}, R"("msr": {"10A": "0x00000002"})", 4.0f, -1, -1.0f},
    {"winChip3Whole", ReadWinChip3Ratio, {9}, R"("msr": {"10A": "0", "147": "0x02000000"})", 3.0f, -1, -1.0f},
    {"winChip3Thirds", ReadWinChip3Ratio, {9}, R"("msr": {"10A": "1", "147": "0x03000000"})", 2.66f, -1, -1.0f},
    {"winChip3WithoutClockRegister", ReadWinChip3Ratio, {9}, R"("msr": {"10A": "0"})", -1.0f, -1, -1.0f},
};

void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.label; }

class RatioReaders : public ::testing::TestWithParam<RatioCase> {};

// Calls the reader directly, without Identify, so what it needs to know about the part has to be
// copied from Known first.
TEST_P(RatioReaders, DecodeTheRegistersOfTheFamily) {
    const RatioCase& c = GetParam();
    // The simulated processor runs at 10, yet rows without a readable register expect -1: the
    // readers report what the registers say and nothing else.
    CCpuRig rig(BoardWithProcessors({std::string(R"({"multiplier": 10, )") + c.registers + "}"}));
    CpuRecord r;
    r.model = c.known.model;
    r.stepping = c.known.stepping;
    r.brandId = c.known.brandId;
    r.signature = c.known.signature;
    r.extModel = c.known.extModel;
    r.maxExtLeaf = c.known.maxExtLeaf;
    c.reader(r);
    EXPECT_FLOAT_EQ(r.multiplier, c.multiplier);
    EXPECT_EQ(r.busCode, c.busCode);
    EXPECT_FLOAT_EQ(r.maxMultiplier, c.maxMultiplier);
    // Whatever was read went into the log.
    for (int i = 0; i < r.msrLogCount; ++i) EXPECT_NE(r.msrLog[i].index, kMsrUnset);
}

INSTANTIATE_TEST_SUITE_P(Table, RatioReaders, ::testing::ValuesIn(kRatioCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A failed read still takes a slot in the log, with all ones as its low word. The ratio does not
// suffer, because it comes from the power state, which needs just the two registers that are
// present.
TEST(RatioReaderDetails, K8LogsTheConfigurationRegisterEvenWhenItCannotBeRead) {
    // 0x000A0A0A holds the current, start and maximum FID in separate bytes, each 10 here, and 4.0
    // + 10 / 2 gives the expected 9.0.
    CCpuRig rig(BoardWithProcessors({R"({"multiplier": 9, "msr": {"C0010041": "0", "C0010042": "0x000A0A0A"},
        "cpuid": {"80000007": "00000000-00000000-00000000-00000006"}})"}));
    CpuRecord r;
    // Opens leaf 0x80000007 to the reader, whose EDX of 6 leads it to the power registers.
    r.maxExtLeaf = 0x80000007;
    ReadK8Ratio(r);
    ASSERT_EQ(r.msrLogCount, 3);
    EXPECT_EQ(r.msrLog[0].index, 0xC0010041u);
    EXPECT_EQ(r.msrLog[1].index, 0xC0010042u);
    EXPECT_EQ(r.msrLog[2].index, 0xC0010015u);
    EXPECT_EQ(r.msrLog[2].low, 0xFFFFFFFFu);
    ASSERT_NE(r.powerState, nullptr);
    EXPECT_EQ(r.powerState->valid, 1);
    EXPECT_EQ(r.powerState->maxFid, 10);
    EXPECT_FLOAT_EQ(r.multiplier, 9.0f);
}

struct RatingCase {
    const char* brand;
    int maxFid;  // of the SpeedStep state; 0: none
    int ratedMhz;
    int busCode;
    float maxMultiplier;
};

// The clock is searched for in the brand string, and the bus follows from dividing it by maxFid:
// 1600 / 12 = 133.3 is taken as 13334, while 1300 / 7 = 185.7 matches no bus and leaves -1.
// Without a clock in the string, maxMultiplier stays -1 as well, even though maxFid is known.
TEST(RatioReaderDetails, PentiumMRatingComesFromTheBrandStringInTableOrder) {
    const RatingCase cases[] = {
        {"Intel(R) Pentium(R) M processor 1.60GHz", 12, 1600, 13334, 12.0f},
        {"Intel(R) Pentium(R) M processor 1.86GHz", 14, 1866, 13334, 14.0f},
        {"Intel(R) Pentium(R) M processor 1.06GHz", 10, 1000, 10000, 10.0f},  // "1.0" comes first
        {"Intel(R) Pentium(R) M processor 2.00GHz", 0, 2000, -1, -1.0f},      // no divide by zero
        {"Intel(R) Pentium(R) M processor 1.30GHz", 7, 1300, -1, 7.0f},       // 185 is no bus
        {"Intel(R) Pentium(R) M processor", 12, -1, -1, -1.0f},
        {"", 12, -1, -1, -1.0f},
    };
    for (const RatingCase& c : cases) {
        CpuRecord r;
        SetText(r.brandString, c.brand);
        // A zero leaves powerState null, so the reader must also cope without one. Otherwise
        // maxFid is set by hand in place of Init, which is why this test needs no rig.
        if (c.maxFid) {
            r.powerState = std::make_unique<CPowerStateEstPm>();
            r.powerState->maxFid = c.maxFid;
        }
        ReadPentiumMRating(r);
        EXPECT_EQ(r.ratedMhz, c.ratedMhz) << c.brand;
        EXPECT_EQ(r.busCode, c.busCode) << c.brand;
        EXPECT_FLOAT_EQ(r.maxMultiplier, c.maxMultiplier) << c.brand;
    }
}

// The clock is bus times ratio with the fraction gone: 133.34 * 18 = 2400.12 gives 2400. When
// maxMultiplier is -1 the current multiplier is used instead. A missing bus, or both ratios
// missing, gives -1.
TEST(RatedClock, FromTheBusCodeAndTheHighestRatio) {
    struct Case {
        int busCode;
        float maxMultiplier;
        float multiplier;
        int expected;
    };
    const Case cases[] = {
        {13334, 18.0f, -1.0f, 2400}, {20000, -1.0f, 14.0f, 2800}, {6667, -1.0f, 10.5f, 700},
        {13334, 19.0f, 19.0f, 2533}, {-1, 18.0f, 14.0f, -1},      {10000, -1.0f, -1.0f, -1},
    };
    for (const Case& c : cases) {
        CpuRecord r;
        r.busCode = c.busCode;
        r.maxMultiplier = c.maxMultiplier;
        r.multiplier = c.multiplier;
        r.UpdateRatedClock();
        EXPECT_EQ(r.ratedMhz, c.expected) << c.busCode << " x " << c.maxMultiplier << "/" << c.multiplier;
    }
}

// K8 ratios are 4.0 + code / 2 up to code 42, and K8 voltages are 1.550 - 0.025 * code up to code
// 30; outside those ranges the answer is -1.
TEST(PowerStateTables, RatiosAndVoltagesByCode) {
    struct Case {
        int code;
        // The Pentium 4 voltages fall by 0.025 per code but start again higher at 11 and 42, and
        // codes 31 and 63 have none. Pentium M voltages are 0.700 + 0.016 * code without a range
        // check, so even code -1 gives 0.684.
        float k8Ratio, k8Volts, p4Volts, pmVolts;
    };
    const Case cases[] = {
        {0, 4.0f, 1.550f, 1.0875f, 0.700f},  {10, 9.0f, 1.300f, 0.8375f, 0.860f},
        {11, 9.5f, 1.275f, 1.5875f, 0.876f}, {30, 19.0f, 0.800f, 1.1125f, 1.180f},
        {31, 19.5f, -1.0f, -1.0f, 1.196f},   {32, 20.0f, -1.0f, 1.075f, 1.212f},
        {41, 24.5f, -1.0f, 0.850f, 1.356f},  {42, 25.0f, -1.0f, 1.600f, 1.372f},
        {43, -1.0f, -1.0f, 1.575f, 1.388f},  {62, -1.0f, -1.0f, 1.100f, 1.692f},
        {63, -1.0f, -1.0f, -1.0f, 1.708f},   {-1, -1.0f, -1.0f, -1.0f, 0.684f},
    };
    CPowerStateK8 k8;
    CPowerStateEstP4 p4;
    CPowerStateEstPm pm;
    CPowerState none;
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(k8.FidToMultiplier(c.code), c.k8Ratio) << c.code;
        // The tolerance absorbs float rounding yet is far smaller than a voltage step, so a
        // neighbouring code cannot pass.
        EXPECT_NEAR(k8.VidToVoltage(c.code), c.k8Volts, 1e-5) << c.code;
        EXPECT_NEAR(p4.VidToVoltage(c.code), c.p4Volts, 1e-5) << c.code;
        EXPECT_NEAR(pm.VidToVoltage(c.code), c.pmVolts, 1e-5) << c.code;
        // On the Pentium 4 the FID is the multiplier itself, so an unknown FID of -1 also comes
        // out as -1.
        EXPECT_FLOAT_EQ(p4.FidToMultiplier(c.code), static_cast<float>(c.code));
        EXPECT_FLOAT_EQ(none.FidToMultiplier(c.code), -1.0f);
    }
    // The base class stands for a part without power control: its calls report failure and change
    // nothing on the processor.
    EXPECT_EQ(none.Init(), 0);
    EXPECT_EQ(none.SetFid(10), 0);
}

TEST(PowerStateEst, InitDecodesStatusAndNeedsBothRegisters) {
    CCpuRig dothan(BoardWithProcessors({R"({"profile": "pentium-m-730"})"}));
    CPowerStateEstPm state;
    ASSERT_EQ(state.Init(), 1);
    EXPECT_EQ(state.valid, 1);
    EXPECT_EQ(state.currentFid, 12);
    // 0x26 is code 38, which by the Pentium M formula is 0.700 + 0.016 * 38 = 1.308 V.
    EXPECT_EQ(state.currentVid, 0x26);
    EXPECT_EQ(state.maxFid, 12);
    EXPECT_EQ(state.maxVid, 0x26);
    EXPECT_EQ(state.statusByte7, 0x06);
    EXPECT_EQ(state.statusByte6, 0x12);
    EXPECT_EQ(state.fidControl, 1);
    EXPECT_EQ(state.vidControl, 1);
    EXPECT_EQ(state.SetFid(10), 0);  // no transitions on this family

    // Init fails on this processor and must not leave a half-filled state behind: valid stays 0
    // and currentFid stays -1.
    CCpuRig prescott(BoardWithProcessors({R"({"profile": "celeron-d-326"})"}));
    CPowerStateEstP4 missing;
    EXPECT_EQ(missing.Init(), 0);
    EXPECT_EQ(missing.valid, 0);
    EXPECT_EQ(missing.currentFid, -1);
}

// Athlon 64 FID/VID control: a change is pending for a while, then the part runs at it.
class PowerStateK8 : public ::testing::Test {
protected:
    // The status value is 64 bits wide: its high word 0x00000200 carries start VID 2 in bits 13:8,
    // and its low word 0x000A0A0A carries current FID 10. With stuck set, a requested change stays
    // pending.
    static std::string Entry(bool stuck) {
        return std::string(R"({"multiplier": 9, "msr": {"C0010041": "0", "C0010042": "0000-0200-000A-0A0A"})") +
               (stuck ? R"(, "fidVidStuck": true})" : "}");
    }
};

TEST_F(PowerStateK8, SetFidAndSetVidWaitForTheTransition) {
    CCpuRig rig(BoardWithProcessors({Entry(false)}));
    CPowerStateK8 state;
    ASSERT_EQ(state.Init(), 1);
    EXPECT_EQ(state.currentFid, 10);
    EXPECT_EQ(state.startVid, 2);
    ASSERT_EQ(state.SetFid(14), 1);
    EXPECT_EQ(state.currentFid, 14);
    // Looks at the simulated processor as well as the state object, so a SetFid that merely
    // updated its own field would fail. FID 14 is 4.0 + 14 / 2 = 11.0.
    EXPECT_DOUBLE_EQ(rig.Board().Processor(0)->Multiplier(), 11.0);
    uint32_t high = 0, low = 0;
    ASSERT_TRUE(rig.Driver().ReadMsr(CPowerStateK8::kControl, &high, &low));
    EXPECT_EQ(high, 0x00000001u);
    EXPECT_EQ(low, 0x0001000Eu);  // InitFidVid, VID 0, FID 14

    ASSERT_EQ(state.SetVid(4), 1);
    EXPECT_EQ(state.currentVid, 4);
    // The control register holds FID and VID together, so SetVid has to write the current FID
    // along with the new VID. Low word 0x0001040E is VID 4 in bits 12:8 beside FID 0x0E; a zero
    // FID there would ask for another ratio.
    EXPECT_EQ(state.currentFid, 14);
    ASSERT_TRUE(rig.Driver().ReadMsr(CPowerStateK8::kControl, &high, &low));
    EXPECT_EQ(high, 0x00000320u);
    EXPECT_EQ(low, 0x0001040Eu);
}

// The wait for a pending change has to be bounded. When it runs out SetFid returns 0, and the
// processor is still at its old ratio.
TEST_F(PowerStateK8, ChangeThatNeverSettlesFailsInsteadOfHanging) {
    CCpuRig rig(BoardWithProcessors({Entry(true)}));
    CPowerStateK8 state;
    ASSERT_EQ(state.Init(), 1);
    EXPECT_EQ(state.SetFid(14), 0);
    EXPECT_DOUBLE_EQ(rig.Board().Processor(0)->Multiplier(), 9.0);
}

TEST_F(PowerStateK8, WithoutInitNothingIsWritten) {
    CCpuRig rig(BoardWithProcessors({Entry(false)}));
    CPowerStateK8 state;
    EXPECT_EQ(state.SetFid(14), 0);
    EXPECT_EQ(state.SetVid(4), 0);
    uint32_t high = 0, low = 0;
    // Reads the control register back, because a return value of 0 alone would not prove that the
    // write was skipped.
    ASSERT_TRUE(rig.Driver().ReadMsr(CPowerStateK8::kControl, &high, &low));
    EXPECT_EQ(low, 0u);
    // A failed Init (no control register) leaves it invalid too.
    CCpuRig bare(BoardWithProcessors({R"({"multiplier": 9, "msr": {"C0010042": "0x000A0A0A"}})"}));
    // The rig built last is the one in use, even though the first is still in scope: Init fails
    // here for want of 0xC0010041, which the first rig has.
    CPowerStateK8 partial;
    EXPECT_EQ(partial.Init(), 0);
    EXPECT_EQ(partial.SetFid(14), 0);
}

}  // namespace
