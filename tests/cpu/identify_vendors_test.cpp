// Identification of the AMD, VIA/IDT, Cyrix and Transmeta processors: constructed parts for the
// naming rules, the built-in profiles made from recorded parts, and the paths where a register
// the part lacks leaves the multiplier unknown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "cpu/cpu_ident_amd.h"
#include "cpu_rig.h"
#include "expected_identity.h"

namespace {

// The CPUID answers of a constructed part; leaves not named read zero.
struct Part {
    // Entry cuts these twelve characters into groups of four: "AuthenticAMD" goes out as "Auth" in
    // EBX, "enti" in EDX and "cAMD" in ECX.
    const char* vendor = "AuthenticAMD";
    uint32_t leaf1Eax = 0;
    uint32_t leaf1Ebx = 0;
    uint32_t leaf1Edx = 0;
    // Highest extended leaf the part claims. Entry writes the extended leaves whatever this says,
    // so a low value checks that identification respects the limit: the rows with 0 expect an L2
    // size of -1 although leaf 0x80000006 is filled in.
    uint32_t maxExt = 0x80000008;
    // K6 and K7 parts report one family in leaf 1 and the next one here, as in 0x681 and 0x781, so
    // their rows set both values. The K8 rows leave this at 0.
    uint32_t ext1Eax = 0;  // 0: as leaf 1
    uint32_t ext1Ebx = 0;
    uint32_t ext1Edx = 0;
    const char* brand = "";
    uint32_t l1 = 0x40020140;  // 64 KB, 2-way, 64-byte lines, for both L1 caches
    // Bits 31:16 give the size in KB and bits 7:0 the line size, so 0x0100 is 256 KB with 0x40 =
    // 64-byte lines. Some rows expect a corrected size: 0x00018140 says 1 KB for the first Duron
    // stepping and 0x00410020 says 65 KB for Nehemiah, and both expect 64. Ezra's 0x40040120
    // carries its 64 in bits 31:24 instead.
    uint32_t l2Ecx = 0x01008140;
    // Bits 1 and 2 announce FID and VID control. With 0x6, k7BartonMobile takes its ratio of 4.0
    // from the status register 0xC0010042; the zero in 0xC0010015 would have meant 11.0.
    uint32_t powerEdx = 0;      // leaf 0x80000007
    // The revision sits in the upper 16 bits, so 0x0103 is passed as 0x01030000.
    uint32_t crusoeEbx = 0;     // leaf 0x80860001
    // Inner text of a JSON object, without its braces. Left empty, the part has no such registers
    // and reading one fails, which is a different case from a register that reads 0.
    const char* msr = "";       // the "msr" members
};

// Zero-padded to eight digits so that leaf numbers and register values have one shape: 1 becomes
// "00000001". Eight characters and the terminator fit in the 16-byte buffer.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", v);
    return text;
}

// The registers go out in the order EAX-EBX-ECX-EDX. No comma is added here; Entry puts one in
// front of each leaf after the first.
std::string Leaf(uint32_t leaf, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return "\"" + Hex(leaf) + "\": \"" + Hex(a) + "-" + Hex(b) + "-" + Hex(c) + "-" + Hex(d) + "\"";
}

// Packs four characters with the first in the lowest byte, as CPUID returns text: "Auth" becomes
// 0x68747541. Positions past the end give zero bytes, so an empty brand yields zero registers. The
// cast through unsigned char keeps a character above 0x7F from spreading its sign over the higher
// bytes.
uint32_t Chars(const char* text, size_t at) {
    uint32_t v = 0;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < 4; ++i)
        if (at + i < length) v |= static_cast<uint32_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
    return v;
}

