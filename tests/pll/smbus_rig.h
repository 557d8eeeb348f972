// The default board with its SMBus host visible and detected, and the devices a test puts on
// the bus: the PLL code then talks to the simulated chips through CSmbus, the driver and the
// host controller model, as the program does.
#pragma once

#include <memory>
#include <stdexcept>

#include "pci/pci_bus.h"
#include "sim/ics952607_chip.h"
#include "sim/ics_mn_chip.h"
#include "sim/smbus_mux.h"
#include "smbus/smbus.h"
#include "support/test_support.h"

// The power-on chip at 0x69 on the bus itself.
inline nlohmann::json ChipOnTheBus(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json chip = {{"address", "0x69"}, {"model", "ics952607"}};
    chip.update(extra);
    return nlohmann::json::array({chip});
}

// A multiplexer at 0x2D with the given devices behind it.
inline nlohmann::json BehindTheMux(nlohmann::json devices, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json mux = {{"address", "0x2d"}, {"model", "smbus-mux"}, {"devices", std::move(devices)}};
    mux.update(extra);
    return nlohmann::json::array({mux});
}

// The default board with its SMBus function left visible by the firmware, and devices.
inline nlohmann::json BoardWithSmbusDevices(const nlohmann::json& devices) {
    nlohmann::json board = LoadBuiltInBoard("default");
    for (auto& f : board["pci"]["functions"]) {
        if (f["address"] == "00:1f.0") f["set"] = {{"0xf2", "40"}};
        if (f["address"] == "00:1f.3") f["hidden"] = false;
    }
    board["smbus"] = {{"devices", devices}};
    return board;
}

class CSmbusRig {
public:
    explicit CSmbusRig(const nlohmann::json& devices) : rig(BoardWithSmbusDevices(devices)) {
        pciBus = std::make_unique<CPciBus>(&rig.Driver());
        pciBus->Enumerate();
        smbus = std::make_unique<CSmbus>(pciBus.get());
        detected = smbus->Detect();
        if (!detected) throw std::runtime_error("the board's SMBus host controller was not found");
    }

    CSimBoard& Board() { return rig.Board(); }
    // The chip on the bus or behind the multiplexer (whatever the switch says now).
    CIcs952607Chip& Chip() {
        if (auto* chip = dynamic_cast<CIcs952607Chip*>(FindDevice(0x69))) return *chip;
        throw std::runtime_error("no clock chip on this board");
    }
    // Any ICS chip model at 0x69.
    CIcsBlockChip& BlockChip() {
        if (auto* chip = dynamic_cast<CIcsBlockChip*>(FindDevice(0x69))) return *chip;
        throw std::runtime_error("no clock chip on this board");
    }
    CIcsMnChip& IcsChip() {
        if (auto* chip = dynamic_cast<CIcsMnChip*>(FindDevice(0x69))) return *chip;
        throw std::runtime_error("no ICS chip model at 0x69");
    }
    CSmbusMux& Mux() {
        if (auto* mux = dynamic_cast<CSmbusMux*>(FindDevice(0x2D))) return *mux;
        throw std::runtime_error("no multiplexer on this board");
    }
    int BlockWrites() {
        int n = 0;
        for (const auto& t : BlockChip().Transfers()) n += !t.read;
        return n;
    }

    CSimRig rig;
    std::unique_ptr<CPciBus> pciBus;
    std::unique_ptr<CSmbus> smbus;
    int detected = 0;

private:
    // Devices behind a switched-off branch are still on the board: look past the switch.
    CSmbusDevice* FindDevice(uint8_t address) {
        CSmbusSegment& bus = rig.Board().Smbus();
        if (CSmbusDevice* d = bus.DeviceAt(address)) return d;
        auto* mux = dynamic_cast<CSmbusMux*>(bus.DeviceAt(0x2D));
        return mux ? mux->BranchDevice(address) : nullptr;
    }
};
