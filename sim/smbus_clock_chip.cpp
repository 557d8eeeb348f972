/*
 * Runs the byte protocol of a register-array chip as a state machine. Start and Write move phase
 * along, the derived chip's Select decides whether a command opens a block or one register, and
 * EndTransfer logs the result and reports writes to the chip through Written. Drive passes new
 * clocks on to the board.
 */
#include "sim/smbus_clock_chip.h"

CSimSmbusClockChip::CSimSmbusClockChip(CSimBoard* board, std::vector<uint8_t> powerOn)
    : CSimRegisterChip(board, std::move(powerOn)) {}

int CSimSmbusClockChip::BlockCount() const { return static_cast<int>(std::min<size_t>(regs.size(), 32)); }

bool CSimSmbusClockChip::Start(bool read) {
    if (!read) {
        if (phase != Phase::Idle) EndTransfer();
        phase = Phase::Command;
        moved = 0;
        return true;
    }
    // A read follows the command of the write before it (a repeated start).
    if (phase == Phase::Command) return false;  // no command given: nothing to read
    const bool afterCommand = phase == Phase::BlockCount || phase == Phase::RegisterDummy;
    // Only a write that has sent its command and nothing more can turn into a read; a further byte
    // would have moved phase on.
    if (!afterCommand) return false;
    phase = access == Access::Block ? Phase::ReadBlock : Phase::ReadRegister;
    index = 0;
    moved = 0;
    countSent = false;
    return true;
}

bool CSimSmbusClockChip::Write(uint8_t byte) {
    switch (phase) {
    case Phase::Command:
        access = Select(byte, &reg);
        if (access == Access::Refused) return false;
        phase = access == Access::Block ? Phase::BlockCount : Phase::RegisterDummy;
        return true;
    case Phase::BlockCount:  // the host's count; the bytes that follow count
        phase = Phase::BlockData;
        index = 0;
        return true;
    case Phase::BlockData:
        if (index >= static_cast<int>(regs.size())) return false;
        regs[index++] = byte;
        ++moved;
        return true;
    case Phase::RegisterDummy:  // the first byte of a word carries nothing
        phase = Phase::RegisterValue;
        return true;
    case Phase::RegisterValue:
        // A value that Takes turns down is still acknowledged, logged and reported through
        // Written; only the register keeps its old content.
        if (Takes(reg)) regs[reg] = byte;
        moved = 1;
        phase = Phase::Idle;  // a third byte is refused
        EndTransfer();
        return true;
    default:
        return false;
    }
}

uint8_t CSimSmbusClockChip::Read(bool) {
    if (phase == Phase::ReadBlock) {
        if (!countSent) {
            countSent = true;
            return static_cast<uint8_t>(BlockCount());
        }
        ++moved;
        return index < static_cast<int>(regs.size()) ? regs[index++] : 0xFF;
    }
    if (phase == Phase::ReadRegister) {
        ++moved;
        // moved was just raised, so the first byte is the dummy, the second the value, and later
        // ones 0xFF.
        return moved == 2 ? regs[reg] : 0xFF;
    }
    return 0xFF;
}

void CSimSmbusClockChip::Stop() { EndTransfer(); }

void CSimSmbusClockChip::EndTransfer() {
    switch (phase) {
    case Phase::ReadBlock: transfers.push_back({true, -1, moved}); break;
    case Phase::ReadRegister: transfers.push_back({true, reg, moved}); break;
    case Phase::BlockData:
        transfers.push_back({false, -1, moved});
        // A block write is reported once, at its end, when its bytes are all in the registers.
        if (moved > 0) Written(0, moved);
        break;
    case Phase::Idle:
        // The RegisterValue step has already set phase to Idle, and moved == 1 marks its write.
        // Clearing moved keeps the Stop that follows from logging it again.
        if (moved == 1 && reg >= 0) {  // a register write that completed
            transfers.push_back({false, reg, 1});
            moved = 0;
            Written(reg, 1);
        }
        break;
    default: break;
    }
    phase = Phase::Idle;
    moved = 0;
}

void CSimSmbusClockChip::Drive(const Clocks& now) {
    // Stored before the board test, so Outputs also works for a chip without a board.
    clocks = now;
    if (!board) return;
    if (now.fsbMhz > 0 && board->FsbMhz() != now.fsbMhz) board->SetFsbMhz(now.fsbMhz);
    board->agpMhz = now.agpMhz;
    board->pciMhz = now.pciMhz;
    board->pcieMhz = now.pcieMhz;
}
