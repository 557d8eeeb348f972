// Intel-style host controllers (82371AB, the 82801 series, and the same register set on VIA
// and ATI south bridges): byte and word transfers, and the three block pairs.
#pragma once

#include "smbus/smbus_routines.h"

int IntelReadByte(uint8_t address, uint8_t command, uint8_t* value);
int IntelReadWord(uint8_t address, uint8_t command, uint8_t* low, uint8_t* high);
int IntelWriteByte(uint8_t address, uint8_t command, uint8_t value);
int IntelWriteWord(uint8_t address, uint8_t command, uint8_t low, uint8_t high);

// Pair A: byte by byte (82801AA/AB/BA/DB, 82371AB).
int IntelReadBlockA(uint8_t address, uint8_t command, uint8_t* buffer);
int IntelWriteBlockA(uint8_t address, uint8_t command, const uint8_t* buffer, int length);
// Pair B: byte by byte with the auxiliary control register put in a known state (ICH3 and later).
int IntelReadBlockB(uint8_t address, uint8_t command, uint8_t* buffer);
int IntelWriteBlockB(uint8_t address, uint8_t command, const uint8_t* buffer, int length);
// Pair C: the 32-byte host block buffer (VIA and ATI).
int IntelReadBlockC(uint8_t address, uint8_t command, uint8_t* buffer);
int IntelWriteBlockC(uint8_t address, uint8_t command, const uint8_t* buffer, int length);

extern const SmbusRoutineSet kIntelRoutinesA;
extern const SmbusRoutineSet kIntelRoutinesB;
extern const SmbusRoutineSet kIntelRoutinesC;
