// The transfer routines a controller family supplies behind CSmbus. Each gets the address
// byte already formed (7-bit address and direction bit), the command byte and its data.
// Results: nonzero for success; a block read returns the byte count (0..32).
#pragma once

#include <cstdint>

using SmbusReadByteRoutine = int (*)(uint8_t address, uint8_t command, uint8_t* value);
using SmbusReadWordRoutine = int (*)(uint8_t address, uint8_t command, uint8_t* low, uint8_t* high);
using SmbusReadBlockRoutine = int (*)(uint8_t address, uint8_t command, uint8_t* buffer);
using SmbusWriteByteRoutine = int (*)(uint8_t address, uint8_t command, uint8_t value);
using SmbusWriteWordRoutine = int (*)(uint8_t address, uint8_t command, uint8_t low, uint8_t high);
using SmbusWriteBlockRoutine = int (*)(uint8_t address, uint8_t command, const uint8_t* buffer, int length);

// One family's set; a null entry is an operation the family does not offer.
struct SmbusRoutineSet {
    SmbusReadByteRoutine readByte;
    SmbusReadWordRoutine readWord;
    SmbusReadBlockRoutine readBlock;
    SmbusWriteByteRoutine writeByte;
    SmbusWriteWordRoutine writeWord;
    SmbusWriteBlockRoutine writeBlock;
};

// The largest block an SMBus block transfer carries.
constexpr int kSmbusBlockMax = 32;
