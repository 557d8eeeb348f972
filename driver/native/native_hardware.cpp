#include "driver/native/native_hardware.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

CNativeHardware::CNativeHardware(const std::string& portPath, const std::string& memPath, const std::string& msrDir)
    : msrDirectory(msrDir) {
    portFd = ::open(portPath.c_str(), O_RDWR | O_CLOEXEC);
    memFd = ::open(memPath.c_str(), O_RDWR | O_CLOEXEC);
    if (portFd < 0) problem = "cannot open " + portPath + " (run as root on an x86 machine)";
    else if (memFd < 0) problem = "cannot open " + memPath + " (run as root; the kernel may restrict it)";
}

CNativeHardware::~CNativeHardware() {
    if (portFd >= 0) ::close(portFd);
    if (memFd >= 0) ::close(memFd);
    for (auto& [cpu, fd] : msrFds) ::close(fd);
}

bool CNativeHardware::PortIn(uint16_t port, int size, uint32_t* value) {
    if (portFd < 0) return false;
    uint32_t v = 0;
    // /dev/port moves bytes; a wider access is the bytes of the following ports.
    for (int i = 0; i < size; ++i) {
        uint8_t b = 0;
        if (::pread(portFd, &b, 1, port + i) != 1) return false;
        v |= static_cast<uint32_t>(b) << (8 * i);
    }
    *value = v;
    return true;
}

bool CNativeHardware::PortOut(uint16_t port, int size, uint32_t value) {
    if (portFd < 0) return false;
    for (int i = 0; i < size; ++i) {
        uint8_t b = static_cast<uint8_t>(value >> (8 * i));
        if (::pwrite(portFd, &b, 1, port + i) != 1) return false;
    }
    return true;
}

int CNativeHardware::MsrFile(int cpu) {
    auto it = msrFds.find(cpu);
    if (it != msrFds.end()) return it->second;
    std::string path = msrDirectory + "/" + std::to_string(cpu) + "/msr";
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    msrFds[cpu] = fd;
    return fd;
}

bool CNativeHardware::ReadMsr(int cpu, uint32_t index, uint64_t* value) {
    int fd = MsrFile(cpu);
    return fd >= 0 && ::pread(fd, value, 8, index) == 8;
}

bool CNativeHardware::WriteMsr(int cpu, uint32_t index, uint64_t value) {
    int fd = MsrFile(cpu);
    return fd >= 0 && ::pwrite(fd, &value, 8, index) == 8;
}

bool CNativeHardware::ReadPhysical(uint64_t address, void* destination, uint32_t length) {
    if (memFd < 0) return false;
    return ::pread(memFd, destination, length, static_cast<off_t>(address)) == static_cast<ssize_t>(length);
}

bool CNativeHardware::WritePhysicalDword(uint64_t address, uint32_t value) {
    if (memFd < 0) return false;
    return ::pwrite(memFd, &value, 4, static_cast<off_t>(address)) == 4;
}

uint64_t CNativeHardware::ReadTsc(int) {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}
