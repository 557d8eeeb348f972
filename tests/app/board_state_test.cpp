// The simulated board's files under hostile or careless use: the board file and the saved
// state are read and written so that nothing is lost, replaced or left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "app/launcher.h"
#include "app/main_app.h"
#include "app/system.h"
#include "platform/named_lock.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

struct LaunchResult {
    int status = -1;
    std::string errors;  // what the program said on stderr
};

// The whole program as a user starts it (board by path or built-in), locks in dir.
LaunchResult Launch(const std::vector<std::string>& args, const std::string& dir,
                    std::function<void()> dialog = nullptr, std::function<void(CLinuxOs&)> prepare = nullptr) {
    LaunchHooks hooks;
    hooks.lockDirectory = dir;
    hooks.virtualClock = 1;
    hooks.runMainDialog = std::move(dialog);
    hooks.prepareOs = std::move(prepare);
    hooks.presenter = [](const char*, const char*, unsigned) { return IDOK; };
    ::testing::internal::CaptureStderr();
    LaunchResult result;
    result.status = RunPulsmark(args, hooks);
    result.errors = ::testing::internal::GetCapturedStderr();
    return result;
}

// Built-in boards keep their state under XDG_STATE_HOME; each test gets its own.
class BuiltInStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir();
        ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
        ::mkdir((dir + "/pulsmark").c_str(), 0700);
        statePath = dir + "/pulsmark/default-board-state.json";
    }
    std::string dir;
    std::string statePath;
};

TEST(BoardPath, DirectoryIsRefusedWithItsName) {
    const std::string dir = MakeTempDir();
    LaunchResult r = Launch({"-report", "-sim=" + dir}, dir);
    EXPECT_EQ(r.status, CMainApp::kFailed);
    EXPECT_NE(r.errors.find(dir + " is a directory"), std::string::npos) << r.errors;
}

TEST_F(BuiltInStateTest, DirectoryAtTheStatePathIsRefusedBeforeTheRun) {
    ::mkdir(statePath.c_str(), 0700);
    LaunchResult r = Launch({"-report"}, dir);
    EXPECT_EQ(r.status, CMainApp::kFailed);
    EXPECT_NE(r.errors.find(statePath), std::string::npos) << r.errors;
    struct stat info {};
    ASSERT_EQ(::stat(statePath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));  // left as it was
}


// A state that is valid JSON but does not fit the board, and one that is no JSON at all, are
// both set aside with a notice that names the file; the board starts from power-on.
TEST_F(BuiltInStateTest, UnusableSavedStateIsSetAsideWithANotice) {
    const char* unusable[] = {R"({"board": "x", "state": {"pci": {"00:1f.0": {"config": "zz"}}}})", "{not json"};
    for (const char* text : unusable) {
        WriteTextFile(dir + "/pulsmark", "default-board-state.json", text);
        LaunchResult r = Launch({"-file=" + WriteTextFile(dir, "p.txt", "[PM-ICS952607]\nFSB = 205\n")}, dir);
        EXPECT_EQ(r.status, 0) << text << "\n" << r.errors;
        EXPECT_NE(r.errors.find("ignoring the saved board state in " + statePath), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find("deleting the file resets the board"), std::string::npos) << r.errors;
        EXPECT_EQ(r.errors.find("boards/default.json"), std::string::npos) << r.errors;
        // Written afresh: the next run takes it without a word.
        LaunchResult next = Launch({"-report=" + dir + "/r.json"}, dir);
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.errors, "");
    }
}

