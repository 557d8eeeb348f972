/*
 * Runs byte, word and block transfers on one SMBus host by loading its registers, starting a
 * protocol and polling the status register. Single carries byte and word transfers from start to
 * end, while the two block routines pass their data through the same eight data registers chunk by
 * chunk. Address, command and outgoing data must be in place before StartHost, because its write
 * to the host control register begins the transfer. A routine that fails returns 0.
 */
#include "smbus/smbus_sis.h"

#include "hw/failure_cause.h"
#include "smbus/smbus_port.h"

namespace sis_smbus {
namespace {

constexpr uint32_t kStatus = 0x00, kControl = 0x02, kHostControl = 0x03, kAddress = 0x04, kCommand = 0x05;
constexpr uint32_t kCount = 0x07, kData = 0x08;
constexpr uint32_t kDeviceError = 0x02, kCollision = 0x04, kDone = 0x08, kChunk = 0x10;
constexpr SmbusStatusBit kErrorBits[] = {{kDeviceError, "device error"}, {kCollision, "bus collision"}};
// The transfer ended, one way or the other.
constexpr uint32_t kEnded = kDeviceError | kCollision | kDone;
constexpr uint8_t kByteData = 0x12, kWordData = 0x13, kBlock = 0x15, kReset = 0x20;
// Control register: the host busy with a transfer, the bus busy.
constexpr uint8_t kHostBusy = 0x01, kBusBusy = 0x02;
// The data registers run from 0x08 to 0x0F, so a longer block has to reuse them.
constexpr int kChunkSize = 8;
constexpr int kPolls = 100;

// Steps shared by every transfer before the start: a host still busy is reset once, the
// stale status is cleared.
bool Prepare() {
    uint8_t h = SmbusIn8(kControl);
    if (h & (kHostBusy | kBusBusy)) {
        SmbusOut8(kHostControl, kReset);
        h = SmbusIn8(kControl);
        if (h & (kHostBusy | kBusBusy)) {
            NoteFailureDetail("the host stayed busy after a reset (control 0x%02X)", h);
            return false;
        }
    }
    SmbusOut8(kControl, 0x20);
    uint8_t s = SmbusIn8(kStatus);
    // Of the bits just read, those in 0x1E are written back: a status of 0x89 gives 0x08. This has
    // to come before the start, or the first poll could take an old end bit for the new
    // transfer's.
    SmbusOut8(kStatus, s & (kEnded | kChunk));
    return true;
}

// A refused or collided transfer: its status is cleared for the next one.
bool Failed(uint32_t s) {
    if (!SmbusRaised(s, kErrorBits)) return false;
    SmbusOut8(kStatus, 0x00);
    return true;
}

// Prepares the host and starts protocol, then gives it sleepMs before the first poll.
bool StartHost(uint8_t protocol, uint32_t sleepMs) {
    if (!Prepare()) return false;
    SmbusOut8(kHostControl, protocol);
    SmbusSleep(sleepMs);
    return true;
}

// Reads and writes share one protocol value per size; the direction bit inside address tells them
// apart. A read passes outCount 0 and a write passes inCount 0, so the pointer that goes with it
// may be null.
int Single(uint8_t address, uint8_t command, uint8_t protocol, const uint8_t* out, int outCount, uint8_t* in,
           int inCount) {
    SmbusOut8(kAddress, address);
    SmbusOut8(kCommand, command);
    for (int i = 0; i < outCount; ++i) SmbusOut8(kData + i, out[i]);
    if (!StartHost(protocol, 10)) return 0;
    uint32_t s = 0;
    // 101 readings with 10 ms after each unsuccessful one give a silent host about a second. The
    // wait also ends on an error bit, so a true result does not yet mean success.
    if (!SmbusWaitStatus(kStatus, 8, kPolls + 1, 10, [](uint32_t v) { return (v & kEnded) != 0; }, &s)) return 0;
    if (Failed(s)) return 0;
    SmbusOut8(kStatus, static_cast<uint8_t>(s));
    SmbusIn8(kStatus);
    // Reached only after a good end, so a failed read leaves in untouched.
    for (int i = 0; i < inCount; ++i) in[i] = SmbusIn8(kData + i);
    if (inCount) SmbusOut8(kStatus, 0x00);
    return 1;
}

// A chunk is ready (or the transfer ended) when bit 4 or any of bits 1 to 3 is set; false
// when none came or the transfer failed.
bool ChunkThrough() {
    // Each chunk gets its own allowance of 100 readings, about one second, so a long block may
    // take several times that before it fails.
    uint32_t s = 0;
    if (!SmbusWaitStatus(kStatus, 8, kPolls, 10, [](uint32_t v) { return (v & (kChunk | kEnded)) != 0; }, &s))
        return false;
    return !Failed(s);
}

}  // namespace
}  // namespace sis_smbus

