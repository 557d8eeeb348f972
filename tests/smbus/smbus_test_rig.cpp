/*
 * Builds board descriptions in JSON and runs CPciBus and CSmbus over the simulated driver for
 * them. The constructor enumerates the PCI bus before CSmbus is made on top of it; detection is
 * left to the test, and HostRegister depends on the g_smbusBase in force when it is called.
 */
#include "smbus_test_rig.h"

#include <cstdio>
#include <stdexcept>

nlohmann::json SmbusDevice(int address, const std::string& model, const nlohmann::json& extra) {
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02x", address);
    nlohmann::json entry = extra;
    // Set after the copy, so address and model win over equal keys in extra.
    entry["address"] = text;
    entry["model"] = model;
    return entry;
}

nlohmann::json SmbusBoard(const std::vector<nlohmann::json>& functions, const std::vector<nlohmann::json>& devices) {
    nlohmann::json board = {{"name", "SMBus test board"}};
    board["pci"]["functions"] = functions;
    board["smbus"]["devices"] = devices;
    return board;
}

nlohmann::json IchBoard(const std::vector<nlohmann::json>& devices, const nlohmann::json& set) {
    // I/O space on, the status bits the function reports, revision 2 (the 82801EB's C1 stepping).
    nlohmann::json bytes = {{"0x04", "01 00 80 02"}, {"0x20", "01 04 00 00"}, {"0x40", "01"}};
    // An entry replaces the whole byte string at its offset; the bytes are not merged.
    for (const auto& [key, value] : set.items()) bytes[key] = value;
    return SmbusBoard({PciFunction("00:1f.3", 0x8086, 0x24D3, 0x0C05, 2, 0, bytes, "ich-smbus")}, devices);
}

CSmbusTestRig::CSmbusTestRig(const nlohmann::json& board) : rig(board) {
    bus = std::make_unique<CPciBus>(&rig.Driver());
    bus->Enumerate();
    smbus = std::make_unique<CSmbus>(bus.get());
}

CSimSmbusFunction* CSmbusTestRig::Function(const std::string& address) {
    PciAddress a;
    if (!PciAddress::Parse(address, &a)) throw std::runtime_error("bad address " + address);
    // Null when no function is there or it is of another type.
    return dynamic_cast<CSimSmbusFunction*>(Board().Pci().Find(a));
}

uint8_t CSmbusTestRig::HostRegister(int offset) {
    uint8_t value = 0;
    rig.Driver().ReadPortByte(g_smbusBase + offset, &value);
    return value;
}
