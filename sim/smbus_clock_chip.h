// The wire of the clock chips that are not ICS952607s: a register array reached either as one
// block from byte 0 (a block write: command, count, data; a block read: count, data) or one
// register at a time by its command (a word write sends a dummy byte, then the value; a word
// read returns a dummy 0xFF, then the value). Each chip says which command selects what in
// its present mode and what its registers do to the board's clocks.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/sim_board.h"
#include "sim/smbus_segment.h"

class CSimSmbusClockChip : public CSmbusDevice, public CSimStateful {
public:
    // board may be null (a chip on a bare segment).
    CSimSmbusClockChip(CSimBoard* board, std::vector<uint8_t> powerOn);

    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read(bool last) override;
    void Stop() override;

    nlohmann::json SaveState() const override;
    void LoadState(const nlohmann::json& state) override;

    // Board set-up and inspection (not on the wire). SetRegister takes effect at once.
    uint8_t Register(int index) const { return regs.at(index); }
    const std::vector<uint8_t>& Registers() const { return regs; }
    void SetRegister(int index, uint8_t value);

    // The clocks the chip drives now.
    struct Clocks {
        double fsbMhz = 0, agpMhz = 0, pciMhz = 0, pcieMhz = 0;
    };
    const Clocks& Outputs() const { return clocks; }

    // Every completed transfer, in order. reg is -1 for a block transfer.
    struct Transfer {
        bool read;
        int reg;
        int bytes;
    };
    const std::vector<Transfer>& Transfers() const { return transfers; }

protected:
    enum class Access { Block, Register, Refused };
    // What a command selects in the chip's present mode (*reg for a register access).
    virtual Access Select(uint8_t command, int* reg) const = 0;
    // Whether a register write is taken (a refused one is acknowledged and dropped).
    virtual bool Takes(int reg) const { return true; }
    // A write landed: count bytes from first (a block from byte 0, or one register).
    virtual void Written(int first, int count) = 0;
    // The clocks the registers give after a power-on or a state load.
    virtual void PowerOn() = 0;
    // Puts new clocks on the board.
    void Drive(const Clocks& now);
    // The bytes a block read returns (at most the 32 of an SMBus block).
    virtual int BlockCount() const;

    CSimBoard* board;
    std::vector<uint8_t> regs;

private:
    enum class Phase { Idle, Command, BlockCount, BlockData, RegisterDummy, RegisterValue, ReadBlock, ReadRegister };
    void EndTransfer();

    Clocks clocks;
    Phase phase = Phase::Idle;
    Access access = Access::Refused;
    int reg = -1;
    int index = 0;
    int moved = 0;
    bool countSent = false;
    std::vector<Transfer> transfers;
};
