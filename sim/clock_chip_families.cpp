// Board-file models of the clock chips beyond the ICS952607:
//   {"address": "0x69", "model": "clock-2360408", "registers": "ff 00 ..."}
// registers overwrite the part's power-on block from byte 0.
#include <functional>

#include "sim/block_clock_chips.h"
#include "sim/board_file.h"
#include "sim/json_util.h"
#include "sim/smbus_address_text.h"
#include "sim/three_pll_chip.h"
#include "sim/word_access_chip.h"

namespace {

using MakeChip = std::function<std::unique_ptr<CSimSmbusClockChip>(CSimBoard*)>;

// The board takes ownership first; the bus and the state list then get plain pointers to the chip,
// which hold as long as the board keeps it. An exception over the registers leaves the chip owned
// but not attached.
void Build(uint8_t address, const nlohmann::json& entry, const BoardContext& context, const MakeChip& make) {
    const std::string key = "smbus@" + SmbusAddressHex(address);
    CSimBoard& board = context.board;
    auto& chip = board.Own(make(&board));
    if (auto it = entry.find("registers"); it != entry.end()) {
        std::vector<uint8_t> bytes = JsonBytes(*it, "smbus " + key + ".registers");
        // The limit is the size of this part's own register block. A shorter list is fine: three
        // bytes replace registers 0 to 2 and the rest keep their power-on values.
        if (bytes.size() > chip.Registers().size())
            throw CBoardError("smbus " + key + ".registers: more than " + std::to_string(chip.Registers().size()) +
                              " bytes");
        for (size_t i = 0; i < bytes.size(); ++i) chip.SetRegister(static_cast<int>(i), bytes[i]);
    }
    board.Smbus().Attach(address, &chip);
    // The key is made from the address alone, so it does not tell which model sits there.
    board.AddStateful(key, &chip);
}

// The maker is captured by value because the registry keeps the closure after this call's argument
// is gone.
void Add(CModelRegistry& registry, const std::string& model, MakeChip make) {
    registry.smbus[model] = [make](uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
        Build(address, entry, context, make);
    };
}

}  // namespace

void RegisterClockChipFamilies(CModelRegistry& registry) {
    for (const char* model : {"clock-2360408", "clock-2360802", "clock-2560266"}) {
        // Looked up once at registration and dereferenced without a test when a board is built, so
        // a name added to this list needs an entry in the part table, and that entry must outlive
        // the registry.
        const WordAccessPart* part = CSimWordAccessChip::FindPart(model);
        Add(registry, model, [part](CSimBoard* b) { return std::make_unique<CSimWordAccessChip>(b, *part); });
    }
    for (const char* model : {"clock-3283300", "clock-3283460", "clock-3283470"}) {
        const DirectRatioPart* part = CSimDirectRatioChip::FindPart(model);
        Add(registry, model, [part](CSimBoard* b) { return std::make_unique<CSimDirectRatioChip>(b, *part); });
    }
    Add(registry, "clock-2862410", [](CSimBoard* b) { return std::make_unique<CSimThreePllChip>(b); });
    Add(registry, "clock-4000115", [](CSimBoard* b) { return std::make_unique<CSimTwoBankChip>(b); });
    Add(registry, "clock-2660850", [](CSimBoard* b) { return std::make_unique<CSimInitOnlyChip>(b); });
}
