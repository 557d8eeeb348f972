// Every built-in board (boards/, boards/variants/ and boards/chips/ of the source tree) builds
// and carries a whole report run to a verdict: a new board file is checked by being there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each .json file found in the board folders becomes one test case, and its stem serves as both
// sort key and test name. The list is built while tests are registered, before a test body runs.
// Each case then reads its file, builds a rig from it once, and runs a report whose JSON it
// checks.
struct BoardFile {
    std::string name;  // as -sim= takes it
    std::string path;
};
void PrintTo(const BoardFile& b, std::ostream* os) { *os << b.name; }

std::vector<BoardFile> BuiltInBoardFiles() {
    std::vector<BoardFile> files;
    // The empty entry is the boards directory itself. The scan does not descend, so a board in
    // some other subfolder gets no test.
    for (const char* folder : {"", "/variants", "/chips"}) {
        for (const auto& entry : fs::directory_iterator(BoardsDirectory() + folder)) {
            if (entry.path().extension() != ".json") continue;
            files.push_back({entry.path().stem().string(), entry.path().string()});
        }
    }
    // Directory iteration has no defined order; sorting keeps the test order stable between
    // machines.
    std::sort(files.begin(), files.end(), [](const BoardFile& a, const BoardFile& b) { return a.name < b.name; });
    return files;
}

class BuiltInBoards : public ::testing::TestWithParam<BoardFile> {};

TEST_P(BuiltInBoards, BuildAndReachAVerdict) {
    json board;
    std::string error;
    ASSERT_TRUE(ReadBoardDocument(GetParam().path, &board, &error)) << error;
    AbsolutizeBoardPaths(board, fs::path(GetParam().path).parent_path().string());
    EXPECT_TRUE(board.contains("name")) << "a built-in board names itself";
    { CSimRig rig(board, fs::path(GetParam().path).parent_path().string()); }

    const std::string dir = MakeTempDir();
    AppRun run = RunApp(board, {"-report=" + dir + "/report.json"});
    EXPECT_TRUE(run.messages.empty()) << "a report shows no message box";
    // With exceptions off, malformed text gives a discarded value, which the next check stops on
    // before the report is indexed.
    const json report = json::parse(ReadWholeFile(dir + "/report.json"), nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    const std::string status = report["result"]["status"];
    EXPECT_TRUE(status == "ready" || status == "failed") << status;
    // A failed verdict is acceptable for a board, but the exit status must agree: zero exactly
    // when the report says ready.
    EXPECT_EQ(run.status == 0, status == "ready");
    EXPECT_TRUE(report.contains("pci")) << "detection reached the PCI bus";
}

INSTANTIATE_TEST_SUITE_P(Boards, BuiltInBoards, ::testing::ValuesIn(BuiltInBoardFiles()), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest accepts only letters, digits and underscores here, so pll-0x5000040 becomes
    // pll_0x5000040. Names must stay unique after this replacement.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

}  // namespace
