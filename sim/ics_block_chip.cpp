#include "sim/ics_block_chip.h"

CIcsBlockChip::CIcsBlockChip(CSimBoard* b, const RegisterImage& powerOn, int count, int readOnly)
    : CSimRegisterChip(b, powerOn), countByte(count), readOnlyByte(readOnly) {}

bool CIcsBlockChip::Start(bool read) {
    // A repeated start ends the write before it like a stop does.
    if (phase != Phase::Idle) EndTransfer();
    moved = 0;
    if (read) {
        phase = Phase::Reading;
        countSent = false;
        index = 0;
    } else {
        phase = Phase::Command;
    }
    return true;
}

bool CIcsBlockChip::Write(uint8_t byte) {
    switch (phase) {
    case Phase::Command:  // the command code does not select a register: writes start at byte 0
        phase = Phase::Count;
        return true;
    case Phase::Count:  // the host's byte count; only the bytes that follow count
        phase = Phase::Data;
        index = 0;
        return true;
    case Phase::Data:
        if (index >= kRegisterCount) return false;
        if (index != readOnlyByte && !(index == countByte && byteCountFixed)) regs[index] = byte;
        ++index;
        ++moved;
        return true;
    default:
        return false;  // a byte written during a read is not acknowledged
    }
}

uint8_t CIcsBlockChip::Read(bool) {
    if (phase != Phase::Reading) return 0xFF;
    if (!countSent) {
        countSent = true;
        return regs[countByte];
    }
    ++moved;
    return index < kRegisterCount ? ReadRegister(index++) : 0xFF;
}

void CIcsBlockChip::Stop() { EndTransfer(); }

void CIcsBlockChip::EndTransfer() {
    if (phase == Phase::Reading) {
        transfers.push_back({true, moved});
    } else if (phase == Phase::Data) {
        transfers.push_back({false, moved});
        if (moved > 0) Apply();
    }
    phase = Phase::Idle;
    moved = 0;
}
