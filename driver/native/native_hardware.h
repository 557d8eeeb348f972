// The real machine as a backend: I/O ports through /dev/port, model-specific registers
// through /dev/cpu/N/msr, physical memory through /dev/mem. Needs root on an x86 machine.
#pragma once

#include <map>
#include <string>

#include "driver/hardware.h"

class CNativeHardware : public CHardware {
public:
    // The machine's interfaces; other paths serve tests (a plain file stands in for a device).
    CNativeHardware(const std::string& portPath = "/dev/port", const std::string& memPath = "/dev/mem",
                    const std::string& msrDirectory = "/dev/cpu");
    ~CNativeHardware() override;

    // Empty when the machine's interfaces can be opened, else what is missing.
    std::string Problem() const { return problem; }

    bool PortIn(uint16_t port, int size, uint32_t* value) override;
    bool PortOut(uint16_t port, int size, uint32_t value) override;
    bool ReadMsr(int cpu, uint32_t index, uint64_t* value) override;
    bool WriteMsr(int cpu, uint32_t index, uint64_t value) override;
    bool ReadPhysical(uint64_t address, void* destination, uint32_t length) override;
    bool WritePhysicalDword(uint64_t address, uint32_t value) override;
    uint64_t ReadTsc(int cpu) override;

private:
    int MsrFile(int cpu);
    int portFd = -1;
    int memFd = -1;
    std::map<int, int> msrFds;
    std::string msrDirectory;
    std::string problem;
};
