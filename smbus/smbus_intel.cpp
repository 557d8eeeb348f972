#include "smbus/smbus_intel.h"

#include "smbus/smbus_port.h"

namespace intel_smbus {
namespace {

// Host registers.
constexpr uint32_t kStatus = 0x00, kControl = 0x02, kCommand = 0x03, kAddress = 0x04;
constexpr uint32_t kData0 = 0x05, kData1 = 0x06, kBlockData = 0x07, kAuxControl = 0x0D;

// Status bits.
constexpr uint32_t kBusy = 0x01, kInterrupt = 0x02, kDeviceError = 0x04, kCollision = 0x08, kFailed = 0x10;
constexpr uint32_t kByteDone = 0x80;
// The transaction did not go through.
constexpr uint32_t kErrors = kDeviceError | kCollision | kFailed;
constexpr SmbusStatusBit kErrorBits[] = {
    {kDeviceError, "device error"}, {kCollision, "bus collision"}, {kFailed, "failed transaction"}};
// What a transfer leaves behind for the next one to clear.
constexpr uint32_t kTransferBits = kInterrupt | kErrors;

// Host control: protocols (bits 4:2) and flags.
constexpr uint8_t kInterruptEnable = 0x01, kKill = 0x02, kCommandTopBit = 0x10;
constexpr uint8_t kByteData = 0x08, kWordData = 0x0C, kBlock = 0x14, kLastByte = 0x20, kStart = 0x40;

constexpr int kPolls = 100;

bool NotBusy(uint32_t s) { return !(s & kBusy); }
// A block byte is through, or the host gave up on the transaction.
bool ByteDoneOrError(uint32_t s) { return (s & (kByteDone | kErrors)) != 0; }
bool NotBusyOrError(uint32_t s) { return !(s & kBusy) || (s & kErrors); }

void ClearStatusIfSet() {
    uint8_t s = SmbusIn8(kStatus);
    if (s) SmbusOut8(kStatus, s);
}

void StartHost() {
    uint8_t h = SmbusIn8(kControl);
    SmbusOut8(kControl, h | kStart);
}

// A block write's address, command and count; false for a block no transfer carries.
bool AddressBlockWrite(uint8_t address, uint8_t command, const uint8_t* buffer, int length) {
    if (!buffer || length < 1 || length > kSmbusBlockMax) return false;
    SmbusOut8(kAddress, address);
    SmbusOut8(kCommand, command);
    SmbusOut8(kData0, static_cast<uint8_t>(length));
    return true;
}

// Clears the status bits of mask that s shows; returns the status as it reads afterwards
// (s itself when none was set).
uint32_t ClearStatus(uint32_t s, uint32_t mask) {
    if (!(s & mask)) return s;
    SmbusOut8(kStatus, static_cast<uint8_t>(s));
    return SmbusIn8(kStatus);
}

// Byte i (from 1) of a byte-by-byte block: the protocol set, the status left from the byte
// before cleared, and the host started for the first byte.
void StartBlockByte(int i, uint8_t control) {
    SmbusOut8(kControl, control);
    ClearStatus(SmbusIn8(kStatus), i == 1 ? (kByteDone | kBusy | kTransferBits) : kTransferBits);
    if (i == 1) StartHost();
}

// Hands a byte-by-byte block byte back: its byte-done (and any error) cleared.
void AcknowledgeBlockByte(uint32_t s) {
    if (s & (kByteDone | kTransferBits)) SmbusOut8(kStatus, static_cast<uint8_t>(s));
}

// A transfer through the block buffer, started: waits for it, then clears its status.
// False on a time-out; *s is the status it ended with.
bool RunBuffered(uint32_t* s) {
    SmbusOut8(kControl, kBlock);
    ClearStatusIfSet();
    StartHost();
    if (!SmbusWaitStatus(kStatus, 8, kPolls, 1, NotBusy, s)) return false;
    *s = SmbusIn8(kStatus);
    if (*s) SmbusOut8(kStatus, static_cast<uint8_t>(*s));
    return true;
}

// The word-data read both byte and word reads use; the outputs are set by the callers.
int ReadWordData(uint8_t address, uint8_t command) {
    uint32_t s = 0;
    if (!SmbusWaitStatus(kStatus, 8, kPolls, 1, NotBusy, &s)) return 0;
    if (s & kTransferBits) SmbusOut8(kStatus, static_cast<uint8_t>(s));
    SmbusOut8(kAddress, address);
    SmbusOut8(kCommand, command);
    uint8_t h = SmbusIn8(kControl);
    h = static_cast<uint8_t>((h & ~(kInterruptEnable | kKill | kCommandTopBit)) | kWordData);
    SmbusOut8(kControl, h | kStart);
    SmbusSleep(5);
    // One reading now and at most 100 more.
    if (!SmbusWaitStatus(kStatus, 8, kPolls + 1, 1, NotBusy, &s)) return 0;
    // A collision or a killed transaction leaves the data registers as stale as a device
    // error does.
    return SmbusRaised(s, kErrorBits) ? 0 : 1;
}

int WriteData(uint8_t address, uint8_t command, uint8_t protocol, uint8_t low, const uint8_t* high) {
    SmbusOut8(kAddress, address);
    SmbusOut8(kCommand, command);
    SmbusOut8(kData0, low);
    if (high) SmbusOut8(kData1, *high);
    SmbusIn8(kControl);
    SmbusOut8(kControl, protocol);
    uint32_t s = ClearStatus(SmbusIn8(kStatus), kBusy | kTransferBits);
    StartHost();
    if (!SmbusWaitStatus(kStatus, 8, kPolls, 1, NotBusy, &s)) return 0;
    s = SmbusIn8(kStatus);
    const bool failed = SmbusRaised(s, kErrorBits);
    ClearStatus(s, kBusy | kTransferBits);
    // The error bits are cleared for the next transfer, and reported: a write nobody
    // acknowledged did not happen.
    return failed ? 0 : 1;
}

// Byte-by-byte block read. lastByBusy: pair A waits for the host to go idle on the last
// byte; pair B waits for its byte-done like the others, then for the interrupt.
int ReadBlockByBytes(uint8_t address, uint8_t command, uint8_t* buffer, bool lastByBusy) {
    int count = kSmbusBlockMax;
    SmbusOut8(kAddress, address);
    SmbusOut8(kCommand, command);
    for (int i = 1; i <= count; ++i) {
        StartBlockByte(i, i == count ? (kBlock | kLastByte) : kBlock);
        uint32_t s = 0;
        const bool waitIdle = lastByBusy && i >= count;
        bool seen = waitIdle ? SmbusWaitStatus(kStatus, 8, kPolls, 1, NotBusyOrError, &s)
                             : SmbusWaitStatus(kStatus, 8, kPolls, 1, ByteDoneOrError, &s);
        if (!seen || SmbusRaised(s, kErrorBits)) return 0;
        if (i == 1) {
            count = SmbusIn8(kData0);
            if (count > kSmbusBlockMax) count = kSmbusBlockMax;
        }
        buffer[i - 1] = SmbusIn8(kBlockData);
        AcknowledgeBlockByte(s);
        SmbusIn8(kStatus);
    }
    if (!lastByBusy) {
        uint32_t s = 0;
        if (!SmbusWaitStatus(kStatus, 8, kPolls, 1, [](uint32_t v) { return (v & (kInterrupt | kErrors)) != 0; }, &s))
            return 0;
        SmbusOut8(kStatus, static_cast<uint8_t>(s));
        if (SmbusRaised(s, kErrorBits)) return 0;
    }
    return count;
}

// Byte-by-byte block write: the host sends address, command, count and the first byte, then
// one byte each time its byte-done is cleared. Every byte's acknowledgement is waited for,
// the last one too, so a byte the device refused is reported.
int WriteBlockByBytes(uint8_t address, uint8_t command, const uint8_t* buffer, int length) {
    if (!AddressBlockWrite(address, command, buffer, length)) return 0;
    SmbusOut8(kBlockData, buffer[0]);
    for (int i = 1; i <= length; ++i) {
        StartBlockByte(i, kBlock);
        uint32_t s = 0;
        if (!SmbusWaitStatus(kStatus, 8, kPolls, 1, ByteDoneOrError, &s) || SmbusRaised(s, kErrorBits)) {
            AcknowledgeBlockByte(s);
            return 0;
        }
        if (i < length) SmbusOut8(kBlockData, buffer[i]);
        AcknowledgeBlockByte(s);
        SmbusIn8(kStatus);
    }
    return length;
}

}  // namespace
}  // namespace intel_smbus

