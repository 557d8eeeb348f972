// CPciConfigPorts: the program's configuration mechanism 1 (address at 0xCF8, data at
// 0xCFC-0xCFF), answered without letting the program's port accesses reach the machine's
// registers there, which the kernel uses for its own configuration cycles. The address
// register is the program's own; each data access becomes one access of the same width
// through the kernel's configuration file of the function. Only a function the kernel does
// not list (one the firmware hid) is reached by mechanism 1 itself: address, data and the
// kernel's address put back, once per access, under a lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "driver/native/native_access.h"
#include "driver/native/sysfs_pci.h"

class CPciConfigPorts {
public:
    static constexpr uint16_t kAddress = 0xCF8;
    static constexpr uint16_t kData = 0xCFC;
    static constexpr uint16_t kEnd = 0xD00;  // one past the last port of the pair

    CPciConfigPorts(CNativeAccess& access, CSysfsPci& kernel);

    // Whether an access touches any of the ports 0xCF8-0xCFF.
    static bool Touches(uint16_t port, int size) { return port < kEnd && port + size > kAddress; }

    // Accesses that touch the ports: the address register as a doubleword at 0xCF8, data of
    // the size asked in the window; anything else is not claimed (reads all ones, writes
    // go nowhere), as the byte probe of the second mechanism expects on a mechanism-1 host.
    uint32_t In(uint16_t port, int size);
    void Out(uint16_t port, int size, uint32_t value);

    uint32_t AddressRegister() const { return address; }

private:
    struct Target { int bus, device, function, offset; };
    bool DataAccess(uint16_t port, int size, Target* target) const;
    uint32_t ReadData(const Target& t, uint16_t port, int size);
    void WriteData(const Target& t, uint16_t port, int size, uint32_t value);
    uint32_t Mechanism1(const Target& t, uint16_t port, int size, const uint32_t* value);

    CNativeAccess& access;
    CSysfsPci& kernel;
    uint32_t address = 0;
    std::mutex mechanism1;
};
