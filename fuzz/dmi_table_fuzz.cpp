// The SMBIOS walk and decoders on arbitrary table bytes. Input: the table length the entry
// point states (2 bytes, little-endian), then the table; the rest of the 16384-byte copy
// reads all ones, as unbacked memory does.
#include <cstdint>
#include <cstring>

#include "dmi/dmi_info.h"

namespace {

// Every text a decoder filled must end inside its buffer.
template <size_t N>
void Check(const char (&text)[N]) {
    if (::strnlen(text, N) == N) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    CDmiInfo dmi(nullptr);
    const size_t n = size - 2 < CDmiInfo::kTableSize ? size - 2 : CDmiInfo::kTableSize;
    std::memcpy(dmi.table, data + 2, n);
    std::memset(dmi.table + n, 0xFF, CDmiInfo::kTableSize - n);
    dmi.entry->tableLength = static_cast<uint16_t>(data[0] | (data[1] << 8));
    dmi.Walk();
    for (const DmiBoardInfo* b = dmi.boardList; b; b = b->next) {
        Check(b->manufacturer);
        Check(b->product);
    }
    for (const DmiProcessorInfo* p = dmi.processorList; p; p = p->next) {
        Check(p->version);
        if (p->multiplier != -1.0f && !(p->multiplier >= 0.0f)) __builtin_trap();
    }
    for (const DmiSlotInfo* s = dmi.slotList; s; s = s->next) {
        Check(s->designation);
        Check(s->typeName);
    }
    for (const DmiMemDeviceInfo* m = dmi.memDeviceList; m; m = m->next) Check(m->deviceLocator);
    return 0;
}
