// The board's clock. Virtual in tests: every hardware access moves it about a microsecond and
// a sleep moves it at once, so nothing waits for a hardware delay. Real in the interactive
// program.
#pragma once

#include <chrono>
#include <cstdint>

class CSimClock {
public:
    enum class Mode { Virtual, Real };
    explicit CSimClock(Mode mode = Mode::Virtual);

    Mode GetMode() const { return mode; }
    // Nanoseconds since the board was switched on.
    int64_t NowNs() const;
    double NowSeconds() const { return static_cast<double>(NowNs()) * 1e-9; }
    // Virtual time only: moves the clock on; real time ignores it.
    void Advance(int64_t ns);
    // One hardware access (port, MSR, memory request).
    void TickAccess() { Advance(kAccessNs); }
    void Sleep(uint32_t milliseconds);

    static constexpr int64_t kAccessNs = 1000;

private:
    Mode mode;
    int64_t virtualNs = 0;
    std::chrono::steady_clock::time_point start;
};
