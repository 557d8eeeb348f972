// The whole program from start-up to exit on simulated boards: which message a user sees,
// the exit status, the log file, and that the driver service is gone afterwards.
#include <gtest/gtest.h>

#include <fstream>

#include "app/launcher.h"
#include "app/main_app.h"
#include "platform/linux_os.h"
#include "support/test_support.h"

namespace {

nlohmann::json DefaultBoard() { return LoadBuiltInBoard("default"); }

// Records whether the "pm" service is still registered when the application has ended.
struct ServiceProbe {
    // The defaults are the failing answers: if the finished hook never runs, checked stays false
    // and serviceLeft stays true.
    bool checked = false;
    bool serviceLeft = true;
    AppRunOptions Options() {
        AppRunOptions options;
        // The hook keeps a pointer to this probe, so the probe must stay alive and in place until
        // the run is over.
        options.finished = [this](CLinuxOs& os) {
            checked = true;
            serviceLeft = os.Services().Exists("pm");
        };
        return options;
    }
};

// The board a case runs on.
enum class BoardKind { Default, ForeignChipset, NoSmbusFunction, NoClockChip };

nlohmann::json MakeBoard(BoardKind kind) {
    if (kind == BoardKind::ForeignChipset) return ForeignChipsetBoard();
    nlohmann::json board = DefaultBoard();
    if (kind == BoardKind::NoSmbusFunction) {
        auto& functions = board["pci"]["functions"];
        for (size_t i = 0; i < functions.size(); ++i)
            if (functions[i]["address"] == "00:1f.3") functions.erase(i);
    }
    if (kind == BoardKind::NoClockChip) board["smbus"]["devices"] = nlohmann::json::array();
    return board;
}

struct FailureCase {
    const char* name;
    nlohmann::json os;  // merged into the board's "os" section
    BoardKind board;
    const char* caption;
    const char* text;
    bool serviceStays = false;  // an earlier run's service, marked for delete, is not ours
    const char* params = nullptr;  // batch mode with this parameter file ("" for a missing one)
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailures, ShowTheirMessageAndLeaveNoService) {
    const FailureCase& c = GetParam();
    nlohmann::json board = MakeBoard(c.board);
    board["os"].update(c.os);
    std::vector<std::string> args;
    // Null params means no -file switch at all. An empty string names a file that is never
    // written, so the run meets a missing one; other text is written to p.txt first.
    if (c.params) {
        std::string dir = MakeTempDir();
        args.push_back("-file=" + (*c.params ? WriteTextFile(dir, "p.txt", c.params) : dir + "/missing.txt"));
    }
    ServiceProbe probe;
    AppRun run = RunApp(board, args, probe.Options());
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].caption, c.caption);
    EXPECT_EQ(run.messages[0].text, c.text);
    EXPECT_NE(run.status, 0);
    // Asserted first, because serviceLeft means nothing until the hook has run; its default of
    // true would even match the case where the service stays.
    ASSERT_TRUE(probe.checked);
    EXPECT_EQ(probe.serviceLeft, c.serviceStays);
}

// A service left by an earlier run, existing or running, is expected to be gone afterwards as
// well; only the one already marked for delete stays. The members are filled by position, so the
// last two cases must spell out serviceStays to reach params.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailures,
    ::testing::Values(
        FailureCase{"unsupportedPlatform", {{"platform", "unsupported"}}, BoardKind::Default, "Puls Mark Error",
                    "An error occured when opening the driver !"},
        FailureCase{"versionQueryFails", {{"versionQueryFails", true}}, BoardKind::Default, "Puls Mark Error",
                    "An error occured when opening the driver !"},
        FailureCase{"serviceMarkedForDelete", {{"service", "markedForDelete"}}, BoardKind::Default, "Puls Mark Error",
                    "An error occured when opening the driver !", true},
        FailureCase{"driverFileMissing", {{"driverFileMissing", true}}, BoardKind::Default, "Puls Mark Error",
                    "An error occured when opening the driver !"},
        FailureCase{"deviceRefused", {{"deviceOpenFails", true}}, BoardKind::Default, "Driver Error",
                    "Bad driver version. Please use the one provided with the zip file"},
        FailureCase{"foreignChipset", nlohmann::json::object(), BoardKind::ForeignChipset, "Puls Mark Error", "The chipset does not match"},
        FailureCase{"foreignChipsetOn9x", {{"platform", "9x"}}, BoardKind::ForeignChipset, "Puls Mark Error", "The chipset does not match"},
        FailureCase{"foreignChipsetLeftOverService", {{"service", "exists"}}, BoardKind::ForeignChipset, "Puls Mark Error",
                    "The chipset does not match"},
        FailureCase{"foreignChipsetServiceRunning", {{"service", "running"}}, BoardKind::ForeignChipset, "Puls Mark Error",
                    "The chipset does not match"},
        FailureCase{"noSmbusController", nlohmann::json::object(), BoardKind::NoSmbusFunction, "Puls Mark Error",
                    "SMBus interface not found"},
        FailureCase{"noClockChip", nlohmann::json::object(), BoardKind::NoClockChip, "Puls Mark Error",
                    "PLL interface not found"},
        FailureCase{"paramFileMissing", nlohmann::json::object(), BoardKind::Default, "Puls Mark Error",
                    "Error reading param file !", false, ""},
        FailureCase{"paramFileWithoutSection", nlohmann::json::object(), BoardKind::Default, "Puls Mark Error",
                    "Error reading param file !", false, "FSB = 210\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, SecondInstanceEndsSilentlyBeforeTouchingTheDriver) {
    std::string lockDir = MakeTempDir();
    CLinuxOs first;
    first.SetLockDirectory(lockDir);
    Handle held = first.CreateMutexNamed("Pulsmark", TRUE_);
    ASSERT_NE(held, NULL_HANDLE);
    // A handle alone does not prove that the mutex is new: Win32's CreateMutex also returns one
    // for a name that exists, and tells the two apart by the last error.
    ASSERT_EQ(first.GetLastError(), ERROR_SUCCESS);

    AppRunOptions options;
    options.lockDirectory = lockDir;
    // The second copy ends before it builds the board or an OS layer over it.
    bool serviceCreated = false;
    options.finished = [&serviceCreated](CLinuxOs& os) { serviceCreated = os.Services().Exists("pm"); };
    ::testing::internal::CaptureStderr();
    AppRun run = RunApp(DefaultBoard(), {"-log=" + lockDir + "/second.log"}, options);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "pulsmark: another copy is already running\n");
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.status, CMainApp::kAlreadyRunning);
    EXPECT_FALSE(serviceCreated);
    EXPECT_TRUE(ReadWholeFile(lockDir + "/second.log").empty());  // no log either
    // The lock goes with the handle; if it stayed open, the start below would end as a second copy
    // again.
    first.CloseHandle(held);

    // Once the first copy is gone, the next start goes ahead.
    AppRun again = RunApp(ForeignChipsetBoard(), {}, options);
    // A foreign chipset stops start-up with one message, so the message shows that this run got
    // past the lock.
    EXPECT_EQ(again.messages.size(), 1u);
}

