/*
 * Fills a simulated processor with CPUID leaves, MSRs and a multiplier, either from constant
 * tables compiled in here or from a recorded text dump. A board entry chooses the source; the
 * profile path looks the part up by name and copies its rows, while the dump path parses a file
 * and applies one of its logical processors. In both, the values must be on the processor before
 * it is turned into a secondary one, because that step edits the leaf and register already there.
 * The tables are never modified, so processors can share them.
 */
#include "sim/cpu_profiles.h"

#include "sim/cpuid_dump.h"
#include "sim/json_util.h"

namespace {

// Pentium 4 2.8 GHz "C" (Northwood D1, hyper-threading capable), 14 x 200 MHz.
constexpr ProfileLeaf kNorthwoodLeaves[] = {
    {0x00000000, 0, false, 0x00000002, 0x756E6547, 0x6C65746E, 0x49656E69},
    {0x00000001, 0, false, 0x00000F29, 0x00020809, 0x00004400, 0xBFEBFBFF},
    {0x00000002, 0, false, 0x665B5001, 0x00000000, 0x00000000, 0x007B7040},
    {0x80000000, 0, false, 0x80000004, 0x00000000, 0x00000000, 0x00000000},
    {0x80000001, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x80000002, 0, false, 0x20202020, 0x20202020, 0x20202020, 0x6E492020},
    {0x80000003, 0, false, 0x286C6574, 0x50202952, 0x69746E65, 0x52286D75},
    {0x80000004, 0, false, 0x20342029, 0x20555043, 0x30382E32, 0x007A4847},
};
// Rows with two values leave the read-only mask at its default of zero, so the profile puts no
// write restriction on any of these registers. The multiplier of 14 is not derived from them; it
// comes from the profile's entry in kProfiles.
constexpr ProfileMsr kNorthwoodMsrs[] = {
    {0x017, 0x000A000000000000ull},
    {0x01B, 0x00000000FEE00900ull},
    {0x02A, 0x0000000000000080ull},
    {0x02C, 0x000000000E12000Eull},
    {0x08B, 0x0000002E00000000ull},
    {0x19A, 0x0000000000000002ull},
    {0x19B, 0x0000000000000000ull},
    {0x19C, 0x0000000000000000ull},
    {0x1A0, 0x00000000000000C9ull},
};

// Celeron D 326 (Prescott-256 E0, LGA775), 19 x 133 MHz.
constexpr ProfileLeaf kPrescottLeaves[] = {
    {0x00000000, 0, false, 0x00000005, 0x756E6547, 0x6C65746E, 0x49656E69},
    {0x00000001, 0, false, 0x00000F41, 0x00010800, 0x0000651D, 0xBFEBFBFF},
    {0x00000002, 0, false, 0x605B5101, 0x00000000, 0x00000000, 0x003C7040},
    {0x00000003, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x00000004, 0, true, 0x00000121, 0x01C0003F, 0x0000001F, 0x00000000},
    {0x00000004, 1, true, 0x00000143, 0x00C0103F, 0x000001FF, 0x00000000},
    {0x00000005, 0, false, 0x00000040, 0x00000040, 0x00000000, 0x00000000},
    {0x80000000, 0, false, 0x80000008, 0x00000000, 0x00000000, 0x00000000},
    {0x80000001, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x20100000},
    {0x80000002, 0, false, 0x20202020, 0x20202020, 0x20202020, 0x20202020},
    {0x80000003, 0, false, 0x65746E49, 0x2952286C, 0x6C654320, 0x6E6F7265},
    {0x80000004, 0, false, 0x20295228, 0x20555043, 0x33352E32, 0x007A4847},
    {0x80000005, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x80000006, 0, false, 0x00000000, 0x00000000, 0x01004040, 0x00000000},
    {0x80000007, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x80000008, 0, false, 0x00003024, 0x00000000, 0x00000000, 0x00000000},
};
// As in the table above, no row carries a mask. A register without a row is simply not touched by
// the profile, which is different from a row whose value is zero: that one is set, to zero.
constexpr ProfileMsr kPrescottMsrs[] = {
    {0x017, 0x0012000000000000ull},
    {0x01B, 0x00000000FEE00900ull},
    {0x02A, 0x0000000000000000ull},
    {0x02C, 0x0000000013110513ull},
    {0x08B, 0x0000001700000000ull},
    {0x19A, 0x0000000000000000ull},
    {0x19B, 0x0000000000000000ull},
    {0x19C, 0x0000000000000000ull},
    {0x19D, 0x0000000000000E1Eull},
    {0x1A0, 0x0000000020842081ull},
    {0x1A1, 0x0000000000000000ull},
};

// Celeron 700 (Coppermine-128 cC0, Socket 370), 10.5 x 66.67 MHz; its APIC is disabled.
constexpr ProfileLeaf kCoppermineLeaves[] = {
    {0x00000000, 0, false, 0x00000002, 0x756E6547, 0x6C65746E, 0x49656E69},
    {0x00000001, 0, false, 0x00000686, 0x00000001, 0x00000000, 0x0383F9FF},
    {0x00000002, 0, false, 0x03020101, 0x00000000, 0x00000000, 0x0C040841},
};
// The APIC base here has bit 11, the global enable, clear, which is how the disabled APIC shows:
// 0xFEE00100 against 0xFEE00900 in the Pentium 4 table. Bit 8, the bootstrap flag, is still set.
constexpr ProfileMsr kCoppermineMsrs[] = {
    {0x017, 0x7F33000000000000ull},
    {0x01B, 0x00000000FEE00100ull},
    {0x02A, 0x00000000CFC00000ull},
    {0x08B, 0x0000000800000000ull},
    {0x11E, 0x00000000007405E5ull},
};

// Pentium M 730 (Dothan C0), 12 x 133 MHz, Enhanced SpeedStep.
constexpr ProfileLeaf kDothanLeaves[] = {
    {0x00000000, 0, false, 0x00000002, 0x756E6547, 0x6C65746E, 0x49656E69},
    {0x00000001, 0, false, 0x000006D8, 0x00000816, 0x00000180, 0xAFE9FBFF},
    {0x00000002, 0, false, 0x02B3B001, 0x000000F0, 0x00000000, 0x2C04307D},
    {0x80000000, 0, false, 0x80000008, 0x00000000, 0x00000000, 0x00000000},
    {0x80000001, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00100000},
    {0x80000002, 0, false, 0x20202020, 0x20202020, 0x65746E49, 0x2952286C},
    {0x80000003, 0, false, 0x6E655020, 0x6D756974, 0x20295228, 0x7270204D},
    {0x80000004, 0, false, 0x7365636F, 0x20726F73, 0x30362E31, 0x007A4847},
    {0x80000005, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x80000006, 0, false, 0x00000000, 0x00000000, 0x08006040, 0x00000000},
    {0x80000007, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x80000008, 0, false, 0x00002020, 0x00000000, 0x00000000, 0x00000000},
};
// Register 0x199 takes the speed step that software requests, so it has to stay writable; the
// profile gives it no mask. It starts out equal to the low 16 bits of the status register 0x198,
// 0x0C26, so the request and the current state agree.
constexpr ProfileMsr kDothanMsrs[] = {
    {0x017, 0x00140000D0248626ull},
    {0x01B, 0x00000000FEE00900ull},
    {0x02A, 0x0000000043080000ull},
    {0x08B, 0x0000002000000000ull},
    {0x0CD, 0x0000000000000311ull},
    {0x0CE, 0x26120C0000000311ull},
    {0x11E, 0x000000000034272Bull},
    {0x198, 0x06120C2606000C26ull},
    {0x199, 0x0000000000000C26ull},
    {0x19A, 0x0000000000000002ull},
    {0x19B, 0x0000000000000000ull},
    {0x19C, 0x0000000000000000ull},
    {0x19D, 0x0000000000000612ull},
    {0x1A0, 0x0000000000111488ull},
};

// Athlon XP 3200+ (Barton, Socket A), 11 x 200 MHz: leaves as recorded; HWCR holds the
// multiplier code (bits 27:24 and 19 clear: 11.0).
constexpr ProfileLeaf kBartonLeaves[] = {
    {0x00000000, 0, false, 0x00000001, 0x68747541, 0x444D4163, 0x69746E65},
    {0x00000001, 0, false, 0x000006A0, 0x00000000, 0x00000000, 0x0383FBFF},
    {0x80000000, 0, false, 0x80000008, 0x68747541, 0x444D4163, 0x69746E65},
    {0x80000001, 0, false, 0x000007A0, 0x00000000, 0x00000000, 0xC1C3FBFF},
    {0x80000002, 0, false, 0x20444D41, 0x6C687441, 0x74286E6F, 0x5820296D},
    {0x80000003, 0, false, 0x32332050, 0x002B3030, 0x00000000, 0x00000000},
    {0x80000004, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x80000005, 0, false, 0x0408FF08, 0xFF20FF10, 0x40020140, 0x40020140},
    {0x80000006, 0, false, 0x00000000, 0x41004100, 0x02008140, 0x00000000},
    {0x80000007, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000001},
    {0x80000008, 0, false, 0x00002022, 0x00000000, 0x00000000, 0x00000000},
};
// The mask 0x0F080000 covers exactly bits 27:24 and bit 19, the multiplier code. Software can
// change the other bits of the register, but the ratio it reads back stays at 11.0.
constexpr ProfileMsr kBartonMsrs[] = {
    {0x01B, 0x00000000FEE00900ull},
    {0xC0010015, 0x0000000000000000ull, 0x000000000F080000ull},  // the ratio code is latched
};

// Athlon 64 2800+ (ClawHammer SH7-CG, Socket 754), 9 x 200 MHz, with PowerNow!: the recorded
// leaves and registers, and the FID/VID control register the recording left out (the part
// has it; its last request was the current FID 10 at VID 0).
constexpr ProfileLeaf kClawHammerLeaves[] = {
    {0x00000000, 0, false, 0x00000001, 0x68747541, 0x444D4163, 0x69746E65},
    {0x00000001, 0, false, 0x00000F4A, 0x00000800, 0x00000000, 0x078BFBFF},
    {0x80000000, 0, false, 0x80000018, 0x68747541, 0x444D4163, 0x69746E65},
    {0x80000001, 0, false, 0x00000F4A, 0x00000106, 0x00000000, 0xE1D3FBFF},
    {0x80000002, 0, false, 0x20444D41, 0x6C687441, 0x74286E6F, 0x3620296D},
    {0x80000003, 0, false, 0x72502034, 0x7365636F, 0x20726F73, 0x30303832},
    {0x80000004, 0, false, 0x0000002B, 0x00000000, 0x00000000, 0x00000000},
    {0x80000005, 0, false, 0xFF08FF08, 0xFF20FF20, 0x40020140, 0x40020140},
    {0x80000006, 0, false, 0x00000000, 0x42004200, 0x02008140, 0x00000000},
    {0x80000007, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x0000000F},
    {0x80000008, 0, false, 0x00003028, 0x00000000, 0x00000000, 0x00000000},
    {0x8FFFFFFF, 0, false, 0x53275449, 0x4D414820, 0x2052454D, 0x454D4954},
};
// Three degrees of protection: 0xC0010015 keeps only bits 29:24, which hold 0x0A, the start FID
// 10; 0xC0010041 is the control register and has no mask, so requests can be written; 0xC0010042
// reports status and is wholly read only. The FID of 10 appears in all three rows, so change them
// together.
constexpr ProfileMsr kClawHammerMsrs[] = {
    {0x01B, 0x00000000FEE00900ull},
    {0xC0010015, 0x000000000A000000ull, 0x000000003F000000ull},  // start FID, latched
    {0xC0010041, 0x000000000000000Aull},
    {0xC0010042, 0x00000200000A0A0Aull, ~0ull},  // status: the part's own
};

// VIA C3 800 (Ezra C5C, Socket 370), 6 x 133 MHz: leaves and register as recorded.
constexpr ProfileLeaf kEzraLeaves[] = {
    {0x00000000, 0, false, 0x00000001, 0x746E6543, 0x736C7561, 0x48727561},
    {0x00000001, 0, false, 0x00000678, 0x00000000, 0x00000000, 0x00803135},
    {0x80000000, 0, false, 0x80000006, 0x00000000, 0x00000000, 0x00000000},
    {0x80000001, 0, false, 0x00000678, 0x00000000, 0x00000000, 0x80803135},
    {0x80000002, 0, false, 0x20414956, 0x61727A45, 0x00000000, 0x00000000},
    {0x80000003, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x80000004, 0, false, 0x00000000, 0x00000000, 0x00000000, 0x00000000},
    {0x80000005, 0, false, 0x00000000, 0x08800880, 0x40040120, 0x40040120},
    {0x80000006, 0, false, 0x00000000, 0x00000000, 0x40040120, 0x00000000},
};
// The mask protects bits 27:22 and 19:18 only; the remaining bits of the value, such as 31 and 30,
// are starting contents that the profile does not lock.
constexpr ProfileMsr kEzraMsrs[] = {
    {0x02A, 0x00000000C2C40000ull, 0x000000000FCC0000ull},  // ratio and bus straps, latched
};

// The leaves and MSRs are spans over the arrays above, so those arrays need static storage. The
// multiplier is stated separately and nothing checks it against the registers, so a new part needs
// both to agree. Names are what board files refer to and must be unique, because the lookup stops
// at the first match.
constexpr ProcessorProfile kProfiles[] = {
    {"pentium4-2.8c", "Pentium 4 2.8C, Northwood with hyper-threading, 14 x 200 MHz", 14.0, kNorthwoodLeaves, kNorthwoodMsrs},
    {"celeron-d-326", "Celeron D 326, Prescott-256, LGA775, 19 x 133 MHz", 19.0, kPrescottLeaves, kPrescottMsrs},
    {"celeron-700", "Celeron 700, Coppermine-128, Socket 370, 10.5 x 66 MHz", 10.5, kCoppermineLeaves, kCoppermineMsrs},
    {"pentium-m-730", "Pentium M 730, Dothan, 12 x 133 MHz", 12.0, kDothanLeaves, kDothanMsrs},
    {"athlon-xp-3200", "Athlon XP 3200+, Barton, Socket A, 11 x 200 MHz", 11.0, kBartonLeaves, kBartonMsrs},
    {"athlon64-2800", "Athlon 64 2800+, ClawHammer, Socket 754, 9 x 200 MHz", 9.0, kClawHammerLeaves, kClawHammerMsrs},
    {"via-c3-800", "VIA C3 800, Ezra, Socket 370, 6 x 133 MHz", 6.0, kEzraLeaves, kEzraMsrs},
};

// Builds the list for the unknown-profile message from the table itself, so a new part shows up
// there without further work.
std::string ProfileNames() {
    std::string names;
    // The separator goes before each name but the first, giving "pentium4-2.8c, celeron-d-326,
    // ..." with no trailing comma. The name is made a std::string because two character pointers
    // cannot be added.
    for (const ProcessorProfile& p : kProfiles) names += (names.empty() ? "" : ", ") + std::string(p.name);
    return names;
}

}  // namespace

