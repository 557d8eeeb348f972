// Chipset identification on arbitrary register images: a host bridge of one of the known
// families (or any ids), its function 3, the 865/875 overflow device's register window and
// an ICH LPC bridge, all from the input. Identification, a second identification and the
// exit must never read outside their tables, must give a memory clock that is either
// unavailable or a positive finite number, and must leave the visibility bits as found.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cpu/cpu_info.h"
#include "fuzz/fuzz_input.h"
#include "pci/chipset.h"
#include "pci/pci_bus.h"
#include "support/sim_rig.h"

namespace {

using nlohmann::json;

struct Ids {
    int vendor, device;
};
// One host bridge of every reader family, then whatever the input says.
constexpr Ids kHosts[] = {
    {0x8086, 0x2570}, {0x8086, 0x2578}, {0x8086, 0x1A30}, {0x8086, 0x2560}, {0x8086, 0x2530}, {0x8086, 0x3580},
    {0x8086, 0x3340}, {0x8086, 0x2580}, {0x8086, 0x2770}, {0x8086, 0x1130}, {0x8086, 0x7100}, {0x10DE, 0x01E0},
    {0x10DE, 0x0071}, {0x1106, 0x0305}, {0x1106, 0x3099}, {0x1106, 0x3189}, {0x1106, 0x3205}, {0x1106, 0x3168},
    {0x1106, 0x0258}, {0x1039, 0x0648}, {0x1039, 0x0656}, {0x1022, 0x1102}, {0x1022, 0x7006}, {0x10B9, 0x1647},
};

json Function(const std::string& address, const char* model, json config) {
    return {{"address", address}, {"model", model}, {"config", std::move(config)}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t pick = in.Byte();
    Ids ids = kHosts[pick % std::size(kHosts)];
    if (pick >= 0xF0) ids = {in.Byte() | in.Byte() << 8, in.Byte() | in.Byte() << 8};
    const bool i865 = IsI865HostBridge(ids.vendor, ids.device);

    json host = in.Bytes(256);
    SetPciHeader(host, ids.vendor, ids.device, 0x0600, -1, 0x80);
    json function3 = in.Bytes(256);
    SetPciHeader(function3, ids.vendor, ids.device + 3, 0x0880, -1, 0);
    json overflow = in.Bytes(64);
    SetPciHeader(overflow, 0x8086, in.Byte() & 1 ? 0x257E : 0x2576, 0x0880, -1, 0);
    json window = in.Bytes(0x70);
    json lpc = in.Bytes(256);
    SetPciHeader(lpc, 0x8086, 0x24D0, 0x0601, -1, 0x80);

    json overflowEntry = Function("00:06.0", "i865-overflow-device", overflow);
    std::string windowHex;
    for (const auto& b : window) {
        char text[4];
        std::snprintf(text, sizeof(text), "%02x ", static_cast<unsigned>(b.get<int>()));
        windowHex += text;
    }
    overflowEntry["registers"] = {{"0x00", windowHex}};
    json board = {{"name", "fuzz"},
                  {"pci",
                   {{"mechanism", 2},
                    {"functions", json::array({Function("00:00.0", i865 ? "i865-host-bridge" : "generic", host),
                                               Function("00:00.3", "generic", function3), overflowEntry,
                                               Function("00:1f.0", "ich-lpc-bridge", lpc),
                                               Function("00:1f.3", "generic", json::array({0x86, 0x80, 0xD3, 0x24}))})}}}};

    CSimRig rig(board, ".");  // every input makes a valid board
    CSimBoard& b = rig.Board();
    CDriver& driver = rig.Driver();

    const uint8_t enableBefore = b.Pci().Find(0, 0, 0)->Byte(0xF4) & 0x02;
    const uint8_t disableBefore = b.Pci().Find(0, 31, 0)->Byte(0xF2) & 0x08;
    {
        CPciBus bus(&driver);
        CCpuInfo cpu(&driver);
        cpu.records = new CpuRecord[1];
        cpu.numLogical = 1;
        cpu.records[0].busClockMhz = 200.0f;
        cpu.records[0].multiplier = 14.0f;
        CChipset chipset(&bus, &cpu);
        bus.Enumerate();
        chipset.Identify();
        chipset.Reidentify();
        const CMemoryInfo& memory = *chipset.memoryInfo;
        const float clock = memory.ComputeMemoryClock(200.0f, 14.0f);
        FuzzCheck(clock == -1.0f || (std::isfinite(clock) && clock > 0));
        FuzzCheck(memory.ratioText[sizeof(memory.ratioText) - 1] == 0 &&
                  memory.eccText[sizeof(memory.eccText) - 1] == 0);
        if (chipset.hostBridge && chipset.northBridgeCount > 0)
            FuzzCheck(chipset.hostBridge >= chipset.northBridges &&
                      chipset.hostBridge < chipset.northBridges + chipset.northBridgeCount);
        chipset.RestoreHiddenFunctions();
    }
    FuzzCheck((b.Pci().Find(0, 0, 0)->Byte(0xF4) & 0x02) == enableBefore || !i865);
    FuzzCheck((b.Pci().Find(0, 31, 0)->Byte(0xF2) & 0x08) == disableBefore);
    return 0;
}
