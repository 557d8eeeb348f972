// -pll=: which chip a run drives, refused before anything is touched when it names none, and
// named in the log, the report and the batch file's section.
#include <gtest/gtest.h>

#include "app/launcher.h"
#include "app/main_app.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    int status;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PllSwitchEndsEarly : public ::testing::TestWithParam<RefusalCase> {};

// The list and a refused value end the run before the board is built, the driver loaded or
// the board's state file written.
TEST_P(PllSwitchEndsEarly, WithoutTouchingTheBoard) {
    const RefusalCase& c = GetParam();
    std::string dir = MakeTempDir();
    std::string board = WriteTextFile(dir, "board.json", LoadBuiltInBoard("default").dump());
    const std::string before = ReadWholeFile(board);
    LaunchHooks hooks;
    hooks.lockDirectory = dir;
    bool started = false;
    hooks.prepareOs = [&started](CLinuxOs&) { started = true; };
    std::vector<std::string> args = c.args;
    args.push_back("-sim=" + board);
    EXPECT_EQ(RunPulsmark(args, hooks), c.status);
    EXPECT_FALSE(started);
    EXPECT_EQ(ReadWholeFile(board), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PllSwitchEndsEarly,
    ::testing::Values(RefusalCase{"list", {"-pll=list"}, 0},
                      RefusalCase{"unknownPart", {"-pll=ics999999"}, CMainApp::kFailed},
                      RefusalCase{"unknownId", {"-pll=0x1952608"}, CMainApp::kFailed},
                      RefusalCase{"noValue", {"-pll="}, CMainApp::kNoDisplay},
                      RefusalCase{"unknownWithReport", {"-report", "-pll=nothing"}, CMainApp::kFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PllSwitch, TheApplicationRefusesAnUnknownChipWithAMessage) {
    // Reached without the launcher's check (the application on its own command line).
    CMainApp app;
    app.commandLineText = "-pll=ics000000";
    EXPECT_EQ(app.ReadPllSwitch(), 0);
    EXPECT_EQ(app.pllChoice, "ics000000");
    EXPECT_EQ(app.pllChipId, 0x1952607u);

    CMainApp inPath;  // "-pll=" inside another switch's path is no switch
    inPath.commandLineText = "-log=/tmp/x-pll=ics954119 -pll=ICS950813";
    EXPECT_EQ(inPath.ReadPllSwitch(), 1);
    EXPECT_EQ(inPath.pllChipId, 0x1950813u);

    CMainApp none;
    none.commandLineText = "-log=/tmp/x-pll=ics954119";
    EXPECT_EQ(none.ReadPllSwitch(), 1);
    EXPECT_EQ(none.pllChipId, 0x1952607u);
}

TEST(PllSwitch, LogTitleAndReportNameTheChosenChip) {
    std::string dir = MakeTempDir();
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-pll=ICS954119", "-log=" + dir + "/pm.log"});
    EXPECT_EQ(ReadWholeFile(dir + "/pm.log").rfind("Pulsmark ICS954119 log file\n---------------------------\n\n", 0), 0u);

    AppRun report = RunApp(LoadBuiltInBoard("default"), {"-pll=0x1950813", "-report=" + dir + "/r.json"});
    json r = json::parse(ReadWholeFile(dir + "/r.json"), nullptr, false);
    ASSERT_FALSE(r.is_discarded());
    EXPECT_EQ(r["pll"]["chipId"], "0x1950813");
    EXPECT_EQ(r["pll"]["part"], "ICS950813");
}

TEST(PllSwitch, BatchFileSectionIsTheChosenChips) {
    std::string dir = MakeTempDir();
    // The ICS952607's section is not the ICS954119's: the file has no section for this run.
    std::string params = WriteTextFile(dir, "p.txt", "[PM-ICS952607]\nFSB = 201\n");
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-pll=ics954119", "-file=" + params});
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].text, "Error reading param file !");
    EXPECT_NE(run.status, 0);
}

}  // namespace
