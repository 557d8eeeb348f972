// Identification of recorded and constructed processors on the simulated board: name, code
// name, package, process, stepping, class, L2 size, multiplier, bus code and rated clock.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/cpu_ident_intel.h"
#include "cpu/ratio_readers.h"
#include "cpu_rig.h"
#include "expected_identity.h"

namespace {

// Derives from ExpectedIdentity so that a case can be handed straight to ExpectIdentity; the rated
// clock is compared separately. The inner braces in the table fill the base, the last number fills
// ratedMhz.
struct Expected : ExpectedIdentity {
    int ratedMhz;
};

// The entry is the JSON text of a single processor: a recorded dump, a named profile, or CPUID
// leaves and registers written out. A "multiplier" in it sets what the simulated part runs at, not
// what identification can find: i486dx4 runs at 3 but expects -1.
struct IdentCase {
    const char* label;
    const char* entry;
    Expected expected;
};

// Leaf 0 for an Intel part: the highest leaf, then "Genu", "ntel" and "ineI" as little-endian
// words. The argument is pasted after seven zeros, so it must be one hex digit. Entries close
// their raw string, insert the macro and open a new one; the compiler joins the adjacent literals.
#define INTEL0(max) "\"00000000\": \"0000000" #max "-756E6547-6C65746E-49656E69\""

const IdentCase kCases[] = {
    // Recorded parts (boards/data/cpuid).
    {"northwood28", R"({"dump": "data/cpuid/GenuineIntel0000F29_P4_Northwood_CPUID.txt"})",
     {{"Intel Pentium 4", "Northwood", "mPGA-478", 0.13f, "D1", 267, 512, 14.0f, 20000}, 2800}},
    {"northwood24", R"({"dump": "data/cpuid/GenuineIntel0000F27_P4_Nortwood_CPUID.txt"})",
     {{"Intel Pentium 4", "Northwood", "mPGA-478", 0.13f, "C1", 265, 512, 18.0f, 13334}, 2400}},
    {"prescottCeleronD", R"({"dump": "data/cpuid/GenuineIntel0000F41_P4_Prescott_CPUID.txt"})",
     {{"Intel Celeron 325", "Prescott", "LGA775", 0.09f, "E0", 274, 256, 19.0f, 13334}, 2533}},
    {"dothan730", R"({"dump": "data/cpuid/GenuineIntel00006D8_PM_Dothan_CPUID.txt"})",
     {{"Intel Pentium M 730", "Dothan", "mPGA-479M", 0.09f, "C0", 269, 2048, 12.0f, 13334}, 1600}},
    {"coppermineCeleron", R"({"dump": "data/cpuid/GenuineIntel0000686_P3_Coppermine_CPUID.txt"})",
     {{"Intel Celeron", "Coppermine", "Socket 370 FC-PGA", 0.18f, "cC0", 271, 128, 10.5f, 6667}, -1}},
    {"clawhammer", R"({"dump": "data/cpuid/AuthenticAMD0000F4A_K8_Clawhammer_CPUID.txt"})",
     // The recording left out the FID/VID control register: without it the ratio is unknown.
     {{"AMD Athlon 64 2800+", "ClawHammer", "Socket 754", 0.13f, "SH7-CG", 518, 512, -1.0f, -1}, -1}},
    {"ezra", R"({"dump": "data/cpuid/CentaurHauls0000678_C5C_Ezra_CPUID.txt"})",
     {{"VIA C3", "Ezra", "Socket 370 CPGA", 0.13f, "C5C", 2049, 64, 6.0f, 13334}, -1}},
    {"bartonProfile", R"({"profile": "athlon-xp-3200"})",
     {{"AMD Athlon XP", "Barton", "Socket A", 0.13f, "", 515, 512, 11.0f, -1}, -1}},
    {"clawhammerProfile", R"({"profile": "athlon64-2800"})",
     {{"AMD Athlon 64 2800+", "ClawHammer", "Socket 754", 0.13f, "SH7-CG", 518, 512, 9.0f, -1}, -1}},
    {"ezraProfile", R"({"profile": "via-c3-800"})",
     {{"VIA C3", "Ezra", "Socket 370 CPGA", 0.13f, "C5C", 2049, 64, 6.0f, 13334}, -1}},
    // Vendors without a routine, and vendor strings the table does not know.
    {"unknownVendor", R"({"multiplier": 10, "cpuid": {"00000000": "00000001-64636241-6C6B6A49-68676645"}})",
     {{"AbcdEfghIjkl Processor", "", "", -1.0f, "", -1, -1, -1.0f, -1}, -1}},
    {"umcWithTrailingBlank", R"({"multiplier": 10, "cpuid": {"00000000": "00000001-20434D55-20434D55-20434D55"}})",
     {{"UMC Processor", "", "", -1.0f, "", -1, -1, -1.0f, -1}, -1}},
    // Constructed Intel parts for the naming rules.
    {"i486dx4", R"({"multiplier": 3, "cpuid": {)" INTEL0(1) R"(, "00000001": "00000480-00000000-00000000-00000000"}})",
     {{"Intel i486DX4", "", "", -1.0f, "", 256, -1, -1.0f, -1}, -1}},
    {"mmxOverDrive", R"({"multiplier": 3, "cpuid": {)" INTEL0(1) R"(, "00000001": "00001543-00000000-00000000-00800000"}})",
     {{"Intel Pentium MMX OverDrive", "P55", "Socket 7", 0.35f, "", 258, -1, -1.0f, -1}, -1}},
    {"pentium3B",
     R"({"multiplier": 4, "cpuid": {)" INTEL0(2) R"(, "00000001": "00000673-00000000-00000000-0383F9FF",
         "00000002": "03020101-00000000-00000000-0C040843"}, "msr": {"0000002A": "0000-0000-0084-0000"}})",
     {{"Intel Pentium III B", "Katma\xEF", "", 0.25f, "kC0", 262, 512, 4.0f, 13334}, -1}},
    {"celeronDModel3",
     R"({"multiplier": 19, "cpuid": {)" INTEL0(2) R"(, "00000001": "00000F33-00000000-00000000-BFEBFBFF",
         "00000002": "00000001-00000000-00000000-003C0000"},
         "msr": {"00000017": "0010-0000-0000-0000", "0000002C": "0000-0000-1301-0000"}})",
     {{"Intel Celeron 325", "Prescott", "LGA775", 0.09f, "C0", 274, 256, 19.0f, 13334}, 2533}},
    {"pentium4With64Bit",
     R"({"multiplier": 16, "cpuid": {)" INTEL0(2) R"(, "00000001": "00000F41-00000000-00000000-BFEBFBFF",
         "00000002": "00000001-00000000-00000000-007C0000",
         "80000000": "80000001-00000000-00000000-00000000", "80000001": "00000000-00000000-00000000-20000000"},
         "msr": {"00000017": "0010-0000-0000-0000", "0000002C": "0000-0000-1002-0000"}})",
     {{"Intel Pentium 4 541", "Prescott", "LGA775", 0.09f, "E0", 265, 1024, 16.0f, 20000}, 3200}},
    {"pentium4M",
     R"({"multiplier": 14, "cpuid": {)" INTEL0(2) R"(, "00000001": "00000F24-0000000E-00000000-BFEBFBFF",
         "00000002": "00000001-00000000-00000000-007B0000"},
         "msr": {"00000017": "0004-0000-0000-0000", "0000002C": "0000-0000-0E00-0000"}})",
     {{"Intel Pentium 4-M", "Northwood", "mPGA-478B", 0.13f, "B0", 266, 512, 14.0f, 10000}, 1400}},
};

