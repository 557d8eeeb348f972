// Opening web pages on the Linux desktop: the registered command read from the desktop entry
// of the default text/html application, and programs started without a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/linux_os.h"
#include "platform/shell_linux.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// An empty argv marks a line that must be refused: the test derives the expected return value from
// it, so a case cannot ask for success with no arguments.
struct ExecCase {
    const char* exec;
    std::vector<std::string> argv;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExecCase. Failures then show the Exec line instead of the raw bytes of the struct.
void PrintTo(const ExecCase& c, std::ostream* os) { *os << "'" << c.exec << "'"; }

class DesktopExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExec, ArgumentsWithTheAddressPlaceholder) {
    std::vector<std::string> argv;
    const bool ok = ParseDesktopExec(GetParam().exec, &argv);
    EXPECT_EQ(ok, !GetParam().argv.empty());
    EXPECT_EQ(argv, GetParam().argv);
}

// A run of blanks separates arguments once, but a quoted empty pair counts as an argument: a, two
// blanks, "", two blanks, b gives three. Dropped codes leave no empty argument behind, and %%
// becomes one percent sign, so --zoom=100%% arrives as --zoom=100%. A blank line and an unclosed
// quote both fail with argv empty.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopExec,
    ::testing::Values(ExecCase{"firefox %u", {"firefox", "%1"}},
                      ExecCase{"/usr/bin/chromium --new-window %U", {"/usr/bin/chromium", "--new-window", "%1"}},
                      ExecCase{"\"/opt/My Browser/run\" --url=%u", {"/opt/My Browser/run", "--url=%1"}},
                      ExecCase{"browser %i %c %k %F", {"browser", "%1"}},  // codes we cannot give are dropped
                      ExecCase{"app --zoom=100%% %f", {"app", "--zoom=100%", "%1"}},
                      ExecCase{"\"say \\\"hi\\\" \\$HOME\" x", {"say \"hi\" $HOME", "x"}},
                      ExecCase{"lynx", {"lynx"}},
                      ExecCase{"a  \"\"  b", {"a", "", "b"}},
                      ExecCase{"   ", {}},
                      ExecCase{"\"unterminated %u", {}}));

TEST(DesktopEntry, ExecComesFromTheDesktopEntryGroupOnly) {
    // The action group comes first on purpose: taking the first Exec in the text would give the
    // wrong one. Within the right group the first Exec wins over the second, blanks around the
    // equals sign go, and the escape \s turns into a space.
    const std::string text =
        "# a browser\n"
        "[Desktop Action new-window]\n"
        "Exec=wrong --new-window\n"
        "[Desktop Entry]\n"
        "Name=Browser\n"
        "Exec = /opt/b\\sc/run %u\n"
        "Exec=second\n";
    std::string exec;
    ASSERT_TRUE(DesktopEntryExec(text, &exec));
    EXPECT_EQ(exec, "/opt/b c/run %u");
    EXPECT_FALSE(DesktopEntryExec("[Desktop Entry]\nName=x\n", &exec));
    EXPECT_FALSE(DesktopEntryExec("Exec=outside any group\n", &exec));
}

// Sets environment variables for the life of the scope.
class CEnvScope {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // An unset variable is kept as nullopt, apart from one set to an empty string, so that the
        // destructor can unset it again.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    // Undone in reverse because each Set saves the value it replaces, even for a name already
    // saved. With PATH going from A to B to C, saved holds A, B; restoring B and then A ends on
    // the original.
    ~CEnvScope() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A directory of stand-in desktop programs: each records its arguments in <name>.args, one
// per line, and ends with the status given.
class DesktopTools : public ::testing::Test {
protected:
    // PATH holds nothing but the test's own bin directory, so programs installed on the machine
    // cannot answer in place of the scripts. XDG_DATA_DIRS names a directory that is never
    // created, which keeps the system's desktop entries out too.
    void SetUp() override {
        dir = MakeTempDir();
        fs::create_directories(dir + "/bin");
        fs::create_directories(dir + "/data/applications");
        env.Set("PATH", dir + "/bin");
        env.Set("XDG_DATA_HOME", dir + "/data");
        env.Set("XDG_DATA_DIRS", dir + "/none");
    }
    // The script may use only shell builtins or absolute paths, since PATH is narrowed. Its output
    // text sits between single quotes and so must not contain one; no newline is added to it. The
    // argument file is truncated on each run, so Args shows the latest call only.
    void Tool(const std::string& name, int status, const std::string& output = "") {
        const std::string path = WriteTextFile(dir + "/bin", name,
                                               "#!/bin/sh\n"
                                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                                               "printf '%s' '" + output + "'\n"
                                               "exit " + std::to_string(status) + "\n");
        ::chmod(path.c_str(), 0755);
    }
    std::string Args(const std::string& name) { return ReadWholeFile(dir + "/bin/" + name + ".args"); }

