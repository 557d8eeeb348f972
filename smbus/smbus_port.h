// Host register access for the transfer routines: I/O ports at g_smbusBase plus an offset,
// each one a request to the hardware access service, and the bounded status polls.
#pragma once

#include <cstddef>
#include <cstdint>

uint8_t SmbusIn8(uint32_t offset);
void SmbusOut8(uint32_t offset, uint8_t value);
uint16_t SmbusIn16(uint32_t offset);
void SmbusOut16(uint32_t offset, uint16_t value);
void SmbusSleep(uint32_t milliseconds);

// A named bit of a host's status register, for the cause of a failed transfer.
struct SmbusStatusBit {
    uint32_t bit;
    const char* name;
};

// True when status shows any of bits; the cause then names them.
bool SmbusRaised(uint32_t status, const SmbusStatusBit* bits, size_t count);
template <size_t N> bool SmbusRaised(uint32_t status, const SmbusStatusBit (&bits)[N]) {
    return SmbusRaised(status, bits, N);
}
// The cause of a status poll that ran out.
void NoteSmbusTimeOut(uint32_t status, int readings);

// Reads the status register (8 or 16 bits at offset) until done(status) holds, sleeping
// sleepMs after each reading that does not satisfy it, for at most readings readings.
// *status is the last reading. False when the readings ran out.
template <class Done>
bool SmbusWaitStatus(uint32_t offset, int width, int readings, uint32_t sleepMs, Done done, uint32_t* status) {
    for (int i = 0; i < readings; ++i) {
        *status = width == 16 ? SmbusIn16(offset) : SmbusIn8(offset);
        if (done(*status)) return true;
        SmbusSleep(sleepMs);
    }
    NoteSmbusTimeOut(*status, readings);
    return false;
}
