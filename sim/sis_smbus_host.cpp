/*
 * Models the host's registers and runs SMBus transfers through them. A start bit in host control
 * launches a transfer, whose bytes move on the wire at once; the timer delays only the status
 * bits, which stand for the bus time. Blocks go through NextChunk, which reuses the same eight
 * data registers: the chunk bit appears, the program takes or refills the data, and clearing the
 * bit schedules the next chunk. The busy flag holds off another start until the callback of Finish
 * or a reset drops it.
 */
#include "sim/sis_smbus_host.h"

#include <algorithm>

namespace sis_smbus {
namespace {
constexpr int kStatus = 0x00, kControl = 0x02, kHostControl = 0x03, kAddress = 0x04, kCommand = 0x05,
              kCount = 0x07, kData = 0x08;
constexpr int kChunkSize = 8;
}  // namespace
}  // namespace sis_smbus

CSimSisSmbusHost::CSimSisSmbusHost(CSimClock& clock, CSmbusSegment& segment) : CSimSmbusHost(clock, segment) {}

uint8_t CSimSisSmbusHost::ReadRegister(int offset) {
    // Offsets wrap within the 32 registers, so 0x23 reaches register 0x03.
    offset &= 0x1F;
    const uint8_t v = regs[offset];
    if (offset != sis_smbus::kControl) return v;
    // The two low bits are worked out at each read; the stored register supplies only the upper
    // six.
    return static_cast<uint8_t>((v & 0xFC) | (busy ? 1 : 0) | (wire.Segment().Busy() ? 2 : 0));
}

void CSimSisSmbusHost::WriteRegister(int offset, uint8_t value) {
    offset &= 0x1F;
    if (offset == sis_smbus::kStatus) {
        // Remembered so that only a change from set to clear counts; writing 0x10 while the bit is
        // already clear requests nothing.
        const bool chunkBefore = regs[sis_smbus::kStatus] & kChunk;
        // Write 1 to clear, for the four status bits.
        constexpr uint8_t kClearable = kDeviceError | kCollision | kDone | kChunk;
        regs[sis_smbus::kStatus] = static_cast<uint8_t>(regs[sis_smbus::kStatus] & ~(value & kClearable));
        if (chunkBefore && !(regs[sis_smbus::kStatus] & kChunk)) ChunkCleared();
    } else if (offset == sis_smbus::kHostControl) {
        // Start and reset are not stored and so read back as 0. Reset wins when both are written,
        // and a start while busy is ignored.
        regs[offset] = value & 0x0F;
        if (value & 0x20) Reset();
        else if ((value & 0x10) && !busy) {
            busy = true;
            Launch();
        }
    } else {
        regs[offset] = value;
    }
}

void CSimSisSmbusHost::Reset() {
    // A callback left pending would later set status bits on a host that has been reset.
    timer.Cancel();
    if (busy) wire.Stop();
    busy = false;
    waitingChunk = false;
}

void CSimSisSmbusHost::Finish(int64_t delayBytes, uint8_t bits) {
    timer.After(delayBytes * kSmbusByteNs + kSmbusEdgeNs, [this, bits] {
        // Busy drops in the same step that shows the result, so the program does not see a
        // finished transfer on a busy host.
        busy = false;
        regs[sis_smbus::kStatus] |= bits;
    });
}

void CSimSisSmbusHost::Transfer() {
    const uint8_t address = regs[sis_smbus::kAddress];
    // Bit 0 of the address byte is the direction: 0xA1 reads and 0xA0 writes.
    read = address & 1;
    const int protocol = regs[sis_smbus::kHostControl] & 0x07;
    bool ok = false;
    switch (protocol) {
    case 2:  // byte data
    case 3:  // word data
        ok = wire.Simple(protocol, address, read, regs[sis_smbus::kCommand], &regs[sis_smbus::kData]);
        break;
    case 5:  // block
        if (!read) {
            count = std::min<int>(regs[sis_smbus::kCount], 32);
            ok = wire.StartWrite(address, regs[sis_smbus::kCommand]) && wire.Write(regs[sis_smbus::kCount]);
        } else {
            ok = wire.StartRead(address, regs[sis_smbus::kCommand]);
            if (ok) {
                // On a read the device sends the count first. The program sees it unchanged in the
                // count register, while the transfer is held to 32 bytes, the SMBus block limit.
                regs[sis_smbus::kCount] = wire.Read(false);
                count = std::min<int>(regs[sis_smbus::kCount], 32);
            }
        }
        if (ok) {
            moved = 0;
            NextChunk(true);
            return;
        }
        break;
    default:  // quick, byte and process calls are not modelled
        break;
    }
    wire.Stop();
    Finish(wire.Bytes(), ok ? kDone : kDeviceError);
}

// Moves the next chunk now; its bus time passes before the host shows it. The first chunk
// also carries the address, command and count bytes.
void CSimSisSmbusHost::NextChunk(bool first) {
    const int before = first ? 0 : wire.Bytes();
    // A block of 20 bytes moves as 8, 8 and 4.
    const int n = std::min(sis_smbus::kChunkSize, count - moved);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        // The flag is true for the last byte of the whole block, not of each chunk.
        if (read) regs[sis_smbus::kData + i] = wire.Read(moved + i == count - 1);
        else ok = wire.Write(regs[sis_smbus::kData + i]);
    }
    moved += n;
    if (n) chunks.push_back(n);
    const int spent = wire.Bytes() - before;
    if (!ok) {
        wire.Stop();
        Finish(spent, kDeviceError);
        return;
    }
    // A count of 0 ends here at once, with done and no chunk bit.
    if (moved >= count) {
        wire.Stop();
        // A read's last chunk still waits to be taken; the transfer itself is over.
        Finish(spent, read && n ? (kChunk | kDone) : kDone);
        return;
    }
    timer.After(spent * kSmbusByteNs, [this] {
        regs[sis_smbus::kStatus] |= kChunk;
        waitingChunk = true;
    });
}

void CSimSisSmbusHost::ChunkCleared() {
    // False after the last chunk, whose bit comes from Finish, so taking that chunk does not start
    // another.
    if (!waitingChunk) return;
    waitingChunk = false;
    timer.After(0, [this] { NextChunk(false); });
}
