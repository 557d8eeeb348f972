/*
 * Holds a constant table that turns a PCI vendor and device id into the recipe for one SMBus host:
 * how to enable it, where its I/O base comes from and which routine set drives it. The code here
 * touches no hardware; it only hands out pointers to rows, and the caller carries the steps out. A
 * base is usually a masked configuration dword plus an offset: for an AMD row, a register 0x58
 * reading of 0xDD01 gives (0xDD01 & 0xFFF0) + 0xE0 = 0xDDE0.
 */
#include "smbus/smbus_controllers.h"

#include <iterator>

#include "smbus/smbus_ali.h"
#include "smbus/smbus_amd.h"
#include "smbus/smbus_intel.h"
#include "smbus/smbus_nvidia.h"
#include "smbus/smbus_sis.h"

namespace {

using R = SmbusSwitchRule;
using B = SmbusBaseRule;
using O = SmbusOutcome;

// Byte 0 marks the step as absent. That value is free for the purpose because PCI configuration
// offset 0 holds the vendor id, never an enable bit.
constexpr SmbusSetAndCheck kNoCheck = {0, 0, 0, 0};
// Host configuration (HOSTC) bit 0: host enable, with the SMI routing bit beside it.
constexpr SmbusSetAndCheck kIchHost = {0x40, 0, 0x40, 0x03};
// The byte tested and the dword written must name the same bit, or the second reading could not
// see the change. Here byte 0xD2 is the third byte of dword 0xD0, so its bit 0 is dword bit 16,
// mask 0x10000. In the AMD entry below, bit 7 of byte 0x41 is likewise bit 15 of dword 0x40, mask
// 0x8000.
constexpr SmbusSetAndCheck kPiix4Host = {0xD2, 0, 0xD0, 0x10000};
// The AMD PM function's I/O enable.
constexpr SmbusSetAndCheck kAmdPmIo = {0x41, 7, 0x40, 0x8000};

// The three Intel sets share their byte and word routines and differ only in the block pair, so
// the letter chosen for a row affects block transfers alone. Set A moves a block byte by byte and
// ends a read by waiting for the host to go idle.
constexpr const SmbusRoutineSet* kA = &kIntelRoutinesA;
// Set B also goes byte by byte, but writes zero to the auxiliary control register before and after
// each block, so it belongs only on hosts that have that register.
constexpr const SmbusRoutineSet* kB = &kIntelRoutinesB;
// Set C moves the whole block through the host's buffer in a single transaction instead of
// handling each byte.
constexpr const SmbusRoutineSet* kC = &kIntelRoutinesC;

// Sorted by vendor and device (a test keeps them so); the order means nothing to the walk,
// which looks each PCI function up by its ids.
constexpr SmbusControllerRow kRows[] = {
    // chip                      vendor  device  I/O on  set and check  rule     base     reg   reg2  mask    add    routines          outcome
    {"ATI IXP SB200",            0x1002, 0x4353, true,  kNoCheck,   R::None, B::Dword, 0x10, 0,    0xFFF0, 0,    kC,               O::Found},
    {"ATI IXP SB400",            0x1002, 0x4372, true,  kNoCheck,   R::None, B::Dword, 0x10, 0,    0xFFF0, 0,    kC,               O::Found},
    {"AMD-755 (Cobra)",          0x1022, 0x7403, true,  kAmdPmIo,   R::None, B::Dword, 0x58, 0,    0xFFF0, 0xE0, &kAmdRoutines,    O::Found},
    {"AMD-756 (Viper)",          0x1022, 0x740B, true,  kAmdPmIo,   R::None, B::Dword, 0x58, 0,    0xFFF0, 0xE0, &kAmdRoutines,    O::Found},
    {"AMD-768 (Opus)",           0x1022, 0x7443, true,  kAmdPmIo,   R::None, B::Dword, 0x58, 0,    0xFFF0, 0xE0, &kAmdRoutines,    O::Found},
    {"AMD-8111 SMBus 2.0",       0x1022, 0x746A, false, kNoCheck,   R::None, B::None,  0,    0,    0,      0,    nullptr,          O::Found},
    {"SiS961/962/963 SMBus",     0x1039, 0x0016, true,  kNoCheck,   R::None, B::Dword, 0x20, 0,    0xFFE0, 0,    &kSisRoutines,    O::Found},
    {"SiS964 LPC",               0x1039, 0x0964, false, kNoCheck,   R::None, B::Dword, 0x74, 0,    0xFFF0, 0xE0, &kSisRoutines,    O::WalkOn},
    {"SiS965 LPC",               0x1039, 0x0965, false, kNoCheck,   R::None, B::Dword, 0x74, 0,    0xFFF0, 0xD0, &kSisRoutines,    O::WalkOn},
    {"SiS966 LPC",               0x1039, 0x0966, false, kNoCheck,   R::None, B::Dword, 0x74, 0,    0xFFF0, 0xD0, &kSisRoutines,    O::WalkOn},
    {"ALi M7101 PMU",            0x10B9, 0x7101, false, kNoCheck,   R::Ali,  B::Rule,  0,    0,    0,      0,    &kAliRoutines,    O::Found},
    {"nVidia MCP04",             0x10DE, 0x0034, true,  kNoCheck,   R::None, B::Dual,  0x50, 0x54, 0xFFFC, 0,    &kNvidiaRoutines, O::Found},
    {"nVidia CK804",             0x10DE, 0x0052, true,  kNoCheck,   R::None, B::Dual,  0x50, 0x54, 0xFFFC, 0,    &kNvidiaRoutines, O::Found},
    {"nVidia nForce2",           0x10DE, 0x0064, true,  kNoCheck,   R::None, B::Dual,  0x50, 0x54, 0xFFFC, 0,    &kNvidiaRoutines, O::Found},
    {"nVidia nForce2 Ultra 400", 0x10DE, 0x0084, true,  kNoCheck,   R::None, B::Dual,  0x50, 0x54, 0xFFFC, 0,    &kNvidiaRoutines, O::Found},
    {"nVidia nForce3",           0x10DE, 0x00D4, true,  kNoCheck,   R::None, B::Dual,  0x50, 0x54, 0xFFFC, 0,    &kNvidiaRoutines, O::Found},
    {"nVidia nForce3 250Gb",     0x10DE, 0x00E4, true,  kNoCheck,   R::None, B::Dual,  0x50, 0x54, 0xFFFC, 0,    &kNvidiaRoutines, O::Found},
    {"nVidia nForce",            0x10DE, 0x01B4, true,  kNoCheck,   R::None, B::Dual,  0x10, 0x14, 0xFFFC, 0,    &kNvidiaRoutines, O::Found},
    {"VIA VT82C596",             0x1106, 0x3050, false, kNoCheck,   R::Via1, B::Rule,  0,    0,    0,      0,    kC,               O::Found},
    {"VIA VT82C686",             0x1106, 0x3057, false, kNoCheck,   R::Via1, B::Rule,  0,    0,    0,      0,    kC,               O::Found},
    {"VIA VT8233",               0x1106, 0x3074, false, kNoCheck,   R::Via2, B::Rule,  0,    0,    0,      0,    kC,               O::Found},
    {"VIA 3086",                 0x1106, 0x3086, false, kNoCheck,   R::Via1, B::Rule,  0,    0,    0,      0,    kC,               O::Found},
    {"VIA VT8233A",              0x1106, 0x3147, false, kNoCheck,   R::Via2, B::Rule,  0,    0,    0,      0,    kC,               O::Found},
    {"VIA VT8235",               0x1106, 0x3177, false, kNoCheck,   R::Via2, B::Rule,  0,    0,    0,      0,    kC,               O::Found},
    {"VIA VT8237",               0x1106, 0x3227, false, kNoCheck,   R::Via2, B::Rule,  0,    0,    0,      0,    kC,               O::Found},
    {"ServerWorks OSB4",         0x1166, 0x0200, false, kNoCheck,   R::None, B::None,  0,    0,    0,      0,    nullptr,          O::Found},
    {"ServerWorks CSB5",         0x1166, 0x0201, false, kNoCheck,   R::None, B::None,  0,    0,    0,      0,    nullptr,          O::Found},
    {"Intel 82801AA (ICH)",      0x8086, 0x2413, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kA,               O::Found},
    {"Intel 82801AB (ICH0)",     0x8086, 0x2423, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kA,               O::Found},
    {"Intel 82801BA (ICH2)",     0x8086, 0x2443, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kA,               O::Found},
    {"Intel 82801CA (ICH3)",     0x8086, 0x2483, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kB,               O::Found},
    {"Intel 82801DB (ICH4)",     0x8086, 0x24C3, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kA,               O::Found},
    {"Intel 82801EB (ICH5)",     0x8086, 0x24D3, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kB,               O::Found},
    {"Intel 6300ESB",            0x8086, 0x25A4, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kB,               O::Found},
    {"Intel 82801FB (ICH6)",     0x8086, 0x266A, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kB,               O::Found},
    {"Intel 82801G (ICH7)",      0x8086, 0x27DA, true,  kIchHost,   R::None, B::Dword, 0x20, 0,    0xFFF0, 0,    kB,               O::Found},
    {"Intel 82371AB (PIIX4)",    0x8086, 0x7113, false, kPiix4Host, R::None, B::Dword, 0x90, 0,    0xFFF0, 0,    kA,               O::Found},
};

}  // namespace

// Returns a pointer into the constant table, valid for the whole run and not to be freed. A row
// that is found can still have null routines, as for 0x1022/0x746A, so a caller must test that
// field as well as the pointer before binding. For 0x8086/0x7113 the result is the PIIX4 row, with
// its base in register 0x90.
const SmbusControllerRow* FindSmbusController(int vendorId, int deviceId) {
    for (const SmbusControllerRow& row : kRows) {
        // Both ids must match, since a device id has meaning only within its vendor. The first
        // match wins, so a second row with the same pair would never be reached.
        if (row.vendorId == vendorId && row.deviceId == deviceId) return &row;
    }
    // Ids outside 0 to 0xFFFF end up here too, because the 16-bit fields are compared as int.
    return nullptr;
}

// count must not be null, as it is written unconditionally. Its value comes from the array itself,
// so adding or removing a row needs no change here.
const SmbusControllerRow* SmbusControllerRows(int* count) {
    *count = static_cast<int>(std::size(kRows));
    // Points at the first row; valid indexes run from 0 to *count - 1.
    return kRows;
}
