// Memory-clock rules of the Intel host bridges other than 82865 / 82875.
#include "pci/chipset.h"
#include "pci/memory_readers.h"

namespace {

// i845 / i845D: 0xC6 bit 11.
constexpr MemoryClockRule kI845Ratios[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "3:4", kRatio4To3, kNoOffset},
};
constexpr CodeValue kI845MemoryTypes[] = {{0, 5}, {1, 6}};  // 0x7C bits 1:0

// i845E: code = 0xC6 bit 11 | bit 12 << 1.
constexpr MemoryClockRule kI845ERatios[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "3:4", kRatio4To3, kNoOffset},
    {2, "4:3", 0.75f, kNoOffset},
    {3, "1:1", 1.0f, kNoOffset},
};

// i845G family: code = bits 11:10 of 0xC6, plus 4 at a 133 MHz FSB (bit 12).
constexpr MemoryClockRule kI845GRatios[] = {
    {0, "1:2", 2.0f, kNoOffset},
    {1, "3:5", kRatio5To3, kNoOffset},
    {2, "3:4", kRatio4To3, kNoOffset},
    {3, "1:1", 1.0f, kNoOffset},
    {4 + 0, "2:3", 1.5f, kNoOffset},
    {4 + 1, "4:5", 1.25f, kNoOffset},
    {4 + 2, "1:1", 1.0f, kNoOffset},
    {4 + 3, "4:3", 0.75f, kNoOffset},
};

// The i845G family's members, told apart by fuse bits in 0xE4 and 0xE8.
struct KeyName {
    int key;
    const char* name;
};
constexpr KeyName kI845GNames[] = {
    {0x000, "i845G"},
    {0x030, "i845G"},
    {0x0B1, "i845GV"},
    {0x0E1, "i845GL"},
    {0x214, "i845GE"},
    {0x216, "i845PE"},
};

// i850 / i860: 0x50 bit 11 (Rambus clock against the 100 MHz FSB).
constexpr MemoryClockRule kI850Ratios[] = {
    {0, "4:3", 3.0f, kNoOffset},
    {1, "1:1", 4.0f, kNoOffset},
};

// i852GM / i855GM: 0:0.3 0xC0 bits 2:0; codes missing here are 1:1.
constexpr MemoryClockRule kI852GRatios[] = {
    {0, "3:4", kRatio4To3, kNoOffset},
    {3, "3:4", kRatio4To3, kNoOffset},
    {6, "4:5", 1.25f, kNoOffset},
    {7, "3:5", kRatio5To3, kNoOffset},
};
constexpr KeyName kI852GNames[] = {{1, "i852GM"}, {2, "i852GME/PM"}};

// i855PM: 0xC6 bits 11:10, or bit 11 alone when 0xE4 is negative.
constexpr MemoryClockRule kI855PmRatios[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "3:5", kRatio5To3, kNoOffset},
    {2, "3:4", kRatio4To3, kNoOffset},
};
constexpr MemoryClockRule kI855PmFallback[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "3:4", kRatio4To3, kNoOffset},
};

// i915 family: code = t (bits 5:4 of the clock register) + 4 * kind, kind 0 with bit 0
// set, 1 with bit 2 set, 2 otherwise; the 915PM/GM (2590) has its own first kind.
constexpr MemoryClockRule kI915Ratios[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "5:4", 0.8f, kNoOffset},
    {2, "1:1", 1.0f, kNoOffset},
    {3, "2:3", 1.5f, kNoOffset},
    {4 + 0, "1:1", 1.0f, kNoOffset},
    {4 + 1, "1:1", 1.0f, kNoOffset},
    {4 + 2, "4:3", 0.75f, kNoOffset},
    {4 + 3, "1:1", 1.0f, kNoOffset},
    {8 + 0, "1:1", 1.0f, kNoOffset},
    {8 + 1, "5:4", 0.8f, kNoOffset},
    {8 + 2, "1:1", 1.0f, kNoOffset},
    {8 + 3, "3:4", kRatio4To3, kNoOffset},
};
constexpr MemoryClockRule kI915MobileRatios[] = {
    {0, "1:1", 1.0f, kNoOffset},
    {1, "4:5", 1.25f, kNoOffset},
    {2, "2:3", 1.5f, kNoOffset},
    {3, "2:3", 1.5f, kNoOffset},
};
constexpr CodeValue kI915MemoryTypes[] = {{1, 6}, {2, 7}};

