// The simulated processors as a board file describes them: profiles, recorded dumps, raw
// registers, and the parts of a processor that behave: the microcode revision register and
// the local APIC timer.
#include <gtest/gtest.h>

#include "sim/cpu_profiles.h"
#include "sim/cpuid_dump.h"
#include "sim/json_util.h"
#include "sim/local_apic.h"
#include "cpu_rig.h"

namespace {

std::string DumpText(const std::string& file) { return ReadTextFile(BoardsDirectory() + "/data/cpuid/" + file); }

// A multiplier of 0.0 means the dump states none: Parse still succeeds, and the refusal comes when
// a board entry relies on such a dump (dumpWithoutMultiplier below).
struct DumpCase {
    const char* file;
    size_t logical;
    double multiplier;
    // EAX of CPUID leaf 1 is the processor signature: 0xF29 is family 15, model 2, stepping 9.
    uint32_t leaf1Eax;
    size_t msrs;
};

TEST(CpuidDump, ReadsEveryRecordedProcessor) {
    const DumpCase cases[] = {
        {"GenuineIntel0000F29_P4_Northwood_CPUID.txt", 2, 14.0, 0xF29, 9},
        {"GenuineIntel0000F27_P4_Nortwood_CPUID.txt", 1, 18.0, 0xF27, 9},
        {"GenuineIntel0000F41_P4_Prescott_CPUID.txt", 1, 19.0, 0xF41, 11},
        {"GenuineIntel00006D8_PM_Dothan_CPUID.txt", 1, 12.0, 0x6D8, 14},
        {"GenuineIntel0000686_P3_Coppermine_CPUID.txt", 1, 10.5, 0x686, 5},
        {"AuthenticAMD0000F4A_K8_Clawhammer_CPUID.txt", 1, 9.0, 0xF4A, 3},
        {"AuthenticAMD00006A0_K7_Barton_CPUID.txt", 1, 0.0, 0x6A0, 0},  // bare lines, no header
        {"CentaurHauls0000678_C5C_Ezra_CPUID.txt", 1, 6.0, 0x678, 1},
    };
    for (const DumpCase& c : cases) {
        CCpuidDump dump;
        std::string error;
        ASSERT_TRUE(dump.Parse(DumpText(c.file), &error)) << c.file << ": " << error;
        EXPECT_EQ(dump.logical.size(), c.logical) << c.file;
        EXPECT_DOUBLE_EQ(dump.multiplier, c.multiplier) << c.file;
        EXPECT_EQ(dump.msrs.size(), c.msrs) << c.file;
        CSimProcessor cpu;
        dump.ApplyTo(0, cpu);
        EXPECT_EQ(cpu.Leaf(1, 0)[0], c.leaf1Eax) << c.file;
    }
    // The header line alone gives a multiplier and a clock but no CPUID leaves, so Parse must
    // refuse it and name what it lacks.
    CCpuidDump empty;
    std::string error;
    EXPECT_FALSE(empty.Parse("CPU Type : Intel Pentium 4, 2800 MHz (14 x 200)\n", &error));
    EXPECT_NE(error.find("CPUID"), std::string::npos);
}

// The n-th occurrence of a leaf in the dump becomes sub-leaf n - 1: the first leaf 4 entry answers
// sub-leaf 0 and the second sub-leaf 1.
TEST(CpuidDump, RepeatedLeafIsTheNextSubLeafAndMissingOnesReadZero) {
    CCpuidDump dump;
    std::string error;
    ASSERT_TRUE(dump.Parse(DumpText("GenuineIntel0000F41_P4_Prescott_CPUID.txt"), &error));
    CSimProcessor cpu;
    dump.ApplyTo(0, cpu);
    EXPECT_EQ(cpu.Leaf(4, 0)[0], 0x121u);
    EXPECT_EQ(cpu.Leaf(4, 1)[0], 0x143u);
    // Past the recorded sub-leaves leaf 4 reads zero, which is how a program enumerating caches
    // learns that there are no more.
    EXPECT_EQ(cpu.Leaf(4, 2)[0], 0u);
    EXPECT_EQ(cpu.Leaf(0x80000006, 7)[2], 0x01004040u);  // no sub-leaves: any sub-leaf
    EXPECT_EQ(cpu.Leaf(0x0000000A, 0)[0], 0u);
    uint64_t value = 0;
    EXPECT_TRUE(cpu.ReadMsr(0x2C, &value));
    EXPECT_EQ(value, 0x13110513u);
    // An unrecorded MSR fails the read, unlike an unrecorded CPUID leaf, which just reads as
    // zeros.
    EXPECT_FALSE(cpu.ReadMsr(0xC0010015u, &value));
}

TEST(ProcessorSection, SecondLogicalProcessorOfADumpAndOfAProfile) {
    CCpuRig rig(BoardWithProcessors({R"({"dump": "data/cpuid/GenuineIntel0000F29_P4_Northwood_CPUID.txt", "logical": 1})",
                                     R"({"profile": "pentium4-2.8c", "logical": 1})"}));
    for (int j = 0; j < 2; ++j) {
        CSimProcessor* cpu = rig.Board().Processor(j);
        // The top byte of EBX is the initial APIC id, 1 for the second logical processor; the byte
        // below it is the logical processor count, 2.
        EXPECT_EQ(cpu->Leaf(1, 0)[1], 0x01020809u) << j;
        uint64_t base = 0;
        ASSERT_TRUE(cpu->ReadMsr(0x1B, &base));
        EXPECT_EQ(base, 0xFEE00800u) << j;  // enabled, not the bootstrap processor
        EXPECT_DOUBLE_EQ(cpu->Multiplier(), 14.0);
    }
}

TEST(ProcessorSection, RawValuesOverrideTheProfileAndTheMultiplierWins) {
    // The cpuid key is leaf.sub-leaf in hexadecimal, and the msr value is four 16-bit groups from
    // high to low, so 0000-0000-1111-0000 reads back as 0x11110000.
    CCpuRig rig(BoardWithProcessors({R"({"profile": "celeron-d-326", "multiplier": 17,
        "cpuid": {"00000004.1": "00000000-00000000-00000000-00000000"}, "msr": {"0000002C": "0000-0000-1111-0000"}})"}, 133.33));
    CSimProcessor* cpu = rig.Board().Processor(0);
    EXPECT_DOUBLE_EQ(cpu->Multiplier(), 17.0);
    // An override replaces one sub-leaf: sub-leaf 0 keeps the profile's value while sub-leaf 1 now
    // reads zero.
    EXPECT_EQ(cpu->Leaf(4, 0)[0], 0x121u);
    EXPECT_EQ(cpu->Leaf(4, 1)[0], 0u);
    uint64_t value = 0;
    ASSERT_TRUE(cpu->ReadMsr(0x2C, &value));
    EXPECT_EQ(value, 0x11110000u);
}

struct BadEntry {
    const char* label;
    const char* entry;
    const char* message;
};

TEST(ProcessorSection, BadEntriesAreRefusedWithTheirPlace) {
    // logicalPastTheDump asks for index 1 of a dump with one processor, where 0 is the last valid
    // index. logicalTooLarge cannot work because the APIC id in CPUID leaf 1 has 8 bits, and 300
    // does not fit.
    const BadEntry cases[] = {
        {"unknownProfile", R"({"profile": "pentium5"})", "processors[0].profile: no processor profile \"pentium5\""},
        {"profileAndDump", R"({"profile": "pentium4-2.8c", "dump": "x.txt"})", "either \"profile\" or \"dump\""},
        {"missingDump", R"({"dump": "data/cpuid/none.txt"})", "none.txt"},
        {"logicalPastTheDump", R"({"dump": "data/cpuid/GenuineIntel0000F27_P4_Nortwood_CPUID.txt", "logical": 1})",
         "records 1 logical processor"},
        {"dumpWithoutMultiplier", R"({"dump": "data/cpuid/AuthenticAMD00006A0_K7_Barton_CPUID.txt"})", "multiplier"},
        {"badMultiplier", R"({"profile": "pentium4-2.8c", "multiplier": -2})", "multiplier"},
        {"logicalTooLarge", R"({"profile": "pentium4-2.8c", "logical": 300})", "APIC id"},
    };
    for (const BadEntry& c : cases) {
        nlohmann::json board = BoardWithProcessors({c.entry});
        LoadedBoard loaded = BuildBoard(board, BoardsDirectory(), CSimClock::Mode::Virtual);
        EXPECT_EQ(loaded.board, nullptr) << c.label;
        EXPECT_NE(loaded.error.find(c.message), std::string::npos) << c.label << ": " << loaded.error;
    }
}

// Registers as the parts keep them: latched ratio fields survive a write, a status register
// refuses one, and a register the part lacks neither reads nor writes.
TEST(SimProcessor, LatchedFieldsStatusRegistersAndMissingRegisters) {
    struct Case {
        const char* profile;
        uint32_t index;
        uint32_t writeLow;
        bool written;
        bool readable;
        uint32_t readLow;
    };
    // For athlon64-2800, writing 0x00000010 reads back 0x0A000010: the written low bits are taken
    // and the latched 0x0A stays. For athlon-xp-3200 the written 0x0F080000 part is dropped in the
    // same way.
    const Case cases[] = {
        {"via-c3-800", 0x2A, 0x00000000, true, true, 0x02C40000},
        {"athlon-xp-3200", 0xC0010015u, 0x0F080010, true, true, 0x00000010},
        {"athlon64-2800", 0xC0010015u, 0x00000010, true, true, 0x0A000010},
        {"athlon64-2800", 0xC0010041u, 0x0000000C, true, true, 0x0000000C},
        {"athlon64-2800", 0xC0010042u, 0x00000000, false, true, 0x000A0A0A},
        {"via-c3-800", 0xC0010015u, 0x00000000, false, false, 0},
        {"athlon-xp-3200", 0x2A, 0x00000000, false, false, 0},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so a register written for one case cannot affect the next case
        // on the same profile.
        CCpuRig rig(BoardWithProcessors({std::string(R"({"profile": ")") + c.profile + R"("})"}));
        CDriver& d = rig.Driver();
        EXPECT_EQ(d.WriteMsr(c.index, 0, c.writeLow), c.written) << c.profile << " " << std::hex << c.index;
        uint32_t high = 0, low = 0;
        ASSERT_EQ(d.ReadMsr(c.index, &high, &low), c.readable) << c.profile << " " << std::hex << c.index;
        if (c.readable) {
            EXPECT_EQ(low, c.readLow) << c.profile << " " << std::hex << c.index;
        }
    }
}

TEST(SimProcessor, MicrocodeRevisionIsLoadedByCpuidLeafOne) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"}));
    CDriver& d = rig.Driver();
    uint32_t high = 0, low = 0;
    ASSERT_TRUE(d.WriteMsr(0x8B, 0, 0));
    ASSERT_TRUE(d.ReadMsr(0x8B, &high, &low));
    EXPECT_EQ(high, 0u);  // cleared, nothing loaded yet
    uint32_t regs[4];
    // The registers returned are not used; executing leaf 1 is what puts the loaded revision into
    // the high half of MSR 0x8B.
    rig.Os().Cpuid(1, 0, regs);
    ASSERT_TRUE(d.ReadMsr(0x8B, &high, &low));
    EXPECT_EQ(high, 0x2Eu);
}

// The APIC timer through physical memory requests, as the program sees it.
class ApicTimer : public ::testing::Test {
protected:
    ApicTimer() : rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"}, 200.0)) {}
    uint32_t Read(uint32_t offset) { return rig.Driver().ReadPhysicalDwordAt(kBase, offset); }
    // ASSERT_TRUE inside a helper returns from the helper alone: a failed write marks the test
    // failed, but the test body goes on.
    void Write(uint32_t offset, uint32_t value) { ASSERT_TRUE(rig.Driver().WritePhysicalDwordAt(kBase, offset, value)); }
    void Wait(int64_t ns) { rig.Board().Clock().Advance(ns); }

    static constexpr uint32_t kBase = 0xFEE00000;
    CCpuRig rig;
};

TEST_F(ApicTimer, CountsDownAtTheBusClockOverTheDivisor) {
    EXPECT_EQ(Read(0x320), 0x00010000u);  // masked after reset
    EXPECT_EQ(Read(0x30) & 0xFF, 0x14u);
    EXPECT_EQ(Read(0x20), 0u);
    Write(0x3E0, 0x0B);  // divide by 1
    // Writing the initial count starts the timer. A million counts outlast both waits below, which
    // use about 220000, so the count does not reach zero.
    Write(0x380, 1000000);
    const uint32_t start = Read(0x390);
    Wait(1000000);  // 1 ms at 200 MHz: 200000 counts
    const uint32_t after = Read(0x390);
    EXPECT_NEAR(static_cast<double>(start - after), 200000.0 + 200.0, 5.0);  // the read itself takes 1 us
    Write(0x3E0, 0x3);  // divide by 16
    const uint32_t slow = Read(0x390);
    Wait(1600000);
    // At 200 MHz over 16 the timer counts 12.5 per microsecond: 1600 us give 20000 and the closing
    // read adds 12.5.
    EXPECT_NEAR(static_cast<double>(slow - Read(0x390)), 20000.0 + 12.5, 2.0);
}

TEST_F(ApicTimer, OneShotStopsAtZeroAndPeriodicReloads) {
    Write(0x3E0, 0x0B);
    Write(0x320, 0x000000EF);
    // 1000 counts last 5 us at 200 MHz, so after 100 us a one-shot timer has stopped and must
    // still read 0, not a wrapped value.
    Write(0x380, 1000);
    Wait(100000);
    EXPECT_EQ(Read(0x390), 0u);
    Write(0x320, 0x000200EF);  // periodic
    Write(0x380, 1000);
    Wait(100000 + 2000);  // 20000 + 400 counts later: 400 into the next period
    const uint32_t count = Read(0x390);
    // A one-shot timer would read 0 here; a count from 1 to 1000 shows the reload.
    EXPECT_GT(count, 0u);
    EXPECT_LE(count, 1000u);
}

TEST_F(ApicTimer, FollowsTheBusClockAndDisappearsWhenDisabled) {
    Write(0x3E0, 0x0B);
    Write(0x380, 0x0FFFFFFF);
    rig.Board().SetFsbMhz(100.0);
    const uint32_t start = Read(0x390);
    Wait(1000000);
    EXPECT_NEAR(static_cast<double>(start - Read(0x390)), 100000.0 + 100.0, 5.0);
    // 0xFEE00100 keeps the base address and the bootstrap bit and clears bit 11, the global
    // enable; the register page then reads as unbacked memory, all ones.
    ASSERT_TRUE(rig.Driver().WriteMsr(0x1B, 0, 0xFEE00100));  // global enable off
    EXPECT_EQ(Read(0x390), 0xFFFFFFFFu);
    EXPECT_EQ(CSimLocalApic::Divisor(0x0), 2);
    EXPECT_EQ(CSimLocalApic::Divisor(0xA), 128);
}

}  // namespace
