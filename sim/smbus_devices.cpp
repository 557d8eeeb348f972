// Devices on the SMBus: register files and misbehaving devices for fault cases.
//   {"address": "0x50", "model": "register-file", "bytes": "00 11 22 ..."}   registers from 0
//   {"address": "0x51", "model": "block-device", "blocks": {"0x00": "01 02 03"}, "count": 40}
//   {"address": "0x52", "model": "long-block-device"}   claims 40 bytes and sends them
//   {"address": "0x53", "model": "bus-holder", "holdMs": 50}   holds the bus (for good without holdMs)
#include "sim/board_file.h"
#include "sim/json_util.h"
#include "sim/smbus_address_text.h"
#include "sim/smbus_block_device.h"
#include "sim/smbus_bus_holder.h"
#include "sim/smbus_register_file.h"

namespace {

std::string Where(uint8_t address) { return "smbus device 0x" + SmbusAddressHex(address); }

// The board owns the device and the segment gets a pointer to it. Attaching comes last, so an
// entry that throws leaves nothing on the bus.
void BuildRegisterFile(uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
    auto& device = context.board.Own(std::make_unique<CSimRegisterFile>());
    if (auto it = entry.find("bytes"); it != entry.end()) {
        std::vector<uint8_t> bytes = JsonBytes(*it, Where(address) + ".bytes");
        // std::copy checks no bounds, so the size test must come first; a shorter list leaves the
        // remaining registers as they were constructed.
        if (bytes.size() > device.registers.size()) throw CBoardError(Where(address) + ".bytes: more than 256 bytes");
        std::copy(bytes.begin(), bytes.end(), device.registers.begin());
    }
    context.board.Smbus().Attach(address, &device);
}

// Shared by both block models. defaultCount is the claimed count when the entry has no "count" (-1
// announces the stored length); a given "count" replaces it without changing the stored bytes.
CSimBlockDevice& AddBlockDevice(uint8_t address, const nlohmann::json& entry, const BoardContext& context,
                                int defaultCount) {
    const std::string where = Where(address);
    auto& device = context.board.Own(std::make_unique<CSimBlockDevice>());
    device.claimedCount = defaultCount;
    if (entry.contains("count")) {
        uint64_t count = JsonUnsigned(entry["count"], where + ".count");
        if (count > 0xFF) throw CBoardError(where + ".count: a count byte (0 to 255)");
        device.claimedCount = static_cast<int>(count);
    }
    if (auto it = entry.find("blocks"); it != entry.end()) {
        if (!it->is_object()) throw CBoardError(where + ".blocks: expected {\"command\": \"bytes\"}");
        for (const auto& [key, value] : it->items()) {
            // JSON keys are strings, so the key is wrapped as a JSON value to go through the same
            // number parser as the count. The range test then keeps it inside the 256 blocks.
            uint64_t command = JsonUnsigned(nlohmann::json(key), where + ".blocks");
            if (command > 0xFF) throw CBoardError(where + ".blocks: a command is one byte");
            std::vector<uint8_t> bytes = JsonBytes(value, where + ".blocks." + key);
            // A read announces the length in one byte, so 256 would be sent as 0.
            if (bytes.size() > 255) throw CBoardError(where + ".blocks." + key + ": at most 255 bytes");
            device.blocks[command] = std::move(bytes);
        }
    }
    context.board.Smbus().Attach(address, &device);
    return device;
}

void BuildBlockDevice(uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
    AddBlockDevice(address, entry, context, -1);
}

// A device whose block answer claims 40 bytes, more than a block may hold, and sends them.
void BuildLongBlockDevice(uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
    CSimBlockDevice& device = AddBlockDevice(address, entry, context, 40);
    for (auto& block : device.blocks) {
        // Blocks given with bytes in the entry stay as they are; the others get 40 bytes, 0xA0 to
        // 0xC7. The filler length is fixed at 40 even when "count" changes the claim.
        if (!block.empty()) continue;
        for (int i = 0; i < 40; ++i) block.push_back(static_cast<uint8_t>(0xA0 + i));
    }
}

void BuildBusHolder(uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
    const std::string where = Where(address);
    // Negative means the hold never ends; a holdMs of 50 becomes 50,000,000 ns on the board's
    // clock.
    int64_t releaseNs = -1;
    if (entry.contains("holdMs")) {
        double ms = JsonNumber(entry["holdMs"], where + ".holdMs");
        // Written as a negated range so that NaN, which fails both comparisons, is rejected as
        // well.
        if (!(ms >= 0 && ms <= 3600e3)) throw CBoardError(where + ".holdMs: 0 to 3600000 ms");
        releaseNs = static_cast<int64_t>(ms * 1e6);
    }
    auto& device = context.board.Own(std::make_unique<CSimBusHolder>(context.board.Clock(), releaseNs));
    context.board.Smbus().Attach(address, &device);
    // The address in the name, such as smbus@53, keeps the saved states of several holders apart.
    context.board.AddStateful("smbus@" + SmbusAddressHex(address), &device);
}

}  // namespace

void RegisterSmbusDeviceModels(CModelRegistry& registry) {
    registry.smbus["register-file"] = BuildRegisterFile;
    registry.smbus["block-device"] = BuildBlockDevice;
    registry.smbus["long-block-device"] = BuildLongBlockDevice;
    registry.smbus["bus-holder"] = BuildBusHolder;
}
