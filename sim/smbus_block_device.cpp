/*
 * Follows a transfer as a step machine: the command byte picks a block, and the choice survives a
 * repeated start, so the read that follows returns that block.
 */
#include "sim/smbus_block_device.h"

bool CSimBlockDevice::Start(bool read) {
    if (read) {
        step = Step::ReadCount;
        position = 0;
    } else {
        step = Step::Command;
    }
    return true;
}

bool CSimBlockDevice::Write(uint8_t byte) {
    switch (step) {
    case Step::Command:
        command = byte;
        step = Step::Count;
        return true;
    case Step::Count:
        // The count's value is dropped, but its arrival empties the block, so a write stopped here
        // still counts as completed.
        blocks[command].clear();
        writing = true;
        step = Step::Data;
        return true;
    case Step::Data:
        blocks[command].push_back(byte);
        return true;
    default:
        return false;  // a read in progress takes no bytes
    }
}

uint8_t CSimBlockDevice::Read(bool) {
    const std::vector<uint8_t>& block = blocks[command];
    if (step == Step::ReadCount) {
        step = Step::ReadData;
        return static_cast<uint8_t>(claimedCount >= 0 ? claimedCount : block.size());
    }
    // A claimed 40 with 3 stored bytes sends those 3, then 0xFF.
    return position < block.size() ? block[position++] : 0xFF;
}

void CSimBlockDevice::Stop() {
    if (writing) ++completedWrites;
    writing = false;
    step = Step::Command;
}
