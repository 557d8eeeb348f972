// The program's own switches are whole words of the command line: the same letters inside a
// path belong to that path, while -file= and -log= are still found anywhere in the text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/launcher.h"
#include "app/main_app.h"
#include "app/switches.h"
#include "sim/board_file.h"
#include "support/test_support.h"

namespace {

// Switch reading is checked at three levels. Tables of inputs go to the app object's report
// reader, which scans one command line text, and to the launcher's parser, which takes a list of
// arguments. A loop then holds the shared switch table against its own matcher, and two whole runs
// show what a misread path would do to files on disk. The tables mix switches that must be
// recognised with look-alikes that must not.
struct ReportCase {
    const char* text;
    int reportMode;
    const char* reportPath;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ReportSwitch : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportSwitch, IsAWholeWord) {
    CMainApp app;
    app.commandLineText = GetParam().text;
    app.ReadReportSwitch();
    EXPECT_EQ(app.reportMode, GetParam().reportMode);
    EXPECT_STREQ(app.reportPath, GetParam().reportPath);
}

// A tab parts words just as a space does. A bare -report gives mode 1 with an empty path, while
// -report= with nothing after it leaves the mode at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportSwitch,
    ::testing::Values(ReportCase{"-report", 1, ""},
                      ReportCase{"-log=a.log\t-report", 1, ""},
                      ReportCase{"-report=out.json -sim=x", 1, "out.json"},
                      ReportCase{"-report -report=out.json", 1, ""},  // the first one counts
                      ReportCase{"-report=", 0, ""},
                      ReportCase{"-file=clocks/oc-report", 0, ""},
                      ReportCase{"-file=/x/p-report=x.txt", 0, ""},
                      ReportCase{"-log=-report", 0, ""},
                      ReportCase{"-reports", 0, ""},
                      ReportCase{"x-report=y.json", 0, ""}));

struct LaunchCase {
    std::vector<std::string> args;
    std::string boardPath;
    bool hardware;
    bool help;
    std::string error;
};
// GoogleTest finds this by argument type and prints the arguments in failure messages; it has to
// stay in the same namespace as the struct.
void PrintTo(const LaunchCase& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << a << ' ';
}

class LaunchSwitches : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchSwitches, AreWholeWords) {
    LaunchOptions options = ParseLaunchOptions(GetParam().args);
    EXPECT_EQ(options.boardPath, GetParam().boardPath);
    EXPECT_EQ(options.hardware, GetParam().hardware);
    EXPECT_EQ(options.help, GetParam().help);
    EXPECT_EQ(options.error, GetParam().error);
}

// With -sim= given twice the last one wins, but of two unknown switches the first is named in the
// error. One argument can hold several words: "-log=/tmp/my -x.log" is split at the space and its
// tail judged as a switch. An error does not clear what was already parsed, so the last row still
// expects both the board path and the hardware flag.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchSwitches,
    ::testing::Values(LaunchCase{{"-sim=i875p"}, "i875p", false, false, ""},
                      LaunchCase{{"-sim=a.json", "-sim=b.json"}, "b.json", false, false, ""},
                      LaunchCase{{"-hw"}, "", true, false, ""},
                      LaunchCase{{"-help"}, "", false, true, ""},
                      LaunchCase{{"-file=/runs/-hw"}, "", false, false, ""},
                      LaunchCase{{"-file=x-sim=board.json"}, "", false, false, ""},
                      LaunchCase{{"-log=/tmp/-help"}, "", false, false, ""},
                      LaunchCase{{"-hwx", "-helpme"}, "", false, false, "unknown switch -hwx"},
                      LaunchCase{{"-report", "--verbose"}, "", false, false, "unknown switch --verbose"},
                      LaunchCase{{"-file=", "-odd-name.txt"}, "", false, false, ""},  // the path after a bare -file=
                      LaunchCase{{"-log=/tmp/my -x.log"}, "", false, false, "unknown switch -x.log"},
                      LaunchCase{{"stray", "words"}, "", false, false, ""},
                      LaunchCase{{"--version"}, "", false, false, ""},
                      LaunchCase{{"-sim="}, "", false, false, "-sim= needs a board file"},
                      LaunchCase{{"-sim=a.json", "-hw"}, "a.json", true, false, "-hw and -sim= exclude each other"}));

TEST(LaunchSwitches, VersionAndBoardList) {
    EXPECT_TRUE(ParseLaunchOptions({"--version"}).version);
    EXPECT_FALSE(ParseLaunchOptions({"-version"}).version);
    EXPECT_TRUE(ParseLaunchOptions({"-sim=list"}).listBoards);
    // Only the exact value "list" asks for the listing, so a path prefix still reaches a board
    // file of that name.
    EXPECT_FALSE(ParseLaunchOptions({"-sim=./list"}).listBoards);
}

TEST(SwitchTable, EveryWordMatchesItsOwnRowOnly) {
    // The loop variable must be a reference: the match is compared by address with the row in
    // kSwitches, and a copy would never be equal.
    for (const SwitchSpec& spec : kSwitches) {
        std::string word = std::string(spec.word) + (spec.takesValue ? "value" : "");
        EXPECT_EQ(MatchSwitch(word), &spec) << word;
        EXPECT_EQ(MatchSwitch("x" + word), nullptr) << word;
        // Switches that take a value are left out because an added letter only lengthens the
        // value, which still matches.
        if (!spec.takesValue) {
            EXPECT_EQ(MatchSwitch(word + "x"), nullptr) << word;
        }
    }
}

// A parameter file whose path holds "-report" is applied, not reported on.
TEST(SwitchScenario, FileWhosePathHoldsReportIsApplied) {
    std::string dir = MakeTempDir() + "/clocks";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    std::string params = WriteTextFile(dir, "oc-report", "[PM-ICS952607]\nFSB = 210\n");
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-file=" + params});
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.boardAfter["state"].contains("smbus@69")) << run.boardAfter["state"].dump();
    CSimRig next(run.boardAfter, run.directory);
    // The file asks for 210 MHz; the limit of 205 leaves room for the chip's nearest setting.
    EXPECT_GT(next.Board().FsbMhz(), 205.0);
}

// "-report=" inside a path writes no report over the file after it.
TEST(SwitchScenario, ReportInsideAPathWritesNothing) {
    std::string dir = MakeTempDir();
    std::string target = WriteTextFile(dir, "x.txt", "keep me\n");
    // The target is an absolute path, so the argument reads as -file=, a path ending in p-report=,
    // then the full path of x.txt. Were -report= matched inside it, the report would land on that
    // file.
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-file=" + dir + "/p-report=" + target});
    EXPECT_EQ(ReadWholeFile(target), "keep me\n");
    ASSERT_EQ(run.messages.size(), 1u);  // the parameter file does not exist
    EXPECT_EQ(run.messages[0].text, kParamFileError);
}

}  // namespace
