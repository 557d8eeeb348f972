#include "dmi/dmi_records.h"

#include <cstdio>
#include <cstring>

#include "dmi/dmi_tables.h"

namespace {

template <size_t N>
void SetText(char (&buffer)[N], const char* text) {
    if (!text) return;
    std::strncpy(buffer, text, N - 1);
    buffer[N - 1] = 0;
}

template <size_t N>
void SetHex(char (&buffer)[N], int code) {
    std::snprintf(buffer, N, "%X", code);
}

// The name of the code in byte offset, through table.
template <size_t N>
void SetCodeName(const CDmiStructure& s, int offset, std::span<const DmiCodeName> table, char (&buffer)[N]) {
    int code = 0;
    if (s.Byte(offset, &code)) SetText(buffer, DmiLookup(table, code));
}

// Sizes given as a power of two in MB; 125 to 127 mark "not determinable", "not enabled"
// and "not installed". An exponent of 31 would not fit the signed MB field and is taken as
// unknown rather than wrapped to a negative size.
int PowerOfTwoMb(int code) {
    if (code >= 125 && code <= 127) return -1;
    int exponent = code & 0x1F;
    return exponent < 31 ? 1 << exponent : -1;
}

// A word that is neither 0 (unknown) nor 0xFFFF (not given).
bool KnownWord(const CDmiStructure& s, int offset, int* value) {
    int word = 0;
    if (!s.Word(offset, &word) || word == 0 || word == 0xFFFF) return false;
    *value = word;
    return true;
}

}  // namespace

void DmiBiosInfo::Decode(const CDmiStructure& s) {
    s.CopyString(0x04, vendor, sizeof(vendor));
    s.CopyString(0x05, version, sizeof(version));
    s.CopyString(0x08, releaseDate, sizeof(releaseDate));
}

void DmiSystemInfo::Decode(const CDmiStructure& s) {
    s.CopyString(0x04, manufacturer, sizeof(manufacturer));
    s.CopyString(0x05, product, sizeof(product));
    s.CopyString(0x06, version, sizeof(version));
    s.CopyString(0x07, serialNumber, sizeof(serialNumber));
    s.Bytes(0x08, sizeof(uuid), uuid);
}

void DmiBoardInfo::Decode(const CDmiStructure& s) {
    s.CopyString(0x04, manufacturer, sizeof(manufacturer));
    s.CopyString(0x05, product, sizeof(product));
    s.CopyString(0x06, version, sizeof(version));
    s.CopyString(0x07, serialNumber, sizeof(serialNumber));
}

void DmiChassisInfo::Decode(const CDmiStructure& s) {
    s.CopyString(0x04, manufacturer, sizeof(manufacturer));
    int code = 0;
    if (s.Byte(0x05, &code)) {
        code &= 0x7F;  // bit 7: a chassis lock is present
        if (const char* name = DmiLookup(kDmiChassisTypes, code)) SetText(typeName, name);
        else SetHex(typeName, code);
    }
    s.CopyString(0x07, serialNumber, sizeof(serialNumber));
}

void DmiProcessorInfo::Decode(const CDmiStructure& s) {
    int value = 0;
    if (s.Byte(0x06, &value)) family = value;
    s.CopyString(0x07, manufacturer, sizeof(manufacturer));
    s.CopyString(0x10, version, sizeof(version));
    if (s.Word(0x12, &value) && value != 0) externalClockMhz = static_cast<float>(value);
    if (s.Word(0x16, &value) && value != 0) currentSpeedMhz = static_cast<float>(value);
    if (currentSpeedMhz > 0 && externalClockMhz > 0) {
        // Twenty steps per unit plus a little, then to the nearest half.
        int k = static_cast<int>(currentSpeedMhz / externalClockMhz * 20.0f + 0.51f);
        k += 5;
        multiplier = static_cast<float>(k / 10) * 0.5f;
    }
}

void DmiMemCtrlInfo::Decode(const CDmiStructure& s) {
    SetCodeName(s, 0x04, kDmiErrorDetection, errorDetect);
    int code = 0;
    if (s.Byte(0x08, &code)) maxModuleMb = PowerOfTwoMb(code);
}

void DmiMemModuleInfo::Decode(const CDmiStructure& s) {
    s.CopyString(0x04, socket, sizeof(socket));
    int value = 0;
    if (s.Byte(0x06, &value) && value != 0) speedNs = value;
    if (s.Byte(0x09, &value)) {
        sizeMb = PowerOfTwoMb(value);
        banks = (value & 0x80) ? 2 : 1;
    }
}

void DmiPortInfo::Decode(const CDmiStructure& s) {
    int code = 0;
    if (s.Byte(0x08, &code)) {
        portType = code;
        SetText(portTypeName, DmiLookup(kDmiPortTypes, code));
    }
    s.CopyString(0x04, internalDesignator, sizeof(internalDesignator));
    SetCodeName(s, 0x05, kDmiConnectorTypes, internalConnector);
    s.CopyString(0x06, externalDesignator, sizeof(externalDesignator));
    SetCodeName(s, 0x07, kDmiConnectorTypes, externalConnector);
}

void DmiSlotInfo::Decode(const CDmiStructure& s) {
    int value = 0;
    if (s.Word(0x09, &value)) slotId = value;
    if (s.Byte(0x05, &value)) {
        if (const DmiSlotType* type = DmiLookupSlot(value)) {
            busClass = type->busClass;
            SetText(typeName, type->name);
        } else {
            SetHex(typeName, value);
        }
    }
    s.CopyString(0x04, designation, sizeof(designation));
    if (s.Byte(0x06, &value)) dataWidthBits = DmiLookupValue(kDmiSlotWidths, value);
    if (s.Byte(0x07, &value)) inUse = DmiLookupValue(kDmiSlotUsage, value);
}

void DmiMemArrayInfo::Decode(const CDmiStructure& s) {
    SetCodeName(s, 0x04, kDmiArrayLocations, locationName);
    SetCodeName(s, 0x05, kDmiArrayUses, useName);
    SetCodeName(s, 0x06, kDmiArrayErrorCorrection, eccName);
    uint32_t capacityKb = 0;
    // 0x80000000: the capacity is given elsewhere (in a field this program does not read).
    if (s.Dword(0x07, &capacityKb) && capacityKb != 0x80000000u) maxCapacityMb = static_cast<int32_t>(capacityKb / 1024);
    int value = 0;
    if (s.Word(0x0D, &value)) numDevices = value;
}

void DmiMemDeviceInfo::Decode(const CDmiStructure& s) {
    s.CopyString(0x10, deviceLocator, sizeof(deviceLocator), false);
    SetCodeName(s, 0x0E, kDmiFormFactors, formFactor);
    SetCodeName(s, 0x12, kDmiMemoryTypes, memoryType);
    int value = 0;
    if (KnownWord(s, 0x08, &value)) totalWidth = value;
    if (KnownWord(s, 0x0A, &value)) dataWidth = value;
    // Bit 15 set: the size is in KB, and bits 14:10 are the MB.
    if (KnownWord(s, 0x0C, &value)) sizeMb = (value & 0x8000) ? (value >> 10) & 0x1F : value;
    if (s.Word(0x15, &value) && value != 0) speedMhz = value;
}
