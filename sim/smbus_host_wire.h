// One transfer on the SMBus segment as a host controller drives it: the bytes it puts on
// the wire (for the bus time), and the packet error code over them.
#pragma once

#include <cstdint>

#include "sim/smbus_segment.h"

class CSmbusHostWire {
public:
    explicit CSmbusHostWire(CSmbusSegment& segment) : segment(segment) {}

    void Begin() {
        bytes = 0;
        crc = 0;
    }
    // addressByte: the 7-bit address in bits 7:1; read selects the direction.
    bool Start(uint8_t addressByte, bool read) {
        const uint8_t onWire = static_cast<uint8_t>((addressByte & 0xFE) | (read ? 1 : 0));
        Count(onWire);
        return segment.Start(static_cast<uint8_t>(addressByte >> 1), read);
    }
    bool Write(uint8_t byte) {
        Count(byte);
        return segment.Write(byte);
    }
    uint8_t Read(bool last) {
        uint8_t byte = segment.Read(last);
        Count(byte);
        return byte;
    }
    void Stop() { segment.Stop(); }

    int Bytes() const { return bytes; }
    // The code over every byte so far (CRC-8, polynomial x^8 + x^2 + x + 1).
    uint8_t Crc() const { return crc; }
    CSmbusSegment& Segment() { return segment; }

private:
    void Count(uint8_t byte) {
        ++bytes;
        crc ^= byte;
        for (int i = 0; i < 8; ++i) crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }

    CSmbusSegment& segment;
    int bytes = 0;
    uint8_t crc = 0;
};