// Builds the JSON of one simulated processor for BoardWithProcessors. A new field in Part has no
// effect until it is placed in a leaf here.
std::string Entry(const Part& p) {
    // The vendor text runs through EBX, EDX, ECX, hence the offsets 0, 8, 4 when the registers are
    // listed as EBX, ECX, EDX. The 1 in EAX makes leaf 1 the highest standard leaf.
    std::string leaves = Leaf(0, 1, Chars(p.vendor, 0), Chars(p.vendor, 8), Chars(p.vendor, 4));
    leaves += ", " + Leaf(1, p.leaf1Eax, p.leaf1Ebx, 0, p.leaf1Edx);
    leaves += ", " + Leaf(0x80000000u, p.maxExt, 0, 0, 0);
    leaves += ", " + Leaf(0x80000001u, p.ext1Eax ? p.ext1Eax : p.leaf1Eax, p.ext1Ebx, 0, p.ext1Edx);
    // Three leaves carry 16 characters each, so text beyond 48 is dropped. "AMD Athlon(tm) XP
    // 2700+" is split after the "X", and the rating arrives in the second leaf.
    for (uint32_t i = 0; i < 3; ++i) {
        const size_t at = 16 * i;
        leaves += ", " + Leaf(0x80000002u + i, Chars(p.brand, at), Chars(p.brand, at + 4), Chars(p.brand, at + 8),
                              Chars(p.brand, at + 12));
    }
    // ECX describes the data cache and EDX the instruction cache in the same format, so one value
    // can serve both.
    leaves += ", " + Leaf(0x80000005u, 0, 0, p.l1, p.l1);
    leaves += ", " + Leaf(0x80000006u, 0, 0, p.l2Ecx, 0);
    leaves += ", " + Leaf(0x80000007u, 0, 0, 0, p.powerEdx);
    leaves += ", " + Leaf(0x80860001u, 0, p.crusoeEbx, 0, 0);
    // The multiplier of 10 belongs to the simulated processor. No row of kVendorCases expects 10,
    // so a ratio that did not come from decoding the registers would stand out.
    return std::string(R"({"multiplier": 10, "cpuid": {)") + leaves + "}, \"msr\": {" + p.msr + "}}";
}

// Inheriting is why the rows have double braces: the inner pair fills ExpectedIdentity, then
// rating and mobile follow. ExpectIdentity takes the base part, and the test compares the two
// added fields itself.
struct VendorExpected : ExpectedIdentity {
    // The performance number, such as 3200 for "3200+". Opteron and FX rows expect -1 although
    // their names hold a number. On the K7 Thoroughbred rows with an XP brand text the rating also
    // settles the bus: 2700 expects 16667 and 2400 expects 13334, while 2600 leaves it at -1.
    int rating;
    // Does not simply follow the wording of the name: the Turion 64 row expects 0, while
    // k7BartonMobile expects 1 with neither a brand id nor a brand text.
    int mobile;
};

struct VendorCase {
    const char* label;
    Part part;
    VendorExpected expected;
};

// Brand ids: leaf 0x80000001 EBX bits 11:6, the number w in bits 5:0.
constexpr uint32_t Brand(uint32_t id, uint32_t w) { return id << 6 | w; }

// The same register is read through a different table in each family: 0x0A000000 means 9.0 on a K8
// but 8.0 on the K7 of row k7SlotA. Pick the constant by the family of the row.
constexpr const char* kHwcr11 = R"("C0010015": "0x00000000")";       // K7: 11.0, K8: start FID 0 (4.0)
// f is bits 27:24 and h is bit 19, so 0x04080000 splits into f = 4 and h = 1.
constexpr const char* kHwcr13 = R"("C0010015": "0x04080000")";       // K7 h=1 f=4: 13.0
// A K8 ratio is 4.0 plus half the FID, here 4.0 + 10 / 2 = 9.0.
constexpr const char* kK8Start9 = R"("C0010015": "0x0A000000")";     // start FID 10: 9.0
// Bits 25:22 of 0x03440000 hold 13, the table index, and bits 19:18 hold 1, the code for 133 MHz.
// Row viaUnknownModel has the same register and still expects neither ratio nor bus, because its
// model is not recognised.
constexpr const char* kViaRatio75 = R"("2A": "0x03440000")";         // V2[13] = 7.5, bus 133

