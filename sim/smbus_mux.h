// The SMBus multiplexer some boards put in front of their clock chip: a register of the
// hardware monitor at 0x2D switches which branch of the bus the host sees. Register 0x4E
// selects the bank of registers 0x80 to 0x8F; bit 0 of register 0x84 in bank 3 is the
// switch. Devices behind it answer only while their branch is switched in.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

#include "sim/sim_board.h"
#include "sim/smbus_segment.h"

class CSmbusMux : public CSmbusDevice, public CSimStateful {
public:
    static constexpr uint8_t kBankRegister = 0x4E;
    static constexpr uint8_t kSwitchRegister = 0x84;
    static constexpr int kSwitchBank = 3;

    // switchValue: register 0x84 of bank 3 at power-on; branchBit: the value of its bit 0
    // that connects the hidden branch.
    CSmbusMux(uint8_t bankValue, uint8_t switchValue, int branchBit);

    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read(bool last) override;
    void Stop() override;

    nlohmann::json SaveState() const override;
    void LoadState(const nlohmann::json& state) override;

    // Whether the hidden branch is switched in now.
    bool Connected() const;
    uint8_t Bank() const { return global[kBankRegister]; }
    uint8_t BankedRegister(int bank, uint8_t reg) const { return banked[bank & 7][reg & 0x0F]; }
    // Register reg as the host sees it now (through the selected bank).
    uint8_t Register(uint8_t reg) const;
    // How often the host has addressed the device.
    int Accesses() const { return accesses; }
    // The devices on the hidden branch, reachable or not.
    void AddBranchDevice(uint8_t address, CSmbusDevice* device) { branch[address] = device; }
    CSmbusDevice* BranchDevice(uint8_t address) const {
        auto it = branch.find(address);
        return it == branch.end() ? nullptr : it->second;
    }

private:
    uint8_t& Slot(uint8_t reg);
    enum class Phase { Idle, Pointer, Data, Reading };

    std::array<uint8_t, 256> global{};
    std::array<std::array<uint8_t, 16>, 8> banked{};
    int branchBit;
    Phase phase = Phase::Idle;
    uint8_t pointer = 0;
    int accesses = 0;
    std::map<uint8_t, CSmbusDevice*> branch;
};
