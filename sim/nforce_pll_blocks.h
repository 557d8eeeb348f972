// The nForce3 / nForce4 MCP's clock PLLs as the program meets them: the LPC bridge 0:1.0
// holds the I/O bases of the ACPI block (0x60) and the PLL block (0x68); the PLL block has
// the FSB PLL (+0x08), the AGP PLL (+0x10) or the PCI Express PLL (+0x3C) with their
// references, the mode bits (+0x1C) and a hold bit (+0xC8 bit 0: while set, the PLL
// registers ignore writes); ACPI + 0xA4 bit 0 asks the chipset to load the PLL registers
// into the clocks, and the chipset clears it once done (after updateUs, or never on a board
// whose update is stuck).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/io_space.h"
#include "sim/pci_function.h"
#include "sim/sim_board.h"

// Which MCP: where its references sit and which clocks its PLLs drive.
enum class NforcePllLayout { Nforce3Agp, Nforce3LoadStrobe, Nforce4Pcie };

struct NforcePllSettings {
    NforcePllLayout layout = NforcePllLayout::Nforce4Pcie;
    int64_t updateNs = 2'000'000;  // the chipset's time to load new dividers
    bool updateStuck = false;      // the request bit never clears
};

class CSimNforceLpcBridge : public CSimPciFunction, public CSimStateful {
public:
    CSimNforceLpcBridge(PciAddress address, const std::array<uint8_t, 256>& bytes, const NforcePllSettings& settings);
    ~CSimNforceLpcBridge() override;

    void Attach(CSimBoard& board) override;
    void AfterWrite(uint8_t reg) override;

    nlohmann::json SaveState() const override;
    void LoadState(const nlohmann::json& state) override;

    // The blocks' dwords (board set-up and inspection; a change of a PLL register here acts at once).
    uint32_t Pll(int offset) const;
    void SetPll(int offset, uint32_t value);
    uint32_t Acpi(int offset) const;
    bool UpdatePending() const { return pending; }
    int UpdatesDone() const { return updates; }
    static NforcePllLayout ParseLayout(const std::string& name, bool* known);

private:
    class CBlock : public CIoDevice {
    public:
        CBlock(CSimNforceLpcBridge& owner, bool acpi) : owner(owner), acpi(acpi) {}
        uint32_t In(uint16_t port, int size) override;
        void Out(uint16_t port, int size, uint32_t value) override;
        uint16_t base = 0;
        std::array<uint8_t, 256> bytes{};
    private:
        CSimNforceLpcBridge& owner;
        bool acpi;
    };

    void MapBlocks();
    void PllWrite(int offset, uint32_t value);
    void AcpiWrite(int offset, uint32_t value);
    // Finishes an update whose time has come.
    void Poll();
    // The clocks of the loaded dividers.
    void Drive();

    NforcePllSettings settings;
    CBlock pllBlock;
    CBlock acpiBlock;
    std::array<uint32_t, 64> loaded{};  // the PLL block as last loaded, by dword
    bool pending = false;
    int64_t requestedNs = 0;
    int updates = 0;
};
