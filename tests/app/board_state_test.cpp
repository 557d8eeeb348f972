// The simulated board's files under hostile or careless use: the board file and the saved
// state are read and written so that nothing is lost, replaced or left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "app/launcher.h"
#include "app/main_app.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

struct LaunchResult {
    int status = -1;
    std::string errors;  // what the program said on stderr
};

// The whole program as a user starts it (board by path or built-in), locks in dir.
LaunchResult Launch(const std::vector<std::string>& args, const std::string& dir) {
    LaunchHooks hooks;
    hooks.lockDirectory = dir;
    hooks.virtualClock = 1;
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

}  // namespace
