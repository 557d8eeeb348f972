// CChipset: north and south bridge identification from the PCI device list.
#pragma once

#include "pci/pci_bus.h"

class CCpuInfo;

class CNorthBridge : public PciDeviceRecord {
public:
    CNorthBridge() = default;
};

class CChipset {
public:
    CChipset(CPciBus* pciBus, CCpuInfo* cpu);
    virtual ~CChipset();

    int Identify();
    void Reidentify();
    void RestoreHiddenFunctions();

    int northBridgeCount;
    CNorthBridge* northBridges;
    CNorthBridge* hostBridge;
};

extern CPciBus* g_chipsetPciBus;
extern CCpuInfo* g_cpuInfo;
