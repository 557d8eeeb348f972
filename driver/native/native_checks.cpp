/*
 * Decides whether the native backend can run on this machine and, if not, words the reason for the
 * user, often with a remedy. NativeRefusal goes from general conditions to particular ones:
 * architecture, root, port access, kernel files, then drivers that hold the SMBus or the clock
 * chip. The first refusal ends the search, and an empty string means none was found. The checks
 * are not purely passive: PortRefusal really enables port access, so a process that passes already
 * holds it.
 */
#include "driver/native/native_checks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "driver/native/native_hardware.h"
#include "driver/native/sysfs_pci.h"

namespace {

constexpr const char* kLockdown = "/sys/kernel/security/lockdown";
constexpr const char* kI2cDevices = "/sys/bus/i2c/devices";
constexpr const char* kMachines[] = {"x86_64", "i386", "i486", "i586", "i686"};

bool X86(const std::string& machine) {
    return std::find(std::begin(kMachines), std::end(kMachines), machine) != std::end(kMachines);
}

// The lockdown state is looked up only after iopl has failed, but before the error is interpreted:
// a locked-down kernel also answers EPERM, and advice about capabilities would then mislead.
std::string PortRefusal(CNativeAccess& access) {
    const int error = access.EnablePorts();
    if (error == 0) return "";
    const std::string mode = LockdownMode(access);
    if (!mode.empty())
        return "the kernel is locked down (" + mode + " mode) and refuses direct port access (iopl); "
               "-hw cannot run under lockdown (booted with Secure Boot, or lockdown= on the kernel command line)";
    if (error == EPERM)
        return "the kernel refused direct port access (iopl: " + std::string(std::strerror(error)) +
               "); the program needs the CAP_SYS_RAWIO capability, which a container or security module may withhold";
    return "direct port access failed (iopl: " + std::string(std::strerror(error)) + ")";
}

std::string FileRefusal(CNativeAccess& access) {
    if (access.List(CSysfsPci::kDevices).empty())
        return std::string(CSysfsPci::kDevices) + " is missing or empty: the kernel's PCI devices are not visible "
               "(is sysfs mounted on /sys?)";
    // Processor 0 stands for the others. Opening for writing tests the stronger access, and the
    // handle is closed at once because only the outcome matters.
    const std::string msr = CNativeHardware::MsrPath(0);
    const int handle = access.Open(msr, true);
    if (handle >= 0) {
        access.Close(handle);
        return "";
    }
    // These errors mean that no device stands behind the path, which loading the module can cure.
    // Others, such as EACCES, would not be helped by that and are shown in the system's words.
    if (handle == -ENOENT || handle == -ENXIO || handle == -ENODEV)
        return msr + " is missing: the msr module is not loaded (load it with \"modprobe msr\")";
    return msr + " cannot be opened: " + std::strerror(-handle);
}

// Relies on names of the form "0000:00:1f.3": characters 5-6 are the bus, 8-9 the device (both
// hexadecimal) and 11 the function, here 0, 0x1f and 3. A shorter name would break the fixed
// positions.
uint32_t Ids(CSysfsPci& kernel, const std::string& name) {
    const int bus = static_cast<int>(std::strtol(name.substr(5, 2).c_str(), nullptr, 16));
    const int device = static_cast<int>(std::strtol(name.substr(8, 2).c_str(), nullptr, 16));
    const int function = name[11] - '0';
    uint32_t ids = 0xFFFFFFFFu;
    kernel.Read(bus, device, function, 0, 4, &ids);
    return ids;
}

// A driver can have no module name, as when it is built into the kernel; then unbinding is the
// only remedy offered.
std::string SmbusDriverRefusal(CSysfsPci& kernel, const std::string& name) {
    const std::string driver = kernel.Driver(name);
    if (driver.empty()) return "";
    const std::string module = kernel.DriverModule(name);
    std::string release = "\"echo " + name + " > /sys/bus/pci/drivers/" + driver + "/unbind\"";
    if (!module.empty()) release = "\"modprobe -r " + module + "\" or " + release;
    return "the SMBus controller " + name + " is in use by the kernel driver " + driver +
           (module.empty() ? "" : " (module " + module + ")") + "; release it first with " + release +
           ", then start again";
}

// A kernel driver bound to a client at the clock chip's address on an SMBus adapter.
std::string ClockChipRefusal(CNativeAccess& access, const std::vector<std::string>& smbusFunctions) {
    char suffix[8];
    // Client names join bus number and four-digit hexadecimal address, so 0x69 on bus 0 is
    // "0-0069" and the suffix "-0069".
    std::snprintf(suffix, sizeof(suffix), "-%04x", kClockChipAddress);
    for (const std::string& client : access.List(kI2cDevices)) {
        if (client.size() <= 5 || client.compare(client.size() - 5, 5, suffix) != 0) continue;
        const std::string path = std::string(kI2cDevices) + "/" + client;
        const std::string driver = access.LinkName(path + "/driver");
        // A client without a driver does not hold the chip, so it is no obstacle.
        if (driver.empty()) continue;
        // The link's path runs through the PCI function that carries the adapter. The slashes
        // added in the search below make a function match only as a whole path component.
        const std::string where = access.Link(path);
        // The adapter's own name is a second sign, for a bus whose path contains none of the
        // listed functions. Client "0-0069" leads to i2c-0/name.
        const std::string adapter = access.Text(std::string(kI2cDevices) + "/i2c-" +
                                                client.substr(0, client.find('-')) + "/name");
        bool onSmbus = adapter.find("SMBus") != std::string::npos;
        for (const std::string& f : smbusFunctions) onSmbus |= where.find("/" + f + "/") != std::string::npos;
        // The same address on another bus belongs to a different chip, so its driver may stay.
        if (!onSmbus) continue;
        return "the kernel driver " + driver + " owns the clock chip's address 0x69 on the SMBus (client " + client +
               "); release it first with \"echo " + client + " > /sys/bus/i2c/drivers/" + driver +
               "/unbind\", then start again";
    }
    return "";
}

}  // namespace

// The kernel lists the modes with the active one in brackets: "none [integrity] confidentiality"
// gives "integrity". A missing file, absent brackets and "[none]" all give an empty string.
std::string LockdownMode(CNativeAccess& access) {
    const std::string text = access.Text(kLockdown);
    const size_t open = text.find('['), close = text.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    const std::string mode = text.substr(open + 1, close - open - 1);
    return mode == "none" ? "" : mode;
}

std::string NativeRefusal(CNativeAccess& access, const SmbusControllerTest& isSmbusController) {
    const std::string machine = access.Machine();
    if (!X86(machine)) return "-hw runs on x86 machines only; this one is " + machine;
    if (!access.Root()) return "-hw needs root: run it as root (for example with sudo)";
    std::string refusal = PortRefusal(access);
    if (refusal.empty()) refusal = FileRefusal(access);
    if (!refusal.empty()) return refusal;

    CSysfsPci kernel(access);
    std::vector<std::string> smbus;
    for (const std::string& name : kernel.Functions()) {
        const uint32_t ids = Ids(kernel, name);
        // The vendor is in the low half and the device in the high half: 0x24C38086 is passed on
        // as 0x8086 and 0x24C3.
        if (!isSmbusController(static_cast<uint16_t>(ids), static_cast<uint16_t>(ids >> 16))) continue;
        smbus.push_back(name);
        refusal = SmbusDriverRefusal(kernel, name);
        if (!refusal.empty()) return refusal;
    }
    // Comes last because it needs the complete list of SMBus functions the loop has gathered.
    return ClockChipRefusal(access, smbus);
}
