// The ICS952607 clock generator as it sits on the SMBus at 0x69: a block of byte registers
// reached by block transfers only, and the clock outputs its registers select. Its CPU output
// is the board's FSB, so a programmed change moves the processors' time-stamp counters and
// everything else clocked from the bus.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/sim_board.h"
#include "sim/smbus_segment.h"

class CIcs952607Chip : public CSmbusDevice, public CSimStateful {
public:
    static constexpr int kRegisterCount = 32;
    static constexpr double kReferenceMhz = 14.31818;
    // What the outputs run at until the M / N registers are enabled (the strap-latched mode).
    static constexpr double kLatchedAgpMhz = 66.67;

    // board may be null (a chip on a bare segment); latchedFsbMhz is the power-on CPU clock.
    CIcs952607Chip(CSimBoard* board, double latchedFsbMhz);

    // The power-on register image of the parts on the 865 boards: M 7, N 495, CPU divider 4,
    // AGP divider 12 from the main VCO, 25 bytes returned on a block read.
    static std::array<uint8_t, kRegisterCount> PowerOnRegisters();

    // The wire.
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read(bool last) override;
    void Stop() override;

    // The board's state between runs.
    nlohmann::json SaveState() const override;
    void LoadState(const nlohmann::json& state) override;

    // Board set-up and inspection (not on the wire). SetRegister takes effect at once.
    uint8_t Register(int index) const { return regs.at(index); }
    const std::array<uint8_t, kRegisterCount>& Registers() const { return regs; }
    void SetRegister(int index, uint8_t value);

    // The outputs as the chip drives them now.
    bool Programmed() const { return (regs[10] & 0x80) != 0; }
    double VcoMhz() const;
    double CpuMhz() const { return cpuMhz; }
    double AgpMhz() const { return agpMhz; }
    double PciMhz() const { return pciMhz; }

    // Every completed transfer, in order: the direction and the data bytes moved (without the
    // command and count bytes of a write, without the count byte of a read).
    struct Transfer {
        bool read;
        int bytes;
    };
    const std::vector<Transfer>& Transfers() const { return transfers; }

    // Parts whose byte count is fixed ignore writes to byte 8.
    void SetByteCountFixed(bool fixed) { byteCountFixed = fixed; }

    // The divider a 4-bit output divider code selects.
    static int Divider(int code);

private:
    enum class Phase { Idle, Command, Count, Data, Reading };
    void EndTransfer();
    void Apply();

    CSimBoard* board;
    double latchedFsbMhz;
    std::array<uint8_t, kRegisterCount> regs;
    Phase phase = Phase::Idle;
    int index = 0;       // next register of the transfer in progress
    int moved = 0;       // data bytes of the transfer in progress
    bool countSent = false;
    bool byteCountFixed = false;
    double cpuMhz = 0, agpMhz = 0, pciMhz = 0;
    std::vector<Transfer> transfers;
};
