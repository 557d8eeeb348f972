// The processor clock measurements: by the 8254 timer against the time-stamp counter (the
// driver's measurement or our own port requests), the bus clock by the local APIC timer, and
// the performance counter as the last resort. Each returns MHz, -1.0 on failure.
#pragma once

#include <cstdint>

// The performance counter's frequency in MHz; -1.0 until the first measurement.
extern float g_perfFrequencyMhz;

// Reads the counter frequency into g_perfFrequencyMhz.
void UpdatePerformanceFrequency();

float MeasureBusByApicTimer();
float MeasureClockByPit();
float MeasureClockByPerfCounter();

// 1 when the instruction runs, 0 when it faults.
int CpuidProbe();
int TimeStampProbe();

// The timer's rate and the scale of the driver's answer (hundredths of MHz).
constexpr float kPitMhz = 1.1931818f;
// Iterations of the performance-counter fallback's busy loop.
constexpr uint32_t kBusyLoopIterations = 20000000;
