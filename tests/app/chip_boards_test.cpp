// Every built-in board of an ICS chip through the whole program, as a newcomer would run it:
// -sim=<part> -pll=<part> -file=<params> programs the chip, and the next run (-report) starts
// at the new clock: the chip's registers, the board's FSB and the processor's bus clock.
#include <gtest/gtest.h>

#include "app/main_app.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

// The chip's built-in board, its base made absolute for the copy a run writes elsewhere.
json ChipBoard(const std::string& part) {
    json board = LoadBuiltInBoard("chips/" + part);
    board["base"] = BoardsDirectory() + "/chips/" + board["base"].get<std::string>();
    return board;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

json Report(const json& board, const std::string& part) {
    std::string dir = MakeTempDir();
    AppRun run = RunApp(board, {"-pll=" + part, "-report=" + dir + "/r.json"});
    EXPECT_EQ(run.status, 0);
    return json::parse(ReadWholeFile(dir + "/r.json"), nullptr, false);
}

struct BoardCase {
    const char* part;
    double startFsb;  // where the board powers on
    const char* fsb;  // the parameter file's FSB
    double newFsb;    // what the chip runs after it ...
    double step;      // ... give or take the chip's nearest setting
};
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.part; }

class ChipBoards : public ::testing::TestWithParam<BoardCase> {};

TEST_P(ChipBoards, BatchRunProgramsTheChipAndTheNextRunStartsThere) {
    const BoardCase& c = GetParam();
    const json before = Report(ChipBoard(c.part), c.part);
    ASSERT_FALSE(before.is_discarded());
    EXPECT_EQ(before["pll"]["part"], Upper(c.part));
    EXPECT_NEAR(before["pll"]["fsbMhz"].get<double>(), c.startFsb, 0.05);

    std::string dir = MakeTempDir();
    std::string params = WriteTextFile(dir, "p.txt", "[PM-" + Upper(c.part) + "]\nFSB = " + c.fsb + "\n");
    AppRun batch = RunApp(ChipBoard(c.part), {std::string("-pll=") + c.part, "-file=" + params});
    EXPECT_TRUE(batch.messages.empty()) << batch.messages[0].text;
    EXPECT_EQ(batch.status, 0);

    const json after = Report(batch.boardAfter, c.part);
    ASSERT_FALSE(after.is_discarded());
    const double fsb = after["pll"]["fsbMhz"].get<double>();
    EXPECT_NEAR(fsb, c.newFsb, c.step);
    EXPECT_NE(after["pll"]["regs"], before["pll"]["regs"]);
    EXPECT_NEAR(after["processors"]["records"][0]["busClockMhz"].get<double>(), fsb, 0.2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChipBoards,
    ::testing::Values(BoardCase{"ics952618", 200.06, "210", 210, 0.5}, BoardCase{"ics952001", 133.37, "150", 150, 0.5},
                      BoardCase{"ics954119", 200.05, "210", 210, 0.5}, BoardCase{"ics951416", 200.05, "210", 210, 0.5},
                      BoardCase{"ics951001", 132.95, "150", 150, 0.5}, BoardCase{"ics951402", 200.06, "220", 220, 0.5},
                      BoardCase{"ics950813", 200.06, "220", 220, 0.5}, BoardCase{"ics950224", 200.06, "220", 220, 0.5},
                      BoardCase{"ics950403", 200.06, "220", 220, 0.5}, BoardCase{"ics950405", 200.06, "220", 220, 0.5},
                      BoardCase{"ics950220", 200.06, "220", 220, 0.5}, BoardCase{"ics924802", 133.37, "150", 150, 0.5},
                      BoardCase{"ics950211", 166.61, "180", 180, 0.5},
                      // Frequency-table chips: the FSB names the row.
                      BoardCase{"ics951412", 200.0, "210", 210, 0.001}, BoardCase{"ics924801", 133.34, "166.67", 166.67, 0.001}),
    [](const auto& info) { return std::string(info.param.part); });

TEST(ChipBoards, TableChipRefusesAnFsbOfNoRowAndWritesNothing) {
    std::string dir = MakeTempDir();
    std::string params = WriteTextFile(dir, "p.txt", "[PM-ICS951412]\nFSB = 205\n");
    AppRun batch = RunApp(ChipBoard("ics951412"), {"-pll=ics951412", "-file=" + params});
    ASSERT_EQ(batch.messages.size(), 1u);
    EXPECT_EQ(batch.messages[0].caption, "Puls Mark Error");
    EXPECT_NE(batch.messages[0].text.find("FSB = 205.00 MHz is no row"), std::string::npos);
    EXPECT_NE(batch.messages[0].text.find("200.00, 204.00, 210.00"), std::string::npos) << batch.messages[0].text;
    EXPECT_NE(batch.status, 0);
    // The read's software select is the only write: the chip still runs its 200 MHz row.
    const json after = Report(batch.boardAfter, "ics951412");
    EXPECT_NEAR(after["pll"]["fsbMhz"].get<double>(), 200.0, 1e-3);
}

}  // namespace
