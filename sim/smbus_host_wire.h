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

    // The start and the command byte of a transfer that writes after it.
    bool StartWrite(uint8_t addressByte, uint8_t command) { return Start(addressByte, false) && Write(command); }
    // The command byte written, then the repeated start that turns the transfer to reading.
    bool StartRead(uint8_t addressByte, uint8_t command) {
        return StartWrite(addressByte, command) && Start(addressByte, true);
    }
    // The simple protocols up to their last data byte: 0 quick, 1 send / receive byte, 2 byte
    // data, 3 word data. data holds the two bytes sent, or takes the bytes read. pec: a packet
    // error code follows the data (it is sent here; a read keeps acknowledging so that the
    // caller can read the code). False when a byte was not acknowledged.
    bool Simple(int protocol, uint8_t addressByte, bool read, uint8_t command, uint8_t* data, bool pec = false);

    // Reads the packet error code as the last byte: true when it matches the bytes before it.
    bool ReadPec(uint8_t& code) {
        code = Read(true);
        return crc == 0;
    }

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