// The number in a name follows from w. Athlon 64, Turion 64 and the K7 Athlon XP rows fit 2200 +
// 100 * w (w = 10 gives 3200) and the Sempron rows 2400 + 100 * w (w = 4 gives 2800). Opterons put
// 38 + 2 * w after the series digit (w = 12 gives 162, w = 7 gives 852), and the FX row fits 24 +
// w (w = 29 gives 53). An expected -1 or empty text means the value stays undetermined.
const VendorCase kVendorCases[] = {
    // AMD family 0Fh: naming by brand id, then the core table.
    {"k8Athlon64Rating", {.leaf1Eax = 0xF4A, .ext1Ebx = Brand(4, 10), .brand = "AMD Athlon(tm) 64", .msr = kK8Start9},
     {{"AMD Athlon 64 3200+", "ClawHammer", "Socket 754", 0.13f, "SH7-CG", 518, 256, 9.0f, -1}, 3200, 0}},
    {"k8OpteronHe", {.leaf1Eax = 0xF51, .ext1Ebx = Brand(14, 12), .msr = kK8Start9},
     {{"AMD Opteron 162 HE (UP)", "SledgeHammer", "Socket 940", 0.13f, "SH7-B3", 521, 256, 9.0f, -1}, -1, 0}},
    {"k8Opteron8xxSanDiego", {.leaf1Eax = 0x20F51, .ext1Ebx = Brand(20, 7), .msr = kK8Start9},
     {{"AMD Opteron 852 (MP)", "San Diego", "Socket 940", 0.09f, "E4", 521, 256, 9.0f, -1}, -1, 0}},
    {"k8MobileByL2", {.leaf1Eax = 0xF48, .ext1Ebx = Brand(8, 8), .l2Ecx = 0x02008140, .msr = kK8Start9},
     {{"Mobile AMD Athlon 64 3000+", "NewCastle", "Socket 754", 0.13f, "SH7-C0", 519, 512, 9.0f, -1}, 3000, 1}},
    {"k8SempronPalermo", {.leaf1Eax = 0x10FC0, .ext1Ebx = Brand(34, 4), .msr = kK8Start9},
     {{"AMD Sempron 2800+", "Palermo", "Socket 754", 0.09f, "DH8-D0", 522, 256, 9.0f, -1}, 2800, 0}},
    {"k8SempronWithoutCoreRow", {.leaf1Eax = 0x20F71, .ext1Ebx = Brand(34, 6), .msr = kK8Start9},
     {{"AMD Sempron 3000+", "Paris", "", -1.0f, "", 522, 256, 9.0f, -1}, 3000, 0}},
    {"k8MobileSempronSocket754", {.leaf1Eax = 0xF82, .ext1Ebx = Brand(33, 4), .msr = kK8Start9},
     {{"Mobile AMD Sempron 2800+", "Dublin", "Socket 754", 0.13f, "CH7-CG", 523, 256, 9.0f, -1}, 2800, 1}},
    {"k8FxOnSocket939", {.leaf1Eax = 0xF7A, .ext1Ebx = Brand(36, 29), .msr = kK8Start9},
     {{"AMD Athlon 64 FX-53", "ClawHammer", "Socket 939", 0.13f, "SH7-CG", 520, 256, 9.0f, -1}, -1, 0}},
    {"k8TurionLancaster", {.leaf1Eax = 0x20F42, .ext1Ebx = Brand(10, 8), .msr = kK8Start9},
     {{"AMD Turion 64 3000+", "Lancaster", "Socket 754", 0.09f, "DH8-E0", 524, 256, 9.0f, -1}, 3000, 0}},
    {"k8ColumnDSteppingZeroIsB0", {.leaf1Eax = 0xF40, .msr = kK8Start9},
     {{"AMD Athlon 64", "ClawHammer", "Socket 754", 0.13f, "SH7-B0", 518, 256, 9.0f, -1}, -1, 0}},
    {"k8ColumnASteppingZeroIsNone", {.leaf1Eax = 0xF40, .ext1Ebx = Brand(4, 6), .msr = kK8Start9},
     {{"AMD Athlon 64 2800+", "ClawHammer", "Socket 754", 0.13f, "", 518, 256, 9.0f, -1}, 2800, 0}},
    {"k8ColumnDLateSledgeHammerIsFx", {.leaf1Eax = 0xF58, .msr = kK8Start9},
     {{"AMD Athlon 64 FX", "SledgeHammer", "Socket 940", 0.13f, "SH7-C0", 520, 256, 9.0f, -1}, -1, 0}},
    {"k8BrandFromLeafOne", {.leaf1Eax = 0xF4A, .leaf1Ebx = 0x26, .msr = kK8Start9},  // b 0x26: id 4, w 6
     {{"AMD Athlon 64 2800+", "ClawHammer", "Socket 754", 0.13f, "SH7-CG", 518, 256, 9.0f, -1}, 2800, 0}},
    // AMD K7.
    {"k7ThoroughbredRating2700", {.leaf1Eax = 0x681, .ext1Eax = 0x781, .brand = "AMD Athlon(tm) XP 2700+", .msr = kHwcr13},
     {{"AMD Athlon XP", "Thoroughbred", "Socket A", 0.13f, "B0", 515, 256, 13.0f, 16667}, 2700, 0}},
    {"k7ThoroughbredRating2600KeepsBus", {.leaf1Eax = 0x681, .ext1Eax = 0x781, .brand = "AMD Athlon(tm) XP 2600+", .msr = kHwcr13},
     {{"AMD Athlon XP", "Thoroughbred", "Socket A", 0.13f, "B0", 515, 256, 13.0f, -1}, 2600, 0}},
    {"k7ThoroughbredRating2400", {.leaf1Eax = 0x680, .ext1Eax = 0x780, .brand = "AMD Athlon(tm) XP 2400+", .msr = kHwcr13},
     {{"AMD Athlon XP", "Thoroughbred", "Socket A", 0.13f, "A0", 515, 256, 13.0f, 13334}, 2400, 0}},
    {"k7Applebred", {.leaf1Eax = 0x681, .ext1Eax = 0x781, .l2Ecx = 0x00408140, .msr = kHwcr11},
     {{"AMD Duron", "Applebred", "Socket A", 0.13f, "B0", 517, 64, 11.0f, 13334}, -1, 0}},
    {"k7SempronOnMpBit", {.leaf1Eax = 0x681, .ext1Eax = 0x781, .ext1Edx = 1u << 19, .brand = "AMD Sempron(tm) 2400+", .msr = kHwcr11},
     {{"AMD Sempron", "Thoroughbred", "Socket A", 0.13f, "B0", 522, 256, 11.0f, 16667}, 2400, 0}},
    {"k7PalominoMp", {.leaf1Eax = 0x662, .ext1Eax = 0x762, .ext1Edx = 1u << 19, .brand = "AMD Athlon(tm) MP 2000+", .msr = kHwcr11},
     {{"AMD Athlon MP", "Palomino", "Socket A", 0.18f, "A5", 516, 256, 11.0f, 13334}, 2000, 0}},
    {"k7BartonMobile", {.leaf1Eax = 0x6A0, .ext1Eax = 0x7A0, .l2Ecx = 0x02008140, .powerEdx = 0x6,
                        .msr = R"("C0010042": "0x00000012", "C0010015": "0")"},
     {{"AMD Athlon XP-M", "Barton", "Socket A", 0.13f, "", 515, 512, 4.0f, 13334}, -1, 1}},
    {"k7Thorton", {.leaf1Eax = 0x6A0, .ext1Eax = 0x7A0, .msr = kHwcr11},
     {{"AMD Athlon XP", "Thorton", "Socket A", 0.13f, "", 515, 256, 11.0f, -1}, -1, 0}},
    {"k7DuronFirstStepping", {.leaf1Eax = 0x630, .ext1Eax = 0x730, .l2Ecx = 0x00018140, .msr = kHwcr11},
     {{"AMD Duron", "Spitfire", "Socket A", 0.18f, "A0", 517, 64, 11.0f, 10000}, -1, 0}},
    {"k7ThunderbirdKeepsBus", {.leaf1Eax = 0x644, .ext1Eax = 0x744, .msr = kHwcr11},
     {{"AMD Athlon", "Thunderbird", "Socket A", 0.18f, "A9", 514, 256, 11.0f, -1}, -1, 0}},
    {"k7SlotA", {.leaf1Eax = 0x622, .ext1Eax = 0x722, .msr = R"("C0010015": "0x0A000000", "C0010011": "0x00000010")"},
     {{"AMD Athlon (model 2)", "Orion", "Slot A", 0.18f, "A2", 514, 256, 8.0f, 10000}, -1, 0}},
    {"k7BrandXp", {.leaf1Eax = 0x6A0, .ext1Eax = 0x7A0, .ext1Ebx = Brand(32, 10), .l2Ecx = 0x02008140, .msr = kHwcr11},
     {{"AMD Athlon XP 3200+", "Barton", "Socket A", 0.13f, "", 515, 512, 11.0f, -1}, 3200, 0}},
    {"k7BrandSempron", {.leaf1Eax = 0x681, .ext1Eax = 0x781, .ext1Ebx = Brand(34, 4), .msr = kHwcr11},
     {{"AMD Sempron 2800+", "Thoroughbred", "Socket A", 0.13f, "B0", 522, 256, 11.0f, -1}, 2800, 0}},
    {"k7BrandMobileSempron", {.leaf1Eax = 0x6A0, .ext1Eax = 0x7A0, .ext1Ebx = Brand(35, 2), .msr = kHwcr11},
     {{"Mobile AMD Sempron 2600+", "Thorton", "Socket A", 0.13f, "", 523, 256, 11.0f, -1}, 2600, 1}},
    {"k7BrandXpM", {.leaf1Eax = 0x6A0, .ext1Eax = 0x7A0, .ext1Ebx = Brand(29, 3), .msr = kHwcr11},
     {{"Mobile AMD Athlon XP-M 2500+", "Thorton", "Socket A", 0.13f, "", 515, 256, 11.0f, -1}, 2500, 1}},
    // Leaf 1 brands come in steps of four: none of them names a K7.
    {"k7BrandFromLeafOne", {.leaf1Eax = 0x6A0, .leaf1Ebx = 0xFF, .ext1Eax = 0x7A0, .msr = kHwcr11},
     {{"AMD Athlon XP", "Thorton", "Socket A", 0.13f, "", 515, 256, 11.0f, -1}, -1, 0}},
    // AMD K6, K5, 486.
    {"k6CxtCore", {.leaf1Eax = 0x58C, .ext1Eax = 0x68C, .msr = R"("C0000087": "0x00000003")"},
     {{"AMD K6-2 (model 8)", "Chomper", "Socket 7", 0.25f, "CXT", 513, 256, -1.0f, -1}, -1, 0}},
    {"k6PlusRatio", {.leaf1Eax = 0x5D0, .ext1Eax = 0x6D0, .msr = R"("C0000087": "0x00000003")"},
     {{"AMD K6-2+ or K6-III+", "", "Socket 7", 0.18f, "", 513, 256, 5.5f, -1}, -1, 0}},
    {"k5", {.leaf1Eax = 0x511, .ext1Eax = 0x511},
     {{"AMD-K5", "5k86", "", -1.0f, "", 512, 256, -1.0f, -1}, -1, 0}},
    {"am5x86", {.leaf1Eax = 0x4F4, .maxExt = 0},
     {{"AMD Am5x86-WB", "", "", -1.0f, "", 512, -1, -1.0f, -1}, -1, 0}},
    // VIA and IDT.
    {"nehemiahC5P", {.vendor = "CentaurHauls", .leaf1Eax = 0x698, .maxExt = 0x80000006, .l2Ecx = 0x00410020, .msr = kViaRatio75},
     {{"VIA C3", "Nehemiah", "Socket 370 CPGA", 0.13f, "C5P", 2049, 64, 7.5f, 13334}, -1, 0}},
    {"nehemiahC5XL", {.vendor = "CentaurHauls", .leaf1Eax = 0x693, .maxExt = 0x80000006, .l2Ecx = 0x00410020, .msr = kViaRatio75},
     {{"VIA C3", "Nehemiah", "Socket 370 CPGA", 0.13f, "C5XL", 2049, 64, 7.5f, 13334}, -1, 0}},
    {"samuelKeepsTheReportedL2", {.vendor = "CentaurHauls", .leaf1Eax = 0x662, .maxExt = 0x80000006, .l2Ecx = 0, .msr = kViaRatio75},
     {{"VIA C3", "Samuel", "Socket 370 CPGA", 0.18f, "C5A", 2049, 0, 7.5f, 13334}, -1, 0}},
    {"viaUnknownModel", {.vendor = "CentaurHauls", .leaf1Eax = 0x6A0, .maxExt = 0x80000006, .l2Ecx = 0x00400000, .msr = kViaRatio75},
     {{"VIA C3", "", "Socket 370 CPGA", -1.0f, "", 2049, 64, -1.0f, -1}, -1, 0}},
    {"winChipC2", {.vendor = "CentaurHauls", .leaf1Eax = 0x558, .maxExt = 0, .msr = R"("10A": "0x00000002")"},
     {{"IDT WinChip C2", "", "", 0.25f, "", 2048, -1, 4.0f, -1}, -1, 0}},
    {"winChipC6", {.vendor = "CentaurHauls", .leaf1Eax = 0x541, .maxExt = 0},
     {{"IDT WinChip C6", "", "", 0.35f, "", 2048, -1, -1.0f, -1}, -1, 0}},
    // Cyrix.
    {"cyrix6x86Mx", {.vendor = "CyrixInstead", .leaf1Eax = 0x600, .maxExt = 0},
     {{"6x86MX", "M2", "PGA-296", 0.35f, "", 1024, -1, -1.0f, -1}, -1, 0}},
    {"cyrix6x86", {.vendor = "CyrixInstead", .leaf1Eax = 0x520, .maxExt = 0},
     {{"6x86", "M1", "Socket 5 or 7", -1.0f, "", 1024, -1, -1.0f, -1}, -1, 0}},
    // Registers the part lacks: the multiplier stays unknown.
    {"k7WithoutHwcr", {.leaf1Eax = 0x6A0, .ext1Eax = 0x7A0},
     {{"AMD Athlon XP", "Thorton", "Socket A", 0.13f, "", 515, 256, -1.0f, -1}, -1, 0}},
    {"k8WithoutAnyRegister", {.leaf1Eax = 0xF4A, .ext1Ebx = Brand(4, 6)},
     {{"AMD Athlon 64 2800+", "ClawHammer", "Socket 754", 0.13f, "SH7-CG", 518, 256, -1.0f, -1}, 2800, 0}},
    {"k8PowerNowWithoutControlRegister", {.leaf1Eax = 0xF4A, .ext1Ebx = Brand(4, 6), .powerEdx = 0x6,
                                          .msr = R"("C0010042": "0x000A0A0A", "C0010015": "0x0A000000")"},
     {{"AMD Athlon 64 2800+", "ClawHammer", "Socket 754", 0.13f, "SH7-CG", 518, 256, -1.0f, -1}, 2800, 0}},
    {"ezraWithoutRatioRegister", {.vendor = "CentaurHauls", .leaf1Eax = 0x678, .maxExt = 0x80000006, .l2Ecx = 0x40040120},
     {{"VIA C3", "Ezra", "Socket 370 CPGA", 0.13f, "C5C", 2049, 64, -1.0f, -1}, -1, 0}},
};

