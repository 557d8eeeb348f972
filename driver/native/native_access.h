// CNativeAccess: the few primitives the native backend is built on, and the only place it
// meets the machine. The real implementation executes them on this machine; tests put the
// simulated board or a fake sysfs tree behind them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CNativeAccess {
public:
    virtual ~CNativeAccess() = default;

    // The processor architecture the kernel reports (uname: "x86_64", "i686", "aarch64").
    virtual std::string Machine() = 0;
    // Whether the program runs with the effective user id of root.
    virtual bool Root() = 0;
    // Grants this process the I/O ports (iopl 3): 0, or the errno it was refused with.
    virtual int EnablePorts() = 0;

    // One port access of exactly size bytes (1, 2 or 4), never split.
    virtual uint32_t PortIn(uint16_t port, int size) = 0;
    virtual void PortOut(uint16_t port, int size, uint32_t value) = 0;

    // The time-stamp counter of the processor the program runs on.
    virtual uint64_t Tsc(int cpu) = 0;

    // The kernel's files (PCI configuration files, MSR files, sysfs): Open gives a handle of
    // 0 or more, or minus the errno; Read and Write give the byte count, or minus the errno.
    virtual int Open(const std::string& path, bool write) = 0;
    virtual int Read(int handle, uint64_t offset, void* data, uint32_t size) = 0;
    virtual int Write(int handle, uint64_t offset, const void* data, uint32_t size) = 0;
    virtual void Close(int handle) = 0;

    // Physical memory through an open memory device: uncached, an aligned doubleword as one
    // access. False when the range cannot be mapped.
    virtual bool ReadMemory(int handle, uint64_t address, void* data, uint32_t size) = 0;
    virtual bool WriteMemoryDword(int handle, uint64_t address, uint32_t value) = 0;

    // The names in a directory (empty when it is missing) and a symbolic link's text (empty
    // when there is no link).
    virtual std::vector<std::string> List(const std::string& path) = 0;
    virtual std::string Link(const std::string& path) = 0;

    // Small files (sysfs attributes, firmware tables): the contents up to kTextLimit, or empty.
    static constexpr size_t kTextLimit = 1 << 20;
    std::string Text(const std::string& path);
    // The last part of a link's text ("i801_smbus" of "../../bus/pci/drivers/i801_smbus").
    std::string LinkName(const std::string& path);
};
