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
    s.CopyString(4, vendor, sizeof(vendor));
    s.CopyString(5, version, sizeof(version));
    s.CopyString(8, releaseDate, sizeof(releaseDate));
}

void DmiSystemInfo::Decode(const CDmiStructure& s) {
    s.CopyString(4, manufacturer, sizeof(manufacturer));
    s.CopyString(5, product, sizeof(product));
    s.CopyString(6, version, sizeof(version));
    s.CopyString(7, serialNumber, sizeof(serialNumber));
    s.Bytes(8, sizeof(uuid), uuid);
}

void DmiBoardInfo::Decode(const CDmiStructure& s) {
    s.CopyString(4, manufacturer, sizeof(manufacturer));
    s.CopyString(5, product, sizeof(product));
    s.CopyString(6, version, sizeof(version));
    s.CopyString(7, serialNumber, sizeof(serialNumber));
}

void DmiChassisInfo::Decode(const CDmiStructure& s) {
    s.CopyString(4, manufacturer, sizeof(manufacturer));
    int code = 0;
    if (s.Byte(5, &code)) {
        code &= 0x7F;  // bit 7: a chassis lock is present
        if (const char* name = DmiLookup(kDmiChassisTypes, code)) SetText(typeName, name);
        else SetHex(typeName, code);
    }
    s.CopyString(7, serialNumber, sizeof(serialNumber));
}

void DmiProcessorInfo::Decode(const CDmiStructure& s) {
    int value = 0;
    if (s.Byte(6, &value)) family = value;
    s.CopyString(7, manufacturer, sizeof(manufacturer));
    s.CopyString(16, version, sizeof(version));
    if (s.Word(18, &value) && value != 0) externalClockMhz = static_cast<float>(value);
    if (s.Word(22, &value) && value != 0) currentSpeedMhz = static_cast<float>(value);
    if (currentSpeedMhz > 0 && externalClockMhz > 0) {
        // Twenty steps per unit plus a little, then to the nearest half.
        int k = static_cast<int>(currentSpeedMhz / externalClockMhz * 20.0f + 0.51f);
        k += 5;
        multiplier = static_cast<float>(k / 10) * 0.5f;
    }
}

void DmiMemCtrlInfo::Decode(const CDmiStructure& s) {
    SetCodeName(s, 4, kDmiErrorDetection, errorDetect);
    int code = 0;
    if (s.Byte(8, &code)) maxModuleMb = PowerOfTwoMb(code);
}

void DmiMemModuleInfo::Decode(const CDmiStructure& s) {
    s.CopyString(4, socket, sizeof(socket));
    int value = 0;
    if (s.Byte(6, &value) && value != 0) speedNs = value;
    if (s.Byte(9, &value)) {
        sizeMb = PowerOfTwoMb(value);
        banks = (value & 0x80) ? 2 : 1;
    }
}

void DmiPortInfo::Decode(const CDmiStructure& s) {
    int code = 0;
    if (s.Byte(8, &code)) {
        portType = code;
        SetText(portTypeName, DmiLookup(kDmiPortTypes, code));
    }
    s.CopyString(4, internalDesignator, sizeof(internalDesignator));
    SetCodeName(s, 5, kDmiConnectorTypes, internalConnector);
    s.CopyString(6, externalDesignator, sizeof(externalDesignator));
    SetCodeName(s, 7, kDmiConnectorTypes, externalConnector);
}

void DmiSlotInfo::Decode(const CDmiStructure& s) {
    int value = 0;
    if (s.Word(9, &value)) slotId = value;
    if (s.Byte(5, &value)) {
        if (const DmiSlotType* type = DmiLookupSlot(value)) {
            busClass = type->busClass;
            SetText(typeName, type->name);
        } else {
            SetHex(typeName, value);
        }
    }
    s.CopyString(4, designation, sizeof(designation));
    if (s.Byte(6, &value)) dataWidthBits = DmiLookupValue(kDmiSlotWidths, value);
    if (s.Byte(7, &value)) inUse = DmiLookupValue(kDmiSlotUsage, value);
}

void DmiMemArrayInfo::Decode(const CDmiStructure& s) {
    SetCodeName(s, 4, kDmiArrayLocations, locationName);
    SetCodeName(s, 5, kDmiArrayUses, useName);
    SetCodeName(s, 6, kDmiArrayErrorCorrection, eccName);
    uint32_t capacityKb = 0;
    // 0x80000000: the capacity is given elsewhere (in a field this program does not read).
    if (s.Dword(7, &capacityKb) && capacityKb != 0x80000000u) maxCapacityMb = static_cast<int32_t>(capacityKb / 1024);
    int value = 0;
    if (s.Word(13, &value)) numDevices = value;
}

void DmiMemDeviceInfo::Decode(const CDmiStructure& s) {
    s.CopyString(16, deviceLocator, sizeof(deviceLocator), false);
    SetCodeName(s, 14, kDmiFormFactors, formFactor);
    SetCodeName(s, 18, kDmiMemoryTypes, memoryType);
    int value = 0;
    if (KnownWord(s, 8, &value)) totalWidth = value;
    if (KnownWord(s, 10, &value)) dataWidth = value;
    // Bit 15 set: the size is in KB, and bits 14:10 are the MB.
    if (KnownWord(s, 12, &value)) sizeMb = (value & 0x8000) ? (value >> 10) & 0x1F : value;
    if (s.Word(21, &value) && value != 0) speedMhz = value;
}