void PrintTo(const IdentCase& c, std::ostream* os) { *os << c.label; }

class Identification : public ::testing::TestWithParam<IdentCase> {};

TEST_P(Identification, NamesTheProcessorAndFindsItsMultiplier) {
    const IdentCase& c = GetParam();
    // Every case runs on the default 200 MHz bus, yet many expect a bus code of 13334, 10000 or
    // 6667. The code therefore has to come from the processor's own registers, not from a
    // measurement.
    CCpuRig rig(BoardWithProcessors({c.entry}));
    CpuRecord record;
    // Success means only that CPUID answered: an unknown vendor also returns 1 and gets a name
    // built from its vendor string.
    ASSERT_EQ(record.Identify(), 1);
    // The L2 size is read through a pointer without a check, so even a record with no known cache
    // must own a cache object, with size -1.
    ExpectIdentity(record, c.expected);
    EXPECT_EQ(record.ratedMhz, c.expected.ratedMhz);
}

INSTANTIATE_TEST_SUITE_P(Table, Identification, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(IdentificationDetails, RecordedNorthwoodCachesFeaturesTopologyAndRegisterLog) {
    CCpuRig rig(BoardWithProcessors({R"({"dump": "data/cpuid/GenuineIntel0000F29_P4_Northwood_CPUID.txt"})"}));
    CpuRecord r;
    ASSERT_EQ(r.Identify(), 1);
    EXPECT_STREQ(r.vendorId, "GenuineIntel");
    // Fourteen leading blanks in the leaves; the stored string starts at the text.
    EXPECT_STREQ(r.brandString, "Intel(R) Pentium(R) 4 CPU 2.80GHz");
    // Family 15, model 2, stepping 9, one hex digit each.
    EXPECT_EQ(r.signature, 0xF29);
    EXPECT_EQ(r.brandId, 9);
    EXPECT_EQ(r.extFamily, 0);
    EXPECT_EQ(r.hyperThreading, 1);
    EXPECT_EQ(r.logicalPerPackage, 2);
    EXPECT_EQ(r.apicId, 0);
    EXPECT_EQ(r.platformId, 2);
    EXPECT_EQ(r.busPumping, 4);
    EXPECT_FLOAT_EQ(r.maxMultiplier, 14.0f);
    EXPECT_EQ(r.microcodeRevision, 0x2E);
    EXPECT_EQ(r.l1Cache->dataSizeKb, 8);
    EXPECT_EQ(r.l1Cache->dataAssoc, 4);
    EXPECT_EQ(r.l1Cache->traceKuops, 12);
    EXPECT_EQ(r.l1Cache->dataContextMode, 0);
    EXPECT_EQ(r.l2Cache->assoc, 8);
    EXPECT_STREQ(r.l2Cache->location, "On Chip");
    // The cache object exists although this part has no third level; -1 marks the missing size.
    EXPECT_EQ(r.l3Cache->sizeKb, -1);
    EXPECT_EQ(r.hasMmx, 1);
    EXPECT_EQ(r.hasSse2, 1);
    EXPECT_EQ(r.hasSse3, 0);
    EXPECT_EQ(r.hasLongMode, 0);
    // This part does not ask for the APIC timer, so MeasureClock times its core and divides by the
    // ratio to get the bus.
    EXPECT_EQ(r.busByApicTimer, 0);
    // Every register read, in order, as the part answered.
    const uint32_t logged[] = {0x2C, 0x2A, 0x1A0, 0x17, 0x1A0, 0x8B};
    // Must hold before the loop reads six entries. The log keeps reads, not distinct registers,
    // which is why 0x1A0 counts twice; adding, dropping or reordering a read in the identification
    // changes this list.
    ASSERT_EQ(r.msrLogCount, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.msrLog[i].index, logged[i]) << i;
    // The top byte 0x0E is the ratio 14, and the low three bits of the next byte, 0x12, are 2,
    // which selects the 200 MHz bus. The constructed entries use the same layout for register
    // 0x2C: 1301 gives 19 and 133.34 MHz, 1002 gives 16 and 200 MHz, 0E00 gives 14 and 100 MHz.
    EXPECT_EQ(r.msrLog[0].low, 0x0E12000Eu);
    // The high half of the last register read, 0x8B, is where the microcode revision 0x2E checked
    // above comes from.
    EXPECT_EQ(r.msrLog[5].high, 0x2Eu);
}

TEST(IdentificationDetails, DothanGetsItsSpeedStepStateAndCoppermineItsL2Control) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium-m-730"})"}));
    CpuRecord m;
    ASSERT_EQ(m.Identify(), 1);
    EXPECT_EQ(m.powerTechnology, 2);
    EXPECT_EQ(m.mobile, 1);
    // Stops the test before the pointer is followed, as the state is a separate object held by
    // pointer.
    ASSERT_NE(m.powerState, nullptr);
    EXPECT_EQ(m.powerState->valid, 1);
    // The state stores the ratio itself, so 12 here agrees with the maximum multiplier of 12.0
    // below.
    EXPECT_EQ(m.powerState->maxFid, 12);
    EXPECT_EQ(m.powerState->currentFid, 12);
    EXPECT_EQ(m.powerState->fidControl, 1);
    EXPECT_FLOAT_EQ(m.maxMultiplier, 12.0f);
    EXPECT_EQ(m.l1Cache->instrSizeKb, 32);
    EXPECT_EQ(m.l1Cache->dataSizeKb, 32);
    EXPECT_EQ(m.l2Cache->onDieFlag, 1);
    EXPECT_EQ(m.microcodeRevision, 0x20);

    // Built while the first rig still exists. Identify takes no board argument, so it works on the
    // board bound last, and the Celeron's rig has to be constructed before c is identified.
    CCpuRig p3(BoardWithProcessors({R"({"profile": "celeron-700"})"}));
    CpuRecord c;
    ASSERT_EQ(c.Identify(), 1);
    // The low byte 0xE5 is 11100101 in binary: bits 4 to 1 are 0010, the latency of 2, and bit 5
    // is set, which gives the ecc value of 1.
    EXPECT_EQ(c.l2Cache->latency, 2);  // MSR 0x11E = 0x7405E5
    EXPECT_EQ(c.l2Cache->ecc, 1);
    EXPECT_EQ(c.l2Cache->speedRatio, 1);
    EXPECT_EQ(c.l1Cache->instrSizeKb, 16);
    EXPECT_EQ(c.busPumping, 1);
    EXPECT_EQ(c.microcodeRevision, 8);
}