int IntelReadByte(uint8_t address, uint8_t command, uint8_t* value) {
    *value = 0;
    SmbusIn8(intel_smbus::kAddress);
    SmbusIn8(intel_smbus::kCommand);
    SmbusIn8(intel_smbus::kControl);
    uint8_t s = SmbusIn8(intel_smbus::kStatus);
    if (s & (intel_smbus::kBusy | intel_smbus::kTransferBits))
        SmbusOut8(intel_smbus::kStatus, s & (intel_smbus::kBusy | intel_smbus::kTransferBits));
    if (!intel_smbus::ReadWordData(address, command)) return 0;
    *value = SmbusIn8(intel_smbus::kData0);
    SmbusIn8(intel_smbus::kData1);
    return 1;
}

int IntelReadWord(uint8_t address, uint8_t command, uint8_t* low, uint8_t* high) {
    *low = 0;
    *high = 0;
    if (!intel_smbus::ReadWordData(address, command)) return 0;
    *low = SmbusIn8(intel_smbus::kData0);
    *high = SmbusIn8(intel_smbus::kData1);
    return 1;
}

int IntelWriteByte(uint8_t address, uint8_t command, uint8_t value) {
    return intel_smbus::WriteData(address, command, intel_smbus::kByteData, value, nullptr);
}

