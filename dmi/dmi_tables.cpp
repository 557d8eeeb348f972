/*
 * Turns SMBIOS codes into display text, bus classes or plain numbers. The rows are constants
 * private to this unit; callers see the name and number tables as spans and pass one to a lookup,
 * while the slot table is reached through DmiLookupSlot alone. Each lookup scans from the front
 * and reports an unlisted code as null or -1, so a decoder can tell it from a real answer. Results
 * point into static storage, so they stay valid for the whole run and must not be freed.
 */
#include "dmi/dmi_tables.h"

namespace {

// Codes 1 and 2, which SMBIOS uses for Other and Unknown, have no row and look up as null. The
// code must come without the chassis-lock flag in bit 7: a lockable desktop's 0x83 is 131 and
// matches nothing.
constexpr DmiCodeName kChassis[] = {
    {3, "Desktop"},
    {4, "Low Profile Desktop"},
    {5, "Pizza Box"},
    {6, "Mini Tower"},
    {7, "Tower"},
    {8, "Portable"},
    {9, "LapTop"},
    {10, "Notebook"},
    {11, "HandHeld"},
    {12, "Docking Station"},
    {13, "All In One"},
    {14, "SubNotebook"},
    {15, "Space Saving"},
    {16, "Lunch Box"},
    {17, "Main Server Chassis"},
    {18, "Expansion Chassis"},
    {19, "Sub Chassis"},
    {20, "Bus Expansion Chassis"},
    {21, "Peripheral Chassis"},
    {22, "RAID Chassis"},
    {23, "Rack Mount Chassis"},
    {24, "Sealed-case PC"},
    {25, "Multi-system"},
};

// Starts at 4 because the SMBIOS code 3 (None) has no row: a structure without error detection
// gives null, not a text.
constexpr DmiCodeName kErrorDetection[] = {
    {4, "8-bit parity"},
    {5, "32-bit ECC"},
    {6, "64-bit ECC"},
    {7, "128-bit ECC"},
    {8, "CRC"},
};

// The codes jump from 33 to 160, so a row's position does not give its code and the table has to
// be searched, not indexed: code 160 is the 34th row.
constexpr DmiCodeName kConnectors[] = {
    {1, "Centronics"},
    {2, "Mini Centronics"},
    {3, "Proprietary"},
    {4, "DB-25 male"},
    {5, "DB-25 female"},
    {6, "DB-15 male"},
    {7, "DB-15 female"},
    {8, "DB-9 male"},
    {9, "DB-9 female"},
    {10, "RJ-11"},
    {11, "RJ-45"},
    {12, "50 Pin MiniSCSI"},
    {13, "Mini DIN"},
    {14, "Micro DIN"},
    {15, "PS/2"},
    {16, "Infrared"},
    {17, "HP-HIL"},
    {18, "Access Bus (USB)"},
    {19, "SSA SCSI"},
    {20, "Circular DIN-8 male"},
    {21, "Circular DIN-8 female"},
    {22, "On Board IDE"},
    {23, "On Board Floppy"},
    {24, "9 Pin Dual Inline (pin 10 cut)"},
    {25, "25 Pin Dual Inline (pin 26 cut)"},
    {26, "50 Pin Dual Inline"},
    {27, "68 Pin Dual Inline"},
    {28, "On Board Sound Input From CD-ROM"},
    {29, "Mini Centronics Type-14"},
    {30, "Mini Centronics Type-26"},
    {31, "Mini Jack (headphones)"},
    {32, "BNC"},
    {33, "IEEE 1394"},
    {160, "PC-98"},
    {161, "PC-98 Hireso"},
    {162, "PC-H98"},
    {163, "PC-98 Note"},
    {164, "PC-98 Full"},
};

// Numbered independently of the connectors: 160 is "8251 Compatible" here and "PC-98" there, so
// the connector and port codes of one structure must each go to their own table.
constexpr DmiCodeName kPorts[] = {
    {1, "Parallel Port XT/AT"},
    {2, "Parallel Port PS/2"},
    {3, "Parallel Port ECP"},
    {4, "Parallel Port EPP"},
    {5, "Parallel Port ECP/EPP"},
    {6, "Serial Port XT/AT"},
    {7, "Serial Port 16450"},
    {8, "Serial Port 16550"},
    {9, "Serial Port 16550A"},
    {10, "SCSI Port"},
    {11, "MIDI Port"},
    {12, "Joystick Port"},
    {13, "Keyboard Port"},
    {14, "Mouse Port"},
    {15, "SSA SCSI"},
    {16, "USB"},
    {17, "Firewire (IEEE P1394)"},
    {18, "PCMCIA Type I"},
    {19, "PCMCIA Type II"},
    {20, "PCMCIA Type III"},
    {21, "Cardbus"},
    {22, "Access Bus Port"},
    {23, "SCSI II"},
    {24, "SCSI Wide"},
    {25, "PC-98"},
    {26, "PC-98 Hireso"},
    {27, "PC-H98"},
    {28, "Video Port"},
    {29, "Audio Port"},
    {30, "Modem Port"},
    {31, "Network Port"},
    {160, "8251 Compatible"},
    {161, "8251 FIFO Compatible"},
};

// Bus classes: 1 ISA, 2 MCA, 3 EISA, 4 PCMCIA, 5 VL-VESA, 6 PCI family, 7 AGP family, 8 other.
constexpr DmiSlotType kSlots[] = {
    {3, "ISA", 1},
    {4, "MCA", 2},
    {5, "EISA", 3},
    {6, "PCI", 6},
    {7, "PCMCIA", 4},
    {8, "VL-VESA", 5},
    {9, "Proprietary", 8},
    {10, "Processor Card Slot", 8},
    {11, "Memory Card Slot", 8},
    {12, "I/O Riser Card Slot", 8},
    {13, "NuBus", 8},
    {14, "PCI66", 6},
    {15, "AGP", 7},
    {16, "AGP 2x", 7},
    {17, "AGP 4x", 7},
    {18, "PCI-X", 6},
    {19, "AGP 8x", 7},
    {160, "PC-98/C20", 8},
    {161, "PC/98/C24", 8},
    {162, "PC-98/E", 8},
    {163, "PC-98/Local Bus", 8},
    {164, "PC-98/Card", 8},
};

// The values are bits, so code 5 gives 32. A code outside 3 to 7 gives -1 rather than a width of
// 0.
constexpr DmiCodeValue kSlotWidths[] = {
    {3, 8},
    {4, 16},
    {5, 32},
    {6, 64},
    {7, 128},
};

// 0 is a real answer here, so a caller has to compare the result with -1 to recognise an unlisted
// code, not test it for zero.
constexpr DmiCodeValue kSlotUsage[] = {
    {3, 0},  // available
    {4, 1},  // in use
};

constexpr DmiCodeName kArrayLocations[] = {
    {3, "Motherboard"},
    {4, "ISA Add-on Card"},
    {5, "EISA Add-on Card"},
    {6, "PCI Add-on Card"},
    {7, "MCA Add-on Card"},
    {8, "PCMCIA Add-on Card"},
    {9, "Proprietary Add-on Card"},
    {10, "NuBus"},
    {160, "PC-98/C20 Add-on Card"},
    {161, "PC-98/C24 Add-on Card"},
    {162, "PC-98/E Add-on Card"},
    {163, "PC-98/Local Bus Add-on Card"},
    {164, "PC-98/Card Slot Add-on Card"},
};

constexpr DmiCodeName kArrayUses[] = {
    {3, "System Memory"},
    {4, "Video Memory"},
    {5, "Flash Memory"},
    {6, "Non-volatile RAM"},
    {7, "Cache Memory"},
};

// Unlike kErrorDetection, this table lists code 3, so "no correction" comes back as the text
// "None" and differs from an unlisted code.
constexpr DmiCodeName kArrayErrorCorrection[] = {
    {3, "None"},
    {4, "Parity"},
    {5, "Single-bit ECC"},
    {6, "Multi-bit ECC"},
    {7, "CRC"},
};

constexpr DmiCodeName kFormFactors[] = {
    {3, "SIMM"},
    {4, "SIP"},
    {5, "Chip"},
    {6, "DIP"},
    {7, "ZIP"},
    {8, "Proprietary Card"},
    {9, "DIMM"},
    {10, "TSOP"},
    {11, "Row of chips"},
    {12, "RIMM"},
    {13, "SODIMM"},
    {14, "SRIM"},
};

// A code above 18 gives null, so callers need a fallback for memory types past DDR.
constexpr DmiCodeName kMemoryTypes[] = {
    {3, "DRAM"},
    {4, "EDRAM"},
    {5, "VRAM"},
    {6, "SRAM"},
    {7, "RAM"},
    {8, "ROM"},
    {9, "FLASH"},
    {10, "EEPROM"},
    {11, "FEPROM"},
    {12, "EPROM"},
    {13, "CDRAM"},
    {14, "3DRAM"},
    {15, "SDRAM"},
    {16, "SGRAM"},
    {17, "RDRAM"},
    {18, "DDR"},
};

}  // namespace

