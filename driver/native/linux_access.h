// CLinuxAccess: the native backend's primitives on this machine: iopl and the in/out
// instructions (x86 only), the kernel's files, physical memory mapped uncached from the
// memory device.
#pragma once

#include "driver/native/native_access.h"

class CLinuxAccess : public CNativeAccess {
public:
    // root is put before every file path (tests build a fake tree under a directory).
    explicit CLinuxAccess(std::string root = "");
    ~CLinuxAccess() override;

    std::string Machine() override;
    bool Root() override;
    int EnablePorts() override;
    uint32_t PortIn(uint16_t port, int size) override;
    void PortOut(uint16_t port, int size, uint32_t value) override;
    uint64_t Tsc(int cpu) override;

    int Open(const std::string& path, bool write) override;
    int Read(int handle, uint64_t offset, void* data, uint32_t size) override;
    int Write(int handle, uint64_t offset, const void* data, uint32_t size) override;
    void Close(int handle) override;
    bool ReadMemory(int handle, uint64_t address, void* data, uint32_t size) override;
    bool WriteMemoryDword(int handle, uint64_t address, uint32_t value) override;
    std::vector<std::string> List(const std::string& path) override;
    std::string Link(const std::string& path) override;

private:
    // Maps the pages holding [address, address + size); null when refused.
    volatile uint8_t* Map(int handle, uint64_t address, uint32_t size, bool write, size_t* length, void** base);
    std::string root;
};
