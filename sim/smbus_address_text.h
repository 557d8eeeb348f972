// An SMBus address as the board file and the saved state write it: two lower-case hex digits.
#pragma once

#include <cstdint>
#include <string>

inline std::string SmbusAddressHex(uint8_t address) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[address >> 4], kDigits[address & 0x0F]};
}
