// The SMBus host controllers CSmbus recognises among the PCI functions: one row per
// (vendor, device), with the steps that switch the controller on, where its host registers
// lie and which transfer routines drive it.
#pragma once

#include <cstdint>

#include "smbus/smbus_routines.h"

// Steps that need more than the common "I/O on" and "set and check".
enum class SmbusSwitchRule : uint8_t { None, Via1, Via2, Ali };

enum class SmbusBaseRule : uint8_t {
    None,   // the row binds nothing
    Dword,  // (dword reg & mask) + add
    Dual,   // two ports: dword reg and dword reg2, each & mask
    Rule,   // the switch rule computes it
};

// Read byte `byte`; if bit `bit` is clear, OR `mask` into dword `dword` and write it back;
// read the byte again; still clear: the controller cannot be switched on.
struct SmbusSetAndCheck {
    uint8_t byte;  // 0: no such step
    uint8_t bit;
    uint8_t dword;
    uint32_t mask;
};

enum class SmbusOutcome : uint8_t { Found, WalkOn };

struct SmbusControllerRow {
    const char* chip;  // the south bridge or function the ids belong to
    uint16_t vendorId;
    uint16_t deviceId;
    bool ioOn;
    SmbusSetAndCheck check;
    SmbusSwitchRule rule;
    SmbusBaseRule base;
    uint8_t baseReg;
    uint8_t baseReg2;
    uint32_t baseMask;
    uint32_t baseAdd;
    const SmbusRoutineSet* routines;  // null: recognised, no transfer protocol
    SmbusOutcome outcome;
};

// The row for a PCI function, or null.
const SmbusControllerRow* FindSmbusController(int vendorId, int deviceId);
// Every row, for the tests that walk the table.
const SmbusControllerRow* SmbusControllerRows(int* count);
