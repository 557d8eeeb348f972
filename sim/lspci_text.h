// Reads configuration space out of `lspci -xxx` text: a function's header line
// ("00:1f.3 SMBus ...") followed by rows "00: 86 80 d3 24 ...".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "sim/pci_function.h"

struct LspciFunction {
    std::array<uint8_t, 256> bytes{};
    int length = 0;  // bytes given (64, 256 or 4096 rows cut to 256)
};

// Every function in the text, by address. Rows not in the 256-byte space are ignored.
// Returns false (with a message) when a row is malformed.
bool ParseLspciText(const std::string& text, std::map<PciAddress, LspciFunction>* functions, std::string* error);
