/*
 * Runs a 64-byte register file as an SMBus controller. A write to the protocol register starts a
 * job, Transfer plays the byte sequence on the wire and leaves received bytes in the registers,
 * and a timer callback posts the status once the simulated bus time has passed. The busy flag
 * spans that whole time, so a job cannot start on top of another.
 */
#include "sim/nvidia_smbus_host.h"

#include <algorithm>

namespace nvidia_smbus {
namespace {
constexpr int kProtocol = 0x00, kStatus = 0x01, kAddress = 0x02, kCommand = 0x03, kData = 0x04, kCount = 0x24;
}  // namespace
}  // namespace nvidia_smbus

CSimNvidiaSmbusHost::CSimNvidiaSmbusHost(CSimClock& clock, CSmbusSegment& segment) : CSimSmbusHost(clock, segment) {}

// Offsets wrap at 64, so 0x41 reads the status register.
uint8_t CSimNvidiaSmbusHost::ReadRegister(int offset) { return regs[offset & 0x3F]; }

void CSimNvidiaSmbusHost::WriteRegister(int offset, uint8_t value) {
    offset &= 0x3F;
    if (offset == nvidia_smbus::kStatus) return;  // read only
    regs[offset] = value;
    // The byte is stored even while busy, but then starts nothing. Status is cleared before Launch
    // so that a poll cannot take the previous job's done bit for this one's.
    if (offset == nvidia_smbus::kProtocol && !busy) {
        busy = true;
        regs[nvidia_smbus::kStatus] = 0;
        Launch();
    }
}

void CSimNvidiaSmbusHost::Transfer() {
    const uint8_t protocol = regs[nvidia_smbus::kProtocol] & 0x7F;
    const bool read = protocol & 1;
    const uint8_t address = regs[nvidia_smbus::kAddress] & 0xFE;
    uint8_t code = 0;
    // Records the error code and yields false, so it can end an || chain; once ok is false the
    // later wire steps are skipped and the first code stands.
    auto refused = [&code](uint8_t c) { code = c; return false; };
    // Quick and receive byte (0x03, 0x05) address the device for reading at once. The other reads,
    // such as 0x07, start as writes to send the command, then start again for reading.
    bool ok = wire.Start(address, read && protocol <= 0x05) || refused(kNoAck);
    switch (protocol & 0x7E) {
    case 0x02:  // quick
        break;
    case 0x04:  // send / receive byte
        if (ok) {
            if (read) regs[nvidia_smbus::kData] = wire.Read(true);
            else ok = wire.Write(regs[nvidia_smbus::kCommand]) || refused(kDataRefused);
        }
        break;
    case 0x06:  // byte data
    case 0x08:  // word data
    case 0x0A: {  // block data
        const int words = (protocol & 0x7E) == 0x06 ? 1 : 2;
        ok = ok && (wire.Write(regs[nvidia_smbus::kCommand]) || refused(kDataRefused));
        if (!read) {
            if ((protocol & 0x7E) == 0x0A) {
                // At most 32 bytes fit the data registers 0x04 to 0x23, just below the count at
                // 0x24.
                const int n = std::min<int>(regs[nvidia_smbus::kCount], 32);
                ok = ok && (wire.Write(regs[nvidia_smbus::kCount]) || refused(kDataRefused));
                for (int i = 0; ok && i < n; ++i)
                    ok = wire.Write(regs[nvidia_smbus::kData + i]) || refused(kDataRefused);
            } else {
                for (int i = 0; ok && i < words; ++i)
                    ok = wire.Write(regs[nvidia_smbus::kData + i]) || refused(kDataRefused);
            }
        } else if (ok) {
            ok = wire.Start(address, true) || refused(kNoAck);
            if (ok && (protocol & 0x7E) == 0x0A) {
                regs[nvidia_smbus::kCount] = wire.Read(false);
                const int n = std::min<int>(regs[nvidia_smbus::kCount], 32);
                for (int i = 0; i < n; ++i) regs[nvidia_smbus::kData + i] = wire.Read(i == n - 1);
            } else if (ok) {
                for (int i = 0; i < words; ++i) regs[nvidia_smbus::kData + i] = wire.Read(i == words - 1);
            }
        }
        break;
    }
    default:
        ok = refused(kDataRefused);
        break;
    }
    wire.Stop();
    // The done bit is set on failure too: an unacknowledged address ends as 0x90.
    const uint8_t result = static_cast<uint8_t>(kDone | (ok ? 0 : code));
    // The result is captured by value because this call has returned by the time the timer fires.
    timer.After(wire.Bytes() * kSmbusByteNs + kSmbusEdgeNs, [this, result] {
        busy = false;
        regs[nvidia_smbus::kStatus] = result;
    });
}
