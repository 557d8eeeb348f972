// One SMBIOS structure inside a copy of the firmware table, and the byte and string rules
// every decoder shares. Everything here is bounded by the end of the copy: a table whose
// lengths or strings run off its end is read up to that end and no further.
#pragma once

#include <cstddef>
#include <cstdint>

// The structure at data, with available bytes from data to the end of the copy.
class CDmiStructure {
public:
    CDmiStructure(const uint8_t* data, size_t available);

    int Type() const { return available > 0 ? data[0] : -1; }
    // The formatted length as the structure states it (byte 1).
    int FormattedLength() const { return available > 1 ? data[1] : 0; }

    // Fields of the formatted area; false (and *value untouched) for a field that lies
    // beyond the formatted length or the end of the copy.
    bool Byte(int offset, int* value) const;
    bool Word(int offset, int* value) const;
    bool Dword(int offset, uint32_t* value) const;
    bool Bytes(int offset, int count, uint8_t* destination) const;

    // The string whose number is in byte offset, copied into buffer (size bytes), cut at
    // size - 1 characters and cleaned; left as it is when there is no such string.
    void CopyString(int offset, char* buffer, size_t size, bool clean = true) const;

    const uint8_t* data;
    size_t available;
    size_t length;  // the formatted length, cut at the end of the copy
};

// Bytes from the start of the structure at data to the start of the next one; never more
// than available. A structure whose header does not fit gives 0.
int StructureSize(const uint8_t* data, size_t available);

// The string with that number (1-based) in the string set of the structure at data, or null
// for number 0, a structure without strings, a number past the last string, or a string
// that is not terminated before the end of the copy.
const char* GetString(int number, const uint8_t* data, size_t available);

// Cleans a copied string in place: leading and trailing blanks go, then every double and
// single quote character.
void CleanString(char* text);
