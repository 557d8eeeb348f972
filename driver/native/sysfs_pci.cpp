/*
 * Takes one snapshot of the kernel's PCI functions and buses at construction, and the listing
 * queries answer from it without going back to the kernel. Reads and writes turn the numbers into
 * the kernel's name, which is also the key of the cache of open configuration files.
 */
#include "driver/native/sysfs_pci.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kDomain = "0000:";

// Name() builds names in domain 0000 alone, so functions of other domains could not be addressed
// and their bus numbers would mix with these.
bool FirstDomain(const std::string& name) { return name.rfind(kDomain, 0) == 0; }

}  // namespace

CSysfsPci::CSysfsPci(CNativeAccess& a) : access(a) {
    for (const std::string& name : access.List(kDevices)) {
        if (!FirstDomain(name)) continue;
        functions.push_back(name);
        listed.insert(name);
        // Characters 5 and 6 are the bus in hex: "0000:3f:02.0" gives 63.
        buses.insert(static_cast<int>(std::strtol(name.substr(5, 2).c_str(), nullptr, 16)));
    }
    // Adds buses on which no function is listed.
    for (const std::string& name : access.List(kBuses))
        if (FirstDomain(name)) buses.insert(static_cast<int>(std::strtol(name.substr(5).c_str(), nullptr, 16)));
}

CSysfsPci::~CSysfsPci() {
    for (auto& [name, handle] : files)
        if (handle >= 0) access.Close(handle);
}

std::string CSysfsPci::Name(int bus, int device, int function) {
    char text[16];
    // The lowercase, zero-padded form must match the kernel's names exactly, as Listed() compares
    // text.
    std::snprintf(text, sizeof(text), "0000:%02x:%02x.%x", bus & 0xFF, device & 0x1F, function & 7);
    return text;
}

bool CSysfsPci::Listed(int bus, int device, int function) const {
    return listed.count(Name(bus, device, function)) != 0;
}

int CSysfsPci::File(int bus, int device, int function) {
    const std::string name = Name(bus, device, function);
    auto it = files.find(name);
    if (it != files.end()) return it->second;
    int handle = access.Open(std::string(kDevices) + "/" + name + "/config", true);
    // Failures are cached as negative handles, which the destructor skips.
    files[name] = handle;
    return handle;
}

bool CSysfsPci::Read(int bus, int device, int function, int offset, int size, uint32_t* value) {
    int handle = File(bus, device, function);
    uint32_t v = 0;
    // v starts at zero, so a 1- or 2-byte read leaves the upper bytes clear on little-endian x86.
    if (handle < 0 || access.Read(handle, static_cast<uint64_t>(offset), &v, static_cast<uint32_t>(size)) != size)
        return false;
    *value = v;
    return true;
}

bool CSysfsPci::Write(int bus, int device, int function, int offset, int size, uint32_t value) {
    int handle = File(bus, device, function);
    return handle >= 0 &&
           access.Write(handle, static_cast<uint64_t>(offset), &value, static_cast<uint32_t>(size)) == size;
}

std::string CSysfsPci::Driver(const std::string& name) {
    return access.LinkName(std::string(kDevices) + "/" + name + "/driver");
}

std::string CSysfsPci::DriverModule(const std::string& name) {
    return access.LinkName(std::string(kDevices) + "/" + name + "/driver/module");
}
