/*
 * Derives the timer count from the simulated clock instead of stepping a counter. Gate changes on
 * port 0x61 bank the time the gate was high, and the high byte of a count marks the point from
 * which ticks are reckoned. Reads compute the count and the output bit from that difference.
 */
#include "sim/pit.h"

CPit::CPit(const CSimClock& c) : clock(c) {}

void CPit::Attach(CIoSpace& io) {
    io.Map(0x42, 2, this);  // 0x42 count, 0x43 control
    io.Map(0x61, 1, this);
}

// Ticks since the count was loaded, with gate-low time left out. kHz holds ticks per second, so 1
// ms of open gate gives 1193.
int64_t CPit::GatedTicks() const {
    int64_t ns = gatedNs + (gate ? clock.NowNs() - gateSince : 0);
    return static_cast<int64_t>(static_cast<double>(ns - loadGatedNs) * kHz * 1e-9);
}

uint16_t CPit::Count() const {
    // With reload 0xFFFF and 1193 ticks gone, the count is 64342.
    if (!loaded) return 0;
    // Mode 0 counts through zero and wraps.
    return static_cast<uint16_t>(reload - static_cast<uint16_t>(GatedTicks() & 0xFFFF));
}

uint32_t CPit::In(uint16_t port, int) {
    if (port == 0x61) {
        // Compares the unwrapped ticks, so the output stays high after the 16-bit count wraps.
        bool out2 = loaded && GatedTicks() >= reload;
        bool refresh = (clock.NowNs() / 15000) & 1;
        return (port61 & 0x0F) | (refresh ? 0x10 : 0) | (out2 ? 0x20 : 0);
    }
    if (port == 0x42) {
        uint16_t count = Count();
        uint8_t byte = readHigh ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
        readHigh = !readHigh;
        return byte;
    }
    return 0xFF;  // the control port is write-only
}

void CPit::Out(uint16_t port, int, uint32_t value) {
    uint8_t v = static_cast<uint8_t>(value);
    if (port == 0x61) {
        bool newGate = v & 1;
        if (newGate != gate) {
            // Closing the gate banks the open period; rewriting the same gate bit must not restart
            // it.
            if (gate) gatedNs += clock.NowNs() - gateSince;
            gateSince = clock.NowNs();
            gate = newGate;
        }
        port61 = v & 0x0F;
        return;
    }
    if (port == 0x43) {
        if ((v >> 6) == 2) {  // channel 2
            mode = (v >> 1) & 7;
            lowWritten = false;
            readHigh = false;
            // A control word stops the count until both bytes are written again, low first.
            loaded = false;
        }
        return;
    }
    if (port == 0x42) {
        if (!lowWritten) {
            reload = (reload & 0xFF00) | v;
            lowWritten = true;
        } else {
            reload = static_cast<uint16_t>((reload & 0x00FF) | (v << 8));
            lowWritten = false;
            // The count loads on the high byte and starts from the gated time of now.
            loaded = true;
            loadGatedNs = gatedNs + (gate ? clock.NowNs() - gateSince : 0);
        }
    }
}