// Besides its message box, a parameter file that cannot be used is named on stderr with why.
TEST(Startup, AParameterFileThatCannotBeUsedIsNamedWithTheCause) {
    const std::string dir = MakeTempDir();
    struct Case {
        std::string path;
        const char* cause;
    };
    // Three ways to fail: the file is not there, the path is a directory, and the file can be read
    // but lacks the section header. StartupFailures expects the same message box for the first and
    // the last, so it is stderr that tells them apart.
    const Case cases[] = {
        {dir + "/missing.txt", "No such file or directory"},
        {dir, "Is a directory"},
        {WriteTextFile(dir, "plain.txt", "FSB = 210\n"), "no line holds [PM-ICS952607]"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        AppRun run = RunApp(DefaultBoard(), {"-file=" + c.path});
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.status, CMainApp::kFailed);
        // The search text runs from the program's name to the line's end, so path and cause must
        // stand on one line with nothing else between or after them.
        EXPECT_NE(said.find("pulsmark: " + c.path + ": " + c.cause + "\n"), std::string::npos) << said;
    }
}

TEST(Startup, ABatchThatAppliesNothingSaysSo) {
    const std::string dir = MakeTempDir();
    struct Case {
        const char* params;
        bool applies;
    };
    // A section without entries applies nothing, and neither does FSB = 0 with a PCIE entry on
    // this board; a single usable FSB is enough to silence the note.
    const Case cases[] = {{"[PM-ICS952607]\n", false},
                          {"[PM-ICS952607]\nFSB = 0\nPCIE = 100\n", false},
                          {"[PM-ICS952607]\nFSB = 205\n", true}};
    for (const Case& c : cases) {
        const std::string params = WriteTextFile(dir, "p.txt", c.params);
        ::testing::internal::CaptureStderr();
        AppRun run = RunApp(DefaultBoard(), {"-file=" + params});
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.status, 0);
        // The left side is true when the note is missing, which must be so exactly when the case
        // applies something. The exit status is 0 either way.
        EXPECT_EQ(said.find("no FSB, AGP or PCIE entry was applied") == std::string::npos, c.applies) << c.params << said;
    }
}

TEST(Startup, LogHoldsOnlyTheTitleWhenTheChipsetIsRefused) {
    std::string dir = MakeTempDir();
    AppRun run = RunApp(ForeignChipsetBoard(), {"-log=" + dir + "/pm.log"});
    // The title is in the log even though start-up stops at the chipset, and comparing the whole
    // file shows that nothing follows it.
    EXPECT_EQ(ReadWholeFile(dir + "/pm.log"), "Pulsmark ICS952607 log file\n---------------------------\n\n");
}

TEST(Startup, LogInAMissingDirectoryIsSkipped) {
    std::string dir = MakeTempDir();
    AppRun run = RunApp(ForeignChipsetBoard(), {"-log=" + dir + "/no/such/dir/pm.log"});
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].text, "The chipset does not match");
}

