/*
 * Serves physical reads from the memory device first and from copies of the firmware tables
 * second, while writes go to the device alone. The constructor opens the device, then builds the
 * copies whatever the result, because a device that opened can still refuse single reads. An empty
 * segment means there are no copies to answer from. The guard test comes before both sources, so a
 * guarded range is refused without touching the device.
 */
#include "driver/native/native_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

namespace {

constexpr int kLegacySize = 15;   // "_DMI_": anchor, checksum, length, address, count, revision
constexpr int kSm2Size = 31;      // "_SM_" with the "_DMI_" part at 16
constexpr int kSm3Size = 24;      // "_SM3_": 64-bit table address

// The top byte is widened before its shift, since 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// The legacy entry point the program looks for, built from a 64-bit one.
std::vector<uint8_t> LegacyFrom3(const std::string& sm3) {
    // The caller has checked for at least 24 bytes, which covers the last field read here, at
    // 0x10-0x17.
    const auto* p = reinterpret_cast<const uint8_t*>(sm3.data());
    const uint64_t address = Le64(p + 0x10);
    // The legacy form has 32 bits for the address, and the whole span answered must fit below 4
    // GiB: 0xFFFF0000 is above the limit 0xFFFEFFFF and gives an empty result.
    if (address > 0xFFFFFFFFull - CNativeMemory::kTableSpan) return {};
    const uint32_t length = std::min<uint32_t>(Le32(p + 0x0C), 0xFFFF);
    std::vector<uint8_t> e = {'_', 'D', 'M', 'I', '_', 0, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    for (int i = 0; i < 4; ++i) e.push_back(static_cast<uint8_t>(address >> (8 * i)));
    e.push_back(0);
    e.push_back(0);  // structure count: not known, and not trusted anyway
    // The revision is one decimal digit per nibble, so each part is capped at 9: 3.2 becomes 0x32
    // and 3.12 becomes 0x39.
    e.push_back(static_cast<uint8_t>(std::min<int>(p[7], 9) << 4 | std::min<int>(p[8], 9)));
    // Must come last, with byte 5 still zero: it makes the 15 bytes sum to 0 modulo 256. A sum of
    // 0x2F3 gives 0x0D.
    e[5] = static_cast<uint8_t>(-std::accumulate(e.begin(), e.end(), 0));
    return e;
}

}  // namespace

CNativeMemory::CNativeMemory(CNativeAccess& a) : access(a) {
    device = access.Open(kDevice, true);
    if (device == -ENOENT) problem = std::string(kDevice) + " does not exist (a kernel without the memory device)";
    else if (device == -EPERM || device == -EACCES)
        problem = std::string(kDevice) + " is refused by the kernel (" + std::strerror(-device) + ")";
    else if (device < 0) problem = std::string(kDevice) + ": " + std::strerror(-device);
    LoadFirmwareTables();
}

CNativeMemory::~CNativeMemory() {
    if (device >= 0) access.Close(device);
}

void CNativeMemory::LoadFirmwareTables() {
    const std::string entry = access.Text(kEntryPoint);
    std::vector<uint8_t> legacy;
    const auto* p = reinterpret_cast<const uint8_t*>(entry.data());
    if (entry.size() >= kSm2Size && entry.compare(0, 4, "_SM_") == 0) legacy.assign(p, p + kSm2Size);
    else if (entry.size() >= kLegacySize && entry.compare(0, 5, "_DMI_") == 0) legacy.assign(p, p + kLegacySize);
    else if (entry.size() >= kSm3Size && entry.compare(0, 5, "_SM3_") == 0) legacy = LegacyFrom3(entry);
    if (legacy.empty()) return;
    // The copied size tells the forms apart: in the 31-byte one the table address is at 16 + 8 =
    // 24, in the 15-byte one at 8.
    const size_t dmi = legacy.size() == kSm2Size ? 16 : 0;
    tableAddress = Le32(legacy.data() + dmi + 8);
    const std::string bytes = access.Text(kTable);
    // Returning before segment is filled keeps FirmwareTables() false, so an entry point without
    // its table is not offered.
    if (bytes.empty()) return;
    table.assign(kTableSpan, 0);
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), kTableSpan), table.begin());

    segment.assign(kSegmentSize, 0);
    // The entry point at the segment's start, or at its end when the table lies there.
    uint64_t at = kSegment;
    // A table at 0xF0010 would collide with an entry point at 0xF0000, so the entry point moves to
    // 0xFFFE0; 32 bytes hold either form.
    if (tableAddress >= kSegment && tableAddress < kSegment + 32) at = kSegment + kSegmentSize - 32;
    if (tableAddress >= kSegment && tableAddress < kSegment + kSegmentSize) {
        const size_t offset = static_cast<size_t>(tableAddress - kSegment);
        std::copy_n(table.begin(), std::min<size_t>(bytes.size(), kSegmentSize - offset), segment.begin() + offset);
    }
    // Copied after the table, so the entry point stays whole where the two overlap.
    std::copy(legacy.begin(), legacy.end(), segment.begin() + static_cast<long>(at - kSegment));
}

bool CNativeMemory::Guarded(uint64_t address, uint32_t length) const {
    const uint64_t end = address + length;
    // Half-open ranges: 4 bytes at 0xFEDFFFFC end just below the window and pass, while 4 bytes at
    // 0xFEDFFFFE reach into it and are refused.
    if (address < kApicWindow + kApicWindowSize && end > kApicWindow) return true;
    return std::any_of(guarded.begin(), guarded.end(),
                       [&](uint64_t page) { return address < page + 0x1000 && end > page; });
}

bool CNativeMemory::FromFirmware(uint64_t address, uint8_t* destination, uint32_t length) const {
    if (segment.empty()) return false;
    const uint64_t end = address + length;
    // The range must lie wholly inside one copy; one that runs past the end is not answered in
    // part.
    if (address >= kSegment && end <= kSegment + kSegmentSize) {
        std::copy_n(segment.begin() + static_cast<long>(address - kSegment), length, destination);
        return true;
    }
    if (address >= tableAddress && end <= tableAddress + kTableSpan) {
        std::copy_n(table.begin() + static_cast<long>(address - tableAddress), length, destination);
        return true;
    }
    return false;
}

bool CNativeMemory::Read(uint64_t address, void* destination, uint32_t length) {
    if (length == 0 || Guarded(address, length)) return false;
    auto* out = static_cast<uint8_t*>(destination);
    if (device >= 0 && access.ReadMemory(device, address, out, length)) return true;
    return FromFirmware(address, out, length);
}

bool CNativeMemory::WriteDword(uint64_t address, uint32_t value) {
    if (device < 0 || Guarded(address, 4)) return false;
    return access.WriteMemoryDword(device, address, value);
}