// gtest finds this through the namespace of VendorCase, so it has to stay beside the type. Without
// it a failing row would be printed as raw bytes instead of its label.
void PrintTo(const VendorCase& c, std::ostream* os) { *os << c.label; }

class VendorIdentification : public ::testing::TestWithParam<VendorCase> {};

// Takes a row through the whole path: Entry turns the Part into JSON, the rig simulates that
// processor, Identify reads it back through CPUID and the registers, and the record is compared
// with the row.
TEST_P(VendorIdentification, NamesTheProcessorAsItsVendorsRulesSay) {
    const VendorCase& c = GetParam();
    // Identify is not handed the rig, so the rig must be constructed first and stay in scope while
    // the record reads from it.
    CCpuRig rig(BoardWithProcessors({Entry(c.part)}));
    CpuRecord r;
    ASSERT_EQ(r.Identify(), 1);
    ExpectIdentity(r, c.expected);
    EXPECT_EQ(r.rating, c.expected.rating);
    EXPECT_EQ(r.mobile, c.expected.mobile);
}

// The labels become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, VendorIdentification, ::testing::ValuesIn(kVendorCases),
                         [](const auto& info) { return std::string(info.param.label); });

// DecodeAmdBrand has two results: it returns w and leaves the id in r.brandId. It works from the
// two EBX values in the record, so no rig is needed. 0x0000010A splits into 0x10A >> 6 = 4 and
// 0x10A & 0x3F = 10.
TEST(AmdBrand, LeafExtendedFirstThenLeafOne) {
    struct Case {
        // stdEbx counts when the brand bits of extEbx are zero. 0x26 then gives the id (0x26 >> 3)
        // & 0x1C = 4 and w = 0x26 & 0x1F = 6.
        uint32_t extEbx, stdEbx;
        int brandId, w;
    };
    const Case cases[] = {
        {0x0000010A, 0x00, 4, 10},  // the Athlon 64 3200+ of the brand table
        {0x0000038C, 0xFF, 14, 12}, // the extended leaf wins
        {0x00001000, 0x26, 4, 6},   // bits above 11 are not a brand
        {0x00000000, 0xFF, 28, 31}, // leaf 1: (b >> 3) & 0x1C, w = b bits 4:0
        {0x00000000, 0x00, 0, 0},
    };
    for (const Case& c : cases) {
        CpuRecord r;
        r.extEbx = c.extEbx;
        r.stdEbx = 0x00020800 | c.stdEbx;  // the bits above 7 are no part of it
        EXPECT_EQ(DecodeAmdBrand(r), c.w) << c.extEbx << "/" << c.stdEbx;
        EXPECT_EQ(r.brandId, c.brandId) << c.extEbx << "/" << c.stdEbx;
    }
}

