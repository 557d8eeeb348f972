// Function models only the tests use: every bit writable, and an LPC bridge that counts
// the configuration writes it gets.
#pragma once

#include "sim/board_file.h"
#include "sim/ich_lpc_bridge.h"

// Supplies two PCI function models and registers them under the names a board entry can give as
// its "model". The registry calls the matching factory with the address and the 256 configuration
// bytes when a board is built, so registration has to come first.
class CWritableFunction : public CSimPciFunction {
public:
    CWritableFunction(PciAddress address, const std::array<uint8_t, 256>& bytes) : CSimPciFunction(address) {
        config = bytes;
        // Starts at 0x04, so the vendor and device IDs in the first four bytes stay fixed.
        SetWritable(0x04, 0xFC, 0xFF);
    }
};

class CCountingLpcBridge : public CSimIchLpcBridge {
public:
    using CSimIchLpcBridge::CSimIchLpcBridge;
    void WriteConfig(uint8_t reg, uint32_t value, uint8_t byteEnables) override {
        // Counts before the bridge handles the write, so one that changes nothing counts too.
        ++writes;
        CSimIchLpcBridge::WriteConfig(reg, value, byteEnables);
    }
    int writes = 0;
};

// Assigns by key, so a second call merely replaces the same factories.
inline void RegisterTestModels() {
    auto& models = CModelRegistry::Instance().pci;
    models["test-writable"] = [](PciAddress a, const std::array<uint8_t, 256>& bytes, const nlohmann::json&,
                                 const BoardContext&) -> std::unique_ptr<CSimPciFunction> {
        return std::make_unique<CWritableFunction>(a, bytes);
    };
    models["test-counting-lpc"] = [](PciAddress a, const std::array<uint8_t, 256>& bytes, const nlohmann::json&,
                                     const BoardContext&) -> std::unique_ptr<CSimPciFunction> {
        return std::make_unique<CCountingLpcBridge>(a, bytes);
    };
}
