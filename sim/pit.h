// The 8254 timer's channel 2 and the speaker port 0x61, as the clock measurement uses them.
#pragma once

#include <cstdint>

#include "sim/io_space.h"
#include "sim/sim_clock.h"

class CPit : public CIoDevice {
public:
    explicit CPit(const CSimClock& clock);
    void Attach(CIoSpace& io);

    uint32_t In(uint16_t port, int size) override;
    void Out(uint16_t port, int size, uint32_t value) override;

    static constexpr double kHz = 1193181.7;

    // The counter now (16 bits), for tests.
    uint16_t Count() const;

private:
    int64_t GatedTicks() const;
    const CSimClock& clock;
    uint8_t port61 = 0;
    uint16_t reload = 0;
    bool loaded = false;
    bool lowWritten = false;  // write flip-flop: low byte written, high byte next
    bool readHigh = false;    // read flip-flop
    uint8_t mode = 0;
    // Ticks counted while the gate was high, up to gateSince.
    int64_t gatedNs = 0;
    int64_t gateSince = 0;
    bool gate = false;
    int64_t loadGatedNs = 0;
};