// i945 / i955X: bits 6:4 of the clock register.
constexpr MemoryClockRule kI945Ratios[] = {
    {1, "1:1", 1.0f, kNoOffset},
    {2, "3:4", kRatio4To3, kNoOffset},
    {3, "3:5", kRatio5To3, kNoOffset},
    {4, "1:2", 2.0f, kNoOffset},
};

constexpr CodeValue kI430TxCache[] = {{1, 256}, {2, 512}};  // 0x52 bits 7:6

uint8_t PhysicalByte(uint32_t address) {
    uint8_t value = 0xFF;
    if (!g_driver || !g_driver->ReadPhysicalMemory(address, 1, &value)) return 0xFF;
    return value;
}

// Sets bits of a host-bridge dword for the reading; the exit puts the dword back.
void SetConfigBits(CNorthBridge& bridge, int reg, uint32_t bits) {
    uint32_t value = bridge.ReadConfig(reg);
    if ((value & bits) == bits) return;
    RememberConfigChange(bridge.bus, bridge.device, bridge.function, reg, value);
    bridge.WriteConfig(reg, value | bits);
}

template <std::size_t N> void NameByKey(const KeyName (&names)[N], int key, CNorthBridge& bridge) {
    for (const KeyName& row : names) {
        if (row.key == key) {
            bridge.SetModelName(row.name);
            return;
        }
    }
}

// The AGP facts of bridges whose AGP registers sit in their capability list; the aperture
// size register is at 0xB4 on all of these Intel parts.
void ReadAgpFromCapability(CChipset& chipset, CNorthBridge& bridge) {
    if (!chipset.graphicsBus) return;
    int offset = FindAgpCapability(bridge);
    if (offset < 0) return;
    DecodeAgpRegisters(bridge, {offset, offset + 4, offset + 8, 0xB4}, *chipset.graphicsBus);
}

// The i915 / i945 memory controller block: 0x54 bit 28 on, base from 0x44.
uint32_t I915RegisterBase(CNorthBridge& bridge) {
    SetConfigBits(bridge, 0x54, 1u << 28);
    return bridge.ReadConfig(0x44) & 0xFFFFC000u;
}

}  // namespace

void ReadIntelOneToOne(CChipset& chipset, CNorthBridge& bridge) { chipset.memoryInfo->ApplyRule(kOneToOne, 0); }

void ReadI440Agp(CChipset& chipset, CNorthBridge& bridge) {
    ReadIntelOneToOne(chipset, bridge);
    ReadAgpFromCapability(chipset, bridge);
}

void ReadI815Memory(CChipset& chipset, CNorthBridge& bridge) {
    if (bridge.ReadConfig(0x50) & (1u << 2)) chipset.memoryInfo->ApplyRule(kOneToOne, 0);
    ReadAgpFromCapability(chipset, bridge);
}

void ReadI845Memory(CChipset& chipset, CNorthBridge& bridge) {
    CMemoryInfo& memory = *chipset.memoryInfo;
    const uint32_t config = bridge.ReadConfig(0xC6);
    if (bridge.revision == 0x11) {
        memory.ApplyRule(kI845ERatios, static_cast<int>(((config >> 11) & 1) | ((config >> 12) & 1) << 1));
    } else {
        memory.memoryType = -1;
        DecodeField(kI845MemoryTypes, static_cast<int>(bridge.ReadConfig(0x7C) & 3), &memory.memoryType);
        if (memory.memoryType == 5 || memory.memoryType == 6)
            memory.ApplyRule(kI845Ratios, static_cast<int>((config >> 11) & 1));
        if (memory.memoryType == 6) bridge.SetModelName("i845D");
    }
    ReadAgpFromCapability(chipset, bridge);
}

void ReadI845GMemory(CChipset& chipset, CNorthBridge& bridge) {
    const uint32_t config = bridge.ReadConfig(0xC6);
    const int fsb133 = static_cast<int>((config >> 12) & 1);
    chipset.memoryInfo->ApplyRule(kI845GRatios, fsb133 * 4 + static_cast<int>((config >> 10) & 3));
    const int key = static_cast<int>(((bridge.ReadConfig(0xE8) << 4) & 0xFFF) | (bridge.ReadConfig(0xE4) >> 28));
    NameByKey(kI845GNames, key, bridge);
    ReadAgpFromCapability(chipset, bridge);
}

