#include "sim/amd_smbus_host.h"

CSimAmdSmbusHost::CSimAmdSmbusHost(CSimClock& clock, CSmbusSegment& segment) : timer(clock), wire(segment) {}

uint32_t CSimAmdSmbusHost::In(uint16_t port, int size) {
    timer.RunDue();
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(ReadRegister(port - base + i)) << (8 * i);
    return value;
}

void CSimAmdSmbusHost::Out(uint16_t port, int size, uint32_t value) {
    timer.RunDue();
    for (int i = 0; i < size; ++i) WriteRegister(port - base + i, static_cast<uint8_t>(value >> (8 * i)));
}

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
    case 0x00: status = static_cast<uint16_t>(status & ~(value & 0x3F)); break;
    case 0x02:
        control = static_cast<uint8_t>(value & ~0x08);
        if ((value & 0x20) && busy) {  // abort
            timer.Cancel();
            wire.Stop();
            busy = false;
            status |= kAbort;
        } else if ((value & 0x08) && !busy) {
            busy = true;
            cycle = value & 0x07;
            timer.After(kSmbusEdgeNs, [this] { Begin(); });
        }
        break;
    case 0x04: address = value; break;
    case 0x06: data[0] = value; break;
    case 0x07: data[1] = value; break;
    case 0x08: command = value; break;
    default: break;
    }
}

void CSimAmdSmbusHost::Begin() {
    if (wire.Segment().Busy()) {
        timer.After(kSmbusBusPollNs, [this] { Begin(); });
        return;
    }
    wire.Begin();
    const bool read = address & 1;
    bool ok = false;
    switch (cycle) {
    case 0:  // quick
        ok = wire.Start(address, read);
        break;
    case 1:  // send / receive byte
        ok = wire.Start(address, read) && (read ? (data[0] = wire.Read(true), true) : wire.Write(command));
        break;
    case 2:  // byte data
    case 3:  // word data
        if (!read) {
            ok = wire.Start(address, false) && wire.Write(command) && wire.Write(data[0]) &&
                 (cycle == 2 || wire.Write(data[1]));
        } else {
            ok = wire.Start(address, false) && wire.Write(command) && wire.Start(address, true);
            if (ok) {
                data[0] = wire.Read(cycle == 2);
                if (cycle == 3) data[1] = wire.Read(true);
            }
        }
        break;
    default:  // process calls and blocks are not modelled
        break;
    }
    wire.Stop();
    const uint16_t bits = ok ? kCycleDone : kProtocolError;
    timer.After(wire.Bytes() * kSmbusByteNs + kSmbusEdgeNs, [this, bits] {
        busy = false;
        status |= bits;
    });
}
