/*
 * Turns the PCI device list into north and south bridge records, names them from the bridge tables
 * and lets each model's reader fill the shared memory, graphics-bus and cache records. The
 * constructor sets the globals that Identify works on, and Identify builds the records and derives
 * the memory clock. Reidentify runs the readers again over those records once the processor values
 * have changed. RestoreHiddenFunctions belongs at the end, while the records and the bus still
 * exist, and puts changed registers back.
 */
#include "pci/chipset.h"

#include <new>
#include <vector>

#include "cpu/cpu_info.h"
#include "pci/memory_readers.h"
#include "pci/north_bridge_tables.h"

CPciBus* g_chipsetPciBus = nullptr;
CCpuInfo* g_cpuInfo = nullptr;

namespace {

struct ConfigChange {
    int bus, device, function, reg;
    uint32_t original;
};
std::vector<ConfigChange> g_configChanges;

bool IsHostBridge(const PciDeviceRecord& r) { return r.baseClass == 6 && r.subClass == 0; }
// The nForce4's memory controller function is a north-bridge function whatever its class.
bool IsNforce4Bridge(const PciDeviceRecord& r) { return r.vendorId == 0x10DE && r.deviceId == 0x005E; }

bool IsI865(const PciDeviceRecord& r) { return IsI865HostBridge(r.vendorId, r.deviceId); }

const CpuRecord* FirstProcessor() {
    if (!g_cpuInfo || !g_cpuInfo->records || g_cpuInfo->numLogical <= 0) return nullptr;
    return &g_cpuInfo->records[0];
}

}  // namespace

bool IsI865HostBridge(uint16_t vendorId, uint16_t deviceId) {
    return vendorId == 0x8086 && (deviceId == 0x2570 || deviceId == 0x2578);
}

void RememberConfigChange(int bus, int device, int function, int reg, uint32_t original) {
    // The first value wins: a reader that runs again sees the register already changed, and
    // storing that would lose the original. Registers are kept by dword, so 0x56 is filed as 0x54.
    for (const ConfigChange& c : g_configChanges) {
        if (c.bus == bus && c.device == device && c.function == function && c.reg == (reg & 0xFC)) return;
    }
    g_configChanges.push_back({bus, device, function, reg & 0xFC, original});
}

void UndoConfigChanges() {
    for (auto it = g_configChanges.rbegin(); it != g_configChanges.rend(); ++it)
        PciWriteConfig(it->bus, it->device, it->function, it->reg, it->original);
    g_configChanges.clear();
}

CChipset::CChipset(CPciBus* pciBus, CCpuInfo* cpu)
    : northBridgeCount(0), northBridges(nullptr), hostBridge(nullptr), southBridge(nullptr),
      memoryInfo(new CMemoryInfo), graphicsBus(nullptr), cacheInfo(new CCacheInfo) {
    g_chipsetPciBus = pciBus;
    g_cpuInfo = cpu;
    // Both states are global, so a new object drops what an earlier one still had to put back; its
    // RestoreHiddenFunctions has to run first.
    ForgetOverflowState();
    g_configChanges.clear();
}

CChipset::~CChipset() {
    delete cacheInfo;
    delete graphicsBus;
    delete memoryInfo;
    delete southBridge;
    delete[] northBridges;
}

CVideoBusInfo& CChipset::GraphicsBus(int type) {
    // The type counts only on the first call; later calls get the existing record whatever they
    // ask for.
    if (!graphicsBus) graphicsBus = new CVideoBusInfo(type);
    return *graphicsBus;
}

