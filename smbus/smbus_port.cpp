/*
 * Turns register offsets into port requests: each accessor hands a CDriver member function to one
 * of two helpers, which add g_smbusBase and call it on g_driver. Both globals are looked up at
 * each access, so they must suit the current host before a transfer starts. The last two functions
 * turn a bad status into the failure detail.
 */
#include "smbus/smbus_port.h"

#include <string>

#include "hw/failure_cause.h"
#include "pci/pci_bus.h"
#include "platform/os.h"
#include "smbus/smbus.h"

namespace {

// A failed request reads all ones, like a port nobody decodes.
template <class T>
T PortIn(uint32_t offset, int (CDriver::*read)(uint32_t, T*)) {
    constexpr T kNobody = static_cast<T>(~T{0});
    T value = kNobody;
    // Callers cannot tell this from a register that really holds 0xFF. A status poll sees its end
    // and error bits set together, so the transfer fails at once.
    if (!g_driver || !(g_driver->*read)(g_smbusBase + offset, &value)) return kNobody;
    return value;
}

void PortOut(uint32_t offset, uint32_t value, int (CDriver::*write)(uint32_t, uint32_t)) {
    if (g_driver) (g_driver->*write)(g_smbusBase + offset, value);
}

}  // namespace

uint8_t SmbusIn8(uint32_t offset) { return PortIn(offset, &CDriver::ReadPortByte); }

void SmbusOut8(uint32_t offset, uint8_t value) { PortOut(offset, value, &CDriver::WritePortByte); }

uint16_t SmbusIn16(uint32_t offset) { return PortIn(offset, &CDriver::ReadPortWord); }

void SmbusOut16(uint32_t offset, uint16_t value) { PortOut(offset, value, &CDriver::WritePortWord); }

void SmbusSleep(uint32_t milliseconds) { Os().Sleep(milliseconds); }

bool SmbusRaised(uint32_t status, const SmbusStatusBit* bits, size_t count) {
    std::string names;
    for (size_t i = 0; i < count; ++i) {
        if (!(status & bits[i].bit)) continue;
        if (!names.empty()) names += ", ";
        names += bits[i].name;
    }
    if (names.empty()) return false;
    NoteFailureDetail("the host raised %s (status 0x%02X)", names.c_str(), status);
    return true;
}

void NoteSmbusTimeOut(uint32_t status, int readings) {
    NoteFailureDetail("the host status stayed 0x%02X through %d readings", status, readings);
}
