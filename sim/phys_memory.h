// The board's physical address space: plain memory regions (the firmware's F segment, RAM
// the program reads) and memory-mapped device windows. Unbacked addresses read all ones.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CMemoryDevice {
public:
    virtual ~CMemoryDevice() = default;
    // offset is from the start of the window.
    virtual uint8_t ReadByte(uint64_t offset) = 0;
    virtual uint32_t ReadDword(uint64_t offset);
    virtual void WriteDword(uint64_t offset, uint32_t value) = 0;
};

class CPhysicalMemory {
public:
    // Plain memory holding bytes; returns the region's storage.
    std::vector<uint8_t>& AddRegion(uint64_t base, std::vector<uint8_t> bytes);
    void MapDevice(uint64_t base, uint64_t length, CMemoryDevice* device);
    void UnmapDevice(CMemoryDevice* device);

    void Read(uint64_t address, void* destination, uint32_t length);
    void WriteDword(uint64_t address, uint32_t value);
    // The plain region that holds address, or null.
    std::vector<uint8_t>* RegionAt(uint64_t address, uint64_t* base);

private:
    struct Region { uint64_t base; std::vector<uint8_t> bytes; };
    struct Window { uint64_t base; uint64_t length; CMemoryDevice* device; };
    std::vector<std::unique_ptr<Region>> regions;
    std::vector<Window> windows;
};
