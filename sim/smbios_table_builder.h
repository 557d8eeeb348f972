// Builds an SMBIOS structure table from the structure records of a board file:
//   {"type": 2, "handle": "0x0002", "fields": ["ASUSTeK Computer INC.", "P4P800", ...]}
// "fields" lays out the formatted area behind the 4-byte header, in order: a JSON string is
// a string of the structure's set (its number as one byte; "" is number 0, no string), and
// {"byte": v}, {"word": v}, {"dword": v}, {"qword": v}, {"bytes": "hex"} are little-endian
// values; {"stringNumber": n} writes a string number as given. The formatted length is the
// header plus the fields; "handle" defaults to the structure's index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class CSmbiosTableBuilder {
public:
    // Appends one structure; throws CBoardError naming where for a record it cannot build.
    void Add(const nlohmann::json& record, const std::string& where);
    // Appends a structure from its parts (formatted area behind the header, strings).
    void AddStructure(int type, int handle, const std::vector<uint8_t>& formatted,
                      const std::vector<std::string>& strings);
    // Closes the table with the end-of-table structure (type 127) unless it already ends so.
    void AddEndOfTable();

    const std::vector<uint8_t>& Bytes() const { return bytes; }
    int Count() const { return count; }

private:
    std::vector<uint8_t> bytes;
    int count = 0;
    int lastType = -1;
};
