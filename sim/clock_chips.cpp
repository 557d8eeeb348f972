// Clock generator chips and the SMBus multiplexer in front of them.
#include "sim/board_file.h"
#include "sim/ics952607_chip.h"
#include "sim/ics_mn_chip.h"
#include "sim/json_util.h"
#include "sim/smbus_address_text.h"
#include "sim/smbus_mux.h"

namespace {

// One spelling serves both as the state key and inside error messages, so a message names the
// device the way the saved state does.
std::string StateKey(uint8_t address) { return "smbus@" + SmbusAddressHex(address); }

// The members every ICS chip takes: registers overwrite the power-on image from byte 0,
// byteCount the byte-count register, byteCountFixed makes writes to it ignored.
void SetUpIcsChip(CIcsBlockChip& chip, uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
    const std::string where = "smbus " + StateKey(address);
    CSimBoard& board = context.board;
    if (auto it = entry.find("registers"); it != entry.end()) {
        std::vector<uint8_t> bytes = JsonBytes(*it, where + ".registers");
        // Checked before the loop so that an oversized list changes no register at all; a list
        // shorter than the image leaves the remaining registers at their power-on values.
        if (bytes.size() > CIcsBlockChip::kRegisterCount) throw CBoardError(where + ".registers: more than 32 bytes");
        for (size_t i = 0; i < bytes.size(); ++i) chip.SetRegister(static_cast<int>(i), bytes[i]);
    }
    // Applied after the register list, so when both cover the count register this member wins.
    if (entry.contains("byteCount")) {
        uint64_t count = JsonUnsigned(entry["byteCount"], where + ".byteCount");
        // Tested on the 64-bit value, since the cast below would turn 256 into 0 without a word.
        if (count > 0xFF) throw CBoardError(where + ".byteCount: one byte");
        chip.SetRegister(chip.CountByte(), static_cast<uint8_t>(count));
    }
    chip.SetByteCountFixed(JsonBoolOr(entry, "byteCountFixed", false, where));
    board.Smbus().Attach(address, &chip);
    board.AddStateful(StateKey(address), &chip);
}

// {"address": "0x69", "model": "ics952607", "latchedFsbMhz": 200, "registers": "ff ff ...",
//  "byteCount": 25, "byteCountFixed": false}
void BuildIcs952607(uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
    const std::string where = "smbus " + StateKey(address);
    CSimBoard& board = context.board;
    // Without the member the chip latches the board's bus clock as it stands at this moment, so
    // the board's clock has to be set before its SMBus devices are built.
    double latched = JsonNumberOr(entry, "latchedFsbMhz", board.FsbMhz(), where);
    // The range is written as a negated condition so that a NaN, which fails each comparison,
    // would be refused too. Zero is refused and 1000 is accepted.
    if (!(latched > 0 && latched <= 1000)) throw CBoardError(where + ".latchedFsbMhz: expected 0 to 1000 MHz");
    SetUpIcsChip(board.Own(std::make_unique<CIcs952607Chip>(&board, latched)), address, entry, context);
}

// {"address": "0x69", "model": "ics954119", "registers": ..., "byteCount": ..., "byteCountFixed": ...}
SmbusModelFactory IcsChipBuilder(const IcsChipModel& model) {
    // The model is captured by reference and read only when a board is built, so it has to be an
    // element of a lasting table, never a temporary.
    return [&model](uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
        auto& chip = context.board.Own(std::make_unique<CIcsMnChip>(&context.board, model));
        SetUpIcsChip(chip, address, entry, context);
        // Comes after the set-up so that the straps are latched with the entry's registers and
        // byte count already in place.
        chip.LatchStraps();
    };
}

// {"address": "0x2d", "model": "smbus-mux", "bank": 0, "switch": 0, "branchBit": 1,
//  "devices": [ ...devices on the hidden branch... ]}
void BuildMux(uint8_t address, const nlohmann::json& entry, const BoardContext& context) {
    const std::string where = "smbus " + StateKey(address);
    CSimBoard& board = context.board;
    uint64_t bank = JsonUnsignedOr(entry, "bank", 0, where);
    uint64_t value = JsonUnsignedOr(entry, "switch", 0, where);
    uint64_t bit = JsonUnsignedOr(entry, "branchBit", 1, where);
    // All three are checked while still 64 bits wide; the casts below would otherwise cut a bank
    // of 0x101 down to 1.
    if (bank > 0xFF || value > 0xFF || bit > 1) throw CBoardError(where + ": bank and switch are bytes, branchBit 0 or 1");
    auto& mux = board.Own(std::make_unique<CSmbusMux>(static_cast<uint8_t>(bank), static_cast<uint8_t>(value),
                                                      static_cast<int>(bit)));
    board.Smbus().Attach(address, &mux);
    board.AddStateful(StateKey(address), &mux);

    const nlohmann::json devices = entry.value("devices", nlohmann::json::array());
    if (!devices.is_array()) throw CBoardError(where + ".devices: expected a list");
    // The branch devices are looked up in the shared registry at build time, so a model can be
    // used here whichever order the registration functions ran in.
    auto& models = CModelRegistry::Instance().smbus;
    for (size_t i = 0; i < devices.size(); ++i) {
        const nlohmann::json& device = devices[i];
        const std::string at = where + ".devices[" + std::to_string(i) + "]";
        // The default 0x100 lies outside the 7-bit range, so a device without an address fails the
        // next check instead of landing at address 0.
        uint64_t behind = JsonUnsignedOr(device, "address", 0x100, at);
        if (behind > 0x7F || behind == address) throw CBoardError(at + ".address: a 7-bit address other than the multiplexer's");
        std::string model = JsonStringOr(device, "model", "", at);
        auto it = models.find(model);
        if (it == models.end()) throw CBoardError(at + ".model: no SMBus device model named \"" + model + "\"");
        // The factory knows nothing of the multiplexer and attaches its device to the main segment
        // as if it were directly reachable.
        it->second(static_cast<uint8_t>(behind), device, context);
        // The device attached itself to the segment; put it behind the switch.
        if (CSmbusDevice* built = board.Smbus().DeviceAt(static_cast<uint8_t>(behind))) {
            // Attached a second time with a condition, which asks the multiplexer for its switch
            // position when called. The lambda holds a reference, which is valid because the board
            // owns the multiplexer.
            board.Smbus().Attach(static_cast<uint8_t>(behind), built, [&mux] { return mux.Connected(); });
            mux.AddBranchDevice(static_cast<uint8_t>(behind), built);
        }
    }
}

}  // namespace

void RegisterClockChipModels(CModelRegistry& registry) {
    registry.smbus["ics952607"] = BuildIcs952607;
    // Each builder gets a reference to the table element, not to the loop pointer, so it stays
    // valid after the loop ends.
    for (const IcsChipModel* model = IcsChipModelsBegin(); model != IcsChipModelsEnd(); ++model)
        registry.smbus[model->name] = IcsChipBuilder(*model);
    registry.smbus["smbus-mux"] = BuildMux;
}
