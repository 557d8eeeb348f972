#include "smbus/smbus_amd.h"

#include "smbus/smbus_port.h"

namespace amd_smbus {
namespace {

constexpr uint32_t kStatus = 0x00, kControl = 0x02, kAddress = 0x04, kData = 0x06, kCommand = 0x08;
constexpr uint16_t kProtocolError = 0x0004, kHostBusy = 0x0008, kBusBusy = 0x0800;
constexpr SmbusStatusBit kErrorBits[] = {{kProtocolError, "protocol error (no acknowledge)"}};
constexpr uint16_t kProtocolMask = 0x0007, kStart = 0x0008, kClearAll = 0x0037;
constexpr uint16_t kByteData = 0x0002, kWordData = 0x0003;
constexpr int kPolls = 100;

// Runs one transaction; false on a time-out or a protocol error (no acknowledge).
bool Transact(uint8_t address, uint8_t command, uint16_t protocol, const uint8_t* value) {
    SmbusOut8(kCommand, command);
    SmbusOut8(kAddress, address);
    if (value) SmbusOut8(kData, *value);
    // The protocol field is replaced: OR-ing it into the old value would turn a byte write
    // after a word read into a word write.
    uint16_t w = SmbusIn16(kControl);
    SmbusOut16(kControl, static_cast<uint16_t>((w & ~kProtocolMask) | protocol));
    uint32_t s = 0;
    if (!SmbusWaitStatus(kStatus, 16, kPolls, 1, [](uint32_t v) { return !(v & (kHostBusy | kBusBusy)); }, &s))
        return false;
    w = SmbusIn16(kControl);
    SmbusOut16(kControl, w | kStart);
    if (!SmbusWaitStatus(kStatus, 16, kPolls, 1, [](uint32_t v) { return !(v & kHostBusy); }, &s)) return false;
    // The error bit is taken from this reading too: clearing the status below would
    // otherwise hide the error of a transaction that already ended.
    const uint16_t ended = SmbusIn16(kStatus);
    SmbusOut16(kStatus, ended | kClearAll);
    SmbusSleep(2);
    if (!SmbusWaitStatus(kStatus, 16, kPolls + 1, 1, [](uint32_t v) { return !(v & kHostBusy); }, &s)) return false;
    return !SmbusRaised(s | ended, kErrorBits);
}

}  // namespace
}  // namespace amd_smbus

int AmdReadByte(uint8_t address, uint8_t command, uint8_t* value) {
    if (!amd_smbus::Transact(address, command, amd_smbus::kByteData, nullptr)) return 0;
    *value = SmbusIn8(amd_smbus::kData);
    return 1;
}

int AmdReadWord(uint8_t address, uint8_t command, uint8_t* low, uint8_t* high) {
    if (!amd_smbus::Transact(address, command, amd_smbus::kWordData, nullptr)) return 0;
    uint16_t w = SmbusIn16(amd_smbus::kData);
    *low = static_cast<uint8_t>(w & 0xFF);
    *high = static_cast<uint8_t>(w >> 8);
    return 1;
}

int AmdWriteByte(uint8_t address, uint8_t command, uint8_t value) {
    return amd_smbus::Transact(address, command, amd_smbus::kByteData, &value) ? 1 : 0;
}

const SmbusRoutineSet kAmdRoutines = {AmdReadByte, AmdReadWord, nullptr, AmdWriteByte, nullptr, nullptr};
