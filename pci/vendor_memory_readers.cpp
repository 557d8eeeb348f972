// Memory-clock rules of the nVidia, VIA, SiS, ALi and AMD north bridges, and the K8's
// memory controller, whose clock is a divider of the processor clock.
#include <cmath>
#include <cstdio>

#include "cpu/cpu_info.h"
#include "pci/chipset.h"
#include "pci/memory_readers.h"

namespace {

// Offsets in MHz for rules that set the memory clock a fixed distance from the FSB instead of by a
// ratio.
constexpr float kPlus33 = 33.34f;
constexpr float kPlus66 = 66.67f;
constexpr float kPlus166 = 166.67f;

// KT133 family: 0x69 bits 7:6.
constexpr MemoryClockRule kViaKt133Rules[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "FSB + 33 MHz", kNoRatio, kPlus33},
    {2, "FSB - 33 MHz", kNoRatio, -kPlus33},
};

// Pro 266 family: 0x69 bit 7 first, then bit 6 (code = bits 7:6 with bit 7 winning).
constexpr MemoryClockRule kViaPro266Rules[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "FSB + 33 MHz", kNoRatio, kPlus33},
    {2, "FSB - 33 MHz", kNoRatio, -kPlus33},
    {3, "FSB - 33 MHz", kNoRatio, -kPlus33},
};

// KT400 / KM400: code = 0x69 bits 7:6, plus 4 at a 166 MHz FSB.
constexpr MemoryClockRule kViaKt400Rules[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "FSB + 33 MHz", kNoRatio, kPlus33},
    {2, "FSB + 66 MHz", kNoRatio, kPlus66},
    {3, "FSB + 66 MHz", kNoRatio, kPlus66},
    {4 + 0, "1:1", 1.0f, kNoOffset},
    {4 + 1, "FSB + 33 MHz", kNoRatio, kPlus33},
    {4 + 2, "FSB + 33 MHz", kNoRatio, kPlus33},
    {4 + 3, "FSB - 33 MHz", kNoRatio, -kPlus33},
};

// KT400A / KT600: code = 0x69 bits 7:6, plus 4 when 0x67 bit 7 is set.
constexpr MemoryClockRule kViaKt400aRules[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "FSB + 33 MHz", kNoRatio, kPlus33},
    {3, "FSB + 66 MHz", kNoRatio, kPlus66},
    {4 + 0, "FSB - 33 MHz", kNoRatio, -kPlus33},
    {4 + 2, "FSB - 66 MHz", kNoRatio, -kPlus66},
};

// PT800: 0x69 bits 7:6 (bit 6 clear is 1:1 whatever bit 7 says).
constexpr MemoryClockRule kViaPt800Rules[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {2, "1:1", 1.0f, kNoOffset},
    {1, "FSB + 33 MHz", kNoRatio, kPlus33},
    {3, "FSB + 66 MHz", kNoRatio, kPlus66},
};

// PT880 / KT880 / PT890: 0:0.3 0x68 low nibble.
constexpr MemoryClockRule kViaPt880Rules[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "FSB + 33 MHz", kNoRatio, kPlus33},
    {2, "FSB - 33 MHz", kNoRatio, -kPlus33},
    {5, "FSB + 66 MHz", kNoRatio, kPlus66},
    {6, "FSB - 66 MHz", kNoRatio, -kPlus66},
    {9, "1:2", 2.0f, kNoOffset},
    {10, "2:1", 0.5f, kNoOffset},
    {14, "FSB - 166 MHz", kNoRatio, -kPlus166},
};

// SiS 648 / 655: 0x76 bits 5:2.
constexpr MemoryClockRule kSis648Rules[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "1:2", 2.0f, kNoOffset},
    {2, "2:3", 1.5f, kNoOffset},
    {4, "3:4", kRatio4To3, kNoOffset},
    {5, "3:5", kRatio5To3, kNoOffset},
    {6, "4:5", 1.25f, kNoOffset},
    {10, "3:2", kRatio2To3, kNoOffset},
    {15, "6:5", kRatio5To6, kNoOffset},
};

// SiS 649 / 650 / 656: 0x41 bits 2:0.
constexpr MemoryClockRule kSis649Rules[] = {
    {0, "3:2", kRatio2To3, kNoOffset},
    {1, "6:5", kRatio5To6, kNoOffset},
    {2, "1:1", 1.0f, kNoOffset},
    {3, "3:4", kRatio4To3, kNoOffset},
    {4, "3:5", kRatio5To3, kNoOffset},
};

