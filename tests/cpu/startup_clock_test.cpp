// The whole program on simulated boards: what detection hands on for the processor, as the
// identification report shows it.
#include <gtest/gtest.h>

#include "cpu_rig.h"

namespace {

nlohmann::json ReportOf(const nlohmann::json& board) {
    // The report goes into a new temporary directory, so what is parsed comes from this run.
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/report.json";
    AppRun run = RunApp(board, {"-report=" + path});
    EXPECT_EQ(run.status, 0);
    // Parsing runs without exceptions: an empty or broken report gives a discarded value, which
    // the callers' check for "processors" then catches.
    return nlohmann::json::parse(ReadWholeFile(path), nullptr, false);
}

TEST(StartupClock, DefaultBoardReportsThe200MHzBusAndTheTrueCoreClock) {
    nlohmann::json report = ReportOf(LoadBuiltInBoard("default"));
    ASSERT_TRUE(report.contains("processors")) << report.dump(2);
    const nlohmann::json& r = report["processors"]["records"][0];
    // Clocks may be off by 0.1 percent, 0.2 of 200 and 2.8 of 2800, while the multiplier must be
    // 14 itself.
    EXPECT_NEAR(r["busClockMhz"].get<double>(), 200.0, 0.2);
    EXPECT_NEAR(r["clockMhz"].get<double>(), 2800.0, 2.8);
    EXPECT_DOUBLE_EQ(r["multiplier"].get<double>(), 14.0);
}

TEST(StartupClock, HyperThreadedBoardReportsOnePhysicalProcessor) {
    // The second entry differs by "logical": 1, which makes it the sibling thread of the first and
    // not another package.
    nlohmann::json board = BoardWithProcessors({R"({"profile": "pentium4-2.8c"})", R"({"profile": "pentium4-2.8c", "logical": 1})"},
                                               166.0);
    nlohmann::json report = ReportOf(board);
    ASSERT_TRUE(report.contains("processors")) << report.dump(2);
    EXPECT_EQ(report["processors"]["numLogical"], 2);
    EXPECT_EQ(report["processors"]["numPhysical"], 1);
    for (const auto& r : report["processors"]["records"]) EXPECT_NEAR(r["busClockMhz"].get<double>(), 166.0, 0.17);
    EXPECT_EQ(report["processors"]["records"][1]["siblingThread"], 1);
}

}  // namespace
