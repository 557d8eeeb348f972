// CChipset: north and south bridge identification from the PCI device list, the memory
// facts of the memory controller, and the hidden chipset functions shown for detection and
// hidden again at exit.
#pragma once

#include "pci/bridge_record.h"
#include "pci/cache_info.h"
#include "pci/memory_info.h"
#include "pci/pci_bus.h"
#include "pci/video_bus_info.h"

class CCpuInfo;

class CChipset {
public:
    CChipset(CPciBus* pciBus, CCpuInfo* cpu);
    virtual ~CChipset();
    CChipset(const CChipset&) = delete;
    CChipset& operator=(const CChipset&) = delete;

    int Identify();
    int IdentifyNorthBridge(CNorthBridge& record);
    int IdentifySouthBridge(CSouthBridge& record);
    int Reidentify();
    void RestoreHiddenFunctions();

    // The graphics-bus record, created of type (AGP or PCI Express) if there is none yet.
    CVideoBusInfo& GraphicsBus(int type);

    int northBridgeCount;
    CNorthBridge* northBridges;
    CNorthBridge* hostBridge;
    CSouthBridge* southBridge;
    CMemoryInfo* memoryInfo;
    CVideoBusInfo* graphicsBus;
    CCacheInfo* cacheInfo;

private:
    void HideSouthBridgeFunction();
};

// Set by the CChipset constructor: the bus the readers work on and the processor object
// the memory clock is derived from.
extern CPciBus* g_chipsetPciBus;
extern CCpuInfo* g_cpuInfo;

// The 82865 / 82875 host bridges (8086:2570, 8086:2578), the chipset the ICS clock chips sit on.
bool IsI865HostBridge(uint16_t vendorId, uint16_t deviceId);

// A configuration dword a reader changed to reach its registers; put back at exit.
void RememberConfigChange(int bus, int device, int function, int reg, uint32_t original);
void UndoConfigChanges();
