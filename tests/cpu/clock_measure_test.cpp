// Every clock measurement route against the simulated board's true clocks, the fallbacks when
// a route fails, and what the APIC timer is left with.
#include <gtest/gtest.h>

#include <tuple>

#include "cpu/clock_measure.h"
#include "cpu_rig.h"

namespace {

// Each route stands for a platform setting plus a measuring function. Driver, InProcess and
// Wow64Ports all end in MeasureClockByPit, so the platform given to the board is what tells them
// apart; ApicTimer and PerfCounter have functions of their own.
enum class Route { Driver, InProcess, Wow64Ports, ApicTimer, PerfCounter };

const char* RouteName(Route r) {
    switch (r) {
        case Route::Driver: return "driver";
        case Route::InProcess: return "inProcess";
        case Route::Wow64Ports: return "wow64Ports";
        case Route::ApicTimer: return "apicTimer";
        case Route::PerfCounter: return "perfCounter";
    }
    return "";
}

// ApicTimer and PerfCounter fall through to "nt" and so run on the same platform as Driver.
const char* PlatformOf(Route r) {
    if (r == Route::InProcess) return "9x";
    if (r == Route::Wow64Ports) return "wow64";
    return "nt";
}

class MeasurementRoutes : public ::testing::TestWithParam<std::tuple<Route, double>> {};

TEST_P(MeasurementRoutes, AgreeWithTheBoardWithinATenthOfAPercent) {
    const auto [route, fsb] = GetParam();
    nlohmann::json board = BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"}, fsb);
    // The platform has to be in the JSON before the rig is constructed from it; a later change to
    // this object would not choose the route.
    board["os"]["platform"] = PlatformOf(route);
    CCpuRig rig(board);
    // An assertion, because a measurement over the wrong route would still agree with the board
    // and prove nothing about the intended one.
    ASSERT_EQ(rig.Driver().wow64, route == Route::Wow64Ports ? 1 : 0);
    const double core = rig.Board().Processor(0)->CoreMhz();
    // This test calls the measuring functions directly, without MeasureClock, so it refreshes the
    // performance counter's frequency itself.
    UpdatePerformanceFrequency();
    double measured = 0, truth = core;
    switch (route) {
        case Route::Driver:
        case Route::InProcess:
        case Route::Wow64Ports: measured = MeasureClockByPit(); break;
        case Route::ApicTimer:
            measured = MeasureBusByApicTimer();
            // The only route that yields the bus clock instead of the core clock, so the value to
            // compare with changes too.
            truth = fsb;
            break;
        case Route::PerfCounter: measured = MeasureClockByPerfCounter(); break;
    }
    EXPECT_NEAR(RelativeError(measured, truth), 0.0, 0.001) << measured << " against " << truth;
}

INSTANTIATE_TEST_SUITE_P(Table, MeasurementRoutes,
                         ::testing::Combine(::testing::Values(Route::Driver, Route::InProcess, Route::Wow64Ports,
                                                              Route::ApicTimer, Route::PerfCounter),
                                            ::testing::Values(200.0, 133.33, 100.9)),
                         [](const auto& info) {
                             // The cast drops the fraction, since a point is not allowed in a test
                             // name: 133.33 gives "driverAt133". Two bus clocks with the same
                             // whole part would produce duplicate names.
                             return std::string(RouteName(std::get<0>(info.param))) + "At" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });

// A record that knows its ratio, as identification leaves it.
void PrepareRecord(CpuRecord& r, int apic) {
    r.multiplier = 14.0f;
    // With 1 the bus is measured by the APIC timer and the core follows from the ratio; with 0 the
    // core is timed and the bus is the core divided by the ratio.
    r.busByApicTimer = apic;
}

TEST(MeasureClock, ApicRouteGivesTheBusAndTheCoreFromTheRatio) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"}, 166.0));
    CpuRecord r;
    PrepareRecord(r, 1);
    r.MeasureClock();
    EXPECT_NEAR(RelativeError(r.busClockMhz, 166.0), 0.0, 0.001);
    // The core is computed, not timed separately: about 166 * 14 = 2324 MHz, equal to the product
    // within float rounding.
    EXPECT_FLOAT_EQ(r.clockMhz, r.busClockMhz * 14.0f);
    EXPECT_GT(g_perfFrequencyMhz, 3.5f);
}