    std::string dir;
    // Declared after dir and before os, so os is destroyed while the changed environment still
    // holds, and the old values come back after that.
    CEnvScope env;
    CLinuxOs os;
};

TEST_F(DesktopTools, RunCommandPassesTheAddressAsOneArgumentWithoutAShell) {
    Tool("browser", 0);
    // Blanks, semicolon, $(), backticks and the pipe all mean something to a shell, so one
    // anywhere on the way would split or change this argument.
    const std::string address = "http://x/?a=1;touch PWNED&b=$(touch PWNED2) `touch PWNED3` | cat";
    ASSERT_TRUE(os.RunCommand({"browser", "--new-window", address}));
    EXPECT_EQ(Args("browser"), "--new-window\n" + address + "\n");
    for (const char* f : {"PWNED", "PWNED2", "PWNED3"}) {
        EXPECT_FALSE(fs::exists(dir + "/" + f));
        EXPECT_FALSE(fs::exists(fs::current_path() / f));
    }
}

TEST_F(DesktopTools, RunCommandReportsWhatWentWrong) {
    Tool("broken", 1);
    EXPECT_FALSE(os.RunCommand({"broken", "x"}));
    EXPECT_EQ(os.GetLastError(), 31u);
    EXPECT_FALSE(os.RunCommand({"no-such-browser", "x"}));
    EXPECT_EQ(os.GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(os.RunCommand({}));
    // Written without Tool, which would set the execute bit: a program that is found but may not
    // run has to be told apart from one that is missing.
    WriteTextFile(dir + "/bin", "not-executable", "#!/bin/sh\n");
    EXPECT_FALSE(os.RunCommand({"not-executable"}));
    EXPECT_EQ(os.GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(DesktopTools, ShellOpenUsesTheDesktopOpener) {
    struct Case {
        int status;
        BOOL opened;
        DWORD error;
    };
    // The opener's exit status decides the error code: 2 gives the same code as a missing opener,
    // while 3 and 4 each give their own.
    for (const Case& c : {Case{0, TRUE_, ERROR_SUCCESS}, Case{3, FALSE_, 31}, Case{2, FALSE_, ERROR_FILE_NOT_FOUND},
                          Case{4, FALSE_, 27}}) {
        Tool("xdg-open", c.status);
        EXPECT_EQ(os.ShellOpen("https://pulsmark.org/a b"), c.opened) << c.status;
        EXPECT_EQ(os.GetLastError(), c.error) << c.status;
        EXPECT_EQ(Args("xdg-open"), "https://pulsmark.org/a b\n");
    }
    fs::remove(dir + "/bin/xdg-open");
    EXPECT_FALSE(os.ShellOpen("https://pulsmark.org/"));
    EXPECT_EQ(os.GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DesktopTools, TheWebPageCommandIsTheDefaultHtmlApplicationsExecLine) {
    // This answer ends in a newline and the later one does not; both must lead to the entry file.
    Tool("xdg-mime", 0, "fake-browser.desktop\n");
    WriteTextFile(dir + "/data/applications", "fake-browser.desktop",
                  "[Desktop Entry]\nType=Application\nExec=\"/opt/fake browser/run\" --new %U\n");
    std::vector<std::string> command;
    ASSERT_TRUE(os.GetWebPageCommand(&command));
    EXPECT_EQ(command, (std::vector<std::string>{"/opt/fake browser/run", "--new", "%1"}));
    EXPECT_EQ(Args("xdg-mime"), "query\ndefault\ntext/html\n");

    // A vendor prefix may stand for a subdirectory.
    Tool("xdg-mime", 0, "vendor-web.desktop");
    // No file called vendor-web.desktop exists in applications, so the lookup has to read the dash
    // as a directory separator and find vendor/web.desktop.
    fs::create_directories(dir + "/data/applications/vendor");
    WriteTextFile(dir + "/data/applications/vendor", "web.desktop", "[Desktop Entry]\nExec=web %u\n");
    ASSERT_TRUE(os.GetWebPageCommand(&command));
    EXPECT_EQ(command, (std::vector<std::string>{"web", "%1"}));
}

TEST_F(DesktopTools, NoWebPageCommandWithoutAUsableRegistration) {
    struct Case {
        const char* what;
        int status;
        std::string answer;
    };
    // Two levels above data/applications and with a valid Exec line, so ../../outside.desktop does
    // lead to a usable entry. The refusal must therefore come from the form of the id.
    WriteTextFile(dir, "outside.desktop", "[Desktop Entry]\nExec=outside %u\n");
    WriteTextFile(dir + "/data/applications", "noexec.desktop", "[Desktop Entry]\nName=x\n");
    const Case cases[] = {
        {"no default", 0, ""},
        {"query failed", 4, "fake-browser.desktop"},
        {"no such file", 0, "missing.desktop"},
        {"no Exec line", 0, "noexec.desktop"},
        {"a path, not an id", 0, "../../outside.desktop"},
        {"not a desktop id", 0, "outside"},
    };
    for (const Case& c : cases) {
        Tool("xdg-mime", c.status, c.answer);
        // Filled beforehand so that the check for an empty vector proves a failed call clears it.
        std::vector<std::string> command{"left", "over"};
        EXPECT_FALSE(os.GetWebPageCommand(&command)) << c.what;
        EXPECT_TRUE(command.empty()) << c.what;
    }
    fs::remove(dir + "/bin/xdg-mime");
    std::vector<std::string> command;
    EXPECT_FALSE(os.GetWebPageCommand(&command));
}

TEST_F(DesktopTools, AQueryThatCapturesOutputIsBounded) {
    // The script writes 200000 bytes, about three times the 65536 that may be kept. Absolute paths
    // are needed because PATH does not reach head and tr.
    const std::string path = WriteTextFile(dir + "/bin", "chatty", "#!/bin/sh\n/usr/bin/head -c 200000 /dev/zero | /usr/bin/tr '\\0' x\n");
    ::chmod(path.c_str(), 0755);
    const SpawnResult run = SpawnProgram({"chatty"}, kQueryWaitMs, true);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.output.size(), 64u * 1024);
}

}  // namespace
