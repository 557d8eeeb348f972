#include "sim/sis_smbus_host.h"

#include <algorithm>

namespace {
constexpr int kStatus = 0x00, kControl = 0x02, kHostControl = 0x03, kAddress = 0x04, kCommand = 0x05,
              kCount = 0x07, kData = 0x08;
constexpr int kChunkSize = 8;
}  // namespace

CSimSisSmbusHost::CSimSisSmbusHost(CSimClock& clock, CSmbusSegment& segment) : timer(clock), wire(segment) {}

uint32_t CSimSisSmbusHost::In(uint16_t port, int size) {
    timer.RunDue();
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int offset = (port - base + i) & 0x1F;
        uint8_t v = regs[offset];
        if (offset == kControl) v = static_cast<uint8_t>((v & 0xFC) | (busy ? 1 : 0) | (wire.Segment().Busy() ? 2 : 0));
        value |= static_cast<uint32_t>(v) << (8 * i);
    }
    return value;
}

void CSimSisSmbusHost::Out(uint16_t port, int size, uint32_t value) {
    timer.RunDue();
    for (int i = 0; i < size; ++i) {
        const int offset = (port - base + i) & 0x1F;
        const uint8_t v = static_cast<uint8_t>(value >> (8 * i));
        if (offset == kStatus) {
            const bool chunkBefore = regs[kStatus] & kChunk;
            regs[kStatus] = static_cast<uint8_t>(regs[kStatus] & ~(v & 0x1E));
            if (chunkBefore && !(regs[kStatus] & kChunk)) ChunkCleared();
        } else if (offset == kHostControl) {
            regs[offset] = v & 0x0F;
            if (v & 0x20) Reset();
            else if ((v & 0x10) && !busy) {
                busy = true;
                timer.After(kSmbusEdgeNs, [this] { Begin(); });
            }
        } else {
            regs[offset] = v;
        }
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

void CSimSisSmbusHost::Begin() {
    if (wire.Segment().Busy()) {
        timer.After(kSmbusBusPollNs, [this] { Begin(); });
        return;
    }
    wire.Begin();
    const uint8_t address = regs[kAddress];
    read = address & 1;
    const int protocol = regs[kHostControl] & 0x07;
    bool ok = false;
    switch (protocol) {
    case 2:  // byte data
    case 3:  // word data
        if (!read) {
            ok = wire.Start(address, false) && wire.Write(regs[kCommand]) && wire.Write(regs[kData]) &&
                 (protocol == 2 || wire.Write(regs[kData + 1]));
        } else {
            ok = wire.Start(address, false) && wire.Write(regs[kCommand]) && wire.Start(address, true);
            if (ok) {
                regs[kData] = wire.Read(protocol == 2);
                if (protocol == 3) regs[kData + 1] = wire.Read(true);
            }
        }
        break;
    case 5:  // block
        if (!read) {
            count = std::min<int>(regs[kCount], 32);
            ok = wire.Start(address, false) && wire.Write(regs[kCommand]) && wire.Write(regs[kCount]);
        } else {
            ok = wire.Start(address, false) && wire.Write(regs[kCommand]) && wire.Start(address, true);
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
