/*
 * Gives bounds-checked access to one SMBIOS structure inside a larger table copy: fixed fields
 * come from the formatted area, texts from the string set behind it. The field readers all go
 * through Bytes, while CopyString reads a string number with Byte, finds the text with GetString
 * and may tidy it with CleanString. StructureSize measures formatted area plus strings, which the
 * table walk uses to reach the next structure.
 */
#include "dmi/dmi_structure.h"

#include <cstring>

namespace {

constexpr int kHeaderSize = 4;

// Position of the first NUL at or after from, or available when the copy ends first.
size_t EndOfString(const uint8_t* data, size_t from, size_t available) {
    if (from >= available) return available;
    const void* nul = std::memchr(data + from, 0, available - from);
    return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : available;
}

}  // namespace

CDmiStructure::CDmiStructure(const uint8_t* data, size_t available)
    : data(data), available(available), length(0) {
    size_t stated = static_cast<size_t>(FormattedLength());
    length = stated < available ? stated : available;
}

// All or nothing: a field even partly beyond length fails and leaves the destination untouched, so
// a record keeps its default.
bool CDmiStructure::Bytes(int offset, int count, uint8_t* destination) const {
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > length) return false;
    std::memcpy(destination, data + offset, static_cast<size_t>(count));
    return true;
}

bool CDmiStructure::Byte(int offset, int* value) const {
    uint8_t b;
    if (!Bytes(offset, 1, &b)) return false;
    *value = b;
    return true;
}

bool CDmiStructure::Word(int offset, int* value) const {
    uint8_t b[2];
    if (!Bytes(offset, 2, b)) return false;
    *value = b[0] | (b[1] << 8);
    return true;
}

bool CDmiStructure::Dword(int offset, uint32_t* value) const {
    uint8_t b[4];
    if (!Bytes(offset, 4, b)) return false;
    *value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
             (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

void CDmiStructure::CopyString(int offset, char* buffer, size_t size, bool clean) const {
    int number = 0;
    if (size == 0 || !Byte(offset, &number)) return;
    const char* text = GetString(number, data, available);
    if (!text) return;
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = 0;
    if (clean) CleanString(buffer);
}

int StructureSize(const uint8_t* data, size_t available) {
    if (available < kHeaderSize || data[1] < kHeaderSize) return 0;
    const size_t n = data[1];
    // No room for the two closing NULs: the rest of the copy is taken, which ends the walk.
    if (n + 2 > available) return static_cast<int>(available);
    // A memory controller structure may be followed directly by the next one: only a pair
    // of NULs right behind its formatted area counts as its (empty) string set.
    if (data[0] == 5) return static_cast<int>(data[n] == 0 && data[n + 1] == 0 ? n + 2 : n);
    // With n = 4 and the string "A", the NULs lie at 5 and 6, so the size is 7.
    for (size_t i = n; i + 1 < available; ++i)
        if (data[i] == 0 && data[i + 1] == 0) return static_cast<int>(i + 2);
    return static_cast<int>(available);
}

const char* GetString(int number, const uint8_t* data, size_t available) {
    if (number <= 0 || available < 2) return nullptr;
    size_t position = data[1];
    if (position >= available || data[position] == 0) return nullptr;
    // String numbers start at 1, so number 2 skips one string and its NUL.
    for (int skipped = 1; skipped < number; ++skipped) {
        position = EndOfString(data, position, available) + 1;
        // The empty string ends the set: the number lies past the last string.
        if (position >= available || data[position] == 0) return nullptr;
    }
    // A string cut off by the end of the copy is refused, because callers read up to its NUL.
    if (EndOfString(data, position, available) >= available) return nullptr;
    return reinterpret_cast<const char*>(data + position);
}

void CleanString(char* text) {
    if (!text || !*text) return;
    size_t length = std::strlen(text);
    size_t start = 0;
    while (start < length && text[start] == ' ') ++start;
    while (length > start && text[length - 1] == ' ') --length;
    size_t out = 0;
    // Compacts in place; out never passes i. Spaces were trimmed before quotes go, so those just
    // inside quotes stay.
    for (size_t i = start; i < length; ++i)
        if (text[i] != '"' && text[i] != '\'') text[out++] = text[i];
    text[out] = 0;
}
