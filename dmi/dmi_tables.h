// The SMBIOS enumerations the decoders turn into text, in this program's own wording.
#pragma once

#include <span>

struct DmiCodeName {
    int code;
    const char* name;
};

// A system slot type with the bus class the program sorts it into (-1: none).
struct DmiSlotType {
    int code;
    const char* name;
    int busClass;
};

// The name of code in table, or null when the table does not list it.
const char* DmiLookup(std::span<const DmiCodeName> table, int code);
const DmiSlotType* DmiLookupSlot(int code);

extern const std::span<const DmiCodeName> kDmiChassisTypes;
extern const std::span<const DmiCodeName> kDmiErrorDetection;
extern const std::span<const DmiCodeName> kDmiConnectorTypes;
extern const std::span<const DmiCodeName> kDmiPortTypes;
extern const std::span<const DmiCodeName> kDmiArrayLocations;
extern const std::span<const DmiCodeName> kDmiArrayUses;
extern const std::span<const DmiCodeName> kDmiArrayErrorCorrection;
extern const std::span<const DmiCodeName> kDmiFormFactors;
extern const std::span<const DmiCodeName> kDmiMemoryTypes;

// Codes that stand for a number: slot data bus width -> bits, slot usage -> in use (0 / 1).
struct DmiCodeValue {
    int code;
    int value;
};
// The value of code in table, or -1 when the table does not list it.
int DmiLookupValue(std::span<const DmiCodeValue> table, int code);
extern const std::span<const DmiCodeValue> kDmiSlotWidths;
extern const std::span<const DmiCodeValue> kDmiSlotUsage;
