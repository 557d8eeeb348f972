/*
 * Turns JSON structure records into the packed bytes of an SMBIOS table. Add checks a record, has
 * AddField turn its fields into formatted bytes and a numbered string list, and hands both to
 * AddStructure, which appends to the shared byte buffer. Both lists are local until then, so a
 * record that throws leaves the table as it was. AddEndOfTable goes last, after the records.
 */
#include "sim/smbios_table_builder.h"

#include "sim/json_util.h"

using nlohmann::json;

namespace {

struct FieldWidth {
    const char* key;
    int bytes;
};

constexpr FieldWidth kWidths[] = {
    {"byte", 1},
    {"word", 2},
    {"dword", 4},
    {"qword", 8},
};

void PutValue(std::vector<uint8_t>& out, uint64_t value, int bytes, const std::string& where) {
    // The width test comes first because shifting a 64-bit value by 64 is undefined. With bytes =
    // 2, 0x12345 >> 16 leaves 1 and is rejected, while 0x1234 is written as 34 12.
    if (bytes < 8 && value >> (8 * bytes)) throw CBoardError(where + ": the value does not fit in " + std::to_string(bytes) + " bytes");
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AddField(const json& field, std::vector<uint8_t>& formatted, std::vector<std::string>& strings, const std::string& where) {
    if (field.is_string()) {
        std::string text = field.get<std::string>();
        if (text.empty()) {
            formatted.push_back(0);
            return;
        }
        // A string ends at its NUL in the table, so one inside the text would split it and shift
        // the numbers after it.
        if (text.find('\0') != std::string::npos) throw CBoardError(where + ": a string cannot hold a NUL");
        if (strings.size() >= 255) throw CBoardError(where + ": more than 255 strings in one structure");
        strings.push_back(text);
        // Numbers start at 1, so the size after the push is this string's number. Equal texts are
        // not merged: each takes a number of its own.
        formatted.push_back(static_cast<uint8_t>(strings.size()));
        return;
    }
    if (!field.is_object() || field.size() != 1)
        throw CBoardError(where + ": expected a string or one of {\"byte\"|\"word\"|\"dword\"|\"qword\"|\"bytes\"|\"stringNumber\": ...}");
    const auto member = field.begin();
    const std::string key = member.key();
    const json& value = member.value();
    for (const FieldWidth& width : kWidths) {
        if (key == width.key) {
            PutValue(formatted, JsonUnsigned(value, where + "." + key), width.bytes, where + "." + key);
            return;
        }
    }
    if (key == "bytes") {
        std::vector<uint8_t> given = JsonBytes(value, where + ".bytes");
        formatted.insert(formatted.end(), given.begin(), given.end());
    } else if (key == "stringNumber") {
        PutValue(formatted, JsonUnsigned(value, where + ".stringNumber"), 1, where + ".stringNumber");
    } else {
        throw CBoardError(where + ": unknown field kind \"" + key + "\"");
    }
}

}  // namespace

void CSmbiosTableBuilder::Add(const json& record, const std::string& where) {
    if (!record.is_object()) throw CBoardError(where + ": expected a structure {\"type\": ..., \"fields\": [...]}");
    uint64_t type = JsonUnsigned(record.value("type", json()), where + ".type");
    if (type > 0xFF) throw CBoardError(where + ".type: a structure type is one byte");
    uint64_t handle = JsonUnsignedOr(record, "handle", static_cast<uint64_t>(count), where);
    if (handle > 0xFFFF) throw CBoardError(where + ".handle: a handle is one word");
    // The record is an object (checked above): its fields are read in place, not copied.
    static const json kNoFields = json::array();
    const auto given = record.find("fields");
    const json& fields = given != record.end() ? *given : kNoFields;
    if (!fields.is_array()) throw CBoardError(where + ".fields: expected a list");
    std::vector<uint8_t> formatted;
    std::vector<std::string> strings;
    for (size_t i = 0; i < fields.size(); ++i)
        AddField(fields[i], formatted, strings, where + ".fields[" + std::to_string(i) + "]");
    // The length byte also counts the 4-byte header, so the fields may fill at most 251 bytes.
    if (formatted.size() + 4 > 0xFF) throw CBoardError(where + ".fields: the formatted area is longer than 255 bytes");
    AddStructure(static_cast<int>(type), static_cast<int>(handle), formatted, strings);
}

void CSmbiosTableBuilder::AddStructure(int type, int handle, const std::vector<uint8_t>& formatted,
                                       const std::vector<std::string>& strings) {
    bytes.push_back(static_cast<uint8_t>(type));
    bytes.push_back(static_cast<uint8_t>(formatted.size() + 4));
    bytes.push_back(static_cast<uint8_t>(handle));
    bytes.push_back(static_cast<uint8_t>(handle >> 8));
    bytes.insert(bytes.end(), formatted.begin(), formatted.end());
    // The string set ends with an extra zero: "A", "BC" become 41 00 42 43 00 00. With no strings,
    // this line supplies the first of the two zeros still required.
    if (strings.empty()) bytes.push_back(0);
    for (const std::string& s : strings) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    ++count;
    lastType = type;
}

void CSmbiosTableBuilder::AddEndOfTable() {
    // lastType starts at -1, so an empty table gets its end structure too, and a second call adds
    // nothing.
    if (lastType != 127) AddStructure(127, count, {}, {});
}
