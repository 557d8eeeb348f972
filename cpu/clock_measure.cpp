/*
 * Measures processor and bus clocks in MHz by comparing a fast counter with a slower one of known
 * rate. The timer gate and APIC routines work through the global g_cpuService and return -1
 * without it. The performance counter routine needs no driver, but UpdatePerformanceFrequency must
 * have run first, because it scales by g_perfFrequencyMhz.
 */
#include "cpu/clock_measure.h"

#include <bit>

#include "cpu/msr.h"
#include "hw/driver.h"
#include "hw/timer_gate.h"
#include "platform/os.h"

float g_perfFrequencyMhz = -1.0f;

namespace {

constexpr uint32_t kApicLvtTimer = 0x320;
constexpr uint32_t kApicInitialCount = 0x380;
constexpr uint32_t kApicCurrentCount = 0x390;
constexpr uint32_t kApicDivide = 0x3E0;
constexpr uint32_t kApicMasked = 0x10000;

// Only has to take time; volatile keeps an optimising compiler from dropping it.
void BusyLoop(uint32_t iterations) {
    volatile float a = 1.0001f;
    volatile float b = 0.9999f;
    volatile float product = 0.0f;
    for (uint32_t i = 0; i < iterations; ++i) product = a * b;
    (void)product;
}

}  // namespace

void UpdatePerformanceFrequency() {
    int64_t frequency = 0;
    if (Os().QueryPerformanceFrequency(&frequency) && frequency > 0)
        g_perfFrequencyMhz = static_cast<float>(static_cast<double>(frequency) * 1e-6);
    else
        g_perfFrequencyMhz = -1.0f;
}

int CpuidProbe() { return Os().ProbeCpuid(); }
int TimeStampProbe() { return Os().ProbeRdtsc(); }

float MeasureClockByPit() {
    if (!g_cpuService) return -1.0f;
    CDriver& service = *g_cpuService;
    if (service.wow64) {
        // The 64-bit driver has no measurement a 32-bit program may ask for: time the
        // counter ourselves, one port request per access.
        uint64_t tsc[2] = {0, 0};
        uint32_t ticks = 0;
        if (!RunTimerGate(service, true, [&tsc](int i) { tsc[i] = Os().Rdtsc(); }, &ticks)) return -1.0f;
        // The unsigned difference stays right even if the counter wraps between the two readings.
        const double cycles = static_cast<double>(static_cast<uint64_t>(tsc[1] - tsc[0]));
        // Cycles per tick times ticks per microsecond gives MHz: 20,000,000 cycles in 11932 ticks
        // come to about 2000.
        return static_cast<float>(cycles / static_cast<double>(static_cast<float>(ticks)) * kPitMhz);
    }
    uint32_t first = 0, second = 0;
    if (!service.MeasureCpuClock(&first, &second)) return -1.0f;
    // The bit pattern is the float 0.01, so an answer of 200000 becomes 2000 MHz.
    return static_cast<float>(second) * std::bit_cast<float>(0x3C23D70Au);
}

float MeasureBusByApicTimer() {
    if (!g_cpuService) return -1.0f;
    CDriver& service = *g_cpuService;
    uint32_t high = 0, low = 0;
    // Bit 11 of this register is the APIC's global enable; with it clear there is no timer to
    // read.
    if (!service.ReadMsr(0x1B, &high, &low) || !(low & 0x800)) return -1.0f;
    const uint32_t base = low & 0xFFFFF000u;

    // The timer runs masked and one-shot while we time it, so it raises no interrupt; the
    // owner's settings are put back afterwards.
    const uint32_t lvt = service.ReadPhysicalDwordAt(base, kApicLvtTimer);
    const uint32_t divide = service.ReadPhysicalDwordAt(base, kApicDivide);
    const uint32_t initial = service.ReadPhysicalDwordAt(base, kApicInitialCount);
    // Keeping just the vector byte drops the periodic bit, which makes the timer one-shot.
    service.WritePhysicalDwordAt(base, kApicLvtTimer, (lvt & 0xFF) | kApicMasked);
    service.WritePhysicalDwordAt(base, kApicDivide, 0x0B);  // divide by 1
    // Writing the initial count starts the countdown, so mode and divider must be set before it.
    service.WritePhysicalDwordAt(base, kApicInitialCount, 0x0FFFFFFF);

    uint32_t counts[2] = {0, 0};
    uint32_t ticks = 0;
    const bool timed = RunTimerGate(
        service, false, [&](int i) { counts[i] = service.ReadPhysicalDwordAt(base, kApicCurrentCount); }, &ticks);

    // Restored before the result is tested, so a failed gate also leaves the owner's settings in
    // place. The initial count goes last because writing it restarts the timer, by then with its
    // own divider and mode.
    service.WritePhysicalDwordAt(base, kApicDivide, divide);
    service.WritePhysicalDwordAt(base, kApicLvtTimer, lvt);
    service.WritePhysicalDwordAt(base, kApicInitialCount, initial);
    if (!timed) return -1.0f;
    // The APIC timer counts down, hence first minus second.
    const uint32_t elapsed = counts[0] - counts[1];
    // A window that does not count (all ones, or nothing mapped) is no measurement.
    if (elapsed == 0 || counts[0] == 0xFFFFFFFFu) return -1.0f;
    return static_cast<float>(static_cast<double>(elapsed) * (kPitMhz / static_cast<double>(ticks)));
}

float MeasureClockByPerfCounter() {
    int64_t counter0 = 0, counter1 = 0;
    const uint64_t tsc0 = Os().Rdtsc();
    const int first = Os().QueryPerformanceCounter(&counter0);
    BusyLoop(kBusyLoopIterations);
    Os().AfterBusyLoop(kBusyLoopIterations);
    const uint64_t tsc1 = Os().Rdtsc();
    const int second = Os().QueryPerformanceCounter(&counter1);
    // The counter must have advanced, or the division below would be by zero or give a negative
    // clock.
    if (!first || !second || counter1 <= counter0 || g_perfFrequencyMhz <= 0) return -1.0f;
    const long double cycles = static_cast<long double>(static_cast<uint64_t>(tsc1 - tsc0));
    // Counts divided by their MHz are microseconds: 40,000,000 cycles over 200,000 counts at 10
    // MHz give 2000 MHz.
    return static_cast<float>(cycles * static_cast<long double>(g_perfFrequencyMhz) /
                              static_cast<long double>(counter1 - counter0));
}