int SisReadByte(uint8_t address, uint8_t command, uint8_t* value) {
    return sis_smbus::Single(address, command, sis_smbus::kByteData, nullptr, 0, value, 1);
}

int SisReadWord(uint8_t address, uint8_t command, uint8_t* low, uint8_t* high) {
    // Both bytes are read before the transfer, so neither pointer may be null.
    uint8_t data[2] = {*low, *high};
    if (!sis_smbus::Single(address, command, sis_smbus::kWordData, nullptr, 0, data, 2)) return 0;
    *low = data[0];
    *high = data[1];
    return 1;
}

int SisWriteByte(uint8_t address, uint8_t command, uint8_t value) {
    return sis_smbus::Single(address, command, sis_smbus::kByteData, &value, 1, nullptr, 0);
}

int SisWriteWord(uint8_t address, uint8_t command, uint8_t low, uint8_t high) {
    const uint8_t data[2] = {low, high};
    return sis_smbus::Single(address, command, sis_smbus::kWordData, data, 2, nullptr, 0);
}

// The buffer must have room for 32 bytes. A failure after the first chunk returns 0 with the
// earlier bytes already stored, and a device that reports a count of 0 gives the same result as a
// failure.
int SisReadBlock(uint8_t address, uint8_t command, uint8_t* buffer) {
    SmbusOut8(sis_smbus::kAddress, address);
    SmbusOut8(sis_smbus::kCommand, command);
    if (!sis_smbus::StartHost(sis_smbus::kBlock, 50)) return 0;
    int count = 0, stored = 0;
    bool first = true;
    do {
        if (!sis_smbus::ChunkThrough()) return 0;
        if (first) {
            // The count is taken once, with the first chunk, and capped to protect the buffer. A
            // count of 10 then takes two rounds, storing 8 bytes and 2.
            count = SmbusIn8(sis_smbus::kCount);
            if (count > kSmbusBlockMax) count = kSmbusBlockMax;
            first = false;
        }
        for (int i = 0; i < sis_smbus::kChunkSize && stored < count; ++i)
            buffer[stored++] = SmbusIn8(sis_smbus::kData + i);
        // The chunk bit is written back only after the data registers have been read, since the
        // next chunk arrives in the same registers.
        SmbusOut8(sis_smbus::kStatus, sis_smbus::kChunk);
    } while (stored < count);
    SmbusOut8(sis_smbus::kStatus, 0x00);
    return count;
}

int SisWriteBlock(uint8_t address, uint8_t command, const uint8_t* buffer, int length) {
    if (!buffer || length < 1 || length > kSmbusBlockMax) return 0;
    SmbusOut8(sis_smbus::kAddress, address);
    SmbusOut8(sis_smbus::kCommand, command);
    SmbusOut8(sis_smbus::kCount, static_cast<uint8_t>(length));
    int sent = 0;
    // The first chunk is loaded before the start and the others inside the loop: a length of 20
    // goes out as 8, 8 and 4 bytes, with one ChunkThrough after each.
    for (int i = 0; i < sis_smbus::kChunkSize && sent < length; ++i) SmbusOut8(sis_smbus::kData + i, buffer[sent++]);
    if (!sis_smbus::StartHost(sis_smbus::kBlock, 10) || !sis_smbus::ChunkThrough()) return 0;
    while (sent < length) {
        for (int i = 0; i < sis_smbus::kChunkSize && sent < length; ++i)
            SmbusOut8(sis_smbus::kData + i, buffer[sent++]);
        SmbusOut8(sis_smbus::kStatus, sis_smbus::kChunk);
        if (!sis_smbus::ChunkThrough()) return 0;
    }
    SmbusOut8(sis_smbus::kStatus, 0x00);
    return length;
}

const SmbusRoutineSet kSisRoutines = {SisReadByte,  SisReadWord,  SisReadBlock,
                                      SisWriteByte, SisWriteWord, SisWriteBlock};