TEST(IdentificationDetails, WithoutCpuidTheRecordKeepsItsConstructedValues) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c", "cpuidFaults": true})"}));
    CpuRecord r;
    // With no CPUID the call reports 0 and fills in nothing, so the strings stay empty and the
    // multiplier stays -1, and callers can still read the record.
    EXPECT_EQ(r.Identify(), 0);
    EXPECT_EQ(r.cpuidSupported, 0);
    EXPECT_STREQ(r.vendorId, "");
    EXPECT_STREQ(r.name, "");
    EXPECT_FLOAT_EQ(r.multiplier, -1.0f);
}

TEST(IdentificationDetails, BrandStringOfBlanksOnlyIsKeptWhole) {
    // The three brand leaves hold 16 bytes each. The last word, 00202020, ends in a zero byte when
    // stored little-endian, which leaves 47 blanks and a terminator.
    CCpuRig rig(BoardWithProcessors({R"({"multiplier": 10, "cpuid": {)" INTEL0(1) R"(,
        "80000000": "80000004-00000000-00000000-00000000",
        "80000002": "20202020-20202020-20202020-20202020", "80000003": "20202020-20202020-20202020-20202020",
        "80000004": "20202020-20202020-20202020-00202020"}})"}));
    CpuRecord r;
    ASSERT_EQ(r.Identify(), 1);
    // Leading blanks are normally skipped, as with the recorded Northwood; a string with no text
    // after them is left unchanged instead of becoming empty.
    EXPECT_EQ(std::strlen(r.brandString), 47u);
}

