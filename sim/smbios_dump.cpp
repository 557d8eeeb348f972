/*
 * Converts SMBIOS entry points and dump files between raw bytes and fields. Contents copies the
 * entry, points it at offset 0x20 and appends the table; CSmbiosDump::Parse goes the other way,
 * reading the entry point first and then cutting out the table it names. MeasureSmbiosTable walks
 * a raw table for its structure count and largest size. Contents does not call it, so the caller
 * must set those values and the table length in the entry before writing.
 */
#include "sim/smbios_dump.h"

#include <cstring>

namespace {

// Stores the low byte first, as SMBIOS does: 0x1234 becomes 34 12. The bytes must already exist,
// since none of these helpers grows the vector.
void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Takes a 64-bit value but stores its low 32 bits, the width of the table address in a "_DMI_"
// entry point.
void PutDword(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutQword(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The reverse of the Put helpers: the bytes 34 12 give 0x1234. It reads without a bounds check, so
// callers test the size first.
uint64_t Get(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// The byte at at makes bytes [from, from + count) sum to 0.
void Checksum(std::vector<uint8_t>& b, size_t from, size_t count, size_t at) {
    // The checksum byte lies inside the summed range, so its old value must go first. If the other
    // bytes sum to 0xF0, it becomes 0x10.
    b[at] = 0;
    uint8_t sum = 0;
    for (size_t i = from; i < from + count; ++i) sum = static_cast<uint8_t>(sum + b[i]);
    b[at] = static_cast<uint8_t>(-sum);
}

// The 15-byte "_DMI_" entry point at offset at.
void PutLegacy(std::vector<uint8_t>& b, size_t at, const SmbiosEntryPoint& e) {
    std::memcpy(&b[at], "_DMI_", 5);
    PutWord(b, at + 6, e.tableLength);
    PutDword(b, at + 8, e.tableAddress);
    PutWord(b, at + 12, e.structureCount);
    // Major and minor share one byte, four bits each: 2.3 becomes 0x23.
    b[at + 14] = static_cast<uint8_t>(((e.major & 0xF) << 4) | (e.minor & 0xF));
    Checksum(b, at, 15, at + 5);
}

bool StartsWith(const uint8_t* bytes, size_t size, const char* anchor) {
    // The size is tested before the comparison, so input shorter than the anchor is not read past
    // its end.
    size_t n = std::strlen(anchor);
    return size >= n && std::memcmp(bytes, anchor, n) == 0;
}

}  // namespace

size_t SmbiosEntryPoint::Size() const {
    switch (anchor) {
        case SmbiosAnchor::Smbios: return 31;
        case SmbiosAnchor::Legacy: return 15;
        case SmbiosAnchor::Smbios3: return 24;
    }
    return 0;
}

std::vector<uint8_t> SmbiosEntryPoint::Bytes() const {
    std::vector<uint8_t> b(Size(), 0);
    switch (anchor) {
        case SmbiosAnchor::Smbios:
            std::memcpy(&b[0], "_SM_", 4);
            b[5] = 0x1F;
            b[6] = static_cast<uint8_t>(major);
            b[7] = static_cast<uint8_t>(minor);
            PutWord(b, 8, maxStructureSize);
            // The inner part must be complete, with its own checksum, before the outer one is
            // computed, because that one covers all 31 bytes.
            PutLegacy(b, 16, *this);
            Checksum(b, 0, 31, 4);
            break;
        case SmbiosAnchor::Legacy:
            PutLegacy(b, 0, *this);
            break;
        case SmbiosAnchor::Smbios3:
            std::memcpy(&b[0], "_SM3_", 5);
            b[6] = 0x18;
            b[7] = static_cast<uint8_t>(major);
            b[8] = static_cast<uint8_t>(minor);
            b[10] = 1;  // entry point revision
            PutDword(b, 12, tableLength);
            PutQword(b, 16, tableAddress);
            Checksum(b, 0, 24, 5);
            break;
    }
    return b;
}

bool SmbiosEntryPoint::Parse(const uint8_t* bytes, size_t size, SmbiosEntryPoint* e, std::string* error) {
    if (StartsWith(bytes, size, "_SM3_")) {
        // The comma expression stores the message and then yields false as the return value; the
        // other failures use the same form.
        if (size < 24) return *error = "the \"_SM3_\" entry point is cut short", false;
        e->anchor = SmbiosAnchor::Smbios3;
        e->major = bytes[7];
        e->minor = bytes[8];
        e->tableLength = static_cast<uint32_t>(Get(bytes + 12, 4));
        e->tableAddress = Get(bytes + 16, 8);
        // This form states neither value, so zeros replace whatever the caller's entry held.
        e->structureCount = 0;
        e->maxStructureSize = 0;
        return true;
    }
    size_t legacy = 0;
    if (StartsWith(bytes, size, "_SM_")) {
        // The second test runs only with at least 31 bytes, so size - 16 cannot wrap.
        if (size < 31 || !StartsWith(bytes + 16, size - 16, "_DMI_"))
            return *error = "the \"_SM_\" entry point is cut short or lacks its \"_DMI_\" part", false;
        e->anchor = SmbiosAnchor::Smbios;
        e->major = bytes[6];
        e->minor = bytes[7];
        e->maxStructureSize = static_cast<uint16_t>(Get(bytes + 8, 2));
        legacy = 16;
    } else if (StartsWith(bytes, size, "_DMI_")) {
        if (size < 15) return *error = "the \"_DMI_\" entry point is cut short", false;
        e->anchor = SmbiosAnchor::Legacy;
        e->major = bytes[14] >> 4;
        e->minor = bytes[14] & 0xF;
        e->maxStructureSize = 0;
    } else {
        return *error = "no \"_SM_\", \"_SM3_\" or \"_DMI_\" entry point at the start", false;
    }
    // The table fields have the same layout in both older forms; only the start of the "_DMI_"
    // part differs, 16 inside "_SM_" and 0 when it stands alone.
    const uint8_t* d = bytes + legacy;
    e->tableLength = static_cast<uint32_t>(Get(d + 6, 2));
    e->tableAddress = Get(d + 8, 4);
    e->structureCount = static_cast<uint16_t>(Get(d + 12, 2));
    return true;
}

bool CSmbiosDump::Parse(const std::string& contents, CSmbiosDump* dump, std::string* error) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(contents.data());
    // The entry is filled even if a check below fails; the table is replaced only on success.
    if (!SmbiosEntryPoint::Parse(bytes, contents.size(), &dump->entry, error)) return false;
    // dmidecode points the entry at offset 0x20; take whatever offset the entry gives, as
    // long as the table lies inside the file behind the entry point.
    const uint64_t offset = dump->entry.tableAddress;
    // The upper limit also keeps the subtractions below from wrapping. An offset equal to the file
    // size passes and leaves room for an empty table only.
    if (offset < dump->entry.Size() || offset > contents.size())
        return *error = "the entry point's table address " + std::to_string(offset) + " is not inside the file", false;
    uint64_t length = dump->entry.tableLength;
    if (dump->entry.anchor == SmbiosAnchor::Smbios3) {
        // Only a maximum is stated; the table may end before it.
        if (length > contents.size() - offset) length = contents.size() - offset;
    } else if (length > contents.size() - offset) {
        return *error = "the table (" + std::to_string(length) + " bytes) runs past the end of the file", false;
    }
    dump->table.assign(bytes + offset, bytes + offset + length);
    return true;
}

std::string CSmbiosDump::Contents() const {
    // Works on a copy, so the entry in memory keeps the table address it was given.
    SmbiosEntryPoint crafted = entry;
    crafted.tableAddress = kTableOffset;
    std::vector<uint8_t> bytes = crafted.Bytes();
    // Pads the entry point with zeros up to the address it now states: the 31-byte form gets one
    // byte, the 15-byte form 17.
    bytes.resize(kTableOffset, 0);
    bytes.insert(bytes.end(), table.begin(), table.end());
    return std::string(bytes.begin(), bytes.end());
}

void MeasureSmbiosTable(const std::vector<uint8_t>& table, uint16_t* count, uint16_t* maxSize) {
    size_t offset = 0;
    *count = 0;
    *maxSize = 0;
    // A structure header takes four bytes: type, length and a two-byte handle. Too few bytes left,
    // or a stated length below 4, ends the walk.
    while (offset + 4 <= table.size() && table[offset + 1] >= 4) {
        // The length covers only the formatted part; strings follow, closed by two zero bytes. A
        // length of 4 followed by 41 00 00 stops the scan at 5, and the structure is 7 bytes long.
        size_t end = offset + table[offset + 1];
        while (end + 1 < table.size() && (table[end] != 0 || table[end + 1] != 0)) ++end;
        // Without a closing pair the structure ends with the table, so the offset cannot pass its
        // end.
        end = end + 2 <= table.size() ? end + 2 : table.size();
        size_t size = end - offset;
        ++*count;
        if (size > *maxSize) *maxSize = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
        // Type 127 is the SMBIOS end-of-table structure. It is counted like the others, and bytes
        // behind it are ignored. The type must be read before the offset moves on.
        const bool last = table[offset] == 127;
        offset = end;
        if (last) break;
    }
}
