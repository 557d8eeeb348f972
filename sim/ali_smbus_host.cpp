#include "sim/ali_smbus_host.h"

CSimAliSmbusHost::CSimAliSmbusHost(CSimClock& clock, CSmbusSegment& segment, std::function<bool()> enabled)
    : timer(clock), wire(segment), enabled(std::move(enabled)) {}

uint32_t CSimAliSmbusHost::In(uint16_t port, int size) {
    timer.RunDue();
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(ReadRegister(port - base + i)) << (8 * i);
    return value;
}

void CSimAliSmbusHost::Out(uint16_t port, int size, uint32_t value) {
    timer.RunDue();
    for (int i = 0; i < size; ++i) WriteRegister(port - base + i, static_cast<uint8_t>(value >> (8 * i)));
}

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
            timer.Cancel();
            wire.Stop();
            busy = false;
            status |= kFailed;
        }
        break;
    case 0x02:
        if (busy || (enabled && !enabled())) break;
        busy = true;
        timer.After(kSmbusEdgeNs, [this] { Begin(); });
        break;
    case 0x03: address = value; break;
    case 0x04: data[0] = value; break;
    case 0x05: data[1] = value; break;
    case 0x07: command = value; break;
    default: break;
    }
}

void CSimAliSmbusHost::Begin() {
    if (wire.Segment().Busy()) {
        timer.After(kSmbusBusPollNs, [this] { Begin(); });
        return;
    }
    wire.Begin();
    const bool read = address & 1;
    const int protocol = (type >> 4) & 0x07;
    bool ok = false;
    switch (protocol) {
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
                 (protocol == 2 || wire.Write(data[1]));
        } else {
            ok = wire.Start(address, false) && wire.Write(command) && wire.Start(address, true);
            if (ok) {
                data[0] = wire.Read(protocol == 2);
                if (protocol == 3) data[1] = wire.Read(true);
            }
        }
        break;
    default:  // blocks are not modelled
        break;
    }
    wire.Stop();
    const uint8_t bits = ok ? kDone : kDeviceError;
    timer.After(wire.Bytes() * kSmbusByteNs + kSmbusEdgeNs, [this, bits] {
        busy = false;
        status |= bits;
    });
}
