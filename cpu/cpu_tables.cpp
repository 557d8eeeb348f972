/*
 * Constant tables of x86 processor facts, with linear searches over them. A Find function walks
 * its table from the top and returns the first row whose key columns equal the arguments;
 * Intel486Name does the same but falls back to a default name. Results are pointers or spans into
 * static constant storage, so they stay valid for the whole run and must not be freed. No lookup
 * changes state, so they can be called in any order. A miss comes back as nullptr, or as -1 from
 * FindP4Number, and some rows found carry null or -1 columns that the caller has to test as well.
 */
#include "cpu/cpu_tables.h"

#include <cstring>

#include "cpu/cpu_ident_amd.h"
#include "cpu/cpu_ident_intel.h"
#include "cpu/cpu_ident_other.h"

namespace {

// Vendor strings are the 12 characters of EBX, EDX, ECX; UMC and SiS end in a blank.
constexpr CpuVendor kVendors[] = {
    {"GenuineIntel", "Intel Processor", 256, IdentifyIntel},
    {"AuthenticAMD", "AMD Processor", 512, IdentifyAmd},
    {"CyrixInstead", "Cyrix Processor", 1024, IdentifyCyrix},
    {"CentaurHauls", "VIA Processor", 2048, IdentifyViaIdt},
    {"GenuineTMx86", "Transmeta Processor", 4096, IdentifyTransmeta},
    {"UMC UMC UMC ", "UMC Processor", -1, nullptr},
    {"NexGenDriven", "NexGen Processor", -1, nullptr},
    {"RiseRiseRise", "Rise Processor", -1, nullptr},
    {"SiS SiS SiS ", "SiS Processor", -1, nullptr},
    {"Geode by NSC", "National Semiconductor Processor", -1, nullptr},
};

struct ModelName {
    int model;
    const char* name;
};

// Models without a row here, such as 0 and 1, take the default name in Intel486Name, so a missing
// row gives a plausible name and not an error.
constexpr ModelName k486Names[] = {
    {2, "Intel i486SX"},
    {3, "Intel i486DX2"},
    {4, "Intel i486SL"},
    {5, "Intel i486SX2"},
    {7, "Intel i486DX2 Enhanced"},
    {8, "Intel i486DX4"},
};

// The code name stands before the package here, while kP6Models has them the other way round. Both
// are const char*, so the compiler accepts swapped columns. Model 3 has overDrive 0 because its
// name already says Overdrive and the suffix would otherwise appear twice.
constexpr P5Model kP5Models[] = {
    // model name                        code   package     process class mobile overdrive
    {0, "Intel Pentium", nullptr, "Socket 4", 0.50f, 257, 0, 1},
    {1, "Intel Pentium", nullptr, "Socket 4", 0.50f, 257, 0, 1},
    {2, "Intel Pentium", "P54", "Socket 5", 0.35f, 257, 0, 1},
    {3, "Intel Pentium Overdrive", nullptr, nullptr, 0.35f, 257, 0, 0},
    {4, "Intel Pentium MMX", "P55", "Socket 7", 0.35f, 258, 0, 1},
    {7, "Intel Mobile Pentium MMX", nullptr, "TCP/MMC", 0.35f, 258, 1, 0},
    {8, "Intel Mobile Pentium MMX", nullptr, "TCP/MMC", 0.25f, 258, 1, 0},
};

// Null and -1 mark what the model number alone does not settle. Model 5 is the extreme case: name,
// package, code name and L2 speed are open and must be filled from other facts.
constexpr P6Model kP6Models[] = {
    // model name                 package        code name      process L2 location  speed width onDie class
    {1, "Intel Pentium Pro", "Socket 8", nullptr, -1.0f, "On Chip", 1, 64, 0, 259},
    {3, "Intel Pentium II", "Slot 1 SECC", "Klamath", 0.35f, "On Cartridge", 2, 64, -1, 260},
    {5, nullptr, nullptr, nullptr, 0.25f, "On Cartridge", -1, 64, -1, 260},
    {6, "Intel Pentium II", nullptr, nullptr, 0.25f, "On Chip", 1, 64, -1, 260},
    {7, "Intel Pentium III", nullptr, "Katma\xEF", 0.25f, "On Cartridge", 2, 64, -1, 262},
    {8, "Intel Pentium III", nullptr, nullptr, 0.18f, "On Chip", 1, 256, -1, 262},
    {9, "Intel Pentium M", "mPGA-479M", "Banias", 0.13f, "On Chip", 1, 256, 1, 269},
    {10, "Intel Xeon III", nullptr, nullptr, 0.18f, "On Chip", 1, 256, -1, 276},
    {11, "Intel Pentium III", nullptr, "Tualatin", 0.13f, "On Chip", 1, 256, 1, 262},
    {13, "Intel Pentium M", "mPGA-479M", "Dothan", 0.09f, "On Chip", 1, 256, 1, 269},
};

// The brand index has meaning only together with the model: index 3 is a Xeon on model 8 but a
// Celeron on model 11. A new row therefore needs both keys.
constexpr BrandName kP6BrandNames[] = {
    {8, 1, "Intel Celeron", 271, 0},
    {8, 2, "Intel Pentium III E", -1, 0},
    {8, 3, "Intel Xeon III E", 276, 0},
    {9, 18, "Intel Celeron M", 273, 0},
    {9, 32, "Intel Shelton", -1, 0},
    {11, 1, "Intel Celeron", 271, 0},
    {11, 2, "Intel Pentium III EB", -1, 0},
    {11, 3, "Intel Celeron", 271, 0},
    {11, 4, "Intel Pentium III-S", 264, 0},
    {11, 6, "Intel Pentium III-M", 263, 1},
    {11, 7, "Mobile Celeron", 271, 0},
    {13, 18, "Intel Celeron M", 273, 0},
};

// The key is family, model and stepping together, and there are no ranges: family 6 model 6
// steppings 10 to 15 share one name and still need six rows. Names are not unique either; "B1"
// stands for 5/2/1, 6/9/5 and 6/13/6.
constexpr SteppingName kSteppingNames[] = {
    {5, 2, 1, "B1"}, {5, 2, 2, "B3"}, {5, 2, 4, "B5"}, {5, 2, 5, "C2"}, {5, 2, 6, "E0"},
    {5, 2, 11, "cB1"}, {5, 2, 12, "cC0"},
    {5, 7, 0, "mA4"},
    {6, 1, 1, "B0"}, {6, 1, 2, "C0"}, {6, 1, 6, "sA0"}, {6, 1, 7, "sA1"}, {6, 1, 9, "sB1"},
    {6, 3, 2, "tdB0"}, {6, 3, 3, "C0"}, {6, 3, 4, "C1"},
    {6, 5, 0, "dA0"}, {6, 5, 1, "dA1"}, {6, 5, 2, "dB0"}, {6, 5, 3, "dB1"},
    {6, 6, 0, "mA0"}, {6, 6, 5, "mB0"},
    {6, 6, 10, "dmmA0"}, {6, 6, 11, "dmmA0"}, {6, 6, 12, "dmmA0"}, {6, 6, 13, "dmmA0"}, {6, 6, 14, "dmmA0"},
    {6, 6, 15, "dmmA0"},
    {6, 7, 2, "kB0"}, {6, 7, 3, "kC0"},
    {6, 8, 1, "cA2"}, {6, 8, 3, "cB0"}, {6, 8, 6, "cC0"}, {6, 8, 10, "cD0"},
    {6, 9, 5, "B1"},
    {6, 11, 1, "tA1"}, {6, 11, 4, "tB1"},
    {6, 13, 1, "A1"}, {6, 13, 2, "A2"}, {6, 13, 6, "B1"}, {6, 13, 8, "C0"},
    {15, 0, 7, "B2"}, {15, 0, 10, "C1"},
    {15, 1, 1, "C0"}, {15, 1, 2, "D0"}, {15, 1, 3, "E0"},
    {15, 2, 2, "A0"}, {15, 2, 4, "B0"}, {15, 2, 5, "M0"}, {15, 2, 7, "C1"}, {15, 2, 9, "D1"},
    {15, 3, 3, "C0"}, {15, 3, 4, "D0"},
    {15, 4, 1, "E0"}, {15, 4, 3, "N0"},
};

// The set is part of the key because one descriptor byte can describe several caches: 0x06 has a
// row as instruction cache and another as data cache.
struct DescriptorRow {
    DescriptorSet set;
    CacheDescriptor descriptor;
};

// Code 0x40 has a row of its own with size 0, so a lookup returns a row and not nullptr; test the
// size before using its -1 columns. The trace cache rows have no line size because that cache
// holds decoded micro-operations, and their size counts thousands of those.
constexpr DescriptorRow kDescriptors[] = {
    {DescriptorSet::P6L1Instr, {0x06, 8, 2, 32}},
    {DescriptorSet::P6L1Instr, {0x0A, 8, 2, 32}},
    {DescriptorSet::P6L1Instr, {0x08, 16, 4, 32}},
    {DescriptorSet::P6L1Instr, {0x30, 32, 8, 64}},
    {DescriptorSet::P6L1Data, {0x06, 8, 2, 32}},
    {DescriptorSet::P6L1Data, {0x0A, 8, 2, 32}},
    {DescriptorSet::P6L1Data, {0x0C, 16, 4, 32}},
    {DescriptorSet::P6L1Data, {0x2C, 32, 8, 64}},
    {DescriptorSet::P6L2, {0x40, 0, -1, -1}},
    {DescriptorSet::P6L2, {0x41, 128, 4, 32}},
    {DescriptorSet::P6L2, {0x42, 256, 4, 32}},
    {DescriptorSet::P6L2, {0x43, 512, 4, 32}},
    {DescriptorSet::P6L2, {0x44, 1024, 4, 32}},
    {DescriptorSet::P6L2, {0x45, 2048, 4, 32}},
    {DescriptorSet::P6L2, {0x7D, 2048, 8, 64}},
    {DescriptorSet::P6L2, {0x7F, 512, 2, 64}},
    {DescriptorSet::P6L2, {0x82, 256, 8, 32}},
    {DescriptorSet::P6L2, {0x83, 512, 8, 32}},
    {DescriptorSet::P6L2, {0x84, 1024, 8, 32}},
    {DescriptorSet::P6L2, {0x85, 2048, 8, 32}},
    {DescriptorSet::P6L2, {0x86, 512, 8, 64}},
    {DescriptorSet::P6L2, {0x87, 1024, 8, 64}},
    {DescriptorSet::P4L1Data, {0x60, 16, 8, 64}},
    {DescriptorSet::P4L1Data, {0x66, 8, 4, 64}},
    {DescriptorSet::P4L1Data, {0x67, 16, 4, 64}},
    {DescriptorSet::P4L1Data, {0x68, 32, 4, 64}},
    {DescriptorSet::P4Trace, {0x70, 12, 8, -1}},
    {DescriptorSet::P4Trace, {0x71, 16, 8, -1}},
    {DescriptorSet::P4Trace, {0x72, 32, 8, -1}},
    {DescriptorSet::P4L2, {0x39, 128, 4, 64}},
    {DescriptorSet::P4L2, {0x3B, 128, 2, 64}},
    {DescriptorSet::P4L2, {0x3C, 256, 4, 64}},
    {DescriptorSet::P4L2, {0x78, 1024, 4, 64}},
    {DescriptorSet::P4L2, {0x79, 128, 8, 64}},
    {DescriptorSet::P4L2, {0x7A, 256, 8, 64}},
    {DescriptorSet::P4L2, {0x7B, 512, 8, 64}},
    {DescriptorSet::P4L2, {0x7C, 1024, 8, 64}},
    {DescriptorSet::P4L2, {0x7D, 2048, 8, 64}},
    {DescriptorSet::P4L3, {0x22, 512, 4, 64}},
    {DescriptorSet::P4L3, {0x23, 1024, 8, 64}},
    {DescriptorSet::P4L3, {0x25, 2048, 8, 64}},
    {DescriptorSet::P4L3, {0x29, 4096, 8, 64}},
};

using NC = NumberCondition;
// Model, class and clock do not always single out a row. Model 13, class 269 at 1600 MHz is 725 on
// one bus and 730 on the other, so the search must also check the condition. At 1400 MHz the
// voltage decides between 738 and 710.
constexpr PentiumMNumber kPentiumMNumbers[] = {
    {9, 269, 1100, NC::None, 713},
    {9, 273, 1300, NC::None, 320},
    {9, 273, 1400, NC::None, 330},
    {9, 273, 1500, NC::None, 340},
    {13, 269, 1100, NC::None, 733},
    {13, 269, 1200, NC::None, 753},
    {13, 269, 1400, NC::LowVoltage, 738},
    {13, 269, 1400, NC::OtherVoltage, 710},
    {13, 269, 1500, NC::None, 715},
    {13, 269, 1600, NC::Bus10000, 725},
    {13, 269, 1600, NC::Bus13334, 730},
    {13, 269, 1700, NC::None, 735},
    {13, 269, 1733, NC::None, 740},
    {13, 269, 1800, NC::None, 745},
    {13, 269, 1866, NC::None, 750},
    {13, 269, 2000, NC::Bus10000, 755},
    {13, 269, 2000, NC::Bus13334, 760},
    {13, 269, 2100, NC::None, 765},
    {13, 269, 2133, NC::None, 770},
    {13, 269, 2266, NC::None, 780},
    {13, 273, 900, NC::None, 353},
    {13, 273, 1000, NC::None, 373},
    {13, 273, 1300, NC::None, 350},
    {13, 273, 1400, NC::None, 360},
    {13, 273, 1500, NC::None, 370},
    {13, 273, 1600, NC::None, 380},
};

using NG = P4NumberGroup;
// The same clock gives a different number in each group: 2800 MHz is 518, 520, 335 or 820. Clocks
// such as 2666 and 2933 are cut off, not rounded, and have to be passed in that form.
constexpr P4Number kP4Numbers[] = {
    {NG::Mobile, 2800, 518}, {NG::Mobile, 3066, 532}, {NG::Mobile, 3200, 538},
    {NG::Mobile, 3333, 548}, {NG::Mobile, 3466, 552}, {NG::Mobile, 3600, 558},
    {NG::Desktop, 2666, 505}, {NG::Desktop, 2800, 520}, {NG::Desktop, 2933, 515},
    {NG::Desktop, 3000, 530}, {NG::Desktop, 3200, 540}, {NG::Desktop, 3400, 550},
    {NG::Desktop, 3600, 560}, {NG::Desktop, 3800, 570}, {NG::Desktop, 4000, 580},
    {NG::Desktop, 4200, 590},
    {NG::CeleronD, 2266, 315}, {NG::CeleronD, 2400, 320}, {NG::CeleronD, 2533, 325},
    {NG::CeleronD, 2666, 330}, {NG::CeleronD, 2800, 335}, {NG::CeleronD, 2933, 340},
    {NG::CeleronD, 3066, 345}, {NG::CeleronD, 3200, 350}, {NG::CeleronD, 3333, 355},
    {NG::PentiumD, 2800, 820}, {NG::PentiumD, 3000, 830}, {NG::PentiumD, 3200, 840},
    {NG::PentiumD, 3400, 850}, {NG::PentiumD, 3600, 860}, {NG::PentiumD, 3800, 870},
    {NG::PentiumD, 4000, 880}, {NG::PentiumD, 4200, 890},
};

// The order decides: "1.06" is found as "1.0" first.
constexpr RatingText kPentiumMRatings[] = {
    {"2133", 2133}, {"2.13", 2133},
    {"2100", 2100}, {"2.1", 2100},
    {"2000", 2000}, {"2.0", 2000},
    {"1866", 1866},
    {"1.86", 1866}, {"1867", 1866}, {"1.87", 1866},
    {"1800", 1800}, {"1.8", 1800},
    {"1733", 1733}, {"1.73", 1733},
    {"1700", 1700},
    {"1.7", 1700},
    {"1600", 1600}, {"1.6", 1600},
    {"1500", 1500}, {"1.5", 1500},
    {"1467", 1466}, {"1.47", 1466}, {"1466", 1466}, {"1.46", 1466},
    {"1400", 1400}, {"1.4", 1400},
    {"1333", 1333}, {"1.33", 1333},
    {"1300", 1300}, {"1.3", 1300},
    {"1200", 1200}, {"1.2", 1200},
    {"1100", 1100}, {"1.1", 1100},
    {"1000", 1000}, {"1.0", 1000},
    {"1066", 1066}, {"1.06", 1066},
    {"933", 933},
    {"900", 900},
    {"800", 800},
};

}  // namespace