void ReadI850Memory(CChipset& chipset, CNorthBridge& bridge) {
    CMemoryInfo& memory = *chipset.memoryInfo;
    memory.memoryType = 2;
    memory.channels = 2;
    memory.ApplyRule(kI850Ratios, static_cast<int>((bridge.ReadConfig(0x50) >> 11) & 1));
    // Only the 850 itself has the 850E fuse; the 860 keeps its name.
    if (bridge.deviceId == 0x2530) bridge.SetModelName(bridge.ReadConfig(0xFE) & (1u << 9) ? "i850E" : "i850");
    ReadAgpFromCapability(chipset, bridge);
}

void ReadI852GMemory(CChipset& chipset, CNorthBridge& bridge) {
    CPciBus& pci = *g_chipsetPciBus;
    if (bridge.revision == 1) NameByKey(kI852GNames, static_cast<int>(pci.ReadConfig(0, 0, 3, 0x08) & 0xFF), bridge);
    uint32_t value = bridge.ReadConfig(0x54);
    if (value & (1u << 6)) {
        if (value & (1u << 2)) {
            RememberConfigChange(bridge.bus, bridge.device, bridge.function, 0x54, value);
            bridge.WriteConfig(0x54, value & ~(1u << 2));
        }
        value = bridge.ReadConfig(0x54);
    }
    if (value & (1u << 2)) return;
    const int code = static_cast<int>(pci.ReadConfig(0, 0, 3, 0xC0) & 7);
    if (!chipset.memoryInfo->ApplyRule(kI852GRatios, code)) chipset.memoryInfo->ApplyRule(kOneToOne, 0);
}

void ReadI855PmMemory(CChipset& chipset, CNorthBridge& bridge) {
    const uint32_t config = bridge.ReadConfig(0xC6);
    if (static_cast<int32_t>(bridge.ReadConfig(0xE4)) >= 0)
        chipset.memoryInfo->ApplyRule(kI855PmRatios, static_cast<int>((config >> 10) & 3));
    else
        chipset.memoryInfo->ApplyRule(kI855PmFallback, static_cast<int>((config >> 11) & 1));
    ReadAgpFromCapability(chipset, bridge);
}

void ReadI915Memory(CChipset& chipset, CNorthBridge& bridge) {
    CMemoryInfo& memory = *chipset.memoryInfo;
    const uint32_t base = I915RegisterBase(bridge);
    const uint32_t clock = PhysicalDword(base + 0xC00);
    const int t = static_cast<int>((clock >> 4) & 3);
    if ((clock & 1) && bridge.deviceId == 0x2590) memory.ApplyRule(kI915MobileRatios, t);
    else if (clock & 1) memory.ApplyRule(kI915Ratios, t);
    else if (clock & 4) memory.ApplyRule(kI915Ratios, 4 + t);
    else memory.ApplyRule(kI915Ratios, 8 + t);

    if (bridge.deviceId == 0x2584) {
        memory.memoryType = 7;
        return;
    }
    // The channel whose rank attributes are empty holds no memory; read the other's type.
    const bool firstEmpty = (PhysicalByte(base + 0x108) & 0x77) == 0 && (PhysicalByte(base + 0x109) & 0x77) == 0;
    const uint32_t type = PhysicalDword(base + (firstEmpty ? 0x1A0 : 0x120));
    DecodeField(kI915MemoryTypes, static_cast<int>(type & 3), &memory.memoryType);
}

void ReadI945Memory(CChipset& chipset, CNorthBridge& bridge) {
    CMemoryInfo& memory = *chipset.memoryInfo;
    memory.memoryType = 7;
    const uint32_t base = I915RegisterBase(bridge);
    memory.ApplyRule(kI945Ratios, static_cast<int>((PhysicalDword(base + 0xC00) >> 4) & 7));
}

void ReadI430TxCache(CChipset& chipset, CNorthBridge& bridge) {
    CCacheInfo& cache = *chipset.cacheInfo;
    const int code = static_cast<int>((bridge.ReadConfig(0x52) >> 6) & 3);
    int size = -1;
    DecodeField(kI430TxCache, code, &size);
    if (size < 0) return;
    cache.present = 1;
    cache.code = code;
    cache.sizeKb = size;
}