// Each span carries its array's row count, so the tables need no end marker and can grow without a
// change elsewhere. A const object at namespace scope would be local to this unit; the extern
// declarations in the header are what make these visible to others.
const std::span<const DmiCodeName> kDmiChassisTypes = kChassis;
const std::span<const DmiCodeName> kDmiErrorDetection = kErrorDetection;
const std::span<const DmiCodeName> kDmiConnectorTypes = kConnectors;
const std::span<const DmiCodeName> kDmiPortTypes = kPorts;
const std::span<const DmiCodeName> kDmiArrayLocations = kArrayLocations;
const std::span<const DmiCodeName> kDmiArrayUses = kArrayUses;
const std::span<const DmiCodeName> kDmiArrayErrorCorrection = kArrayErrorCorrection;
const std::span<const DmiCodeName> kDmiFormFactors = kFormFactors;
const std::span<const DmiCodeName> kDmiMemoryTypes = kMemoryTypes;
const std::span<const DmiCodeValue> kDmiSlotWidths = kSlotWidths;
const std::span<const DmiCodeValue> kDmiSlotUsage = kSlotUsage;

// The first matching row wins, so a code entered twice would show only its earlier name. An empty
// table gives null.
const char* DmiLookup(std::span<const DmiCodeName> table, int code) {
    for (const DmiCodeName& row : table)
        if (row.code == code) return row.name;
    return nullptr;
}

// Hands back the whole row, so name and bus class arrive together: code 15 gives "AGP" and class
// 7. Check for null before reading either.
const DmiSlotType* DmiLookupSlot(int code) {
    for (const DmiSlotType& row : kSlots)
        if (row.code == code) return &row;
    return nullptr;
}

// -1 can mean "not listed" because no value in the two tables is negative; a table with negative
// values would need another signal. Code 6 in the width table gives 64, code 8 gives -1.
int DmiLookupValue(std::span<const DmiCodeValue> table, int code) {
    for (const DmiCodeValue& row : table)
        if (row.code == code) return row.value;
    return -1;
}