// The span includes vendors whose identify pointer is null, from UMC down to Geode, so test the
// pointer before calling through it.
std::span<const CpuVendor> CpuVendors() { return kVendors; }

// Comparing 13 characters takes in the terminator, so the match is exact over the whole string.
// The argument must be null-terminated and keep its trailing blank: "UMC UMC UMC" without it is
// not found.
const CpuVendor* FindVendor(const char* vendorId) {
    for (const CpuVendor& vendor : kVendors)
        if (std::strncmp(vendorId, vendor.vendorId, 13) == 0) return &vendor;
    return nullptr;
}

// Unlike the other name lookups this one does not return null, so its result can be printed
// directly.
const char* Intel486Name(int model) {
    for (const ModelName& row : k486Names)
        if (row.model == model) return row.name;
    return "Intel i486DX";
}

// Null for models without a row, for example 5 and 6.
const P5Model* FindP5Model(int model) {
    for (const P5Model& row : kP5Models)
        if (row.model == model) return &row;
    return nullptr;
}

// Null for models without a row, such as 0, 4 or 12. A row that is found may still have a null
// name, as model 5 does.
const P6Model* FindP6Model(int model) {
    for (const P6Model& row : kP6Models)
        if (row.model == model) return &row;
    return nullptr;
}

// Model 11 with brand 6 gives "Intel Pentium III-M", class 263 and mobile 1; model 10 has no rows,
// so its result is null whatever the brand.
const BrandName* FindP6BrandName(int model, int brandId) {
    for (const BrandName& row : kP6BrandNames)
        if (row.model == model && row.brandId == brandId) return &row;
    return nullptr;
}

