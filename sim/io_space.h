// The board's I/O port space: devices claim port ranges; an unclaimed port reads all ones and
// ignores writes, as on a real bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CIoDevice {
public:
    virtual ~CIoDevice() = default;
    // size is 1, 2 or 4; port is the first port of the access.
    virtual uint32_t In(uint16_t port, int size) = 0;
    virtual void Out(uint16_t port, int size, uint32_t value) = 0;
};

class CIoSpace {
public:
    // A later mapping over the same ports wins; Unmap removes every range of the device.
    void Map(uint16_t base, uint16_t length, CIoDevice* device);
    void Unmap(CIoDevice* device);
    void UnmapRange(uint16_t base, uint16_t length, CIoDevice* device);

    uint32_t In(uint16_t port, int size);
    void Out(uint16_t port, int size, uint32_t value);

    CIoDevice* DeviceAt(uint16_t port) const;

private:
    struct Range { uint16_t base; uint16_t length; CIoDevice* device; };
    CIoDevice* Scan(uint16_t port) const;
    void Index() const;

    std::vector<Range> ranges;
    // Every port access looks its device up, a mapping changes rarely: a port's entry is
    // 1 + the index of the range that answers it (0: none), redrawn after a change. Beyond
    // 255 ranges (a board file could ask for that) the ranges are searched instead.
    static constexpr size_t kMaxIndexed = 255;
    mutable std::vector<uint8_t> rangeOfPort;
    mutable bool indexed = false;
};
