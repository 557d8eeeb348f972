// The pace of a host controller's transaction on the board clock. Each step of a transfer is
// due one bus time after the step before it and runs when software next touches the
// controller, so a poll sees exactly what the chip would show at that moment.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/sim_clock.h"

// SMBus at 100 kHz: a byte and its acknowledge take nine clocks; a start or stop about one.
constexpr int64_t kSmbusByteNs = 90000;
constexpr int64_t kSmbusEdgeNs = 10000;
// How often a host waiting for a held bus looks again.
constexpr int64_t kSmbusBusPollNs = 100000;

class CSmbusHostTimer {
public:
    explicit CSmbusHostTimer(CSimClock& clock) : clock(clock) {}

    // Schedules action delayNs after the step running now, or after the present moment when
    // software asks. Replaces any step still pending.
    void After(int64_t delayNs, std::function<void()> action);
    // Runs every step that is due.
    void RunDue();
    void Cancel() { next = nullptr; }
    bool Pending() const { return static_cast<bool>(next); }

    CSimClock& Clock() { return clock; }

private:
    CSimClock& clock;
    std::function<void()> next;
    int64_t dueNs = 0;
    bool running = false;
    int64_t runningDueNs = 0;
};
