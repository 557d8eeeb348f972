// The memory-clock rules of the other north bridges: one row per rule, on a host bridge
// whose registers hold the codes.
#include <gtest/gtest.h>

#include <cmath>

#include "pci_rig.h"
#include "test_models.h"

namespace {

using nlohmann::json;

// A row holds a complete small board, the text and numbers the reader must leave behind, and the
// memory type. A rule is either a ratio or an offset in these rows, and a row with neither has an
// empty text.
struct RuleCase {
    const char* name;
    json functions;
    const char* text;
    // This is memory clock over FSB, the inverse of the text: "3:4" goes with 4/3. The two memory
    // type 2 rows carry a further factor of four, so "1:1" goes with 4.0 and "4:3" with 3.0.
    float ratio;   // -1: not set
    // The unset mark is 255 and not -1 because an offset may be negative, as with -33.34 for "FSB
    // - 33 MHz".
    float offset;  // 255: not set
    int memoryType;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class MemoryRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MemoryRules, ReaderSetsTheRule) {
    const RuleCase& c = GetParam();
    // The odd 133.34 MHz FSB makes results easy to tell apart: a 4:5 ratio gives 166.675 MHz, and
    // an offset of -33.34 gives 100 MHz.
    CPciRig rig(BoardOf(c.functions), 133.34f, 15.0f);
    rig.Identify();
    const CMemoryInfo& memory = *rig.chipset->memoryInfo;
    EXPECT_STREQ(memory.ratioText, c.text);
    EXPECT_FLOAT_EQ(memory.ratio, c.ratio);
    EXPECT_FLOAT_EQ(memory.offset, c.offset);
    EXPECT_EQ(memory.memoryType, c.memoryType);
    // This repeats the order the clock rule follows: a ratio first, then an offset, otherwise -1
    // for no clock. The offset is compared with its unset mark instead of with zero, so that
    // negative offsets count.
    const float expected = c.ratio > 0 ? 133.34f * c.ratio : c.offset < 255 ? 133.34f + c.offset : -1.0f;
    EXPECT_NEAR(memory.memoryClock, expected, 0.01);
}

// Header type 0x80 marks function 0 as part of a multi-function device. Without it enumeration
// stops at function 0, and registers placed in 00:00.2 or 00:00.3 would not be found. Use
// HostBridge directly when the host bridge stands alone.
json Host80(int vendor, int device, int revision, json set = json::object()) {
    return HostBridge(vendor, device, revision, std::move(set), 0x80);
}
// A further function of the host bridge device, with the class code of a memory controller,
// revision 0 and a plain header. It needs a Host80 beside it as function 0.
json Fn(const char* address, int vendor, int device, json set) {
    return PciFunction(address, vendor, device, 0x0500, 0, 0, std::move(set));
}

// Some rows differ in one condition to pin down a choice. On nForce2 the byte 43 is 3:4, low
// nibble to high nibble, and a zero nibble means no rule; revision 0xC1 takes the byte from 0x7C
// instead of 0x70. On nForce4 a zero nibble counts as sixteen, so 08 is 8:16, and bit 6 at 0x62
// forces 1:1 whatever the nibbles say. On KM400 the byte c0 at 0x69 is +66 MHz when 0x54 holds 40,
// but -33 MHz when it holds c0.
const RuleCase kRules[] = {
    {"I440BxOneToOne", json::array({HostBridge(0x8086, 0x7190, 3)}), "1:1", 1.0f, 255.0f, -1},
    {"E7205OneToOne", json::array({HostBridge(0x8086, 0x255D, 3)}), "1:1", 1.0f, 255.0f, -1},
    {"I815Bit2", json::array({HostBridge(0x8086, 0x1130, 2, {{"0x50", "04"}})}), "1:1", 1.0f, 255.0f, -1},
    {"I815NoRule", json::array({HostBridge(0x8086, 0x1130, 2)}), "", -1.0f, 255.0f, -1},
    {"I845DdrThreeToFour", json::array({HostBridge(0x8086, 0x1A30, 3, {{"0x7c", "01"}, {"0xc7", "08"}})}), "3:4", 4.0f / 3,
     255.0f, 6},
    {"I845UnknownTypeNoRule", json::array({HostBridge(0x8086, 0x1A30, 3, {{"0x7c", "02"}, {"0xc7", "08"}})}), "", -1.0f, 255.0f,
     -1},
    {"I845EBit12Only", json::array({HostBridge(0x8086, 0x1A30, 0x11, {{"0xc7", "10"}})}), "4:3", 0.75f, 255.0f, -1},
    {"I845GAt133", json::array({HostBridge(0x8086, 0x2560, 1, {{"0xc7", "14"}})}), "4:5", 1.25f, 255.0f, -1},
    {"I845GAt100", json::array({HostBridge(0x8086, 0x2560, 1, {{"0xc7", "00"}})}), "1:2", 2.0f, 255.0f, -1},
    {"I850Pc800", json::array({HostBridge(0x8086, 0x2530, 4, {{"0x51", "08"}})}), "1:1", 4.0f, 255.0f, 2},
    {"I860Pc600", json::array({HostBridge(0x8086, 0x2531, 4)}), "4:3", 3.0f, 255.0f, 2},
    {"I855PmByBits11To10", json::array({HostBridge(0x8086, 0x3340, 3, {{"0xc7", "04"}})}), "3:5", 5.0f / 3, 255.0f, -1},
    {"I855PmNegativeE4", json::array({HostBridge(0x8086, 0x3340, 3, {{"0xc7", "08"}, {"0xe7", "80"}})}), "3:4", 4.0f / 3,
     255.0f, -1},
    {"I852GmByFunction3",
     json::array({Host80(0x8086, 0x3580, 2), PciFunction("00:00.3", 0x8086, 0x3584, 0x0880, 2, 0, {{"0xc0", "06"}})}),
     "4:5", 1.25f, 255.0f, -1},
    {"I852GmOtherCodeOneToOne",
     json::array({Host80(0x8086, 0x3580, 2), PciFunction("00:00.3", 0x8086, 0x3584, 0x0880, 2, 0, {{"0xc0", "02"}})}),
     "1:1", 1.0f, 255.0f, -1},
    {"I852GmBit2SetNoRule", json::array({HostBridge(0x8086, 0x3580, 2, {{"0x54", "04"}})}), "", -1.0f, 255.0f, -1},
    {"Nforce2Nibbles",
     json::array({Host80(0x10DE, 0x01E0, 0xA2), Fn("00:00.3", 0x10DE, 0x01EE, {{"0x70", "43"}})}), "3:4", 4.0f / 3,
     255.0f, -1},
    {"Nforce2LateRegister",
     json::array({Host80(0x10DE, 0x01E0, 0xC1), Fn("00:00.3", 0x10DE, 0x01EE, {{"0x7c", "55"}})}), "1:1", 1.0f, 255.0f,
     -1},
    {"Nforce2ZeroNibbleNoRule",
     json::array({Host80(0x10DE, 0x01E0, 0xA2), Fn("00:00.3", 0x10DE, 0x01EE, {{"0x70", "40"}})}), "", -1.0f, 255.0f,
     -1},
    {"Nforce4IntelZeroIsSixteen",
     json::array({Host80(0x10DE, 0x0071, 0xA1), Fn("00:00.2", 0x10DE, 0x02F0, {{"0x74", "08"}})}), "8:16", 2.0f, 255.0f,
     7},
    {"Nforce4IntelSync",
     json::array({Host80(0x10DE, 0x0071, 0xA1), Fn("00:00.2", 0x10DE, 0x02F0, {{"0x62", "40"}, {"0x74", "43"}})}), "1:1",
     1.0f, 255.0f, 7},
    {"Kt133Plus33", json::array({HostBridge(0x1106, 0x0391, 0, {{"0x69", "40"}})}), "FSB + 33 MHz", -1.0f, 33.34f, -1},
    {"Kt133Minus33", json::array({HostBridge(0x1106, 0x3122, 0, {{"0x69", "80"}})}), "FSB - 33 MHz", -1.0f, -33.34f, -1},
    {"Kt266Bit7Wins", json::array({HostBridge(0x1106, 0x3099, 0, {{"0x69", "c0"}})}), "FSB - 33 MHz", -1.0f, -33.34f, -1},
    {"Kt266Bit6", json::array({HostBridge(0x1106, 0x3099, 0, {{"0x69", "40"}})}), "FSB + 33 MHz", -1.0f, 33.34f, -1},
    {"Km400At166", json::array({HostBridge(0x1106, 0x3205, 0, {{"0x54", "80"}, {"0x69", "80"}})}), "FSB + 33 MHz", -1.0f,
     33.34f, -1},
    {"Km400At133", json::array({HostBridge(0x1106, 0x3205, 0, {{"0x54", "40"}, {"0x69", "c0"}})}), "FSB + 66 MHz", -1.0f,
     66.67f, -1},
    {"Km400At166Code3", json::array({HostBridge(0x1106, 0x3205, 0, {{"0x54", "c0"}, {"0x69", "c0"}})}), "FSB - 33 MHz", -1.0f,
     -33.34f, -1},
    {"Kt600Minus66", json::array({HostBridge(0x1106, 0x3189, 0x80, {{"0x67", "80"}, {"0x69", "80"}})}), "FSB - 66 MHz", -1.0f,
     -66.67f, -1},
    {"Kt400aPlus66", json::array({HostBridge(0x1106, 0x3189, 0x80, {{"0x69", "c0"}})}), "FSB + 66 MHz", -1.0f, 66.67f, -1},
    {"Pt800Plus66", json::array({HostBridge(0x1106, 0x3168, 0, {{"0x69", "c0"}})}), "FSB + 66 MHz", -1.0f, 66.67f, -1},
    {"Pt800Bit7AloneOneToOne", json::array({HostBridge(0x1106, 0x3168, 0, {{"0x69", "80"}})}), "1:1", 1.0f, 255.0f, -1},
    {"Pt880Minus166", json::array({Host80(0x1106, 0x0258, 0), Fn("00:00.3", 0x1106, 0x3258, {{"0x68", "0e"}})}),
     "FSB - 166 MHz", -1.0f, -166.67f, -1},
    {"Pt890TwoToOne", json::array({Host80(0x1106, 0xA208, 0), Fn("00:00.3", 0x1106, 0x3208, {{"0x68", "0a"}})}), "2:1",
     0.5f, 255.0f, -1},
    {"Mvp3OneToOne", json::array({HostBridge(0x1106, 0x0598, 0)}), "1:1", 1.0f, 255.0f, -1},
    {"Sis648ThreeToTwo", json::array({HostBridge(0x1039, 0x0648, 0, {{"0x76", "28"}})}), "3:2", 2.0f / 3, 255.0f, 6},
    {"Sis655SixToFive", json::array({HostBridge(0x1039, 0x0655, 0, {{"0x76", "3c"}})}), "6:5", 5.0f / 6, 255.0f, 6},
    {"Sis650DdrTwo", json::array({HostBridge(0x1039, 0x0650, 0, {{"0x41", "04"}})}), "3:5", 5.0f / 3, 255.0f, 7},
    {"Sis649Ddr", json::array({HostBridge(0x1039, 0x0649, 0, {{"0x41", "03"}, {"0x7c", "01"}})}), "3:4", 4.0f / 3, 255.0f, 6},
    {"AliMagik1", json::array({HostBridge(0x10B9, 0x1647, 0)}), "1:1", 1.0f, 255.0f, -1},
    {"Amd751", json::array({HostBridge(0x1022, 0x7006, 0)}), "1:1", 1.0f, 255.0f, -1},
    {"I830mpTypeOnly", json::array({HostBridge(0x8086, 0x3575, 2)}), "", -1.0f, 255.0f, 5},
    {"Sis645NoRule", json::array({HostBridge(0x1039, 0x0645, 0)}), "", -1.0f, 255.0f, -1},
};

INSTANTIATE_TEST_SUITE_P(Chipsets, MemoryRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// The memory clock follows from the divider: 200 x 9 = 1800 MHz divided by 14 is 128.57 MHz. A
// code without a divider has -1 in both fields.
struct K8Case {
    uint32_t clockCode;  // 0x94 bits 22:20
    int divider;
    float memoryMhz;
};

void PrintTo(const K8Case& c, std::ostream* os) { *os << "code " << c.clockCode; }

class K8Memory : public ::testing::TestWithParam<K8Case> {};

// An Athlon 64 at 9 x 200 MHz.
TEST_P(K8Memory, DividerOfTheProcessorClock) {
    const K8Case& c = GetParam();
    char high[16];
    // The code goes into bits 22:20 of a little-endian dword, which is the upper nibble of the
    // third byte: code 5 gives "00 00 50 00", or 0x00500000.
    std::snprintf(high, sizeof(high), "00 00 %02x 00", static_cast<unsigned>(c.clockCode << 4));
    json functions = json::array({PciFunction("00:00.0", 0x1106, 0x3188, kHost, 1)});
    // The processor's own four functions sit at 00:18.0 to 00:18.3 with consecutive device ids.
    // Only function 0 carries the multi-function bit, which is enough for enumeration to probe the
    // others.
    for (int f = 0; f < 4; ++f) {
        json set = json::object();
        // The memory registers are in function 2. The bytes at 0x88 make 0x02723125: CAS code 5 in
        // the lowest digit, 2 above it for the row cycle, 3 in bits 15:12 for tRCD, 7 in bits
        // 23:20 for tRAS and 2 in bits 27:24 for tRP. The two bits set at 0x90 stand for two
        // channels and ECC.
        if (f == 2) set = {{"0x88", "25 31 72 02"}, {"0x90", "00 00 03 00"}, {"0x94", high}};
        functions.push_back(PciFunction("00:18." + std::to_string(f), 0x1022, 0x1100 + f, kHost, 0, f ? 0 : 0x80, set));
    }
    CPciRig rig(BoardOf(functions), 200.0f, 9.0f);
    rig.Identify();
    const CMemoryInfo& memory = *rig.chipset->memoryInfo;
    EXPECT_EQ(memory.memoryType, 6);
    EXPECT_FLOAT_EQ(memory.casLatency, 2.5f);  // code 5
    // The row cycle time is stored as its distance from 7 clocks, so code 2 means 9.
    EXPECT_EQ(memory.rowCycleTime, 2 + 7);
    EXPECT_EQ(memory.rasToCasDelay, 3);
    EXPECT_EQ(memory.rasPrecharge, 2);
    EXPECT_EQ(memory.rasActive, 7);
    EXPECT_EQ(memory.channels, 2);
    EXPECT_EQ(memory.ecc, 1);
    EXPECT_STREQ(memory.eccText, "ECC");
    // The raw code is kept even when it has no divider, as the row for code 1 shows.
    EXPECT_EQ(memory.k8ClockCode, static_cast<int>(c.clockCode));
    EXPECT_EQ(memory.divider, c.divider);
    if (c.divider > 0) {
        char text[16];
        std::snprintf(text, sizeof(text), "CPU/%d", c.divider);
        EXPECT_STREQ(memory.ratioText, text);
        EXPECT_NEAR(memory.memoryClock, c.memoryMhz, 0.01);
    } else {
        EXPECT_EQ(memory.memoryClock, -1.0f);
    }
    // The name comes from 00:00.0, although the memory values come from the processor's functions.
    EXPECT_STREQ(rig.chipset->hostBridge->modelName, "K8T800 (VT8383)");
}

// The divider is the FSB-to-memory ratio times the multiplier, plus 0.81, with the fraction cut
// off. The addition rounds up a product that is not whole, so memory does not run above its rated
// clock: 1.5 x 9 = 13.5 becomes 14.31 and then 14. A whole product is left as it is: 9.81 becomes
// 9.
const K8Case kK8Cases[] = {
    {0, 18, 100.0f},   // 2 x 9
    {2, 14, 128.57f},  // 1.5 x 9 + 0.81 = 14.31
    {4, 12, 150.0f},   // 4/3 x 9 + 0.81 = 12.81
    {5, 11, 163.64f},  // 1.2 x 9 + 0.81 = 11.61
    {6, 10, 180.0f},   // 10/9 x 9 + 0.81 = 10.81
    {7, 9, 200.0f},    // 9 + 0.81
    {1, -1, -1.0f},    // no divider for this code
};

INSTANTIATE_TEST_SUITE_P(Codes, K8Memory, ::testing::ValuesIn(kK8Cases));

TEST(MemoryReaders, I915ReadsTheControllerBlockAndPutsItsEnableBack) {
    // This comes before the board is built because the host bridge entry below names the
    // "test-writable" model.
    RegisterTestModels();
    // MCHBAR at 0xFED14000: the clock register at +0xC00 (bit 0, t = 1), empty channel 0
    // rank attributes at +0x108, DDR2 in channel 1's type register at +0x1A0.
    std::vector<uint8_t> block(0xC04, 0);
    block[0xC00] = 0x11;
    block[0x1A0] = 0x02;
    // The bytes make 0xFED14001. The lowest bit is a flag and not part of the address, so the
    // block is placed at 0xFED14000 further down; the two have to be kept in step.
    json host = PciFunction("00:00.0", 0x8086, 0x2580, kHost, 4, 0, {{"0x44", "01 40 d1 fe"}});
    // The reader sets a bit at 0x54, and the checks on that register need a function whose bytes
    // accept writes.
    host["model"] = "test-writable";
    json board = BoardOf(json::array({host}));
    board["memory"] = json::array({{{"base", "0xFED14000"}, {"bytes", block}}});
    CPciRig rig(board, 200.0f, 14.0f);
    rig.Identify();
    const CMemoryInfo& memory = *rig.chipset->memoryInfo;
    EXPECT_STREQ(memory.ratioText, "5:4");
    EXPECT_FLOAT_EQ(memory.ratio, 0.8f);
    EXPECT_EQ(memory.memoryType, 7);
    // Unlike the memory-space bit of the 865's overflow device, this enable stays set after
    // identification and is undone only by the restore at exit.
    EXPECT_EQ(rig.Function(0, 0, 0).Dword(0x54), 1u << 28);
    rig.chipset->RestoreHiddenFunctions();
    EXPECT_EQ(rig.Function(0, 0, 0).Dword(0x54), 0u) << "the enable set for the reading is undone";
}

// The size code is in the top two bits of 0x52: 40 is code 1 for 256 KB and 80 is code 2 for 512
// KB. Code 3 gives no size, and the cache then counts as not present.
TEST(MemoryReaders, I430TxCacheSize) {
    for (auto [code, size] : {std::pair{"40", 256}, std::pair{"80", 512}, std::pair{"c0", -1}}) {
        CPciRig rig(BoardOf(json::array({PciFunction("00:00.0", 0x8086, 0x7100, kHost, 1, 0, {{"0x52", code}})})));
        rig.Identify();
        EXPECT_EQ(rig.chipset->cacheInfo->sizeKb, size) << code;
        EXPECT_EQ(rig.chipset->cacheInfo->present, size > 0 ? 1 : 0) << code;
    }
}

}  // namespace
