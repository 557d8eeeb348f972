/*
 * Holds one pending step and measures the next from the running step's due time, so a late poll
 * adds no drift.
 */
#include "sim/smbus_host_timer.h"

void CSmbusHostTimer::After(int64_t delayNs, std::function<void()> action) {
    const int64_t base = running ? runningDueNs : clock.NowNs();
    dueNs = base + delayNs;
    next = std::move(action);
}

void CSmbusHostTimer::RunDue() {
    // An action may schedule its successor through After, and a late poll runs that one too if it
    // is already due.
    while (next && clock.NowNs() >= dueNs) {
        auto action = std::move(next);
        next = nullptr;
        running = true;
        runningDueNs = dueNs;
        action();
        running = false;
    }
}
