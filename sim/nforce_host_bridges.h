// Host-bridge functions of nVidia chipsets whose configuration registers hold clock PLLs.
//
// nForce2 (10DE:01E0), function 0: an FSB PLL table of 64 entries (bits 15:8 N, bits 7:0 M;
// FSB = N x 25.06067 / M) reached through an index at 0xA0 and a data window at 0xA4 (a
// write stores the entry and moves the index on); the entry the board is strapped to drives
// the FSB while 0xA8 bit 0 is set. Function 3: the AGP PLL (0x78 on revisions from C0 on,
// else 0x6C: bits 7:0 M, 15:8 N, bit 20 doubles the 12.5 MHz reference), taking effect as
// written.
//
// nForce4 SLI Intel Edition (10DE:0070 / 0071), functions 2 and 3: the FSB PLL at 2:0x44
// (bits 8:0 M, 18:10 N, bit 29 post-divider, over reference 2:0x78 / 4) and the PCI Express
// PLL at 3:0x84 (over reference 3:0x9C / 4); each runs when bit 31 of its register is set and
// its hold bit (2:0x58, 3:0x90 bit 0, set by the firmware) is clear.
#pragma once

#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "sim/pci_function.h"
#include "sim/sim_board.h"

class CSimNforce2HostBridge : public CSimPciFunction, public CSimStateful {
public:
    CSimNforce2HostBridge(PciAddress address, const std::array<uint8_t, 256>& bytes, int strap, bool enableStuck);

    uint32_t ReadConfig(uint8_t reg) override;
    void WriteConfig(uint8_t reg, uint32_t value, uint8_t byteEnables) override;
    void AfterWrite(uint8_t reg) override;
    void Attach(CSimBoard& board) override;

    nlohmann::json SaveState() const override;
    void LoadState(const nlohmann::json& state) override;

    static constexpr int kEntries = 64;
    std::array<uint16_t, kEntries> table{};
    int strap;  // the entry the board runs from

private:
    void Drive();
    int index = 0;
};

class CSimNforce2MemoryController : public CSimPciFunction {
public:
    CSimNforce2MemoryController(PciAddress address, const std::array<uint8_t, 256>& bytes);
    void AfterWrite(uint8_t reg) override;
    void Attach(CSimBoard& board) override;
    int AgpRegister() const;

private:
    void Drive();
};

class CSimNforce4IntelPll : public CSimPciFunction {
public:
    // fsb: function 2 (the FSB PLL), else function 3 (the PCI Express PLL).
    CSimNforce4IntelPll(PciAddress address, const std::array<uint8_t, 256>& bytes, bool fsb);
    void AfterWrite(uint8_t reg) override;
    void Attach(CSimBoard& board) override;

private:
    void Drive();
    bool fsb;
};
