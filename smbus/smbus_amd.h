// AMD 756/766/768 power-management SMBus host (16-bit registers at the PM I/O base + 0xE0):
// byte and word reads, byte writes.
#pragma once

#include "smbus/smbus_routines.h"

int AmdReadByte(uint8_t address, uint8_t command, uint8_t* value);
int AmdReadWord(uint8_t address, uint8_t command, uint8_t* low, uint8_t* high);
int AmdWriteByte(uint8_t address, uint8_t command, uint8_t value);

extern const SmbusRoutineSet kAmdRoutines;
