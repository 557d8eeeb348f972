/*
 * Tells the index byte from data by a flag that a write start sets; a read start keeps the index.
 */
#include "sim/smbus_register_file.h"

bool CSimRegisterFile::Start(bool read) {
    expectIndex = !read;
    return true;
}

bool CSimRegisterFile::Write(uint8_t byte) {
    if (expectIndex) {
        index = byte;
        expectIndex = false;
    } else {
        registers[index++] = byte;
    }
    return true;
}

uint8_t CSimRegisterFile::Read(bool) { return registers[index++]; }
