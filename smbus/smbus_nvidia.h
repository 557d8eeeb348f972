// nVidia nForce SMBus hosts (two ports; CSmbus picks the port): byte reads and writes.
#pragma once

#include "smbus/smbus_routines.h"

int NvidiaReadByte(uint8_t address, uint8_t command, uint8_t* value);
int NvidiaWriteByte(uint8_t address, uint8_t command, uint8_t value);

extern const SmbusRoutineSet kNvidiaRoutines;
