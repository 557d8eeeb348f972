// The SiS 96x SMBus host. Status: bit 1 device error (no acknowledge), bit 2 collision,
// bit 3 done, bit 4 block chunk ready; all cleared by writing ones. Control register bits
// 0 and 1 read the host and the bus busy. Host control: 0x10 | protocol starts a transfer
// (2 byte data, 3 word data, 5 block), 0x20 resets the host. A block moves in chunks of
// eight bytes through 0x08-0x0F with its count at 0x07: after each chunk the host sets bit 4
// and holds the bus until software clears it; the last chunk ends the transfer.
#pragma once

#include <array>
#include <vector>

#include "sim/smbus_host.h"

class CSimSisSmbusHost : public CSimSmbusHost {
public:
    CSimSisSmbusHost(CSimClock& clock, CSmbusSegment& segment);

    // The sizes of the block chunks moved so far (oldest first), for the tests.
    const std::vector<int>& Chunks() const { return chunks; }

    static constexpr uint8_t kDeviceError = 0x02, kCollision = 0x04, kDone = 0x08, kChunk = 0x10;

private:
    uint8_t ReadRegister(int offset) override;
    void WriteRegister(int offset, uint8_t value) override;
    void Transfer() override;
    void Reset();
    void NextChunk(bool first);
    void ChunkCleared();
    void Finish(int64_t delayBytes, uint8_t bits);

    std::array<uint8_t, 0x20> regs{};
    bool busy = false;
    // A block in progress.
    bool waitingChunk = false, read = false;
    int count = 0, moved = 0;
    std::vector<int> chunks;
};
