// CPciBus: PCI configuration access through mechanism 1 (ports 0xCF8 / 0xCFC) and the list
// of the functions present, in enumeration order.
#pragma once

#include <cstdint>

#include "hw/driver.h"
#include "pci/pci_capability.h"

// The hardware access service every configuration access, SMBus transfer and chipset reader
// uses. Set by the CPciBus constructor and never cleared.
extern CDriver* g_driver;

// A doubleword of physical memory (the chipset's memory-mapped registers) through g_driver;
// all ones when it cannot be read.
uint32_t PhysicalDword(uint32_t address);

// One configuration access as the program makes it: the address port saved and restored.
uint32_t PciReadConfig(int bus, int device, int function, int reg);
void PciWriteConfig(int bus, int device, int function, int reg, uint32_t value);

class PciDeviceRecord {
public:
    PciDeviceRecord();
    virtual ~PciDeviceRecord();
    PciDeviceRecord(const PciDeviceRecord&) = delete;
    PciDeviceRecord& operator=(const PciDeviceRecord&) = delete;

    uint32_t ReadConfig(int reg) const;
    void WriteConfig(int reg, uint32_t value) const;
    void ReadDetails();
    void AddCapability(int id, int offset);

    int vendorId;
    int deviceId;
    int revision;
    int baseClass;
    int subClass;
    int bus;
    int device;
    int function;
    int headerType;
    int subsystemVendorId;
    int subsystemId;
    CPciCapabilityList* capabilities;
};

class CPciBus {
public:
    explicit CPciBus(CDriver* driver);
    virtual ~CPciBus();
    CPciBus(const CPciBus&) = delete;
    CPciBus& operator=(const CPciBus&) = delete;

    void Enumerate();
    int DetectConfigMechanism(int* slots, int* functions);
    uint32_t ReadConfig(int bus, int device, int function, int reg);
    void WriteConfig(int bus, int device, int function, int reg, uint32_t value);
    int FindByClass(int baseClass, int subClass) const;

    int deviceCount;
    PciDeviceRecord* devices;

private:
    // Walks every slot and function the mechanism reaches; visit gets each present one.
    template <class Visit> void Walk(int slots, int functions, Visit visit);
};