// K8 DRAM timing low (0x88) and configuration high (0x94).
constexpr CodeFloat kK8CasLatency[] = {{0, 1.5f}, {1, 2.0f}, {2, 3.0f}, {5, 2.5f}, {6, 3.5f}};  // bits 2:0
// Codes 2 to 6 stand for themselves; the table exists to leave 0, 1 and 7 without a value.
constexpr CodeValue kK8Timing[] = {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
// From code 1 on, the count is 2 to the power of code + 1: code 3 gives 16 cycles.
constexpr CodeValue kK8IdleCycles[] = {{0, 0}, {1, 4}, {2, 8}, {3, 16}, {4, 32}, {5, 64}, {6, 128}, {7, 256}};
// Memory clock code (0x94 bits 22:20) to the processor-clock divider: factor x multiplier
// + addend, all in single precision as the controller's table gives them.
struct K8Divider {
    int code;
    float factor;
    float addend;
};
// Codes 1 and 3 have no row, so ReadK8Memory sets neither divider nor clock for them.
constexpr K8Divider kK8Dividers[] = {
    {0, 2.0f, 0.0f},
    {2, 1.5f, 0.81f},
    {4, 4.0f / 3.0f, 0.81f},
    {5, 1.2f, 0.81f},
    {6, 10.0f / 9.0f, 0.81f},
    {7, 1.0f, 0.81f},
};

// "a:b" of two nibbles, with the ratio b / a; no change for a zero nibble.
void SetNibbleRatio(CMemoryInfo& memory, int a, int b) {
    // Also keeps the division below from meeting a zero.
    if (a <= 0 || b <= 0) return;
    char text[32];
    if (a == b) std::snprintf(text, sizeof(text), "1:1");
    else std::snprintf(text, sizeof(text), "%d:%d", a, b);
    // The text reads FSB:memory while the ratio is memory over FSB: a = 4 and b = 5 give "4:5" and
    // 1.25.
    memory.SetRatio(text, static_cast<float>(b) / static_cast<float>(a));
}

// ReadConfig has already moved byte 0x69 to the bottom, so these are its bits 7:6: a byte of 0x40
// gives code 1.
int ViaFsbCode(CNorthBridge& bridge) { return static_cast<int>((bridge.ReadConfig(0x69) >> 6) & 3); }

}  // namespace

// Revision 0xC0 divides two register layouts. From there on, the device id of function 0:0.1 gives
// the name and 0x7C the ratio, and an id other than the two listed keeps the present name. Earlier
// revisions use bit 0 of 0x40 for the name and 0x70 for the ratio. In both, the low nibble is the
// FSB side: 0x54 gives "4:5".
void ReadNforce2Memory(CChipset& chipset, CNorthBridge& bridge) {
    CPciBus& pci = *g_chipsetPciBus;
    const bool late = bridge.revision >= 0xC0;
    if (late) {
        const int id = static_cast<int>(pci.ReadConfig(0, 0, 1, 0x00) >> 16);
        if (id == 0x01EA) bridge.SetModelName("nForce2 400");
        else if (id == 0x01EB) bridge.SetModelName("nForce2 Ultra 400");
    } else {
        bridge.SetModelName(pci.ReadConfig(0, 0, 1, 0x40) & 1 ? "nForce2 IGP" : "nForce2 SPP");
    }
    const uint32_t value = pci.ReadConfig(0, 0, 3, late ? 0x7C : 0x70);
    SetNibbleRatio(*chipset.memoryInfo, static_cast<int>(value & 0xF), static_cast<int>((value >> 4) & 0xF));
}

void ReadNforce4IntelMemory(CChipset& chipset, CNorthBridge& bridge) {
    CPciBus& pci = *g_chipsetPciBus;
    CMemoryInfo& memory = *chipset.memoryInfo;
    memory.memoryType = 7;
    // With this bit set the clocks run 1:1 and the nibbles at 0x74 are not consulted.
    if (pci.ReadConfig(0, 0, 2, 0x60) & (1u << 22)) {
        memory.ApplyRule(kOneToOne, 0);
        return;
    }
    const uint32_t value = pci.ReadConfig(0, 0, 2, 0x74);
    int a = static_cast<int>(value & 0xF), b = static_cast<int>((value >> 4) & 0xF);
    // A zero nibble counts as 16 here, so SetNibbleRatio never takes its early return. A low byte
    // of 0x0C becomes 12 and 16: "12:16", ratio 1.33.
    SetNibbleRatio(memory, a ? a : 16, b ? b : 16);
}

void ReadViaOneToOne(CChipset& chipset, CNorthBridge& bridge) { chipset.memoryInfo->ApplyRule(kOneToOne, 0); }

