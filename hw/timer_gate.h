// The 8254 timer channel 2 as a gate for timing something else: the program's own clock
// measurements (the in-process one, the 64-bit one by port requests, the local APIC timer)
// all time their counter against the same 15000 timer ticks.
#pragma once

#include <cstdint>
#include <functional>

class CDriver;

// The timer's input clock.
constexpr double kTimerGateMhz = 1.1931817;
// Ticks the gate stays open (about 12.6 ms).
constexpr uint32_t kGateTicks = 15000;
// Polls of the count before a timer that does not move is given up (far beyond 12.6 ms even
// at one microsecond per port request).
constexpr int kGateMaxPolls = 100000;

// Programs channel 2 to count down from 0xFFFF (mode 0, binary) and gates it on with the
// speaker off (port 0x61 is not restored). mark(0) runs right after the start count is read
// and mark(1) right after the end count, so what it reads is timed by *ticks = start - end.
// False when the count cannot be read or never moves; with testFirstRead a failed read of
// port 0x61 ends it before anything is written.
bool RunTimerGate(CDriver& driver, bool testFirstRead, const std::function<void(int)>& mark, uint32_t* ticks);