int CChipset::Identify() {
    CPciBus& pci = *g_chipsetPciBus;

    delete southBridge;
    southBridge = new CSouthBridge;
    const int isa = pci.FindByClass(6, 1);
    if (isa >= 0) {
        southBridge->Fill(pci.devices[isa]);
        IdentifySouthBridge(*southBridge);
    }

    int count = 0;
    // A device that passes both tests counts twice, and the filling loop below gives it two
    // records to match.
    for (int i = 0; i < pci.deviceCount; ++i)
        count += (IsHostBridge(pci.devices[i]) ? 1 : 0) + (IsNforce4Bridge(pci.devices[i]) ? 1 : 0);

    delete[] northBridges;
    northBridges = nullptr;
    hostBridge = nullptr;
    northBridgeCount = 0;
    if (count == 0) {
        // With no bridge found, hostBridge still points at a record, while the count of 0 keeps
        // the loops over northBridges from touching it.
        northBridges = new CNorthBridge[1];
        hostBridge = northBridges;
    } else if ((northBridges = new (std::nothrow) CNorthBridge[count])) {
        northBridgeCount = count;
        int filled = 0;
        // A reader may enumerate the bus again: the list is looked up afresh at every step.
        for (int i = 0; i < pci.deviceCount && filled < count; ++i) {
            if (IsHostBridge(pci.devices[i])) {
                northBridges[filled].Fill(pci.devices[i]);
                IdentifyNorthBridge(northBridges[filled++]);
            }
            // The reader just run may have shortened the list, so i is checked again.
            if (filled < count && i < pci.deviceCount && IsNforce4Bridge(pci.devices[i])) {
                northBridges[filled].Fill(pci.devices[i]);
                IdentifyNorthBridge(northBridges[filled++]);
            }
        }
        // The first record whose model is not flagged wins; hostBridge stays null if all are
        // flagged.
        for (int i = 0; i < filled; ++i) {
            if (!northBridges[i].notHostBridge) {
                hostBridge = &northBridges[i];
                break;
            }
        }
    }

    const CpuRecord* cpu = FirstProcessor();
    memoryInfo->memoryClock = memoryInfo->ComputeMemoryClock(cpu ? cpu->busClockMhz : -1.0f, cpu ? cpu->multiplier : -1.0f);
    return 1;
}

int CChipset::IdentifyNorthBridge(CNorthBridge& record) {
    const NorthBridgeVendor* vendor = FindNorthBridgeVendor(record.vendorId);
    if (!vendor) return 0;
    record.SetVendorName(vendor->name);
    int result = vendor->result == VendorResult::Always ? 1 : 0;
    const NorthBridgeModel* model = FindNorthBridgeModel(record.vendorId, record.deviceId);
    if (!model) return result;
    if (vendor->result == VendorResult::WhenKnown) result = 1;

    record.SetModelName(model->model);
    if (const NorthBridgeRevision* revision = FindNorthBridgeRevision(record.vendorId, record.deviceId, record.revision)) {
        if (revision->revisionText) record.SetRevisionText(revision->revisionText);
        if (revision->model) record.SetModelName(revision->model);
    }
    if (model->notHostBridge) record.notHostBridge = 1;
    // The graphics record has to exist before the reader runs, because readers such as
    // ReadI865Memory skip the AGP registers without one.
    if (model->bus == GraphicsBusKind::Agp) GraphicsBus(kVideoBusAgp);
    else if (model->bus == GraphicsBusKind::PciExpress) GraphicsBus(kVideoBusPciExpress);
    if (model->memoryType >= 0) memoryInfo->memoryType = model->memoryType;
    if (model->reader) model->reader(*this, record);
    return result;
}

int CChipset::Reidentify() {
    for (int i = 0; i < northBridgeCount; ++i) IdentifyNorthBridge(northBridges[i]);
    // The processor values changed (that is why this runs): the memory clock follows them.
    if (const CpuRecord* cpu = FirstProcessor()) {
        float clock = memoryInfo->ComputeMemoryClock(cpu->busClockMhz, cpu->multiplier);
        // Unlike in Identify, a clock that cannot be computed leaves the earlier value in place.
        if (clock > 0) memoryInfo->memoryClock = clock;
    }
    return 1;
}

void CChipset::RestoreHiddenFunctions() {
    for (int i = 0; i < northBridgeCount; ++i) {
        if (IsI865(northBridges[i])) RestoreI865Overflow(northBridges[i]);
    }
    HideSouthBridgeFunction();
    UndoConfigChanges();
}
