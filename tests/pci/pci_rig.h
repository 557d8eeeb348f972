// Boards made of a few PCI functions, and the PCI bus and chipset objects on them.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "cpu/cpu_info.h"
#include "pci/chipset.h"
#include "pci/pci_bus.h"
#include "support/test_support.h"

// PCI class codes (class, subclass) of the bridges.
constexpr int kHost = 0x0600;
constexpr int kIsa = 0x0601;

// The host bridge at 00:00.0.
inline nlohmann::json HostBridge(int vendor, int device, int revision, nlohmann::json set = nlohmann::json::object(),
                                 int headerType = 0) {
    return PciFunction("00:00.0", vendor, device, kHost, revision, headerType, std::move(set));
}

// The entry of a function in a board document.
inline nlohmann::json& Entry(nlohmann::json& board, const std::string& address) {
    for (nlohmann::json& f : board["pci"]["functions"])
        if (f["address"] == address) return f;
    throw std::runtime_error("no function " + address);
}

inline nlohmann::json BoardOf(nlohmann::json functions, int mechanism = 1) {
    return {{"name", "test board"}, {"pci", {{"mechanism", mechanism}, {"functions", std::move(functions)}}}};
}

// A board, its driver connection, and the bus and chipset objects over it. The processor
// object has one record with the given bus clock and multiplier (-1 for "not known").
class CPciRig {
public:
    explicit CPciRig(const nlohmann::json& board, float busClockMhz = -1.0f, float multiplier = -1.0f)
        : rig(board), bus(&rig.Driver()), cpu(&rig.Driver()) {
        cpu.records = new CpuRecord[1];
        cpu.numLogical = 1;
        cpu.records[0].busClockMhz = busClockMhz;
        cpu.records[0].multiplier = multiplier;
        chipset = std::make_unique<CChipset>(&bus, &cpu);
    }

    CSimBoard& Board() { return rig.Board(); }
    CSimPciFunction& Function(int b, int d, int f) { return *Board().Pci().Find(b, d, f); }
    // The index of b:d.f in the device list, or -1.
    int IndexOf(int b, int d, int f) const {
        for (int i = 0; i < bus.deviceCount; ++i) {
            const PciDeviceRecord& r = bus.devices[i];
            if (r.bus == b && r.device == d && r.function == f) return i;
        }
        return -1;
    }
    // Enumerates and identifies as start-up does.
    void Identify() {
        bus.Enumerate();
        chipset->Identify();
    }

    CSimRig rig;
    CPciBus bus;
    CCpuInfo cpu;
    std::unique_ptr<CChipset> chipset;
};