TEST(IdentificationDetails, FullRegisterLogStillUsesWhatItReads) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"}));
    CpuRecord r;
    // Set by hand because ReadP4Ratio is called here without Identify, which would otherwise have
    // filled in the signature.
    r.signature = 0xF29;
    // Starts with the log already full. The registers must still be read and used, but the count
    // may not pass kMsrLogSize, since a further entry would land beyond the array.
    r.msrLogCount = kMsrLogSize;
    ReadP4Ratio(r);
    EXPECT_EQ(r.msrLogCount, kMsrLogSize);
    EXPECT_FLOAT_EQ(r.multiplier, 14.0f);
    EXPECT_EQ(r.busCode, 20000);
}

// The SpeedStep number of a 1.4 GHz Dothan depends on the voltage of its highest state.
TEST(IdentificationDetails, DothanNumberFollowsTheVoltageAndTheBus) {
    struct Case {
        const char* brandAt80000004;  // "1.40GHz" or "1.60GHz" in the last leaf
        const char* status;          // MSR 0x198
        const char* expectedName;
    };
    // In the status groups 0E10, 0E26 and 1026 the first byte is the ratio and the second the
    // voltage code. The first two cases share ratio 14 and differ only in voltage, 0x10 against
    // 0x26, which separates 738 from 710. The third is a 1.60GHz part with ratio 16, hence a 100
    // MHz bus and 725; the unchanged profile reaches 1.60GHz with ratio 12 on 133 MHz and is a
    // 730.
    const Case cases[] = {
        {"7365636F-20726F73-30342E31-007A4847", "0E10-0E10-0600-0E10", "Intel Pentium M 738"},
        {"7365636F-20726F73-30342E31-007A4847", "0E26-0E26-0600-0E26", "Intel Pentium M 710"},
        {"7365636F-20726F73-30362E31-007A4847", "0610-1026-0600-1026", "Intel Pentium M 725"},
    };
    for (const Case& c : cases) {
        // The profile supplies everything else; the leaf and the register given beside it take the
        // place of the profile's own values.
        std::string entry = R"({"profile": "pentium-m-730", "cpuid": {"80000004": ")" + std::string(c.brandAt80000004) +
                            R"("}, "msr": {"00000198": ")" + c.status + R"("}})";
        CCpuRig rig(BoardWithProcessors({entry}));
        CpuRecord r;
        ASSERT_EQ(r.Identify(), 1);
        // The status text is added to the message because all cases share one test, and the name
        // alone would not tell which one failed.
        EXPECT_STREQ(r.name, c.expectedName) << c.status;
    }
}

}  // namespace
