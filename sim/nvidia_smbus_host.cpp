#include "sim/nvidia_smbus_host.h"

#include <algorithm>

namespace {
constexpr int kProtocol = 0x00, kStatus = 0x01, kAddress = 0x02, kCommand = 0x03, kData = 0x04, kCount = 0x24;
}

CSimNvidiaSmbusHost::CSimNvidiaSmbusHost(CSimClock& clock, CSmbusSegment& segment) : CSimSmbusHost(clock, segment) {}

uint8_t CSimNvidiaSmbusHost::ReadRegister(int offset) { return regs[offset & 0x3F]; }

void CSimNvidiaSmbusHost::WriteRegister(int offset, uint8_t value) {
    offset &= 0x3F;
    if (offset == kStatus) return;  // read only
    regs[offset] = value;
    if (offset == kProtocol && !busy) {
        busy = true;
        regs[kStatus] = 0;
        Launch();
    }
}

void CSimNvidiaSmbusHost::Transfer() {
    const uint8_t protocol = regs[kProtocol] & 0x7F;
    const bool read = protocol & 1;
    const uint8_t address = regs[kAddress] & 0xFE;
    uint8_t code = 0;
    auto refused = [&code](uint8_t c) { code = c; return false; };
    bool ok = wire.Start(address, read && protocol <= 0x05) || refused(kNoAck);
    switch (protocol & 0x7E) {
    case 0x02:  // quick
        break;
    case 0x04:  // send / receive byte
        if (ok) {
            if (read) regs[kData] = wire.Read(true);
            else ok = wire.Write(regs[kCommand]) || refused(kDataRefused);
        }
        break;
    case 0x06:  // byte data
    case 0x08:  // word data
    case 0x0A: {  // block data
        const int words = (protocol & 0x7E) == 0x06 ? 1 : 2;
        ok = ok && (wire.Write(regs[kCommand]) || refused(kDataRefused));
        if (!read) {
            if ((protocol & 0x7E) == 0x0A) {
                const int n = std::min<int>(regs[kCount], 32);
                ok = ok && (wire.Write(regs[kCount]) || refused(kDataRefused));
                for (int i = 0; ok && i < n; ++i) ok = wire.Write(regs[kData + i]) || refused(kDataRefused);
            } else {
                for (int i = 0; ok && i < words; ++i) ok = wire.Write(regs[kData + i]) || refused(kDataRefused);
            }
        } else if (ok) {
            ok = wire.Start(address, true) || refused(kNoAck);
            if (ok && (protocol & 0x7E) == 0x0A) {
                regs[kCount] = wire.Read(false);
                const int n = std::min<int>(regs[kCount], 32);
                for (int i = 0; i < n; ++i) regs[kData + i] = wire.Read(i == n - 1);
            } else if (ok) {
                for (int i = 0; i < words; ++i) regs[kData + i] = wire.Read(i == words - 1);
            }
        }
        break;
    }
    default:
        ok = refused(kDataRefused);
        break;
    }
    wire.Stop();
    const uint8_t result = static_cast<uint8_t>(kDone | (ok ? 0 : code));
    timer.After(wire.Bytes() * kSmbusByteNs + kSmbusEdgeNs, [this, result] {
        busy = false;
        regs[kStatus] = result;
    });
}
