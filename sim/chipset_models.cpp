// Chipset function models: the 82865 / 82875 host bridge and its overflow device, the ICH
// LPC bridge.
#include "sim/board_file.h"
#include "sim/i865_host_bridge.h"
#include "sim/ich_lpc_bridge.h"
#include "sim/json_util.h"

using nlohmann::json;

namespace {

// "registers": {"0x60": "05 01 00 00", ...} fills the overflow device's memory window.
std::array<uint8_t, 4096> WindowRegisters(const json& entry, const std::string& where) {
    // Zero-filled, so offsets that no entry covers stay zero and an entry without "registers"
    // yields an all-zero window.
    std::array<uint8_t, 4096> registers{};
    auto it = entry.find("registers");
    if (it == entry.end()) return registers;
    if (!it->is_object()) throw CBoardError(where + ".registers: expected {\"offset\": \"hex bytes\"}");
    for (const auto& [key, value] : it->items()) {
        // Object keys are strings, so the key is wrapped as a json value to go through the number
        // parser used for other members; "0x60" becomes offset 96.
        uint64_t offset = JsonUnsigned(json(key), where + ".registers");
        std::vector<uint8_t> bytes = JsonBytes(value, where + ".registers." + key);
        // Must come before the copy, which checks no bounds itself: three bytes at 0xFFE would end
        // at 0x1001, past the 4096-byte array.
        if (!FitsWithin(offset, bytes.size(), registers.size()))
            throw CBoardError(where + ".registers." + key + ": past the 4 KB window");
        // Entries come in the text order of their keys, not by offset, so where two overlap the
        // key that sorts later wins: four bytes at "0xFE" overwrite the first two of "0x100".
        std::copy(bytes.begin(), bytes.end(), registers.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return registers;
}

}  // namespace

void RegisterChipsetModels(CModelRegistry& registry) {
    registry.pci["i865-host-bridge"] = [](PciAddress address, const std::array<uint8_t, 256>& bytes, const json&,
                                          const BoardContext&) -> std::unique_ptr<CSimPciFunction> {
        return std::make_unique<CSimI865HostBridge>(address, bytes);
    };
    registry.pci["i865-overflow-device"] = [](PciAddress address, const std::array<uint8_t, 256>& bytes,
                                              const json& entry, const BoardContext&) -> std::unique_ptr<CSimPciFunction> {
        // The address goes into the prefix so that a bad window entry is reported against its own
        // function.
        return std::make_unique<CSimI865OverflowDevice>(address, bytes, WindowRegisters(entry, "pci " + address.Text()));
    };
    registry.pci["ich-lpc-bridge"] = [](PciAddress address, const std::array<uint8_t, 256>& bytes, const json&,
                                        const BoardContext&) -> std::unique_ptr<CSimPciFunction> {
        return std::make_unique<CSimIchLpcBridge>(address, bytes);
    };
}