// A board file a person wrote stays as written: a run adds or replaces only its "state"
// member, and a run that changes nothing leaves the file alone.
TEST(BoardFile, HandMadeFileKeepsItsTextAndGetsOnlyItsState) {
    const std::string dir = MakeTempDir();
    const std::string mine = "{\n    \"name\":   \"my board\",\n    \"base\": \"" + BoardsDirectory() +
                             "/default.json\",\n    \"fsbMhz\": 200.0\n}\n";
    const std::string path = WriteTextFile(dir, "mine.json", mine);
    const std::string kept = mine.substr(0, mine.rfind("200.0") + 5);
    LaunchResult report = Launch({"-report", "-sim=" + path}, dir);
    EXPECT_EQ(report.status, 0) << report.errors;
    const std::string first = ReadWholeFile(path);
    EXPECT_EQ(first.substr(0, kept.size()), kept);
    Launch({"-report", "-sim=" + path}, dir);
    EXPECT_EQ(ReadWholeFile(path), first);

    const std::string params = WriteTextFile(dir, "p.txt", "[PM-ICS952607]\nFSB = 210\n");
    LaunchResult batch = Launch({"-file=" + params, "-sim=" + path}, dir);
    EXPECT_EQ(batch.status, 0) << batch.errors;
    const std::string after = ReadWholeFile(path);
    EXPECT_EQ(after.substr(0, kept.size()), kept);
    json document = json::parse(after);
    EXPECT_TRUE(document["state"].contains("smbus@69"));
    EXPECT_EQ(document.size(), 4u);

    // Once more: the member is replaced in place, not added again.
    WriteTextFile(dir, "p.txt", "[PM-ICS952607]\nFSB = 220\n");
    Launch({"-file=" + params, "-sim=" + path}, dir);
    const std::string again = ReadWholeFile(path);
    EXPECT_EQ(again.substr(0, kept.size()), kept);
    EXPECT_NE(json::parse(again)["state"], document["state"]);
    EXPECT_EQ(again.find("\"state\""), again.rfind("\"state\""));
}

TEST(BoardFile, SymlinkedBoardFileUpdatesTheRealOne) {
    const std::string dir = MakeTempDir(), elsewhere = MakeTempDir();
    json board = LoadBuiltInBoard("default");
    AbsolutizeBoardPaths(board, BoardsDirectory());
    const std::string real = WriteTextFile(elsewhere, "real.json", board.dump(2));
    const std::string link = dir + "/board.json";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    LaunchResult r = Launch({"-file=" + WriteTextFile(dir, "p.txt", "[PM-ICS952607]\nFSB = 210\n"), "-sim=" + link}, dir);
    EXPECT_EQ(r.status, 0) << r.errors;
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(json::parse(ReadWholeFile(real)).contains("state"));
}

TEST(BoardFile, ReadOnlyBoardFileIsRefusedBeforeTheRun) {
    const std::string dir = MakeTempDir();
    json board = LoadBuiltInBoard("default");
    AbsolutizeBoardPaths(board, BoardsDirectory());
    const std::string path = WriteTextFile(dir, "board.json", board.dump(2));
    ::chmod(path.c_str(), 0444);
    const std::string log = dir + "/run.log";
    LaunchResult r = Launch({"-log=" + log, "-report", "-sim=" + path}, dir);
    EXPECT_EQ(r.status, CMainApp::kFailed);
    EXPECT_NE(r.errors.find(path + " is read-only"), std::string::npos) << r.errors;
    EXPECT_EQ(ReadWholeFile(path), board.dump(2));
    struct stat info {};
    ::stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_NE(::access(log.c_str(), F_OK), 0);  // nothing ran
}

