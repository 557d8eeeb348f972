// The firmware's SMBIOS entry point in its three published forms, and the binary dump files
// dmidecode writes with --dump-bin and reads with --from-dump: the entry point at offset 0,
// crafted to point at the table, which starts at offset 0x20.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SmbiosAnchor {
    Smbios,   // "_SM_" (31 bytes) with the "_DMI_" entry point inside it at offset 16
    Legacy,   // "_DMI_" alone (15 bytes), as the oldest firmware has it
    Smbios3,  // "_SM3_" (24 bytes), 64-bit table address, no "_DMI_" part
};

struct SmbiosEntryPoint {
    SmbiosAnchor anchor = SmbiosAnchor::Smbios;
    int major = 2;
    int minor = 3;
    uint32_t tableLength = 0;     // for "_SM3_": the maximum table size
    uint64_t tableAddress = 0;
    uint16_t structureCount = 0;
    uint16_t maxStructureSize = 0;

    // The entry point's bytes, checksums included.
    std::vector<uint8_t> Bytes() const;
    size_t Size() const;
    // Reads the entry point at the start of bytes; false with a message when none is there.
    static bool Parse(const uint8_t* bytes, size_t size, SmbiosEntryPoint* entry, std::string* error);
};

class CSmbiosDump {
public:
    static constexpr size_t kTableOffset = 0x20;

    SmbiosEntryPoint entry;
    std::vector<uint8_t> table;

    // Reads a dump file's contents; false with a message when they do not hold one.
    static bool Parse(const std::string& contents, CSmbiosDump* dump, std::string* error);
    // The file contents dmidecode --from-dump reads.
    std::string Contents() const;
};

// Structure count and largest structure of a table, as an entry point states them.
void MeasureSmbiosTable(const std::vector<uint8_t>& table, uint16_t* count, uint16_t* maxSize);