void ReadViaKt133Memory(CChipset& chipset, CNorthBridge& bridge) {
    chipset.memoryInfo->ApplyRule(kViaKt133Rules, ViaFsbCode(bridge));
}

void ReadViaKt133Named(CChipset& chipset, CNorthBridge& bridge) {
    // The low nibble is the real stepping; A-steppings above 2 are the KT133A.
    bridge.revision &= 0xF;
    // The masked value stays in bridge.revision for whoever reads it later. 0x83 becomes 3 and is
    // named KT133A; 0x82 becomes 2 and keeps its name.
    if (bridge.revision > 2) bridge.SetModelName("KT133A");
    ReadViaKt133Memory(chipset, bridge);
}

void ReadViaPro266Memory(CChipset& chipset, CNorthBridge& bridge) {
    chipset.memoryInfo->ApplyRule(kViaPro266Rules, ViaFsbCode(bridge));
}

void ReadViaKt400Family(CChipset& chipset, CNorthBridge& bridge) {
    if (bridge.revision < 0x80) {
        ReadViaKt400Memory(chipset, bridge);
        return;
    }
    // The south bridge tells the two chipsets apart, so chipset.southBridge has to be set before
    // this runs. Device 0x3227 (VT8237) gives KT600, 0x3177 (VT8235) gives KT400A, and no south
    // bridge at all counts as -1 and also gives KT400A.
    const int south = chipset.southBridge ? chipset.southBridge->deviceId : -1;
    bridge.SetModelName(south < 0x3227 ? "KT400A" : "KT600");
    ReadViaKt400aMemory(chipset, bridge);
}

void ReadViaKt400Memory(CChipset& chipset, CNorthBridge& bridge) {
    const int fsb = static_cast<int>((bridge.ReadConfig(0x54) >> 6) & 3);  // 0 100, 1 133, else 166 MHz
    // The same 0x69 code means different offsets at different FSB speeds, hence the second half of
    // the table. Code 3 is FSB + 66 MHz at 100 or 133 MHz, but becomes 7, FSB - 33 MHz, at 166
    // MHz, which is a memory clock of about 133 MHz.
    chipset.memoryInfo->ApplyRule(kViaKt400Rules, (fsb >= 2 ? 4 : 0) + ViaFsbCode(bridge));
}

void ReadViaKt400aMemory(CChipset& chipset, CNorthBridge& bridge) {
    const int high = static_cast<int>((bridge.ReadConfig(0x67) >> 7) & 1);
    // Bit 7 of 0x67 selects the rows that slow the memory down: with it set, 0x69 code 2 becomes
    // 6, FSB - 66 MHz.
    chipset.memoryInfo->ApplyRule(kViaKt400aRules, high * 4 + ViaFsbCode(bridge));
}

void ReadViaPt800Memory(CChipset& chipset, CNorthBridge& bridge) {
    chipset.memoryInfo->ApplyRule(kViaPt800Rules, ViaFsbCode(bridge));
}

void ReadViaPt880Memory(CChipset& chipset, CNorthBridge& bridge) {
    // The code sits in function 3 of the host bridge, so it is read through the bus object and not
    // through bridge, whose reads go to its own function.
    const int code = static_cast<int>(g_chipsetPciBus->ReadConfig(0, 0, 3, 0x68) & 0xF);
    chipset.memoryInfo->ApplyRule(kViaPt880Rules, code);
}

void ReadSis648Memory(CChipset& chipset, CNorthBridge& bridge) {
    chipset.memoryInfo->memoryType = 6;
    // A byte of 0x10 at 0x76 gives code 4: "3:4", memory at 4/3 of the FSB.
    chipset.memoryInfo->ApplyRule(kSis648Rules, static_cast<int>((bridge.ReadConfig(0x76) >> 2) & 0xF));
}

void ReadSis649Memory(CChipset& chipset, CNorthBridge& bridge) {
    // The memory type is not fixed for this family; bit 0 of 0x7C chooses it.
    chipset.memoryInfo->memoryType = bridge.ReadConfig(0x7C) & 1 ? 6 : 7;
    chipset.memoryInfo->ApplyRule(kSis649Rules, static_cast<int>(bridge.ReadConfig(0x41) & 7));
}

void ReadSis656Memory(CChipset& chipset, CNorthBridge& bridge) {
    bridge.eccFacts = 1;
    ReadSis649Memory(chipset, bridge);
}

void ReadAliMagik1Memory(CChipset& chipset, CNorthBridge& bridge) { chipset.memoryInfo->ApplyRule(kOneToOne, 0); }

