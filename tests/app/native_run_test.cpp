// The whole program by way of -hw, with the simulated board under the native backend's
// primitives as the Linux kernel shows it: the report, batch mode and the dialog's read and
// write give what the same board gives through the driver stand-in, down to the board's
// registers afterwards.
#include <gtest/gtest.h>

#include "app/system.h"
#include "pll/pll_manager.h"
#include "support/test_support.h"

namespace {

struct Outcome {
    AppRun run;
    std::string out;  // standard output
    std::string file;  // the file the run wrote (report or log), if any
};

// One run of args (with {dir} put for a fresh directory) through the stand-in or -hw.
Outcome RunOnce(bool native, const nlohmann::json& board, const std::vector<std::string>& args,
            std::function<void()> dialog = {}, const std::string& written = "") {
    Outcome o;
    const std::string dir = MakeTempDir();
    std::vector<std::string> expanded;
    for (std::string a : args) {
        for (size_t at; (at = a.find("{dir}")) != std::string::npos;) a.replace(at, 5, dir);
        expanded.push_back(a);
    }
    AppRunOptions options;
    options.dialog = std::move(dialog);
    testing::internal::CaptureStdout();
    o.run = native ? RunAppNative(board, expanded, options) : RunApp(board, expanded, options);
    o.out = testing::internal::GetCapturedStdout();
    if (!written.empty()) o.file = ReadWholeFile(dir + "/" + written);
    return o;
}

void ExpectSame(const Outcome& standIn, const Outcome& native) {
    EXPECT_EQ(native.run.status, standIn.run.status);
    EXPECT_EQ(native.out, standIn.out);
    EXPECT_EQ(native.file, standIn.file);
    ASSERT_EQ(native.run.messages.size(), standIn.run.messages.size());
    for (size_t i = 0; i < standIn.run.messages.size(); ++i)
        EXPECT_EQ(native.run.messages[i].text, standIn.run.messages[i].text);
    EXPECT_EQ(native.run.boardAfter["state"], standIn.run.boardAfter["state"]);
}

// A built-in board by its path under boards/, its own paths made absolute.
nlohmann::json Board(const std::string& name) {
    nlohmann::json board = LoadBuiltInBoard(name);
    const std::string path = BoardsDirectory() + "/" + name;
    AbsolutizeBoardPaths(board, path.substr(0, path.rfind('/')));
    return board;
}

struct Case {
    const char* name;
    const char* board;
    std::vector<std::string> args;
    const char* written;  // the file to compare, in the run's directory
    const char* params;   // a parameter file for -file={dir}/p.txt
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NativeRun : public ::testing::TestWithParam<Case> {};

TEST_P(NativeRun, GivesWhatTheStandInGives) {
    const Case& c = GetParam();
    const nlohmann::json board = Board(c.board);
    std::vector<std::string> args = c.args;
    std::string paramDir;
    if (c.params) {
        paramDir = MakeTempDir();
        args.push_back("-file=" + WriteTextFile(paramDir, "p.txt", c.params));
    }
    const Outcome standIn = RunOnce(false, board, args, {}, c.written);
    const Outcome native = RunOnce(true, board, args, {}, c.written);
    ExpectSame(standIn, native);
    if (c.args.size() == 1 && c.args[0] == "-report") {
        EXPECT_NE(native.out.find("ICS952607"), std::string::npos) << native.out;
    }
    if (*c.written) {
        EXPECT_FALSE(native.file.empty());
    }
}

const Case kCases[] = {
    {"Report", "default", {"-report"}, "", nullptr},
    {"JsonReport", "default", {"-report={dir}/r.json"}, "r.json", nullptr},
    {"ReportOn875", "i875p", {"-report"}, "", nullptr},
    {"ReportBehindMultiplexer", "variants/pll-behind-mux", {"-report"}, "", nullptr},
    {"Batch", "default", {}, "", "[PM-ICS952607]\nFSB = 205.5\nAGP = 70.0\n"},
    {"BatchOn875", "i875p", {}, "", "[PM-ICS952607]\nFSB = 210\n"},
    {"NoClockChip", "variants/no-clock-chip", {"-report"}, "", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Boards, NativeRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog's "Get Values" and "Set Values" sequences, logged.
TEST(NativeRunDialog, ReadAndWriteGiveWhatTheStandInGives) {
    auto dialog = [] {
        g_system->ReadClocks();
        g_system->pllManager->pll->SetFsb(207.0f);
        g_system->WriteClocks();
        g_system->ReadClocks();
    };
    const nlohmann::json board = LoadBuiltInBoard("default");
    const Outcome standIn = RunOnce(false, board, {"-log={dir}/pm.log"}, dialog, "pm.log");
    const Outcome native = RunOnce(true, board, {"-log={dir}/pm.log"}, dialog, "pm.log");
    ExpectSame(standIn, native);
    EXPECT_NE(native.file.find("[Write]"), std::string::npos) << native.file;
    EXPECT_NE(native.run.boardAfter["state"], nlohmann::json(LoadBuiltInBoard("default")["state"]));
}

// Where the kernel refuses /dev/mem, the SMBIOS table comes from the kernel's copies: the
// report's SMBIOS section is the stand-in's, and the run says what is out of reach. A 64-bit
// entry point, which the program's search does not know, is offered as the legacy one.
struct FirmwareCase {
    const char* name;
    const char* entryPoint;
    const char* tableAddress;  // null: after the entry point
    bool standInFinds;
};
void PrintTo(const FirmwareCase& c, std::ostream* os) { *os << c.name; }

class NativeRunWithoutMemoryDevice : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(NativeRunWithoutMemoryDevice, SmbiosFromTheKernelsCopies) {
    const FirmwareCase& c = GetParam();
    auto section = [](const std::string& report) {
        const size_t start = report.find("\nSMBIOS\n"), end = report.find("\nClock chip (PLL)\n");
        return start == std::string::npos || end < start ? std::string() : report.substr(start, end - start);
    };
    nlohmann::json board = LoadBuiltInBoard("default");
    board["firmware"]["entryPoint"] = c.entryPoint;
    if (c.tableAddress) board["firmware"]["tableAddress"] = c.tableAddress;
    testing::internal::CaptureStdout();
    const AppRun standIn = RunApp(board, {"-report"});
    const std::string expected = testing::internal::GetCapturedStdout();
    AppRunOptions options;
    options.machine = [](CSimMachine& m) { m.memoryDeviceRefused = true; };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const AppRun native = RunAppNative(board, {"-report"}, options);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(native.status, standIn.status);
    EXPECT_NE(section(out).find("P4P800"), std::string::npos) << out;
    if (c.standInFinds) {
        EXPECT_EQ(section(out), section(expected));
    }
    EXPECT_EQ(err, "pulsmark: -hw: /dev/mem is refused by the kernel (Operation not permitted): the SMBIOS table is "
                   "read from /sys/firmware/dmi/tables, memory-mapped chipset registers are out of reach\n");
}

const FirmwareCase kFirmwareCases[] = {
    {"Smbios", "smbios", nullptr, true},
    {"Legacy", "legacy", nullptr, true},
    {"TableAboveOneMegabyte", "smbios", "0x7FFE0000", true},
    {"TableAtTheSegmentStart", "smbios", "0xF0000", true},
    {"Smbios3Only", "smbios3", nullptr, false},
};
INSTANTIATE_TEST_SUITE_P(EntryPoints, NativeRunWithoutMemoryDevice, ::testing::ValuesIn(kFirmwareCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
