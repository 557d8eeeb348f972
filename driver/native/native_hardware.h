// CNativeHardware: the real machine as a backend of the driver stand-in, built on the
// primitives of CNativeAccess. Ports are accessed at the width asked, never split; the PCI
// configuration ports go to the kernel's configuration files (CPciConfigPorts); MSRs go
// through /dev/cpu/N/msr; physical memory through CNativeMemory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "driver/hardware.h"
#include "driver/native/native_access.h"
#include "driver/native/native_memory.h"
#include "driver/native/pci_config_ports.h"
#include "driver/native/sysfs_pci.h"

class CNativeHardware : public CHardware {
public:
    explicit CNativeHardware(CNativeAccess& access);
    ~CNativeHardware() override;
    CNativeHardware(const CNativeHardware&) = delete;
    CNativeHardware& operator=(const CNativeHardware&) = delete;

    // The MSR file of a processor.
    static std::string MsrPath(int cpu) { return "/dev/cpu/" + std::to_string(cpu) + "/msr"; }

    // What works in a reduced way on this machine (said once at start-up).
    std::vector<std::string> Notes() const;

    bool PortIn(uint16_t port, int size, uint32_t* value) override;
    bool PortOut(uint16_t port, int size, uint32_t value) override;
    bool ReadMsr(int cpu, uint32_t index, uint64_t* value) override;
    bool WriteMsr(int cpu, uint32_t index, uint64_t value) override;
    bool ReadPhysical(uint64_t address, void* destination, uint32_t length) override;
    bool WritePhysicalDword(uint64_t address, uint32_t value) override;
    uint64_t ReadTsc(int cpu) override;

    CSysfsPci& Kernel() { return kernel; }
    CPciConfigPorts& ConfigPorts() { return configPorts; }

private:
    int MsrFile(int cpu);
    CNativeAccess& access;
    CSysfsPci kernel;
    CPciConfigPorts configPorts;
    CNativeMemory memory;
    std::map<int, int> msrFiles;
};
