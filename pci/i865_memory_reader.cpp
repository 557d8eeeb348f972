// The 82865 / 82875 memory controller hub: the FSB-to-memory ratio in the host bridge, the
// timings in the memory-mapped registers of the overflow device (0:6.0), which firmware
// usually hides.
#include "hw/failure_cause.h"
#include "pci/chipset.h"
#include "pci/memory_readers.h"
#include "platform/os.h"

int g_overflowWasVisible = -1;

namespace {

// Set once this program made the overflow device visible: a later reading then finds it
// visible, but the exit must still hide it again.
bool g_overflowShownHere = false;

constexpr int kOverflowDevice = 6;
constexpr uint32_t kOverflowEnable = 0x2;  // 0xF4 bit 1
constexpr uint32_t kMemorySpace = 0x2;     // command register bit 1
constexpr int kI875OverflowId = 0x257E;

// Code = FSB code * 4 + DRAM code (0xC6 bits 1:0 and 11:10). Missing pairs leave the ratio.
constexpr MemoryClockRule kI865Ratios[] = {
    {0 * 4 + 0, "1:1", 1.0f, kNoOffset},
    {0 * 4 + 1, "3:4", kRatio4To3, kNoOffset},
    {0 * 4 + 2, "1:1", 1.0f, kNoOffset},
    {0 * 4 + 3, "1:1", 1.0f, kNoOffset},
    {1 * 4 + 0, "1:1", 1.0f, kNoOffset},
    {1 * 4 + 1, "4:5", 1.25f, kNoOffset},
    {1 * 4 + 2, "2:3", 1.5f, kNoOffset},
    {2 * 4 + 0, "3:2", kRatio2To3, kNoOffset},
    {2 * 4 + 1, "5:4", 0.8f, kNoOffset},
    {2 * 4 + 2, "1:1", 1.0f, kNoOffset},
    {3 * 4 + 0, "5:4", 0.8f, kNoOffset},
    {3 * 4 + 1, "1:1", 1.0f, kNoOffset},
    {3 * 4 + 2, "1:1", 1.0f, kNoOffset},
};

// DRAM timing register (+0x60).
constexpr CodeValue kRasActive[] = {{0, 10}, {1, 9}, {2, 8}, {3, 7}, {4, 6}, {5, 5}};  // bits 9:7
// Code 3 has no row here or in the two tables below, so DecodeField then leaves the field as it
// was.
constexpr CodeFloat kCasLatency[] = {{0, 2.5f}, {1, 2.0f}, {2, 3.0f}};                // bits 6:5
constexpr CodeValue kRasToCas[] = {{0, 4}, {1, 3}, {2, 2}};                           // bits 3:2
constexpr CodeValue kRasPrecharge[] = {{0, 4}, {1, 3}, {2, 2}};                       // bits 1:0
// DRAM controller mode register (+0x68).
constexpr CodeValue kChannels[] = {{0, 1}, {1, 2}, {2, 2}};  // bits 22:21

void ShowOverflowDevice(CNorthBridge& bridge) {
    uint32_t enable = bridge.ReadConfig(0xF4);
    int visible = static_cast<int>((enable >> 1) & 1);
    // If the first reading finds 0 and sets the bit, the next one reads 1; storing that would make
    // the exit leave the device visible.
    if (!g_overflowShownHere) g_overflowWasVisible = visible;
    if (visible) return;
    bridge.WriteConfig(0xF4, enable | kOverflowEnable);
    Os().Sleep(100);
    if (bridge.ReadConfig(0xF4) & kOverflowEnable) {
        g_overflowShownHere = true;
        // The device list may date from when device 6 was hidden, so the bus is enumerated again;
        // entries looked up before this may have moved.
        g_chipsetPciBus->Enumerate();
        return;
    }
    NoteFailureCause("bit 1 of configuration register 0xF4 of the host bridge did not stay set: the memory "
                     "controller's device 6 stays hidden");
}

// Rows of populated memory: boundaries (64 MB units) that rise over the one before.
int PopulatedRows(uint32_t base) {
    uint8_t boundaries[8];
    for (uint8_t& b : boundaries) b = 0xFF;
    if (!g_driver || !g_driver->ReadPhysicalMemory(base, sizeof(boundaries), boundaries)) {
        // A failed read may have filled part of the array, so it is reset. Eight times 0xFF rises
        // once, over the starting 0, and counts as one row.
        for (uint8_t& b : boundaries) b = 0xFF;
    }
    int rows = 0, previous = 0;
    // Boundaries 4, 8, 8, 8 and so on mean 256 MB, then 512 MB with no further rise: two rows.
    for (uint8_t b : boundaries) {
        if (b * 64 > previous * 64) ++rows;
        previous = b;
    }
    return rows;
}

}  // namespace