// Family 15, model 2, stepping 9 gives "D1". Neighbouring steppings are not tried, so family 6,
// model 6, stepping 7 gives null.
const char* FindSteppingName(int family, int model, int stepping) {
    for (const SteppingName& row : kSteppingNames)
        if (row.family == family && row.model == model && row.stepping == stepping) return row.name;
    return nullptr;
}

// The stored byte is widened for the comparison, so a code above 0xFF cannot match: split the
// CPUID register into bytes first. The pointer returned refers to the descriptor inside the table
// row.
const CacheDescriptor* FindDescriptor(DescriptorSet set, uint32_t code) {
    for (const DescriptorRow& row : kDescriptors)
        if (row.set == set && row.descriptor.code == code) return &row.descriptor;
    return nullptr;
}

std::span<const PentiumMNumber> PentiumMNumbers() { return kPentiumMNumbers; }

// The clock must match to the megahertz: Desktop with 2666 gives 505, with 2667 it gives -1.
int FindP4Number(P4NumberGroup group, int ratedMhz) {
    for (const P4Number& row : kP4Numbers)
        if (row.group == group && row.ratedMhz == ratedMhz) return row.number;
    return -1;
}

// A search has to stop at the first text it finds, as ReadPentiumMRating does. In a brand string
// with "1.73GHz" the text "1.73" is met before "1.7" and gives 1733; with the two swapped the
// result would be 1700.
std::span<const RatingText> PentiumMRatingTexts() { return kPentiumMRatings; }
