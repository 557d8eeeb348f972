// SiS 96x SMBus host: byte, word and block transfers (blocks move in chunks of 8 bytes).
#pragma once

#include "smbus/smbus_routines.h"

int SisReadByte(uint8_t address, uint8_t command, uint8_t* value);
int SisReadWord(uint8_t address, uint8_t command, uint8_t* low, uint8_t* high);
int SisReadBlock(uint8_t address, uint8_t command, uint8_t* buffer);
int SisWriteByte(uint8_t address, uint8_t command, uint8_t value);
int SisWriteWord(uint8_t address, uint8_t command, uint8_t low, uint8_t high);
int SisWriteBlock(uint8_t address, uint8_t command, const uint8_t* buffer, int length);

extern const SmbusRoutineSet kSisRoutines;
