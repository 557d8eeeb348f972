#include "sim/sis_smbus_host.h"

#include <algorithm>

namespace {
constexpr int kStatus = 0x00, kControl = 0x02, kHostControl = 0x03, kAddress = 0x04, kCommand = 0x05,
              kCount = 0x07, kData = 0x08;
constexpr int kChunkSize = 8;
}  // namespace

CSimSisSmbusHost::CSimSisSmbusHost(CSimClock& clock, CSmbusSegment& segment) : CSimSmbusHost(clock, segment) {}

uint8_t CSimSisSmbusHost::ReadRegister(int offset) {
    offset &= 0x1F;
    const uint8_t v = regs[offset];
    if (offset != kControl) return v;
    return static_cast<uint8_t>((v & 0xFC) | (busy ? 1 : 0) | (wire.Segment().Busy() ? 2 : 0));
}

void CSimSisSmbusHost::WriteRegister(int offset, uint8_t value) {
    offset &= 0x1F;
    if (offset == kStatus) {
        const bool chunkBefore = regs[kStatus] & kChunk;
        // Write 1 to clear, for the four status bits.
        constexpr uint8_t kClearable = kDeviceError | kCollision | kDone | kChunk;
        regs[kStatus] = static_cast<uint8_t>(regs[kStatus] & ~(value & kClearable));
        if (chunkBefore && !(regs[kStatus] & kChunk)) ChunkCleared();
    } else if (offset == kHostControl) {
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
    timer.Cancel();
    if (busy) wire.Stop();
    busy = false;
    waitingChunk = false;
}

void CSimSisSmbusHost::Finish(int64_t delayBytes, uint8_t bits) {
    timer.After(delayBytes * kSmbusByteNs + kSmbusEdgeNs, [this, bits] {
        busy = false;
        regs[kStatus] |= bits;
    });
}

void CSimSisSmbusHost::Transfer() {
    const uint8_t address = regs[kAddress];
    read = address & 1;
    const int protocol = regs[kHostControl] & 0x07;
    bool ok = false;
    switch (protocol) {
    case 2:  // byte data
    case 3:  // word data
        ok = wire.Simple(protocol, address, read, regs[kCommand], &regs[kData]);
        break;
    case 5:  // block
        if (!read) {
            count = std::min<int>(regs[kCount], 32);
            ok = wire.StartWrite(address, regs[kCommand]) && wire.Write(regs[kCount]);
        } else {
            ok = wire.StartRead(address, regs[kCommand]);
            if (ok) {
                regs[kCount] = wire.Read(false);
                count = std::min<int>(regs[kCount], 32);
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
    const int n = std::min(kChunkSize, count - moved);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        if (read) regs[kData + i] = wire.Read(moved + i == count - 1);
        else ok = wire.Write(regs[kData + i]);
    }
    moved += n;
    if (n) chunks.push_back(n);
    const int spent = wire.Bytes() - before;
    if (!ok) {
        wire.Stop();
        Finish(spent, kDeviceError);
        return;
    }
    if (moved >= count) {
        wire.Stop();
        // A read's last chunk still waits to be taken; the transfer itself is over.
        Finish(spent, read && n ? (kChunk | kDone) : kDone);
        return;
    }
    timer.After(spent * kSmbusByteNs, [this] {
        regs[kStatus] |= kChunk;
        waitingChunk = true;
    });
}

void CSimSisSmbusHost::ChunkCleared() {
    if (!waitingChunk) return;
    waitingChunk = false;
    timer.After(0, [this] { NextChunk(false); });
}
