#include "sim/io_space.h"

#include <algorithm>

void CIoSpace::Map(uint16_t base, uint16_t length, CIoDevice* device) {
    UnmapRange(base, length, device);
    ranges.push_back({base, length, device});
}

void CIoSpace::Unmap(CIoDevice* device) {
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(), [device](const Range& r) { return r.device == device; }),
                 ranges.end());
}

void CIoSpace::UnmapRange(uint16_t base, uint16_t length, CIoDevice* device) {
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(),
                                [&](const Range& r) { return r.device == device && r.base == base && r.length == length; }),
                 ranges.end());
}

CIoDevice* CIoSpace::DeviceAt(uint16_t port) const {
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        if (port >= it->base && port - it->base < it->length) return it->device;
    }
    return nullptr;
}

uint32_t CIoSpace::In(uint16_t port, int size) {
    const uint32_t ones = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    CIoDevice* device = DeviceAt(port);
    return device ? device->In(port, size) & ones : ones;
}

void CIoSpace::Out(uint16_t port, int size, uint32_t value) {
    if (CIoDevice* device = DeviceAt(port)) device->Out(port, size, value);
}
