// An SMBus device whose commands name blocks: a block write sends the command, a byte
// count and the bytes; a block read answers with a count and the bytes. Every byte the
// host sends after the count is stored, as on parts that ignore the count. A device can
// claim a count of its own (more than the 32 bytes SMBus allows) and then sends that many.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/smbus_segment.h"

class CSimBlockDevice : public CSmbusDevice {
public:
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read(bool last) override;
    void Stop() override;

    std::array<std::vector<uint8_t>, 256> blocks;
    // The count a read announces: -1 for the stored length.
    int claimedCount = -1;
    // Reads and writes seen, for the tests.
    int completedWrites = 0;

private:
    enum class Step { Command, Count, Data, ReadCount, ReadData };
    Step step = Step::Command;
    uint8_t command = 0;
    size_t position = 0;
    bool writing = false;
};