// The revision settles the process, and revision and L2 size together pick the name: 0x0103 is a
// TM5400 with 256 KB and a TM5600 with 512 KB. With 128 KB the process stays known but the name
// falls back to the general one; revision 0x0106 gets neither a process nor a specific name.
TEST(Crusoe, EachRevisionNamesItsPartByTheL2) {
    struct Case {
        uint32_t revision;
        int l2Kb;
        int family;
        // The literals are split after \xEB because a hex escape swallows every hex digit that
        // follows, and the next letter, "e", is one.
        const char* name;
        float process;
    };
    const Case cases[] = {
        {0x0101, 0, 5, "Transmeta Crus\xEB" "e TM3200", 0.22f},
        {0x0102, 256, 5, "Transmeta Crus\xEB" "e TM5400", 0.18f},
        {0x0103, 256, 5, "Transmeta Crus\xEB" "e TM5400", 0.18f},
        {0x0103, 512, 5, "Transmeta Crus\xEB" "e TM5600", 0.18f},
        {0x0103, 128, 5, "Transmeta Processor", 0.18f},
        {0x0104, 256, 5, "Transmeta Crus\xEB" "e TM5500", 0.13f},
        {0x0104, 512, 5, "Transmeta Crus\xEB" "e TM5800", 0.13f},
        {0x0105, 256, 5, "Transmeta Crus\xEB" "e TM5500", 0.13f},
        {0x0105, 512, 5, "Transmeta Crus\xEB" "e TM5800", 0.13f},
        {0x0106, 512, 5, "Transmeta Processor", -1.0f},
        {0x0104, 512, 15, "Transmeta Processor", -1.0f},  // only family 5 has the revision leaf
    };
    for (const Case& c : cases) {
        // The family goes into bits 11:8, so 5 gives 0x543 and 15 gives 0xF43. An L2 of 512 KB
        // becomes 0x02004080, which also states 128-byte lines.
        Part part{.vendor = "GenuineTMx86", .leaf1Eax = static_cast<uint32_t>(c.family << 8 | 0x43),
                  .l2Ecx = static_cast<uint32_t>(c.l2Kb) << 16 | 0x4080, .crusoeEbx = c.revision << 16};
        CCpuRig rig(BoardWithProcessors({Entry(part)}));
        CpuRecord r;
        ASSERT_EQ(r.Identify(), 1);
        // std::hex stays in force for the L2 size too, so 512 KB appears as 200 in a failure
        // message.
        EXPECT_STREQ(r.name, c.name) << std::hex << c.revision << " " << c.l2Kb;
        EXPECT_FLOAT_EQ(r.processMicrons, c.process) << std::hex << c.revision << " " << c.l2Kb;
        // Package, L2 speed and class have no column in the table: they are the same even where
        // the name falls back to the general one.
        EXPECT_STREQ(r.package, "474-BGA");
        EXPECT_EQ(r.l2Cache->speedRatio, 1);
        EXPECT_EQ(r.cpuClass, 4096);
    }
}

