// The 82865 / 82875 memory controller hub as the program meets it: bus 0 device 0 with the
// overflow device 0:6.0 behind it, the GMCH configuration word at 0xC6 (set by firmware,
// read only here) and the AGP registers.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "sim/phys_memory.h"
#include "sim/pci_function.h"

// Device 0: bit 1 of 0xF4 enables (shows) device 0:6.0.
class CSimI865HostBridge : public CSimPciFunction {
public:
    CSimI865HostBridge(PciAddress address, const std::array<uint8_t, 256>& bytes);

    void AfterWrite(uint8_t reg) override;
    void Attach(CSimBoard& board) override;

private:
    void ApplyDeviceEnable();
};

// Device 6, the "overflow" device (2576 on 865, 257E on 875): a 4 KB memory window at BAR
// 0x10 with the DRAM row boundaries (+0x00), row attributes (+0x10), timing (+0x60) and
// controller mode (+0x68). The window decodes only while the device is enabled and its
// command register's memory-space bit is set.
class CSimI865OverflowDevice : public CSimPciFunction, private CMemoryDevice {
public:
    CSimI865OverflowDevice(PciAddress address, const std::array<uint8_t, 256>& bytes,
                           const std::array<uint8_t, 4096>& registers);
    ~CSimI865OverflowDevice() override;

    void AfterWrite(uint8_t reg) override;
    void Attach(CSimBoard& board) override;
    // Follows the device enable of the host bridge and its own command register.
    void Refresh();

    bool WindowMapped() const { return mappedBase != 0; }
    std::array<uint8_t, 4096> registers;

private:
    uint8_t ReadByte(uint64_t offset) override;
    void WriteDword(uint64_t offset, uint32_t value) override;
    uint64_t mappedBase = 0;
};
