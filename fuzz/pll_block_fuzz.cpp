// The clock chip's register block as it arrives over the bus is outside input: whatever
// count and bytes a device at 0x69 answers, reading, decoding, setting and writing the chip
// keep to the image and never send more than it holds.
#include <cstdint>
#include <cstdio>

#include "fuzz/smbus_board.h"
#include "support/sim_rig.h"
#include "pci/pci_bus.h"
#include "pll/pll_manager.h"
#include "sim/json_util.h"
#include "smbus/smbus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* sink = std::fopen("/dev/null", "w");
    if (size < 1) return 0;
    // The first byte is the count the device announces, the rest its block.
    CSimRig rig(SmbusFuzzBoard({{{"address", "0x69"}, {"model", "block-device"}, {"count", data[0]},
                                     {"blocks", {{"0x00", HexBytes(data + 1, size - 1 < 255 ? size - 1 : 255)}}}}}),
                    ".");
    CPciBus bus(&rig.Driver());
    bus.Enumerate();
    CSmbus smbus(&bus);
    if (!smbus.Detect()) __builtin_trap();
    CPllManager manager(&bus, &smbus);
    manager.SetLog(sink);
    manager.chipId = 0x1952607;
    manager.cpuBusMhz = 200.0f;
    if (!manager.Initialize() || !manager.pll) return 0;
    CPll& pll = *manager.pll;
    if (manager.ReadChip() && (pll.regCount < 0 || pll.regCount > static_cast<int>(sizeof(pll.regs)))) __builtin_trap();
    pll.SetFsb(210.0f);
    pll.SetAgp(70.0f);
    manager.WriteChip();
    manager.Close();
    return 0;
}
