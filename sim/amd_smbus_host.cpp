/*
 * Plays the register side of the AMD host: writes latch address, command and data, the control
 * write starts or aborts a cycle, and Transfer runs it and posts the outcome through the timer.
 */
#include "sim/amd_smbus_host.h"

CSimAmdSmbusHost::CSimAmdSmbusHost(CSimClock& clock, CSmbusSegment& segment) : CSimSmbusHost(clock, segment) {}

uint8_t CSimAmdSmbusHost::ReadRegister(int offset) {
    const uint16_t s = static_cast<uint16_t>(status | (busy ? kHostBusy : 0) |
                                             (busy || wire.Segment().Busy() ? kBusBusy : 0));
    switch (offset) {
    case 0x00: return static_cast<uint8_t>(s & 0xFF);
    case 0x01: return static_cast<uint8_t>(s >> 8);
    case 0x02: return control;
    case 0x04: return address;
    case 0x06: return data[0];
    case 0x07: return data[1];
    case 0x08: return command;
    default: return 0;
    }
}

void CSimAmdSmbusHost::WriteRegister(int offset, uint8_t value) {
    switch (offset) {
    // The mask covers bit 3 too, but host busy lives in its own flag, so clearing status cannot
    // end a running cycle.
    case 0x00: status = static_cast<uint16_t>(status & ~(value & 0x3F)); break;
    case 0x02:
        control = static_cast<uint8_t>(value & ~0x08);
        // Abort is tested first: 0x28 during a cycle stops it and starts nothing, while on an idle
        // host it starts cycle type 0.
        if ((value & 0x20) && busy) {  // abort
            timer.Cancel();
            wire.Stop();
            busy = false;
            status |= kAbort;
        } else if ((value & 0x08) && !busy) {
            busy = true;
            // Copied so that later control writes leave the launched cycle's type alone.
            cycle = value & 0x07;
            Launch();
        }
        break;
    case 0x04: address = value; break;
    case 0x06: data[0] = value; break;
    case 0x07: data[1] = value; break;
    case 0x08: command = value; break;
    default: break;
    }
}

void CSimAmdSmbusHost::Transfer() {
    // Quick, byte, byte data and word data; process calls and blocks are not modelled.
    const bool ok = cycle <= 3 && wire.Simple(cycle, address, address & 1, command, data);
    wire.Stop();
    const uint16_t bits = ok ? kCycleDone : kProtocolError;
    timer.After(wire.Bytes() * kSmbusByteNs + kSmbusEdgeNs, [this, bits] {
        busy = false;
        status |= bits;
    });
}
