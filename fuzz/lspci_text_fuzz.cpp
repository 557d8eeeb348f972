// "lspci -xxx" text is outside input: any text gives functions or a message, and every
// function's bytes stay inside its 256-byte space.
#include <cstdint>
#include <string>

#include "sim/lspci_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<PciAddress, LspciFunction> functions;
    std::string error;
    if (ParseLspciText(std::string(reinterpret_cast<const char*>(data), size), &functions, &error)) {
        for (const auto& [address, function] : functions)
            if (function.length < 0 || function.length > 256) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
