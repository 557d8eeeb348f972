// What every ICS clock generator on the SMBus has in common: a block of byte registers reached
// by block transfers only (a write starts at byte 0 whatever the command, ignores the host's
// count and changes only the bytes sent; a read returns the count held in the byte-count
// register, then bytes 0, 1, ...), a record of the transfers, and the board state between runs.
// A chip model says which bytes are read only and what its outputs are (Apply).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/register_chip.h"

class CIcsBlockChip : public CSimRegisterChip<std::array<uint8_t, 32>> {
public:
    static constexpr int kRegisterCount = 32;
    using RegisterImage = std::array<uint8_t, kRegisterCount>;

    // countByte: the register holding the block length; readOnlyByte: -1 for none.
    CIcsBlockChip(CSimBoard* board, const RegisterImage& powerOn, int countByte, int readOnlyByte);

    // The wire.
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read(bool last) override;
    void Stop() override;

    int CountByte() const { return countByte; }

    // Every completed transfer, in order: the direction and the data bytes moved (without the
    // command and count bytes of a write, without the count byte of a read).
    struct Transfer {
        bool read;
        int bytes;
    };
    const std::vector<Transfer>& Transfers() const { return transfers; }

    // Parts whose byte count is fixed ignore writes to the byte-count register.
    void SetByteCountFixed(bool fixed) { byteCountFixed = fixed; }

protected:
    // The outputs from the registers, after every write and set-up change.
    virtual void Apply() = 0;
    // What a read returns for byte index (the register by default).
    virtual uint8_t ReadRegister(int index) const { return regs[index]; }

private:
    enum class Phase { Idle, Command, Count, Data, Reading };
    void EndTransfer();
    void RegistersReplaced() final { Apply(); }

    int countByte;
    int readOnlyByte;
    Phase phase = Phase::Idle;
    int index = 0;  // next register of the transfer in progress
    int moved = 0;  // data bytes of the transfer in progress
    bool countSent = false;
    bool byteCountFixed = false;
    std::vector<Transfer> transfers;
};