void ReadAmd751Memory(CChipset& chipset, CNorthBridge& bridge) { chipset.memoryInfo->ApplyRule(kOneToOne, 0); }

// Decodes the timings, then channels and ECC, and last the clock. Only the clock needs the
// processor record, so the earlier results stand when the processor is unknown.
void ReadK8Memory(CChipset& chipset, CNorthBridge& bridge) {
    CMemoryInfo& memory = *chipset.memoryInfo;
    const uint32_t timing = bridge.ReadConfig(0x88);
    // A zero timing register leaves memory and bridge exactly as they were.
    if (timing == 0) return;
    memory.memoryType = 6;
    DecodeField(kK8CasLatency, static_cast<int>(timing & 7), &memory.casLatency);
    // The field counts from 7 clocks: a nibble of 4 means 11.
    memory.rowCycleTime = static_cast<int>((timing >> 4) & 0xF) + 7;
    DecodeField(kK8Timing, static_cast<int>((timing >> 12) & 7), &memory.rasToCasDelay);
    DecodeField(kK8Timing, static_cast<int>((timing >> 24) & 7), &memory.rasPrecharge);
    memory.rasActive = static_cast<int>((timing >> 20) & 0xF);

    const uint32_t config = bridge.ReadConfig(0x90);
    memory.channels = config & (1u << 16) ? 2 : 1;
    if (config & (1u << 17)) {
        memory.ecc = 1;
        memory.SetEccText("ECC");
    } else {
        memory.ecc = 0;
    }
    bridge.eccFacts = 1;

    const uint32_t high = bridge.ReadConfig(0x94);
    DecodeField(kK8IdleCycles, static_cast<int>((high >> 16) & 7), &memory.extraTimings[0]);
    const int code = static_cast<int>((high >> 20) & 7);
    // Stored before the processor check, so the raw code is available even when no clock can be
    // worked out.
    memory.k8ClockCode = code;

    // The first logical processor stands for the whole system, so g_cpuInfo must be filled before
    // this reader runs if the memory clock is wanted.
    const CpuRecord* cpu = g_cpuInfo && g_cpuInfo->records && g_cpuInfo->numLogical > 0 ? &g_cpuInfo->records[0] : nullptr;
    // Written as a negated comparison so that a NaN multiplier is turned away along with zero and
    // negative ones.
    if (!cpu || !(cpu->multiplier > 0)) return;
    const long double mu = cpu->multiplier;
    for (const K8Divider& row : kK8Dividers) {
        if (row.code != code) continue;
        // The addend followed by truncation rounds up once the fraction reaches about 0.19. Code 5
        // with multiplier 9 gives 10.8 + 0.81 = 11.61, divider 11; with multiplier 10 it gives
        // 12.81, divider 12.
        const long double e = static_cast<long double>(row.factor) * mu + static_cast<long double>(row.addend);
        const int divider = static_cast<int>(std::trunc(e));
        if (divider <= 0) return;
        memory.divider = divider;
        // A 200 MHz bus with multiplier 10 and divider 12 gives 2000 / 12, about 166.7 MHz.
        // Without a bus clock the result is -1, while the divider and its "CPU/12" text are still
        // set.
        memory.memoryClock = cpu->busClockMhz > 0 ? cpu->busClockMhz * cpu->multiplier / static_cast<float>(divider) : -1.0f;
        char text[32];
        std::snprintf(text, sizeof(text), "CPU/%d", divider);
        memory.SetRatioText(text);
        return;
    }
}

void NameAmdRevision(CChipset& chipset, CNorthBridge& bridge) {
    char text[16];
    // Bit 3 set gives a bare "A"; otherwise the low three bits follow the letter, so revision 5
    // reads "A5".
    if (bridge.revision & 0x8) std::snprintf(text, sizeof(text), "A");
    else std::snprintf(text, sizeof(text), "A%d", bridge.revision & 0x7);
    bridge.SetRevisionText(text);
    // Of the devices that come through here, only 0x7006 also has its memory rule applied.
    if (bridge.deviceId == 0x7006) ReadAmd751Memory(chipset, bridge);
}

void NameSis648(CChipset& chipset, CNorthBridge& bridge) {
    // Revision 0x50 itself keeps the table's name; 0x51 is the first to become 648FX.
    if (bridge.revision > 0x50) bridge.SetModelName("648FX");
    ReadSis648Memory(chipset, bridge);
}

// Changes the name only, for revision 3; no memory field is touched.
void NameSis760(CChipset& chipset, CNorthBridge& bridge) {
    if (bridge.revision == 3) bridge.SetModelName("760GX");
}
