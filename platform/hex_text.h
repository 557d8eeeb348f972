// Bytes as text: hex pairs separated by single spaces ("86 80 70 25"), for the report and the
// board's saved state alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

enum class HexDigits { Upper, Lower };

inline std::string SpacedHexBytes(const uint8_t* bytes, size_t count, HexDigits digits) {
    const char* format = digits == HexDigits::Upper ? "%02X" : "%02x";
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        if (i) text += ' ';
        std::snprintf(pair, sizeof(pair), format, bytes[i]);
        text += pair;
    }
    return text;
}