void ReadI865Memory(CChipset& chipset, CNorthBridge& bridge) {
    CMemoryInfo& memory = *chipset.memoryInfo;
    CPciBus& pci = *g_chipsetPciBus;
    // Has to come first: the reads of device 6 below depend on the device being visible.
    ShowOverflowDevice(bridge);
    memory.memoryType = 6;

    uint32_t config = bridge.ReadConfig(0xC6) & 0xFFFF;
    bridge.fsbCode = static_cast<int>(config & 3);
    int dramCode = static_cast<int>((config >> 10) & 3);
    // FSB code 2 with DRAM code 0 gives code 8, the 3:2 rule: a 200 MHz FSB means memory at 133.3
    // MHz.
    memory.ApplyRule(kI865Ratios, bridge.fsbCode * 4 + dramCode);

    const int overflowId = static_cast<int>(pci.ReadConfig(0, kOverflowDevice, 0, 0x02) & 0xFFFF);
    uint32_t command = pci.ReadConfig(0, kOverflowDevice, 0, 0x04);
    // True when the bit was clear, meaning this call turns it on and must turn it off again at the
    // end.
    const bool memorySpaceSet = !(command & kMemorySpace);
    if (memorySpaceSet) pci.WriteConfig(0, kOverflowDevice, 0, 0x04, command | kMemorySpace);

    bridge.mmioBase = pci.ReadConfig(0, kOverflowDevice, 0, 0x10) & 0xFFFFF000u;
    const uint32_t mode = pci.ReadConfig(0, kOverflowDevice, 0, 0x40) & 3;

    // A value of 0x145 decodes to RAS active 8, CAS latency 3.0, RAS to CAS 3 and precharge 3.
    const uint32_t timing = PhysicalDword(bridge.mmioBase + 0x60);
    DecodeField(kRasActive, static_cast<int>((timing >> 7) & 7), &memory.rasActive);
    DecodeField(kCasLatency, static_cast<int>((timing >> 5) & 3), &memory.casLatency);
    DecodeField(kRasToCas, static_cast<int>((timing >> 2) & 3), &memory.rasToCasDelay);
    DecodeField(kRasPrecharge, static_cast<int>(timing & 3), &memory.rasPrecharge);

    const uint32_t control = PhysicalDword(bridge.mmioBase + 0x68);
    if (overflowId == kI875OverflowId) {
        // Only the 82875 has ECC; its mode is in bits 19:18.
        bridge.eccFacts = 1;
        switch ((control >> 18) & 3) {
            case 0: memory.ecc = 0; break;
            case 1:
                memory.ecc = 1;
                memory.SetEccText("ECC");
                break;
            default: break;
        }
    }
    DecodeField(kChannels, static_cast<int>((control >> 21) & 3), &memory.channels);

    const int rows = PopulatedRows(bridge.mmioBase);
    const int wide = static_cast<int>((control >> 14) & 1);
    // Mode 1 forces 0. At FSB code 2, four or more rows invert bit 14, so a clear bit with four
    // rows gives 1; otherwise the bit is taken as it is.
    if (mode == 1) bridge.modeFlag = 0;
    else if (bridge.fsbCode == 2) bridge.modeFlag = rows >= 4 ? !wide : wide;
    else bridge.modeFlag = wide;

    if (chipset.graphicsBus) DecodeAgpRegisters(bridge, kI865AgpRegisters, *chipset.graphicsBus);

    if (memorySpaceSet) {
        // Read afresh so that only the memory-space bit changes. Reads through mmioBase have to be
        // finished by now, because the device stops answering them once the bit is clear.
        command = pci.ReadConfig(0, kOverflowDevice, 0, 0x04);
        pci.WriteConfig(0, kOverflowDevice, 0, 0x04, command & ~kMemorySpace);
    }
}

void ForgetOverflowState() {
    g_overflowWasVisible = -1;
    g_overflowShownHere = false;
}

void RestoreI865Overflow(CNorthBridge& bridge) {
    if (g_overflowWasVisible < 0) return;
    uint32_t enable = bridge.ReadConfig(0xF4);
    uint32_t wanted = g_overflowWasVisible ? (enable | kOverflowEnable) : (enable & ~kOverflowEnable);
    if (wanted == enable) return;
    bridge.WriteConfig(0xF4, wanted);
    Os().Sleep(100);
    (void)bridge.ReadConfig(0xF4);
    // The device is hidden again, so a later reading may record what it finds as a first one.
    if (!g_overflowWasVisible) g_overflowShownHere = false;
}
