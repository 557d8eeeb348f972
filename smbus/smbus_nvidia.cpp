#include "smbus/smbus_nvidia.h"

#include "hw/failure_cause.h"
#include "smbus/smbus_port.h"

namespace nvidia_smbus {
namespace {

constexpr uint32_t kProtocol = 0x00, kStatus = 0x01, kAddress = 0x02, kCommand = 0x03, kData = 0x04;
constexpr uint8_t kDone = 0x80, kErrorCode = 0x1F;
constexpr uint8_t kWriteByteData = 0x06, kReadByteData = 0x07;

// The host needs well under a millisecond; one look now and one after 20 ms. A transfer
// that ended with an error code (no acknowledge, time-out) failed: reporting it as done
// would also keep the caller from trying the other port.
bool Completed() {
    uint8_t s = SmbusIn8(kStatus);
    if (!(s & kDone)) {
        SmbusSleep(20);
        s = SmbusIn8(kStatus);
        if (!(s & kDone)) {
            NoteSmbusTimeOut(s, 2);
            return false;
        }
    }
    if (!(s & kErrorCode)) return true;
    NoteFailureDetail("the host ended with error code 0x%02X", s & kErrorCode);
    return false;
}

}  // namespace
}  // namespace nvidia_smbus

int NvidiaReadByte(uint8_t address, uint8_t command, uint8_t* value) {
    SmbusOut8(nvidia_smbus::kCommand, command);
    SmbusOut8(nvidia_smbus::kAddress, address);
    SmbusOut8(nvidia_smbus::kProtocol, nvidia_smbus::kReadByteData);
    if (!nvidia_smbus::Completed()) return 0;
    *value = SmbusIn8(nvidia_smbus::kData);
    return 1;
}

int NvidiaWriteByte(uint8_t address, uint8_t command, uint8_t value) {
    SmbusOut8(nvidia_smbus::kCommand, command);
    SmbusOut8(nvidia_smbus::kData, value);
    SmbusOut8(nvidia_smbus::kAddress, address);
    SmbusOut8(nvidia_smbus::kProtocol, nvidia_smbus::kWriteByteData);
    return nvidia_smbus::Completed() ? 1 : 0;
}

const SmbusRoutineSet kNvidiaRoutines = {NvidiaReadByte, nullptr, nullptr, NvidiaWriteByte, nullptr, nullptr};