TEST(MeasureClock, DisabledApicLeavesNoBusClockAndTimesTheCoreByTheCounter) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c", "msr": {"1B": "0xFEE00100"}})"}));
    CpuRecord r;
    PrepareRecord(r, 1);
    r.MeasureClock();
    // The bus stays unknown although 2800 / 14 would give 200: once the APIC route is chosen, its
    // failure is not covered by a division.
    EXPECT_FLOAT_EQ(r.busClockMhz, -1.0f);
    EXPECT_NEAR(RelativeError(r.clockMhz, 2800.0), 0.0, 0.001);
}

TEST(MeasureClock, FailingDriverFallsBackToTheCounter) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"}));
    rig.Driver().Close();  // every request fails from here on
    EXPECT_FLOAT_EQ(MeasureClockByPit(), -1.0f);
    EXPECT_FLOAT_EQ(MeasureBusByApicTimer(), -1.0f);
    CpuRecord r;
    PrepareRecord(r, 0);
    r.MeasureClock();
    EXPECT_NEAR(RelativeError(r.clockMhz, 2800.0), 0.0, 0.001);
    // Derived from the fallback's core clock, 2800 / 14 = 200, as the record does not ask for the
    // APIC timer.
    EXPECT_NEAR(RelativeError(r.busClockMhz, 200.0), 0.0, 0.001);
}

TEST(MeasureClock, WithoutTimeStampCounterNothingIsMeasured) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c", "rdtscFaults": true})"}));
    CpuRecord r;
    PrepareRecord(r, 0);
    r.MeasureClock();
    EXPECT_FLOAT_EQ(r.clockMhz, -1.0f);
    EXPECT_FLOAT_EQ(r.busClockMhz, -1.0f);
}

TEST(MeasureClock, ApicBusWithoutRatioStillTimesTheCore) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"}));
    CpuRecord r;
    // The multiplier keeps its constructed -1, so the core cannot be computed from the bus and has
    // to be timed.
    r.busByApicTimer = 1;
    r.MeasureClock();
    EXPECT_NEAR(RelativeError(r.busClockMhz, 200.0), 0.0, 0.001);
    EXPECT_NEAR(RelativeError(r.clockMhz, 2800.0), 0.0, 0.001);
}

// A channel 2 that never counts (nothing answers the timer ports).
class CDeadTimer : public CIoDevice {
public:
    // A constant answer with writes ignored means the count is never seen to fall.
    uint32_t In(uint16_t, int) override { return 0xFF; }
    void Out(uint16_t, int, uint32_t) override {}
};

TEST(MeasureClock, TimerThatNeverMovesEndsTheWait) {
    nlohmann::json board = BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"});
    board["os"]["platform"] = "wow64";
    CCpuRig rig(board);
    CDeadTimer dead;
    rig.Board().Io().Map(0x42, 2, &dead);
    // The wait has to give up by itself; without a bound this call would never return.
    EXPECT_FLOAT_EQ(MeasureClockByPit(), -1.0f);
}

TEST(MeasureClock, ApicTimerIsLeftAsItsOwnerSetIt) {
    CCpuRig rig(BoardWithProcessors({R"({"profile": "pentium4-2.8c"})"}));
    CDriver& d = rig.Driver();
    const uint32_t base = 0xFEE00000;
    ASSERT_TRUE(d.WritePhysicalDwordAt(base, 0x320, 0x000100EF));  // masked, vector 0xEF
    ASSERT_TRUE(d.WritePhysicalDwordAt(base, 0x3E0, 0x3));         // divide by 16
    ASSERT_TRUE(d.WritePhysicalDwordAt(base, 0x380, 0));           // stopped
    // Shows that the timer was really used; otherwise the registers below would match merely
    // because nobody touched them.
    EXPECT_GT(MeasureBusByApicTimer(), 0.0f);
    EXPECT_EQ(d.ReadPhysicalDwordAt(base, 0x320), 0x000100EFu);
    EXPECT_EQ(d.ReadPhysicalDwordAt(base, 0x3E0), 0x3u);
    EXPECT_EQ(d.ReadPhysicalDwordAt(base, 0x380), 0u);
    // The current count is checked as well as the initial count, so a timer still running down
    // after the measurement would be noticed.
    EXPECT_EQ(d.ReadPhysicalDwordAt(base, 0x390), 0u);
}

}  // namespace