TEST(Startup, FileSwitchWinsOverLog) {
    std::string dir = MakeTempDir();
    WriteTextFile(dir, "a.txt", "[PM-ICS952607]\nFSB = 200\n");
    AppRun run = RunApp(ForeignChipsetBoard(), {"-file=" + dir + "/a.txt", "-log=" + dir + "/b.txt"});
    // Opening for reading does not create the file, so b.txt is found here only if the run made
    // it.
    EXPECT_FALSE(std::ifstream(dir + "/b.txt").good());
}

TEST(Startup, BoardFileErrorsAreReportedWithoutStarting) {
    std::string dir = MakeTempDir();
    // These runs go to RunPulsmark directly, since the board must come from a file given with
    // -sim=. A lock directory of their own keeps another running copy from ending them early with
    // kAlreadyRunning.
    LaunchHooks hooks;
    hooks.lockDirectory = dir;
    // Valid JSON with the wrong type under processors; text.json below is not JSON at all, and
    // missing.json does not exist. All three must end with the same status.
    std::string broken = WriteTextFile(dir, "broken.json", "{ \"processors\": 3 }");
    EXPECT_EQ(RunPulsmark({"-sim=" + broken}, hooks), CMainApp::kFailed);
    EXPECT_EQ(RunPulsmark({"-sim=" + dir + "/missing.json"}, hooks), CMainApp::kFailed);
    std::string notJson = WriteTextFile(dir, "text.json", "FSB = 200");
    EXPECT_EQ(RunPulsmark({"-sim=" + notJson}, hooks), CMainApp::kFailed);
    // The broken file is left as it was.
    EXPECT_EQ(ReadWholeFile(broken), "{ \"processors\": 3 }");
}

struct CommandLineCase {
    const char* text;
    int fileMode;
    int logMode;
    const char* path;
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, SetsModeAndPath) {
    CMainApp app;
    app.commandLineText = GetParam().text;
    app.ReadCommandLine();
    EXPECT_EQ(app.fileMode, GetParam().fileMode);
    EXPECT_EQ(app.logMode, GetParam().logMode);
    EXPECT_STREQ(app.path, GetParam().path);
}

// -file= wins in either order and leaves logMode at 0. The path ends at the first white space
// after it has begun, so C:\Program Files\x.log is cut to C:\Program. No name function is given,
// so GoogleTest numbers the cases and PrintTo shows their text.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(CommandLineCase{"-file=a.txt -log=b.txt", 1, 0, "a.txt"},
                      CommandLineCase{"-log=b.txt -file=a.txt", 1, 0, "a.txt"},
                      CommandLineCase{"-log=C:\\Program Files\\x.log", 0, 1, "C:\\Program"},
                      CommandLineCase{"junk -log=x.log more", 0, 1, "x.log"},
                      // The path is scanned like "%s": white space before it is skipped.
                      CommandLineCase{"-file= a.txt", 1, 0, "a.txt"},
                      CommandLineCase{"-log=\t x.log", 0, 1, "x.log"},
                      CommandLineCase{"-log=x.log\vmore", 0, 1, "x.log"},
                      CommandLineCase{"", 0, 0, ""},
                      CommandLineCase{"-sim=board.json", 0, 0, ""}));

TEST(CommandLine, APathIsTakenWholeOrNotAtAll) {
    // 255 characters is the longest path taken; one more, the "y" added below, must be refused and
    // not cut.
    const std::string fits(255, 'x');
    CMainApp app;
    app.commandLineText = "-log=" + fits;
    app.ReadCommandLine();
    EXPECT_EQ(std::string(app.path), fits);
    EXPECT_EQ(app.refusedSwitch, nullptr);
    // Both readers run for each prefix, so the switch is seen whichever of them handles it. After
    // a refusal, refusedSwitch holds the switch with its equals sign, and both paths stay empty.
    for (const char* prefix : {"-log=", "-file=", "-report="}) {
        CMainApp longer;
        longer.commandLineText = prefix + fits + "y";
        longer.ReadCommandLine();
        longer.ReadReportSwitch();
        EXPECT_STREQ(longer.refusedSwitch, prefix);
        EXPECT_STREQ(longer.path, "");
        EXPECT_STREQ(longer.reportPath, "");
    }
}

// Cut to its first 255 characters, a long log path would name another file.
TEST(Startup, APathLongerThan255CharactersIsRefused) {
    const std::string dir = MakeTempDir();
    // Sized so that the path passes the limit whatever the directory's length: dir, the slash and
    // name make 256 characters, and .log makes 260. The directory must not be longer than 255
    // characters, or the unsigned subtraction wraps.
    const std::string name(255 - dir.size(), 'l');
    for (const std::string& option : {std::string("-log="), std::string("-report=")}) {
        ::testing::internal::CaptureStderr();
        AppRun run = RunApp(DefaultBoard(), {option + dir + "/" + name + ".log"});
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.status, CMainApp::kFailed) << option;
        EXPECT_NE(said.find("the path after " + option + " is longer than 255 characters"), std::string::npos) << said;
        // Looks for the file that a cut path would have named: the first 255 of the 260
        // characters, which lose .log and the last l of the name.
        EXPECT_FALSE(std::ifstream((dir + "/" + name + ".log").substr(0, 255)).good()) << option;
    }
}

}  // namespace
