// ALi M7101 power-management SMBus host: byte reads and writes.
#pragma once

#include "smbus/smbus_routines.h"

int AliReadByte(uint8_t address, uint8_t command, uint8_t* value);
int AliWriteByte(uint8_t address, uint8_t command, uint8_t value);

extern const SmbusRoutineSet kAliRoutines;
