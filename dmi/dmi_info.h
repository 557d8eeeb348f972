// CDmiInfo: the firmware's SMBIOS table, read out of physical memory, and its decoded records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dmi/dmi_records.h"
#include "hw/driver.h"

// The DMI entry point as it lies in memory (15 bytes, little-endian).
struct DmiEntryPoint {
    uint8_t anchor[5] = {};  // "_DMI_"
    uint8_t checksum = 0;
    uint16_t tableLength = 0;
    uint32_t tableAddress = 0;
    uint16_t structureCount = 0;
    uint8_t bcdRevision = 0;

    static constexpr int kSize = 15;
    void Parse(const uint8_t* bytes);
};

class CDmiInfo {
public:
    // Bytes of the table copied in one read, whatever length the entry point states.
    static constexpr size_t kTableSize = 16384;
    // Where the firmware keeps its entry point: paragraphs 0xF000 to 0xFFFF.
    static constexpr int kFirstParagraph = 0xF000;
    static constexpr int kLastParagraph = 0xFFFF;
    static constexpr uint32_t kAnchor = 0x494D445F;  // "_DMI" read as a doubleword

    explicit CDmiInfo(CDriver* service);
    CDmiInfo(const CDmiInfo&) = delete;
    CDmiInfo& operator=(const CDmiInfo&) = delete;
    virtual ~CDmiInfo();

    // Finds the entry point, copies the table and decodes it: 0 when there is no entry point
    // or the table cannot be read, else 1.
    int Read();
    // The paragraph number (0xF000 to 0xFFFF) holding the entry point, or 0.
    int FindEntryPoint();
    // Decodes the structures in table up to the entry point's table length, and never past
    // the end of the copy.
    void Walk();
    // Decodes one structure of the table copy (available bytes from data to its end) and
    // appends its record to the type's list; types without a decoder are skipped.
    void ParseStructure(int type, const uint8_t* data, size_t available);

    DmiBiosInfo* biosList;
    DmiSystemInfo* systemList;
    DmiBoardInfo* boardList;
    DmiChassisInfo* chassisList;
    DmiProcessorInfo* processorList;
    DmiMemCtrlInfo* memCtrlList;
    DmiMemModuleInfo* memModuleList;
    DmiPortInfo* portList;
    DmiSlotInfo* slotList;
    DmiMemArrayInfo* memArrayList;
    DmiMemDeviceInfo* memDeviceList;
    CDriver* service;
    uint8_t* table;
    DmiEntryPoint* entry;
};