// The span views the static table, so callers may keep it and own nothing.
std::span<const ProcessorProfile> ProcessorProfiles() { return kProfiles; }

const ProcessorProfile* FindProcessorProfile(const std::string& name) {
    // Iterates by reference because the address is handed out: a copy would leave the caller with
    // a dangling pointer. The comparison is exact, including case.
    for (const ProcessorProfile& p : kProfiles)
        if (name == p.name) return &p;
    // An unknown name is no error at this level; the caller has to test for null.
    return nullptr;
}

// Works on what the processor already holds, so call it after the leaves and MSRs are loaded;
// loading them afterwards would undo it.
void MakeLogicalProcessor(CSimProcessor& cpu, uint32_t apicId) {
    if (cpu.HasLeaf(1)) {
        CSimProcessor::Regs leaf1 = cpu.Leaf(1, 0);
        // Index 1 is EBX, whose top byte is the initial APIC id; the lower 24 bits are kept. With
        // id 1 the Pentium 4 value 0x00020809 becomes 0x01020809. An id above 255 would lose its
        // high bits in the shift.
        leaf1[1] = (leaf1[1] & 0x00FFFFFFu) | (apicId << 24);
        cpu.SetLeaf(1, 0, leaf1, false);
    }
    uint64_t base = 0;
    // Clears only the bootstrap flag, so 0xFEE00900 becomes 0xFEE00800. When the register cannot
    // be read nothing is set, so a part without an APIC base, like the VIA profile, does not gain
    // one here. The mask is 64 bits wide so that the upper half of the value survives.
    if (cpu.ReadMsr(CSimProcessor::kApicBase, &base)) cpu.SetMsr(CSimProcessor::kApicBase, base & ~0x100ull);
}