int IntelWriteWord(uint8_t address, uint8_t command, uint8_t low, uint8_t high) {
    return intel_smbus::WriteData(address, command, intel_smbus::kWordData, low, &high);
}

int IntelReadBlockA(uint8_t address, uint8_t command, uint8_t* buffer) {
    return intel_smbus::ReadBlockByBytes(address, command, buffer, true);
}

int IntelWriteBlockA(uint8_t address, uint8_t command, const uint8_t* buffer, int length) {
    return intel_smbus::WriteBlockByBytes(address, command, buffer, length);
}

// Bit 0 of the auxiliary control register appends and checks a packet error code, bit 1
// switches to the 32-byte buffer; the clock chips know neither, so both are kept off for
// the byte-by-byte transfer and afterwards.
int IntelReadBlockB(uint8_t address, uint8_t command, uint8_t* buffer) {
    SmbusOut8(intel_smbus::kAuxControl, 0x00);
    int result = intel_smbus::ReadBlockByBytes(address, command, buffer, false);
    SmbusOut8(intel_smbus::kAuxControl, 0x00);
    return result;
}

int IntelWriteBlockB(uint8_t address, uint8_t command, const uint8_t* buffer, int length) {
    SmbusOut8(intel_smbus::kAuxControl, 0x00);
    int result = intel_smbus::WriteBlockByBytes(address, command, buffer, length);
    SmbusOut8(intel_smbus::kAuxControl, 0x00);
    return result;
}

int IntelReadBlockC(uint8_t address, uint8_t command, uint8_t* buffer) {
    SmbusOut8(intel_smbus::kAddress, address);
    SmbusOut8(intel_smbus::kCommand, command);
    uint32_t s = 0;
    if (!intel_smbus::RunBuffered(&s)) return 0;
    // A refused transfer leaves the count and the buffer from some earlier one.
    if (SmbusRaised(s, intel_smbus::kErrorBits)) return 0;
    int count = SmbusIn8(intel_smbus::kData0);
    if (count > kSmbusBlockMax) count = kSmbusBlockMax;
    SmbusIn8(intel_smbus::kControl);  // back to the start of the block buffer
    for (int i = 0; i < count; ++i) buffer[i] = SmbusIn8(intel_smbus::kBlockData);
    return count;
}

int IntelWriteBlockC(uint8_t address, uint8_t command, const uint8_t* buffer, int length) {
    if (!intel_smbus::AddressBlockWrite(address, command, buffer, length)) return 0;
    SmbusIn8(intel_smbus::kControl);
    for (int i = 0; i < length; ++i) SmbusOut8(intel_smbus::kBlockData, buffer[i]);
    uint32_t s = 0;
    if (!intel_smbus::RunBuffered(&s)) return 0;
    return SmbusRaised(s, intel_smbus::kErrorBits) ? 0 : length;
}

const SmbusRoutineSet kIntelRoutinesA = {IntelReadByte,  IntelReadWord,  IntelReadBlockA,
                                         IntelWriteByte, IntelWriteWord, IntelWriteBlockA};
const SmbusRoutineSet kIntelRoutinesB = {IntelReadByte,  IntelReadWord,  IntelReadBlockB,
                                         IntelWriteByte, IntelWriteWord, IntelWriteBlockB};
const SmbusRoutineSet kIntelRoutinesC = {IntelReadByte,  IntelReadWord,  IntelReadBlockC,
                                         IntelWriteByte, IntelWriteWord, IntelWriteBlockC};
