/*
 * Splits port accesses into register bytes, lowest port first, and starts transfers through a
 * timer that polls while the segment is busy.
 */
#include "sim/smbus_host.h"

uint32_t CSimSmbusHost::In(uint16_t port, int size) {
    // Overdue timer work runs first, so the registers read below already show its results.
    timer.RunDue();
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(ReadRegister(port - base + i)) << (8 * i);
    return value;
}

void CSimSmbusHost::Out(uint16_t port, int size, uint32_t value) {
    timer.RunDue();
    for (int i = 0; i < size; ++i) WriteRegister(port - base + i, static_cast<uint8_t>(value >> (8 * i)));
}

void CSimSmbusHost::Launch() { timer.After(kSmbusEdgeNs, [this] { TransferWhenFree(); }); }

void CSimSmbusHost::TransferWhenFree() {
    if (wire.Segment().Busy()) {
        timer.After(kSmbusBusPollNs, [this] { TransferWhenFree(); });
        return;
    }
    wire.Begin();
    Transfer();
}
