// Board-file models of the nVidia chipset functions that hold clock PLLs:
//   {"address": "00:00.0", "model": "nforce2-host-bridge", "strap": 13, "enableStuck": false}
//   {"address": "00:00.3", "model": "nforce2-memory-controller"}
//   {"address": "00:00.2", "model": "nforce4-intel-fsb-pll"}, {"address": "00:00.3", "model": "nforce4-intel-pcie-pll"}
//   {"address": "00:01.0", "model": "nforce-lpc-bridge", "pllLayout": "nforce4-pcie", "updateUs": 2000,
//    "updateStuck": false}
#include "sim/board_file.h"
#include "sim/json_util.h"
#include "sim/nforce_host_bridges.h"
#include "sim/nforce_pll_blocks.h"

using nlohmann::json;

namespace {

// Builds the host bridge from its board-file entry. The board gets a raw pointer for saving state
// while ownership goes to the caller, so the bridge must stay alive for as long as the board may
// save or load through that pointer.
std::unique_ptr<CSimPciFunction> Nforce2Host(PciAddress address, const std::array<uint8_t, 256>& bytes,
                                             const json& entry, const BoardContext& context) {
    const std::string where = "pci " + address.Text();
    const uint64_t strap = JsonUnsignedOr(entry, "strap", 13, where);
    // Checked while still 64 bits wide, so a huge value can't wrap into range when narrowed to
    // int. The strap indexes the table directly: 63 is the last entry accepted.
    if (strap >= CSimNforce2HostBridge::kEntries) throw CBoardError(where + ".strap: an entry 0 to 63");
    auto bridge = std::make_unique<CSimNforce2HostBridge>(address, bytes, static_cast<int>(strap),
                                                          JsonBoolOr(entry, "enableStuck", false, where));
    context.board.AddStateful("nforce2-fsb-table", bridge.get());
    return bridge;
}

std::unique_ptr<CSimPciFunction> NforceLpc(PciAddress address, const std::array<uint8_t, 256>& bytes,
                                           const json& entry, const BoardContext& context) {
    const std::string where = "pci " + address.Text();
    NforcePllSettings settings;
    bool known = false;
    const std::string layout = JsonStringOr(entry, "pllLayout", "nforce4-pcie", where);
    // An unknown name still returns a valid layout, so only the known flag tells a bad name from a
    // good one.
    settings.layout = CSimNforceLpcBridge::ParseLayout(layout, &known);
    if (!known) throw CBoardError(where + ".pllLayout: one of nforce3-agp, nforce3-load-strobe, nforce4-pcie");
    const double updateUs = JsonNumberOr(entry, "updateUs", 2000, where);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(updateUs >= 0 && updateUs <= 1e6)) throw CBoardError(where + ".updateUs: 0 to 1000000 microseconds");
    // 2000 microseconds become 2,000,000 ns; a fraction below one nanosecond is cut off.
    settings.updateNs = static_cast<int64_t>(updateUs * 1000);
    settings.updateStuck = JsonBoolOr(entry, "updateStuck", false, where);
    auto bridge = std::make_unique<CSimNforceLpcBridge>(address, bytes, settings);
    context.board.AddStateful("nforce-pll-blocks", bridge.get());
    return bridge;
}

}  // namespace

// The keys are the model names that board files use, so renaming one stops existing files from
// finding their model.
void RegisterNforcePllModels(CModelRegistry& registry) {
    registry.pci["nforce2-host-bridge"] = Nforce2Host;
    // Needs nothing from the entry but address and bytes, and isn't added as stateful because the
    // class keeps no data of its own beyond the base class's.
    registry.pci["nforce2-memory-controller"] = [](PciAddress address, const std::array<uint8_t, 256>& bytes,
                                                   const json&, const BoardContext&) -> std::unique_ptr<CSimPciFunction> {
        return std::make_unique<CSimNforce2MemoryController>(address, bytes);
    };
    registry.pci["nforce4-intel-fsb-pll"] = [](PciAddress address, const std::array<uint8_t, 256>& bytes, const json&,
                                               const BoardContext&) -> std::unique_ptr<CSimPciFunction> {
        // The flag picks the PLL: true drives the FSB, false in the next entry drives PCI Express.
        return std::make_unique<CSimNforce4IntelPll>(address, bytes, true);
    };
    registry.pci["nforce4-intel-pcie-pll"] = [](PciAddress address, const std::array<uint8_t, 256>& bytes, const json&,
                                                const BoardContext&) -> std::unique_ptr<CSimPciFunction> {
        return std::make_unique<CSimNforce4IntelPll>(address, bytes, false);
    };
    registry.pci["nforce-lpc-bridge"] = NforceLpc;
}
