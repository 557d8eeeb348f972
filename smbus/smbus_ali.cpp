/*
 * Runs byte transfers on the ALi host through one shared transaction: clear the status, wait for
 * idle, load the registers, start, wait for the end. The read and write entry points add only the
 * data byte's handling, and kAliRoutines bundles both into a routine set.
 */
#include "smbus/smbus_ali.h"

#include "smbus/smbus_port.h"

namespace ali_smbus {
namespace {

constexpr uint32_t kStatus = 0x00, kProtocol = 0x01, kStart = 0x02, kAddress = 0x03, kData0 = 0x04,
                   kCommand = 0x07;
constexpr uint32_t kIdle = 0x04, kHostBusy = 0x08, kDone = 0x10;
constexpr uint32_t kDeviceError = 0x20, kCollision = 0x40, kFailed = 0x80;
constexpr SmbusStatusBit kErrorBits[] = {
    {kDeviceError, "device error"}, {kCollision, "bus collision"}, {kFailed, "failed transaction"}};
constexpr uint8_t kByteData = 0x20;
constexpr int kPolls = 100;

// A null value means a read, and the data register is then not written. Both directions send the
// same protocol byte, so address must already carry the read/write bit.
bool Transact(uint8_t address, uint8_t command, const uint8_t* value) {
    SmbusIn8(kStatus);
    SmbusOut8(kStatus, 0xFF);
    uint32_t s = 0;
    if (!SmbusWaitStatus(kStatus, 8, kPolls, 1, [](uint32_t v) { return (v & kIdle) != 0; }, &s)) return false;
    SmbusOut8(kAddress, address);
    SmbusOut8(kProtocol, kByteData);
    SmbusOut8(kCommand, command);
    if (value) SmbusOut8(kData0, *value);
    s = SmbusIn8(kStatus);
    if (s & kDone) SmbusOut8(kStatus, static_cast<uint8_t>(s));
    SmbusOut8(kStart, 0xFF);
    if (!SmbusWaitStatus(kStatus, 8, kPolls, 1, [](uint32_t v) { return !(v & kHostBusy) || (v & kIdle); }, &s))
        return false;
    // The host ends a refused transfer too; its error bits say so.
    return !SmbusRaised(s, kErrorBits);
}

}  // namespace
}  // namespace ali_smbus

int AliReadByte(uint8_t address, uint8_t command, uint8_t* value) {
    // On failure *value stays untouched, because the data register is read only after a successful
    // transaction.
    if (!ali_smbus::Transact(address, command, nullptr)) return 0;
    *value = SmbusIn8(ali_smbus::kData0);
    return 1;
}

int AliWriteByte(uint8_t address, uint8_t command, uint8_t value) {
    return ali_smbus::Transact(address, command, &value) ? 1 : 0;
}

// The word and block slots are null.
const SmbusRoutineSet kAliRoutines = {AliReadByte, nullptr, nullptr, AliWriteByte, nullptr, nullptr};
