/*
 * Resolves physical addresses against device windows first and plain regions second. Windows are
 * searched from the newest back, so a later mapping covers an earlier one, while among overlapping
 * regions the oldest wins. Reads are resolved byte by byte and may cross from one backing to
 * another.
 */
#include "sim/phys_memory.h"

#include <algorithm>
#include <cstring>

// Builds the value little-endian from four byte reads: 78 56 34 12 gives 0x12345678. A device
// whose reads must happen as one access has to override this.
uint32_t CMemoryDevice::ReadDword(uint64_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(ReadByte(offset + i)) << (8 * i);
    return v;
}

std::vector<uint8_t>& CPhysicalMemory::AddRegion(uint64_t base, std::vector<uint8_t> bytes) {
    // Each region has its own heap block, so the returned reference stays valid when the list
    // grows.
    regions.push_back(std::make_unique<Region>(Region{base, std::move(bytes)}));
    return regions.back()->bytes;
}

void CPhysicalMemory::MapDevice(uint64_t base, uint64_t length, CMemoryDevice* device) {
    // A device has at most one window; mapping it again moves the window and makes it the newest.
    UnmapDevice(device);
    windows.push_back({base, length, device});
}

void CPhysicalMemory::UnmapDevice(CMemoryDevice* device) {
    windows.erase(std::remove_if(windows.begin(), windows.end(), [device](const Window& w) { return w.device == device; }),
                  windows.end());
}

std::vector<uint8_t>* CPhysicalMemory::RegionAt(uint64_t address, uint64_t* base) {
    for (auto& region : regions) {
        // Subtracting after the lower-bound test avoids the overflow that base plus size could
        // have near the top of the range.
        if (address >= region->base && address - region->base < region->bytes.size()) {
            if (base) *base = region->base;
            return &region->bytes;
        }
    }
    return nullptr;
}

void CPhysicalMemory::Read(uint64_t address, void* destination, uint32_t length) {
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < length; ++i) {
        uint64_t a = address + i;
        uint8_t value = 0xFF;
        bool done = false;
        for (auto it = windows.rbegin(); it != windows.rend() && !done; ++it) {
            if (a >= it->base && a - it->base < it->length) {
                value = it->device->ReadByte(a - it->base);
                done = true;
            }
        }
        if (!done) {
            uint64_t base = 0;
            if (auto* bytes = RegionAt(a, &base)) value = (*bytes)[a - base];
        }
        out[i] = value;
    }
}

void CPhysicalMemory::WriteDword(uint64_t address, uint32_t value) {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // The first byte's address picks the window, and the device gets the dword whole.
        if (address >= it->base && address - it->base < it->length) {
            it->device->WriteDword(address - it->base, value);
            return;
        }
    }
    for (int i = 0; i < 4; ++i) {
        uint64_t base = 0;
        // Bytes that fall outside every region are dropped.
        if (auto* bytes = RegionAt(address + i, &base)) (*bytes)[address + i - base] = static_cast<uint8_t>(value >> (8 * i));
    }
}