// Bits 5:4 of 0xC0010011 select the speed: codes 0, 1, 2 and 3 are expected as 2, 25, 3 and 0.
// 0x0000002F lands on code 2, which shows that the low four bits are ignored.
TEST(SlotAthlon, L2SpeedFromTheCacheControlRegister) {
    struct Case {
        const char* msr;
        int speedRatio;
    };
    const Case cases[] = {
        {R"("C0010011": "0x00000000")", 2}, {R"("C0010011": "0x00000010")", 25},
        {R"("C0010011": "0x0000002F")", 3}, {R"("C0010011": "0x00000030")", 0},
        {"", -1},  // no register: the speed stays unknown
    };
    for (const Case& c : cases) {
        // 0x612 is model 1, stepping 2. Name, code name and stepping come from that signature, so
        // they must hold in the last case as well, where there is no register to read.
        CCpuRig rig(BoardWithProcessors({Entry({.leaf1Eax = 0x612, .ext1Eax = 0x712, .msr = c.msr})}));
        CpuRecord r;
        ASSERT_EQ(r.Identify(), 1);
        EXPECT_STREQ(r.name, "AMD Athlon (model 1)") << c.msr;
        EXPECT_STREQ(r.codeName, "Pluto");
        EXPECT_STREQ(r.steppingName, "C2");
        EXPECT_STREQ(r.l2Cache->location, "On Cartridge") << c.msr;
        EXPECT_EQ(r.l2Cache->speedRatio, c.speedRatio) << c.msr;
        EXPECT_EQ(r.l2Cache->busWidthBits, 64);
    }
}

