// The firmware's SMBIOS entry point and structure table in the board's physical memory.
//
// The "firmware" section of a board file gives the table in one of three ways:
//   "table": "hex bytes"          the structure table as raw bytes
//   "structures": [ ... ]         structure records (sim/smbios_table_builder.h), closed with
//                                 an end-of-table structure unless "endOfTable": false
//   "dumpBin": "path"             a file written by dmidecode --dump-bin (relative to the board file)
// and these optional members:
//   "entryPoint": "smbios" | "legacy" | "smbios3" | "none"
//                 the anchor the firmware puts in the F segment: "_SM_" with its "_DMI_" part,
//                 "_DMI_" alone, "_SM3_" alone, or no entry point at all. Default: the dump's
//                 own, else "smbios".
//   "version": "2.3"              the SMBIOS version the entry point states (default: the
//                                 dump's, else 2.3)
//   "entryAddress": "0xF0800"     where the entry point lies: a 16-byte boundary in the F
//                                 segment (0xF0000 to 0xFFFF0), the whole entry point below 1 MB
//   "tableAddress": "0x..."       where the table lies (default: the paragraph after the entry)
//   "tableLength", "structureCount"
//                                 what the entry point states instead of the true values, for
//                                 firmware that gets them wrong
#include <cstdio>

#include "sim/board_file.h"
#include "sim/json_util.h"
#include "sim/smbios_dump.h"
#include "sim/smbios_table_builder.h"

using nlohmann::json;

namespace {

constexpr uint64_t kSegmentStart = 0xF0000;
constexpr uint64_t kSegmentEnd = 0x100000;
constexpr uint64_t kDefaultEntryAddress = 0xF0800;

struct AnchorName {
    const char* name;
    SmbiosAnchor anchor;
};

constexpr AnchorName kAnchors[] = {
    {"smbios", SmbiosAnchor::Smbios},
    {"legacy", SmbiosAnchor::Legacy},
    {"smbios3", SmbiosAnchor::Smbios3},
};

void ParseVersion(const std::string& text, SmbiosEntryPoint* entry) {
    unsigned major = 0, minor = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u%c", &major, &minor, &tail) != 2 || major > 255 || minor > 255)
        throw CBoardError("firmware.version: expected \"major.minor\" such as \"2.3\"");
    entry->major = static_cast<int>(major);
    entry->minor = static_cast<int>(minor);
}

// The table and the entry point the source describes (addresses are filled in later).
std::vector<uint8_t> TableFromSource(const json& s, const BoardContext& context, SmbiosEntryPoint* entry) {
    const int given = s.contains("table") + s.contains("structures") + s.contains("dumpBin");
    if (given != 1) throw CBoardError("firmware: give exactly one of \"table\", \"structures\" or \"dumpBin\"");
    if (auto it = s.find("table"); it != s.end()) return JsonBytes(*it, "firmware.table");
    if (auto it = s.find("structures"); it != s.end()) {
        if (!it->is_array()) throw CBoardError("firmware.structures: expected a list");
        CSmbiosTableBuilder builder;
        for (size_t i = 0; i < it->size(); ++i) builder.Add((*it)[i], "firmware.structures[" + std::to_string(i) + "]");
        if (JsonBoolOr(s, "endOfTable", true, "firmware")) builder.AddEndOfTable();
        return builder.Bytes();
    }
    const std::string path = ResolveBoardPath(context.directory, JsonStringOr(s, "dumpBin", "", "firmware"));
    CSmbiosDump dump;
    std::string error;
    if (!CSmbiosDump::Parse(ReadTextFile(path), &dump, &error)) throw CBoardError("firmware.dumpBin: " + path + ": " + error);
    *entry = dump.entry;
    return dump.table;
}

}  // namespace

void BuildFirmwareSection(const json& s, const BoardContext& context) {
    if (!s.is_object()) throw CBoardError("firmware: expected an object");
    SmbiosEntryPoint entry;
    std::vector<uint8_t> table = TableFromSource(s, context, &entry);
    if (auto it = s.find("version"); it != s.end()) {
        if (!it->is_string()) throw CBoardError("firmware.version: expected \"major.minor\" such as \"2.3\"");
        ParseVersion(it->get<std::string>(), &entry);
    }

    const std::string anchorName = JsonStringOr(s, "entryPoint", "", "firmware");
    if (anchorName == "none") {
        // Firmware without SMBIOS: the table may still lie somewhere, but nothing points at it.
        if (s.contains("tableAddress"))
            context.board.Memory().AddRegion(JsonUnsigned(s["tableAddress"], "firmware.tableAddress"), std::move(table));
        return;
    }
    if (!anchorName.empty()) {
        bool known = false;
        for (const AnchorName& a : kAnchors)
            if (anchorName == a.name) entry.anchor = a.anchor, known = true;
        if (!known) throw CBoardError("firmware.entryPoint: one of smbios, legacy, smbios3, none");
    }

    uint16_t count = 0, maxSize = 0;
    MeasureSmbiosTable(table, &count, &maxSize);
    entry.tableLength = static_cast<uint32_t>(table.size());
    entry.structureCount = count;
    entry.maxStructureSize = maxSize;
    if (entry.anchor != SmbiosAnchor::Smbios3 && table.size() > 0xFFFF)
        throw CBoardError("firmware: a table of more than 65535 bytes needs \"entryPoint\": \"smbios3\"");
    if (s.contains("tableLength")) {
        uint64_t length = JsonUnsigned(s["tableLength"], "firmware.tableLength");
        if (length > (entry.anchor == SmbiosAnchor::Smbios3 ? 0xFFFFFFFFull : 0xFFFFull))
            throw CBoardError("firmware.tableLength: does not fit the entry point's field");
        entry.tableLength = static_cast<uint32_t>(length);
    }
    if (s.contains("structureCount")) {
        uint64_t stated = JsonUnsigned(s["structureCount"], "firmware.structureCount");
        if (stated > 0xFFFF) throw CBoardError("firmware.structureCount: a count is one word");
        entry.structureCount = static_cast<uint16_t>(stated);
    }

    const uint64_t entryAddress = JsonUnsignedOr(s, "entryAddress", kDefaultEntryAddress, "firmware");
    if (entryAddress < kSegmentStart || entryAddress % 16 || entryAddress + entry.Size() > kSegmentEnd)
        throw CBoardError("firmware.entryAddress: the entry point must lie on a 16-byte boundary inside the F segment "
                          "(0xF0000 to 0xFFFFF)");
    const uint64_t afterEntry = (entryAddress + entry.Size() + 15) & ~uint64_t{15};
    const uint64_t tableAddress = JsonUnsignedOr(s, "tableAddress", afterEntry, "firmware");
    const uint64_t addressLimit = entry.anchor == SmbiosAnchor::Smbios3 ? ~uint64_t{0} - table.size() : 0x100000000ull - table.size();
    if (tableAddress > addressLimit)
        throw CBoardError("firmware.tableAddress: the table does not fit below the entry point's address limit");
    if (tableAddress < entryAddress + entry.Size() && tableAddress + table.size() > entryAddress)
        throw CBoardError("firmware.tableAddress: the table overlaps the entry point");
    entry.tableAddress = tableAddress;

    context.board.Memory().AddRegion(entryAddress, entry.Bytes());
    context.board.Memory().AddRegion(tableAddress, std::move(table));
}