TEST(Report, FileKeepsItsModeAndASymlinkStays) {
    const std::string dir = MakeTempDir();
    const std::string report = WriteTextFile(dir, "report.json", "");
    ::chmod(report.c_str(), 0600);
    ASSERT_EQ(::symlink(report.c_str(), (dir + "/latest.json").c_str()), 0);
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-report=" + dir + "/latest.json"});
    EXPECT_EQ(run.status, 0);
    struct stat info {};
    ASSERT_EQ(::lstat((dir + "/latest.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(report.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(json::parse(ReadWholeFile(report))["result"]["status"], "ready");
}

// "Set Values" is kept on disk at once: a run killed right after it leaves the new clock.
TEST(BoardState, EveryChipWriteIsKeptAtOnce) {
    const std::string dir = MakeTempDir();
    json board = LoadBuiltInBoard("default");
    AbsolutizeBoardPaths(board, BoardsDirectory());
    const std::string path = WriteTextFile(dir, "board.json", board.dump(2));
    std::string registersBefore, registersAfter;
    LaunchResult r = Launch({"-sim=" + path}, dir, [&] {
        CPll* pll = g_system->pllManager->pll;
        ASSERT_NE(pll, nullptr);
        ASSERT_EQ(g_system->ReadClocks(), 1);  // "Get Values"
        ASSERT_EQ(pll->SetFsb(210.0f), 1);
        ASSERT_EQ(g_system->WriteClocks(), 1);
        // What a kill -9 now would leave behind.
        registersAfter = json::parse(ReadWholeFile(path))["state"]["smbus@69"]["registers"];
    });
    EXPECT_EQ(r.status, 0) << r.errors;
    CSimRig powerOn(board);
    registersBefore = powerOn.Board().SaveState()["smbus@69"]["registers"];
    EXPECT_NE(registersAfter, registersBefore);
}

// A batch whose writes cannot be kept fails, says so, and stops writing.
TEST(BoardState, BatchWhoseStateCannotBeKeptFails) {
    const std::string dir = MakeTempDir();
    json board = LoadBuiltInBoard("default");
    AbsolutizeBoardPaths(board, BoardsDirectory());
    const std::string path = WriteTextFile(dir, "board.json", board.dump(2));
    const std::string params = WriteTextFile(dir, "p.txt", "[PM-ICS952607]\nFSB = 205\nFSB = 210\n");
    // The file goes away under the run and a directory takes its place.
    auto replaceByDirectory = [&path](CLinuxOs&) {
        ::unlink(path.c_str());
        ::mkdir(path.c_str(), 0700);
    };
    LaunchResult r = Launch({"-file=" + params, "-sim=" + path}, dir, nullptr, replaceByDirectory);
    EXPECT_EQ(r.status, CMainApp::kFailed);
    EXPECT_NE(r.errors.find("the board's state was not kept"), std::string::npos) << r.errors;
}

// A device on the clock chip's branch holds the bus for 2 s after power-on: the first run
// cannot switch the multiplexer back and says so; a later run finds the multiplexer switched
// and still reaches the chip through it.
TEST(BoardState, FailedMultiplexerRestoreIsReportedAndTheNextRunFindsTheChip) {
    const std::string dir = MakeTempDir();
    const json board = {{"base", BoardsDirectory() + "/default.json"},
                        {"smbus",
                         {{"devices",
                           {{{"address", "0x2d"},
                             {"model", "smbus-mux"},
                             {"devices",
                              {{{"address", "0x69"}, {"model", "ics952607"}},
                               {{"address", "0x53"}, {"model", "bus-holder"}, {"holdMs", 2000}}}}}}}}}};
    const std::string path = WriteTextFile(dir, "board.json", board.dump(2));
    LaunchResult first = Launch({"-report=" + dir + "/first.json", "-sim=" + path}, dir);
    EXPECT_EQ(first.status, CMainApp::kFailed);
    EXPECT_NE(first.errors.find("multiplexer at 0x2D could not be switched back"), std::string::npos) << first.errors;
    EXPECT_EQ(json::parse(ReadWholeFile(dir + "/first.json"))["pll"]["muxRestoreFailed"], 1);

    LaunchResult later = Launch({"-report=" + dir + "/later.json", "-sim=" + path}, dir);
    EXPECT_EQ(later.status, 0) << later.errors;
    const json report = json::parse(ReadWholeFile(dir + "/later.json"));
    EXPECT_EQ(report["result"]["status"], "ready");
    EXPECT_EQ(report["pll"]["regCount"], 25);
}

// The lock is taken before the board is read and let go after its state is saved: a second
// copy in between ends at once and leaves the board file alone.
TEST(BoardState, BoardIsReadAndSavedOnlyUnderTheLock) {
    const std::string dir = MakeTempDir();
    json board = LoadBuiltInBoard("default");
    AbsolutizeBoardPaths(board, BoardsDirectory());
    const std::string path = WriteTextFile(dir, "board.json", board.dump(2));
    const std::string params = WriteTextFile(dir, "p.txt", "[PM-ICS952607]\nFSB = 210\n");
    bool lockedAtLoad = false, lockedAtSave = false;
    int second = -1;
    LaunchHooks hooks;
    hooks.lockDirectory = dir;
    hooks.virtualClock = 1;
    hooks.prepareOs = [&](CLinuxOs&) { lockedAtLoad = CNamedLock(dir, "Pulsmark").Status() == CNamedLock::kTaken; };
    hooks.finishedOs = [&](CLinuxOs&) {
        lockedAtSave = CNamedLock(dir, "Pulsmark").Status() == CNamedLock::kTaken;
        LaunchHooks other;
        other.lockDirectory = dir;
        other.virtualClock = 1;
        second = RunPulsmark({"-report", "-sim=" + path}, other);
    };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RunPulsmark({"-file=" + params, "-sim=" + path}, hooks), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(lockedAtLoad);
    EXPECT_TRUE(lockedAtSave);
    EXPECT_EQ(second, CMainApp::kAlreadyRunning);
    CSimRig powerOn(board);
    EXPECT_NE(json::parse(ReadWholeFile(path))["state"]["smbus@69"], powerOn.Board().SaveState()["smbus@69"]);
}

}  // namespace