void ApplyProcessorProfile(const nlohmann::json& entry, CSimProcessor& cpu, const BoardContext& context,
                           const std::string& where) {
    const bool hasProfile = entry.contains("profile");
    const bool hasDump = entry.contains("dump");
    // An entry naming neither source returns before "logical" is looked at, so that member has no
    // effect on its own.
    if (!hasProfile && !hasDump) return;
    if (hasProfile && hasDump) throw CBoardError(where + ": give either \"profile\" or \"dump\", not both");
    const uint64_t logical = JsonUnsignedOr(entry, "logical", 0, where);
    // Applies to both sources, since the id has to fit the 8-bit field of leaf 1. It also makes
    // the narrowing casts below lossless.
    if (logical > 255) throw CBoardError(where + ".logical: an APIC id is 0 to 255");

    if (hasProfile) {
        const std::string name = JsonStringOr(entry, "profile", "", where);
        const ProcessorProfile* profile = FindProcessorProfile(name);
        if (!profile) throw CBoardError(where + ".profile: no processor profile \"" + name + "\" (known: " + ProfileNames() + ")");
        // Sets the listed leaves one by one and removes none, so a leaf the processor already had
        // and the profile does not list remains.
        for (const ProfileLeaf& leaf : profile->leaves)
            cpu.SetLeaf(leaf.leaf, leaf.subleaf, {leaf.eax, leaf.ebx, leaf.ecx, leaf.edx}, leaf.hasSubleaves);
        for (const ProfileMsr& msr : profile->msrs) {
            cpu.SetMsr(msr.index, msr.value);
            // The value goes in before its mask. A zero mask means there is nothing to protect, so
            // the call is skipped.
            if (msr.readOnly) cpu.SetMsrReadOnly(msr.index, msr.readOnly);
        }
        cpu.SetMultiplier(profile->multiplier);
        // Has to follow the MSR loop, which would set the bootstrap flag again. Zero leaves the
        // profile as it is, a bootstrap processor.
        if (logical) MakeLogicalProcessor(cpu, static_cast<uint32_t>(logical));
        return;
    }

    // A relative path counts from the board file's directory, not from the working directory of
    // the program.
    const std::string path = ResolveBoardPath(context.directory, JsonStringOr(entry, "dump", "", where));
    CCpuidDump dump;
    std::string error;
    if (!dump.Parse(ReadTextFile(path), &error)) throw CBoardError(where + ".dump: " + path + ": " + error);
    // Parsing guarantees at least one section, so 0 always passes; with two sections 1 passes and
    // 2 is refused. The number is a position among the sections that hold CPUID lines, not the
    // number printed in the section's header.
    if (logical >= dump.logical.size())
        throw CBoardError(where + ".logical: " + path + " records " + std::to_string(dump.logical.size()) +
                          " logical processor(s)");
    // The leaves come from the chosen section, but the MSRs are one list shared by the whole dump,
    // which is why the bootstrap flag still needs clearing for a secondary processor.
    dump.ApplyTo(static_cast<int>(logical), cpu);
    // The section already names its APIC id; only the bootstrap flag is the dump's first one.
    if (logical) MakeLogicalProcessor(cpu, cpu.Leaf(1, 0)[1] >> 24);
    // Zero means the dump's header named no ratio, and the processor then keeps the multiplier it
    // had. A header ending in "(14 x 200)" sets 14.
    if (dump.multiplier > 0) cpu.SetMultiplier(dump.multiplier);
}
