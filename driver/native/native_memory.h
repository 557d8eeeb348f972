// CNativeMemory: physical memory through the memory device. Where the kernel refuses it
// (lockdown, strict devmem, no device), the firmware's SMBIOS entry point and table are
// answered from the copies the kernel exports under /sys/firmware/dmi/tables: the entry
// point in a 64 KiB F-segment of its own, the table at the address the entry point gives.
// The local APIC's registers are never reached: the kernel's timer runs on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/native/native_access.h"

class CNativeMemory {
public:
    static constexpr const char* kDevice = "/dev/mem";
    static constexpr const char* kEntryPoint = "/sys/firmware/dmi/tables/smbios_entry_point";
    static constexpr const char* kTable = "/sys/firmware/dmi/tables/DMI";
    static constexpr uint64_t kSegment = 0xF0000;
    static constexpr uint32_t kSegmentSize = 0x10000;
    // The span of the firmware table answered (what follows the table reads as zeros).
    static constexpr uint32_t kTableSpan = 0x10000;
    static constexpr uint64_t kApicWindow = 0xFEE00000;
    static constexpr uint64_t kApicWindowSize = 0x100000;

    explicit CNativeMemory(CNativeAccess& access);
    ~CNativeMemory();
    CNativeMemory(const CNativeMemory&) = delete;
    CNativeMemory& operator=(const CNativeMemory&) = delete;

    // Why the memory device cannot be opened (empty when it can), and whether the firmware
    // tables stand in for it.
    const std::string& Problem() const { return problem; }
    bool FirmwareTables() const { return !segment.empty(); }

    bool Read(uint64_t address, void* destination, uint32_t length);
    bool WriteDword(uint64_t address, uint32_t value);

    // Keeps the program off one more 4 KiB register page (a relocated local APIC).
    void Guard(uint64_t page) { guarded.push_back(page & ~0xFFFull); }

private:
    bool Guarded(uint64_t address, uint32_t length) const;
    void LoadFirmwareTables();
    bool FromFirmware(uint64_t address, uint8_t* destination, uint32_t length) const;

    CNativeAccess& access;
    int device = -1;
    std::string problem;
    std::vector<uint8_t> segment;  // the stand-in F-segment, empty without firmware tables
    std::vector<uint8_t> table;    // the table, padded to kTableSpan
    uint64_t tableAddress = 0;
    std::vector<uint64_t> guarded;
};
