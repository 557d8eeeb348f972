#include "pci/chipset.h"

CPciBus* g_chipsetPciBus = nullptr;
CCpuInfo* g_cpuInfo = nullptr;

CChipset::CChipset(CPciBus* pciBus, CCpuInfo* cpu) : northBridgeCount(0), northBridges(nullptr), hostBridge(nullptr) {
    g_chipsetPciBus = pciBus;
    g_cpuInfo = cpu;
}

CChipset::~CChipset() { delete[] northBridges; }

int CChipset::Identify() { return 0; }

void CChipset::Reidentify() {}

void CChipset::RestoreHiddenFunctions() {}
