/*
 * Plays the register side of the ALi host: writes latch type, address, command and data, a write
 * to offset 2 raises busy and calls Launch, and Transfer puts the latched transfer on the wire.
 * Busy and idle are never stored in status; each read works them out.
 */
#include "sim/ali_smbus_host.h"

CSimAliSmbusHost::CSimAliSmbusHost(CSimClock& clock, CSmbusSegment& segment, std::function<bool()> enabled)
        : CSimSmbusHost(clock, segment), enabled(std::move(enabled)) {}

uint8_t CSimAliSmbusHost::ReadRegister(int offset) {
    switch (offset) {
    case 0x00:
        return static_cast<uint8_t>(status | (busy ? kBusy : 0) | (!busy && !wire.Segment().Busy() ? kIdle : 0));
    case 0x01: return type;
    case 0x03: return address;
    case 0x04: return data[0];
    case 0x05: return data[1];
    case 0x07: return command;
    default: return 0;
    }
}

void CSimAliSmbusHost::WriteRegister(int offset, uint8_t value) {
    switch (offset) {
    case 0x00: status = static_cast<uint8_t>(status & ~(value & 0xF0)); break;
    case 0x01:
        type = value;
        if ((value & 0x04) && busy) {  // kill
            // Without this cancel the pending completion would later add a done or error bit to a
            // transfer already marked failed.
            timer.Cancel();
            wire.Stop();
            busy = false;
            status |= kFailed;
        }
        break;
    case 0x02:
        if (busy || (enabled && !enabled())) break;
        busy = true;
        Launch();
        break;
    case 0x03: address = value; break;
    case 0x04: data[0] = value; break;
    case 0x05: data[1] = value; break;
    case 0x07: command = value; break;
    default: break;
    }
}

void CSimAliSmbusHost::Transfer() {
    const int protocol = (type >> 4) & 0x07;
    // Quick, byte, byte data and word data; blocks are not modelled.
    const bool ok = protocol <= 3 && wire.Simple(protocol, address, address & 1, command, data);
    wire.Stop();
    const uint8_t bits = ok ? kDone : kDeviceError;
    // The outcome is settled here but posted only after the bytes' time on the bus, so a polling
    // driver sees busy first.
    timer.After(wire.Bytes() * kSmbusByteNs + kSmbusEdgeNs, [this, bits] {
        busy = false;
        status |= bits;
    });
}