// Goes through rig.info.Detect rather than a lone record, so the numbering across processors is
// checked along with the identification.
TEST(DualCoreAthlon64, BothCoresOfOnePackage) {
    // Athlon 64 X2 (Toledo): leaf 1 EBX bits 23:16 count the cores, bits 27:24 name the core.
    auto core = [](uint32_t apicId) {
        // The two processors differ in their APIC id alone. 0x00020800 holds the count 2 in bits
        // 23:16, and bit 28 of leaf1Edx must be set for that count to be valid. Brand(5, 0) has w
        // = 0, so the name carries no number, and 0x0400 in l2Ecx is 1024 KB.
        return Entry({.leaf1Eax = 0x20FB1, .leaf1Ebx = apicId << 24 | 0x00020800, .leaf1Edx = 0x178BFBFF,
                      .ext1Ebx = Brand(5, 0), .l2Ecx = 0x04008140, .msr = kK8Start9});
    };
    CCpuRig rig(BoardWithProcessors({core(0), core(1)}));
    ASSERT_EQ(rig.info.Detect(), 1);
    // Asserted because the loop below indexes two records.
    ASSERT_EQ(rig.info.numLogical, 2);
    for (int j = 0; j < 2; ++j) {
        const CpuRecord& r = rig.info.records[j];
        EXPECT_STREQ(r.name, "AMD Athlon 64 X2") << j;
        EXPECT_STREQ(r.codeName, "Toledo") << j;
        EXPECT_STREQ(r.package, "Socket 939") << j;
        EXPECT_FLOAT_EQ(r.processMicrons, 0.09f) << j;
        EXPECT_EQ(r.coresPerPackage, 2) << j;
        EXPECT_EQ(r.logicalPerPackage, 2) << j;
        EXPECT_EQ(r.apicId, j);
        // With two cores in a package the lowest APIC id bit tells them apart and the rest names
        // the package, so APIC id 1 is core 1 of package 0.
        EXPECT_EQ(r.packageId, 0) << j;
        EXPECT_EQ(r.coreId, j);
        EXPECT_EQ(r.siblingThread, 0) << j;  // a second core is no second thread
        EXPECT_EQ(r.l2Cache->sizeKb, 1024) << j;
        EXPECT_FLOAT_EQ(r.multiplier, 9.0f) << j;
    }
    // Two, although both records have packageId 0: this count goes by cores here, not by packages.
    EXPECT_EQ(rig.info.numPhysical, 2);
}

