// The decoded SMBIOS records, one class per structure type. Each record is a link of its
// type's list: it owns the records behind it. Texts start empty and numbers at -1; a field
// the structure does not carry (beyond its formatted length) keeps that value.
#pragma once

#include <cstdint>

#include "dmi/dmi_structure.h"

template <class T>
class DmiRecord {
public:
    DmiRecord() = default;
    DmiRecord(const DmiRecord&) = delete;
    DmiRecord& operator=(const DmiRecord&) = delete;
    virtual ~DmiRecord() { delete next; }
    virtual void Decode(const CDmiStructure& s) = 0;
    T* next = nullptr;
};

// Type 0.
class DmiBiosInfo : public DmiRecord<DmiBiosInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char vendor[256] = {};
    char version[256] = {};
    char releaseDate[256] = {};
};

// Type 1.
class DmiSystemInfo : public DmiRecord<DmiSystemInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char manufacturer[256] = {};
    char product[256] = {};
    char version[256] = {};
    char serialNumber[256] = {};
    uint8_t uuid[16] = {};
};

// Type 2.
class DmiBoardInfo : public DmiRecord<DmiBoardInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char manufacturer[256] = {};
    char product[256] = {};
    char version[256] = {};
    char serialNumber[256] = {};
};

// Type 3.
class DmiChassisInfo : public DmiRecord<DmiChassisInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char manufacturer[256] = {};
    char typeName[64] = {};
    char serialNumber[256] = {};
};

// Type 4.
class DmiProcessorInfo : public DmiRecord<DmiProcessorInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char manufacturer[128] = {};
    char version[128] = {};
    int32_t family = -1;
    float currentSpeedMhz = -1.0f;
    // Current speed over external clock, to the half: what the firmware believes the
    // processor runs at.
    float multiplier = -1.0f;
    float externalClockMhz = -1.0f;
};

// Type 5.
class DmiMemCtrlInfo : public DmiRecord<DmiMemCtrlInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char errorDetect[32] = {};
    int32_t maxModuleMb = -1;
};

// Type 6.
class DmiMemModuleInfo : public DmiRecord<DmiMemModuleInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char socket[256] = {};
    int32_t sizeMb = -1;
    int32_t banks = -1;
    int32_t speedNs = -1;
};

// Type 8.
class DmiPortInfo : public DmiRecord<DmiPortInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    int32_t portType = -1;
    char portTypeName[64] = {};
    char internalDesignator[128] = {};
    char internalConnector[64] = {};
    char externalDesignator[128] = {};
    char externalConnector[64] = {};
};

// Type 9.
class DmiSlotInfo : public DmiRecord<DmiSlotInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    int32_t slotId = -1;
    // 1 ISA, 2 MCA, 3 EISA, 4 PCMCIA, 5 VL-VESA, 6 PCI family, 7 AGP family, 8 other.
    int32_t busClass = -1;
    char typeName[32] = {};
    char designation[64] = {};
    int32_t dataWidthBits = -1;
    int32_t inUse = -1;
};

// Type 16.
class DmiMemArrayInfo : public DmiRecord<DmiMemArrayInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char locationName[64] = {};
    char useName[32] = {};
    char eccName[32] = {};
    int32_t maxCapacityMb = -1;
    int32_t numDevices = -1;
};

// Type 17.
class DmiMemDeviceInfo : public DmiRecord<DmiMemDeviceInfo> {
public:
    void Decode(const CDmiStructure& s) override;
    char deviceLocator[256] = {};
    char formFactor[64] = {};
    char memoryType[64] = {};
    int32_t totalWidth = -1;
    int32_t dataWidth = -1;
    int32_t sizeMb = -1;
    int32_t speedMhz = -1;
};
