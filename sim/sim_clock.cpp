/*
 * Keeps the board's time either as a counter that moves only through Advance and Sleep, or as the
 * time passed on the host's steady clock since construction; the mode is fixed at construction.
 */
#include "sim/sim_clock.h"

#include <thread>

CSimClock::CSimClock(Mode m) : mode(m), start(std::chrono::steady_clock::now()) {}

int64_t CSimClock::NowNs() const {
    if (mode == Mode::Virtual) return virtualNs;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

void CSimClock::Advance(int64_t ns) {
    if (mode == Mode::Virtual && ns > 0) virtualNs += ns;
}

void CSimClock::Sleep(uint32_t milliseconds) {
    if (mode == Mode::Virtual) {
        // The cast widens before the multiplication: 5000 ms is 5000000000 ns, which no longer
        // fits 32 bits.
        virtualNs += static_cast<int64_t>(milliseconds) * 1000000;
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
