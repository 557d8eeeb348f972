#include "dmi/dmi_info.h"

#include <cstring>

namespace {

// Appends a decoded record at the tail of its list, keeping table order.
template <class T>
void Append(T*& head, const CDmiStructure& structure) {
    T* record = new T;
    record->Decode(structure);
    T** link = &head;
    while (*link) link = &(*link)->next;
    *link = record;
}

// Unlinks before deleting, so a long list is not torn down by deep recursion.
template <class T>
void Destroy(T*& head) {
    while (T* record = head) {
        head = record->next;
        record->next = nullptr;
        delete record;
    }
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Dword(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void DmiEntryPoint::Parse(const uint8_t* bytes) {
    std::memcpy(anchor, bytes, sizeof(anchor));
    checksum = bytes[0x05];
    tableLength = Word(bytes + 0x06);
    tableAddress = Dword(bytes + 0x08);
    structureCount = Word(bytes + 0x0C);
    bcdRevision = bytes[0x0E];
}

CDmiInfo::CDmiInfo(CDriver* s)
    : biosList(nullptr),
      systemList(nullptr),
      boardList(nullptr),
      chassisList(nullptr),
      processorList(nullptr),
      memCtrlList(nullptr),
      memModuleList(nullptr),
      portList(nullptr),
      slotList(nullptr),
      memArrayList(nullptr),
      memDeviceList(nullptr),
      service(s),
      table(new uint8_t[kTableSize]()),
      entry(new DmiEntryPoint) {}

CDmiInfo::~CDmiInfo() {
    delete[] table;
    delete entry;
    Destroy(biosList);
    Destroy(systemList);
    Destroy(boardList);
    Destroy(chassisList);
    Destroy(processorList);
    Destroy(memCtrlList);
    Destroy(memModuleList);
    Destroy(portList);
    Destroy(slotList);
    Destroy(memArrayList);
    Destroy(memDeviceList);
}

int CDmiInfo::FindEntryPoint() {
    if (!service) return 0;
    for (int paragraph = kFirstParagraph; paragraph <= kLastParagraph; ++paragraph) {
        const uint32_t address = static_cast<uint32_t>(paragraph) * 16;
        uint8_t anchor[4];
        if (!service->ReadPhysicalMemory(address, sizeof(anchor), anchor)) continue;
        if (Dword(anchor) != kAnchor) continue;
        uint8_t bytes[DmiEntryPoint::kSize];
        if (!service->ReadPhysicalMemory(address, sizeof(bytes), bytes)) continue;
        entry->Parse(bytes);
        return paragraph;
    }
    return 0;
}

int CDmiInfo::Read() {
    if (!FindEntryPoint()) return 0;
    if (!service->ReadPhysicalMemory(entry->tableAddress, kTableSize, table)) return 0;
    Walk();
    return 1;
}

void CDmiInfo::Walk() {
    // The structure count is not trusted (firmware gets it wrong), and the end-of-table
    // structure does not stop the walk: the stated length does, or the end of the copy.
    size_t offset = 0;
    while (offset < entry->tableLength && offset < kTableSize) {
        const uint8_t* data = table + offset;
        const size_t available = kTableSize - offset;
        const int size = StructureSize(data, available);
        // A structure shorter than its own header would never advance the walk.
        if (size < 4) break;
        ParseStructure(data[0], data, available);
        offset += static_cast<size_t>(size);
    }
}

void CDmiInfo::ParseStructure(int type, const uint8_t* data, size_t available) {
    const CDmiStructure structure(data, available);
    switch (type) {
        case 0: Append(biosList, structure); break;
        case 1: Append(systemList, structure); break;
        case 2: Append(boardList, structure); break;
        case 3: Append(chassisList, structure); break;
        case 4: Append(processorList, structure); break;
        case 5: Append(memCtrlList, structure); break;
        case 6: Append(memModuleList, structure); break;
        case 8: Append(portList, structure); break;
        case 9: Append(slotList, structure); break;
        case 16: Append(memArrayList, structure); break;
        case 17: Append(memDeviceList, structure); break;
        default: break;  // no decoder: skipped by its size
    }
}
