// A faulty SMBus device that keeps the clock low, so the bus stays busy for everyone, for a
// time after the board started or for good. It answers no address of its own.
#pragma once

#include <cstdint>

#include "sim/sim_board.h"
#include "sim/sim_clock.h"
#include "sim/smbus_segment.h"

class CSimBusHolder : public CSmbusDevice, public CSimStateful {
public:
    // releaseNs < 0: never lets go.
    CSimBusHolder(const CSimClock& clock, int64_t releaseNs) : clock(clock), releaseNs(releaseNs) {}

    bool Start(bool) override { return false; }
    bool Write(uint8_t) override { return false; }
    uint8_t Read(bool) override { return 0xFF; }
    bool HoldsBus() const override { return releaseNs < 0 || clock.NowNs() < releaseNs; }

    // A hold after power-on happens once: a later run of the still-running board comes after
    // it (the board has been up since), so it finds the bus let go.
    nlohmann::json SaveState() const override { return {{"released", releaseNs >= 0}}; }
    void LoadState(const nlohmann::json& state) override {
        if (state.is_object() && state.value("released", false) == true && releaseNs >= 0) releaseNs = 0;
    }

private:
    const CSimClock& clock;
    int64_t releaseNs;
};
