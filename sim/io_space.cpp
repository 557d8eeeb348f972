/*
 * Routes port accesses to devices through a list of claimed ranges kept in mapping order, the
 * newest last. DeviceAt answers from a table built on the first lookup after a change, so whatever
 * edits ranges must clear indexed. Scan gives the same answer without the table.
 */
#include "sim/io_space.h"

#include <algorithm>

void CIoSpace::Map(uint16_t base, uint16_t length, CIoDevice* device) {
    // Dropping an identical claim first keeps repeated mappings from piling up, and the new one
    // lands on top.
    UnmapRange(base, length, device);
    ranges.push_back({base, length, device});
    indexed = false;
}

void CIoSpace::Unmap(CIoDevice* device) {
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(), [device](const Range& r) { return r.device == device; }),
                 ranges.end());
    indexed = false;
}

void CIoSpace::UnmapRange(uint16_t base, uint16_t length, CIoDevice* device) {
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(),
                                [&](const Range& r) { return r.device == device && r.base == base && r.length == length; }),
                 ranges.end());
    indexed = false;
}

CIoDevice* CIoSpace::Scan(uint16_t port) const {
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        if (port >= it->base && port - it->base < it->length) return it->device;
    }
    return nullptr;
}

void CIoSpace::Index() const {
    rangeOfPort.assign(0x10000, 0);
    // In mapping order, so a later range overwrites the ports it shares with an earlier one.
    for (size_t i = 0; i < ranges.size(); ++i) {
        // A range that runs past the top is cut: 0xFFF0 + 0x20 ends at 0x10000.
        const size_t end = std::min<size_t>(0x10000, size_t{ranges[i].base} + ranges[i].length);
        std::fill(rangeOfPort.begin() + ranges[i].base, rangeOfPort.begin() + end, static_cast<uint8_t>(i + 1));
    }
    indexed = true;
}

CIoDevice* CIoSpace::DeviceAt(uint16_t port) const {
    // Tested before indexing because table entries are bytes and i + 1 must fit in one.
    if (ranges.size() > kMaxIndexed) return Scan(port);
    if (!indexed) Index();
    const uint8_t entry = rangeOfPort[port];
    return entry ? ranges[entry - 1].device : nullptr;
}

uint32_t CIoSpace::In(uint16_t port, int size) {
    const uint32_t ones = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    // The first port alone picks the device; a wider access is not split between ranges.
    CIoDevice* device = DeviceAt(port);
    return device ? device->In(port, size) & ones : ones;
}

void CIoSpace::Out(uint16_t port, int size, uint32_t value) {
    if (CIoDevice* device = DeviceAt(port)) device->Out(port, size, value);
}
