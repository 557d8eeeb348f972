// CSysfsPci: PCI configuration space as the kernel serves it: the functions it lists under
// /sys/bus/pci/devices, each one's configuration file, and the driver bound to it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/native/native_access.h"

class CSysfsPci {
public:
    static constexpr const char* kDevices = "/sys/bus/pci/devices";
    static constexpr const char* kBuses = "/sys/class/pci_bus";

    explicit CSysfsPci(CNativeAccess& access);
    ~CSysfsPci();
    CSysfsPci(const CSysfsPci&) = delete;
    CSysfsPci& operator=(const CSysfsPci&) = delete;

    // "0000:00:1f.3": the kernel's name of a function of the first domain.
    static std::string Name(int bus, int device, int function);

    // The functions the kernel listed when we started (its names), and whether it has one.
    const std::vector<std::string>& Functions() const { return functions; }
    bool Listed(int bus, int device, int function) const;
    // Whether the kernel knows the bus (a function it does not list may still sit there,
    // hidden by the firmware).
    bool BusKnown(int bus) const { return buses.count(bus) != 0; }

    // One access of size bytes at offset through the function's configuration file.
    bool Read(int bus, int device, int function, int offset, int size, uint32_t* value);
    bool Write(int bus, int device, int function, int offset, int size, uint32_t value);

    // The kernel driver bound to a function (its name), or empty.
    std::string Driver(const std::string& name);
    // The module that driver lives in, or empty when it is built in.
    std::string DriverModule(const std::string& name);

private:
    int File(int bus, int device, int function);
    CNativeAccess& access;
    std::vector<std::string> functions;
    std::set<std::string> listed;
    std::set<int> buses;
    std::map<std::string, int> files;
};
