/*
 * Plays the simple protocols onto the segment up to the last data byte, stopping at the first byte
 * not acknowledged and leaving the stop to the caller.
 */
#include "sim/smbus_host_wire.h"

bool CSmbusHostWire::Simple(int protocol, uint8_t addressByte, bool read, uint8_t command, uint8_t* data, bool pec) {
    if (protocol == 0) return Start(addressByte, read);
    if (protocol == 1 && read) {
        if (!Start(addressByte, true)) return false;
        data[0] = Read(!pec);
        return true;
    }
    if (!read) {
        bool ok = StartWrite(addressByte, command);
        if (ok && protocol >= 2) ok = Write(data[0]);
        if (ok && protocol == 3) ok = Write(data[1]);
        // crc covers the address, command and data only if Begin ran before the start.
        if (ok && pec) ok = Write(crc);
        return ok;
    }
    if (!StartRead(addressByte, command)) return false;
    // The low byte of a word is acknowledged because the high byte follows it.
    data[0] = Read(protocol == 2 && !pec);
    if (protocol == 3) data[1] = Read(!pec);
    return true;
}