// The recorded parts as the built-in profiles give them: caches and what the registers say.
TEST(RecordedParts, CachesRatingsAndRegisterLogs) {
    struct Case {
        const char* profile;
        // l1Kb is compared with both the instruction and the data cache. Associativity is checked
        // on the data side and line size on the instruction side.
        int l1Kb, l1Assoc, l1Line;
        int l2Kb, l2Assoc, l2Line, l2Width;
        int rating, busPumping;
        // Register indexes in the order of reading. The Athlon 64 reads the two power registers
        // before 0xC0010015.
        std::vector<uint32_t> logged;
    };
    const Case cases[] = {
        {"athlon-xp-3200", 64, 2, 64, 512, 8, 64, 64, 3200, 2, {0xC0010015u}},
        {"athlon64-2800", 64, 2, 64, 512, 8, 64, 128, 2800, -1, {0xC0010041u, 0xC0010042u, 0xC0010015u}},
        {"via-c3-800", 64, 4, 32, 64, 0, 32, -1, -1, -1, {0x2Au}},
    };
    for (const Case& c : cases) {
        CCpuRig rig(BoardWithProcessors({std::string(R"({"profile": ")") + c.profile + "\"}"}));
        CpuRecord r;
        ASSERT_EQ(r.Identify(), 1);
        EXPECT_EQ(r.l1Cache->instrSizeKb, c.l1Kb) << c.profile;
        EXPECT_EQ(r.l1Cache->dataSizeKb, c.l1Kb) << c.profile;
        EXPECT_EQ(r.l1Cache->dataAssoc, c.l1Assoc) << c.profile;
        EXPECT_EQ(r.l1Cache->instrLineBytes, c.l1Line) << c.profile;
        EXPECT_EQ(r.l2Cache->sizeKb, c.l2Kb) << c.profile;
        EXPECT_EQ(r.l2Cache->assoc, c.l2Assoc) << c.profile;
        EXPECT_EQ(r.l2Cache->lineBytes, c.l2Line) << c.profile;
        EXPECT_EQ(r.l2Cache->busWidthBits, c.l2Width) << c.profile;
        EXPECT_STREQ(r.l2Cache->location, "On Chip") << c.profile;
        EXPECT_EQ(r.rating, c.rating) << c.profile;
        EXPECT_EQ(r.busPumping, c.busPumping) << c.profile;
        // Asserted because the loop below indexes msrLog by the expected list and would otherwise
        // run past what was logged.
        ASSERT_EQ(r.msrLogCount, static_cast<int>(c.logged.size())) << c.profile;
        for (size_t i = 0; i < c.logged.size(); ++i) EXPECT_EQ(r.msrLog[i].index, c.logged[i]) << c.profile << " " << i;
    }
}

}  // namespace
