/*
 * Builds the files, directories and links by which a Linux kernel shows its PCI and i2c devices,
 * all under a temporary root, and answers port accesses from a map. Callers give paths as the
 * machine would see them, and Path puts the root in front. Links are relative, so following them
 * stays inside the tree. A function has to be added before its configuration is changed, because
 * SetConfig rewrites the file that AddFunction made. Port reads and writes go into one list in the
 * order they happen.
 */
#include "fake_sysfs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "support/test_support.h"

namespace {

// Calls mkdir for each prefix that ends at a slash or at the end: "/a/b" makes "/a", then "/a/b".
// Results are ignored because most prefixes already exist.
void MakeDirectories(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0700);
}

std::string Hex(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof(text), "%0*x", digits, value);
    return text;
}

// Lowest byte first: 0x24D08086 in 4 bytes becomes 86 80 D0 24.
std::string Le(uint32_t value, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(value >> (8 * i));
    return s;
}

}  // namespace

CFakeTree::CFakeTree() : root(MakeTempDir()) {
    MakeDirectories(Path("/sys/bus/pci/devices"));
    MakeDirectories(Path("/sys/class/pci_bus/0000:00"));
    MakeDirectories(Path("/sys/bus/i2c/devices"));
    WriteFile("/sys/kernel/security/lockdown", "[none] integrity confidentiality\n");
    WriteFile("/dev/cpu/0/msr", "");
    WriteFile("/dev/mem", "");
}

void CFakeTree::WriteFile(const std::string& path, const std::string& bytes) {
    MakeDirectories(Path(path.substr(0, path.rfind('/'))));
    std::ofstream out(Path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + Path(path));
}

void CFakeTree::Remove(const std::string& path) { std::remove(Path(path).c_str()); }

// The target is stored as given and resolved from the link's own directory. symlink replaces
// nothing, so linking the same path twice throws.
void CFakeTree::Link(const std::string& target, const std::string& path) {
    MakeDirectories(Path(path.substr(0, path.rfind('/'))));
    if (::symlink(target.c_str(), Path(path).c_str()) != 0) throw std::runtime_error("cannot link " + Path(path));
}

void CFakeTree::AddFunction(const std::string& name, uint16_t vendorId, uint16_t deviceId, uint32_t classCode) {
    // As the kernel lays it out: the bus directory links to the device's own directory.
    const std::string device = "/sys/devices/pci0000:00/" + name;
    std::string config(256, '\0');
    config.replace(0, 4, Le(vendorId | static_cast<uint32_t>(deviceId) << 16, 4));
    // Three bytes from offset 9: 0x060100 is stored as 00 01 06, which puts the base class at
    // offset 11.
    config.replace(9, 3, Le(classCode, 3));
    WriteFile(device + "/config", config);
    Link("../../../devices/pci0000:00/" + name, "/sys/bus/pci/devices/" + name);
}

void CFakeTree::SetConfig(const std::string& name, int offset, const std::string& bytes) {
    std::string config = Config(name);
    config.replace(static_cast<size_t>(offset), bytes.size(), bytes);
    WriteFile("/sys/devices/pci0000:00/" + name + "/config", config);
}

std::string CFakeTree::Config(const std::string& name) const {
    return ReadWholeFile(Path("/sys/devices/pci0000:00/" + name + "/config"));
}

void CFakeTree::BindDriver(const std::string& name, const std::string& driver, const std::string& module) {
    const std::string drivers = "/sys/bus/pci/drivers/" + driver;
    MakeDirectories(Path(drivers));
    // A built-in driver has no module link; that is how the two kinds differ in the tree.
    if (!module.empty()) {
        MakeDirectories(Path("/sys/module/" + module));
        Link("../../../../module/" + module, drivers + "/module");
    }
    Link("../../../bus/pci/drivers/" + driver, "/sys/devices/pci0000:00/" + name + "/driver");
}

void CFakeTree::AddI2cClient(const std::string& function, int adapter, const std::string& adapterName, int address,
                             const std::string& driver) {
    const std::string bus = "i2c-" + std::to_string(adapter);
    // Adapter 0 and address 0x69 give the client name "0-0069".
    const std::string client = std::to_string(adapter) + "-" + Hex(address, 4);
    const std::string under = "/sys/devices/pci0000:00/" + function + "/" + bus;
    WriteFile(under + "/name", adapterName + "\n");
    MakeDirectories(Path(under + "/" + client));
    MakeDirectories(Path("/sys/bus/i2c/drivers/" + driver));
    Link("../../../../../bus/i2c/drivers/" + driver, under + "/" + client + "/driver");
    Link("../../../devices/pci0000:00/" + function + "/" + bus, "/sys/bus/i2c/devices/" + bus);
    Link("../../../devices/pci0000:00/" + function + "/" + bus + "/" + client, "/sys/bus/i2c/devices/" + client);
}

uint32_t CFakeMachine::PortIn(uint16_t port, int size) {
    auto it = portValues.find(port);
    uint32_t value = it != portValues.end() ? it->second : 0xFFFFFFFFu;
    // Size 4 skips the mask, since shifting a 32-bit value by 32 is undefined. For size 1, 0xBEEF
    // becomes 0xEF.
    if (size < 4) value &= (1u << (8 * size)) - 1;
    ports.push_back({false, port, size, value});
    return value;
}

void CFakeMachine::PortOut(uint16_t port, int size, uint32_t value) {
    ports.push_back({true, port, size, value});
    // The value is kept under this port number alone, so a later read of a neighbouring port does
    // not see its bytes.
    portValues[port] = value;
}

int CFakeMachine::PortWrites() const {
    int writes = 0;
    for (const PortAccess& a : ports) writes += a.out;
    return writes;
}
