// A simulated board built from a few PCI functions and SMBus devices, with the PCI bus
// enumerated and CSmbus over it: what the transfer tests run on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pci/pci_bus.h"
#include "sim/smbus_function.h"
#include "smbus/smbus.h"
#include "support/test_support.h"

nlohmann::json SmbusDevice(int address, const std::string& model, const nlohmann::json& extra = nlohmann::json::object());
nlohmann::json SmbusBoard(const std::vector<nlohmann::json>& functions, const std::vector<nlohmann::json>& devices);

class CSmbusTestRig {
public:
    explicit CSmbusTestRig(const nlohmann::json& board);

    CSimBoard& Board() { return rig.Board(); }
    CSimRig& Rig() { return rig; }
    CPciBus& Bus() { return *bus; }
    CSmbus& Smbus() { return *smbus; }
    // The simulated function at a PCI address, and its host block.
    CSimSmbusFunction* Function(const std::string& address);
    uint8_t HostRegister(int offset);  // a byte of the host block at g_smbusBase
    int64_t NowMs() { return Board().Clock().NowNs() / 1000000; }
    template <class T> T* Device(int address) { return dynamic_cast<T*>(Board().Smbus().DeviceAt(address)); }

private:
    CSimRig rig;
    std::unique_ptr<CPciBus> bus;
    std::unique_ptr<CSmbus> smbus;
};

// The Intel 82801EB SMBus function as the default board has it (base 0x400, host enabled),
// with the given devices on its bus.
nlohmann::json IchBoard(const std::vector<nlohmann::json>& devices, const nlohmann::json& set = nlohmann::json::object());
