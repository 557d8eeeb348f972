// The wire of the clock chips that are not ICS952607s: a register array reached either as one
// block from byte 0 (a block write: command, count, data; a block read: count, data) or one
// register at a time by its command (a word write sends a dummy byte, then the value; a word
// read returns a dummy 0xFF, then the value). Each chip says which command selects what in
// its present mode and what its registers do to the board's clocks.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/register_chip.h"

class CSimSmbusClockChip : public CSimRegisterChip<std::vector<uint8_t>> {
public:
    // board may be null (a chip on a bare segment).
    CSimSmbusClockChip(CSimBoard* board, std::vector<uint8_t> powerOn);

    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read(bool last) override;
    void Stop() override;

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

private:
    enum class Phase { Idle, Command, BlockCount, BlockData, RegisterDummy, RegisterValue, ReadBlock, ReadRegister };
    void EndTransfer();
    void RegistersReplaced() final { PowerOn(); }

    Clocks clocks;
    Phase phase = Phase::Idle;
    Access access = Access::Refused;
    int reg = -1;
    int index = 0;
    int moved = 0;
    bool countSent = false;
    std::vector<Transfer> transfers;
};
