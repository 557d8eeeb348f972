// The simulated board as the Linux kernel shows it to a root process, behind the native
// backend's primitives: its ports (every access recorded), the configuration files of the
// functions visible when it "booted" (the kernel's own mechanism-1 cycles, as the kernel makes
// them), MSR files, the memory device and a small sysfs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "driver/native/native_access.h"
#include "sim/sim_board.h"

struct PortAccess {
    bool out;
    uint16_t port;
    int size;
    uint32_t value;
    bool operator==(const PortAccess&) const = default;
};

class CSimMachine : public CNativeAccess {
public:
    explicit CSimMachine(CSimBoard& board);

    std::string Machine() override { return "x86_64"; }
    bool Root() override { return true; }
    int EnablePorts() override { return 0; }
    uint32_t PortIn(uint16_t port, int size) override;
    void PortOut(uint16_t port, int size, uint32_t value) override;
    uint64_t Tsc(int cpu) override { return board.ReadTsc(cpu); }

    int Open(const std::string& path, bool write) override;
    int Read(int handle, uint64_t offset, void* data, uint32_t size) override;
    int Write(int handle, uint64_t offset, const void* data, uint32_t size) override;
    void Close(int handle) override { files.erase(handle); }
    bool ReadMemory(int handle, uint64_t address, void* data, uint32_t size) override;
    bool WriteMemoryDword(int handle, uint64_t address, uint32_t value) override;
    std::vector<std::string> List(const std::string& path) override;
    std::string Link(const std::string& path) override;

    // The kernel refuses the memory device (lockdown, strict devmem); its copies of the
    // firmware's SMBIOS entry point and table are still there.
    bool memoryDeviceRefused = false;

    // Every port access the backend made, in order.
    std::vector<PortAccess> ports;
    // Configuration accesses the kernel made for the backend through the files.
    int kernelConfigAccesses = 0;

private:
    enum class Kind { Config, Msr, Memory, Text };
    struct File { Kind kind; PciAddress function; int cpu; std::string text; };
    uint32_t KernelConfig(const PciAddress& f, int offset, int size, const uint32_t* value);
    // The kernel's copies of the firmware's entry point and table (empty without one).
    std::string FirmwareEntryPoint();
    std::string FirmwareTable();
    int Transfer(const File& file, uint64_t offset, uint8_t* data, uint32_t size, bool write);

    CSimBoard& board;
    std::vector<std::string> functions;  // as the kernel names them
    std::map<std::string, PciAddress> listed;
    std::map<int, File> files;
    int nextHandle = 3;
};
