// Why start-up stopped: the report's result names the cause the failing step saw, and with
// -debug stderr carries it too; the message and the exit status stay as they were.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

using nlohmann::json;

// The board comes in by value, so the edit stays in this copy. The function's whole "set" is
// replaced, not merged, and when no function has the address the board comes back as it was.
json WithFunction(json board, const char* address, const json& set) {
    for (auto& f : board["pci"]["functions"])
        if (f["address"] == address) f["set"] = set;
    return board;
}

json WithoutFunction(json board, const char* address) {
    auto& functions = board["pci"]["functions"];
    // erase moves the following functions down one place, so i steps back to look at the one that
    // slid into the gap. At i = 0 the unsigned i-- wraps, and the loop's ++i brings it back to 0.
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i]["address"] == address) functions.erase(i--);
    return board;
}

// An LPC bridge whose function-disable bits do not change: the SMBus function stays hidden.
json WithSmbusHiddenForGood(json board) {
    for (auto& f : board["pci"]["functions"])
        if (f["address"] == "00:1f.0") f.erase("model");
    return board;
}

json WithoutSmbusDevices(json board) {
    board["smbus"]["devices"] = json::array();
    return board;
}

struct CauseCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table may capture nothing.
    json (*change)(json);  // what is wrong with the built-in board
    const char* message;
    std::vector<std::string> causeHolds;  // pieces of the cause, in order

    json Board() const { return change(LoadBuiltInBoard("default")); }
};
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

// The boards are made by each test, not when the cases are registered: every start of the
// program would pay for them.
std::vector<CauseCase> Cases() {
    // The first case writes the identification register low byte first: 86 80 is vendor 8086 and
    // 80 35 is device 3580, which gives the 8086:3580 of the expected cause. The gap between "none
    // of the" and "PCI functions" leaves room for text that the case does not pin down.
    return {
        {"ForeignHostBridge", [](json b) { return WithFunction(std::move(b), "00:00.0", {{"0x00", "86 80 80 35"}}); },
         "The chipset does not match", {"the host bridge at 00:00.0 is 8086:3580", "not an 82865 or 82875"}},
        {"NoSmbusFunction", [](json b) { return WithoutFunction(std::move(b), "00:1f.3"); }, "SMBus interface not found",
         {"none of the", "PCI functions is an SMBus controller"}},
        {"SmbusFunctionStaysHidden", WithSmbusHiddenForGood, "SMBus interface not found",
         {"none of the", "PCI functions is an SMBus controller",
          "bit 3 of configuration register 0xF2 of the south bridge at 00:1f.0 did not stay clear"}},
        {"NoClockChip", WithoutSmbusDevices, "PLL interface not found",
         {"the clock chip at 0x69 answers neither on the bus nor behind the multiplexer at 0x2D",
          "SMBus byte read at 0x69, command 0x00: the host raised device error"}},
    };
}

// Each search starts where the last match ended, so the pieces must follow one another without
// overlap, with any text between them. For the pieces "ab" and "bc", the text "abc" fails and "ab
// bc" passes; an empty list holds in any text.
bool HoldsInOrder(const std::string& text, const std::vector<std::string>& pieces) {
    size_t at = 0;
    for (const std::string& piece : pieces) {
        at = text.find(piece, at);
        if (at == std::string::npos) return false;
        at += piece.size();
    }
    return true;
}

class FailureCause : public ::testing::TestWithParam<CauseCase> {};

TEST_P(FailureCause, ReportNamesItBesideTheUnchangedMessage) {
    const CauseCase& c = GetParam();
    const std::string dir = MakeTempDir();
    AppRun run = RunApp(c.Board(), {"-report=" + dir + "/report.json"});
    EXPECT_NE(run.status, 0);
    const json report = json::parse(ReadWholeFile(dir + "/report.json"));
    const json& result = report["result"];
    EXPECT_EQ(result["status"], "failed");
    EXPECT_EQ(result["message"], c.message);
    // A const json must not be indexed with a key it lacks, so the test stops here when there is
    // no cause.
    ASSERT_TRUE(result.contains("cause"));
    EXPECT_TRUE(HoldsInOrder(result["cause"].get<std::string>(), c.causeHolds)) << result["cause"];
}

TEST_P(FailureCause, DebugSwitchWritesItToStderr) {
    const CauseCase& c = GetParam();
    testing::internal::CaptureStderr();
    AppRun run = RunApp(c.Board(), {"-debug"});
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].text, c.message) << "the message box is the same";
    // The prefix goes first in the list, so the cause counts only when it comes after the message
    // box's text on stderr.
    std::vector<std::string> line = {std::string("pulsmark: ") + c.message + ": "};
    line.insert(line.end(), c.causeHolds.begin(), c.causeHolds.end());
    EXPECT_TRUE(HoldsInOrder(err, line)) << err;
}

// Runs the same failing boards without -debug: the message box is still shown once, and not a byte
// may reach stderr.
TEST_P(FailureCause, WithoutTheSwitchStderrStaysQuiet) {
    testing::internal::CaptureStderr();
    AppRun run = RunApp(GetParam().Board(), {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(run.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Startup, FailureCause, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailureCause, ReadyReportHasNoCause) {
    const std::string dir = MakeTempDir();
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-report=" + dir + "/report.json"});
    EXPECT_EQ(run.status, 0);
    const json report = json::parse(ReadWholeFile(dir + "/report.json"));
    // The whole object is compared, so a message, a caption or a cause beside the status would
    // fail here too.
    EXPECT_EQ(report["result"], json({{"status", "ready"}}));
}

}  // namespace

namespace {

// A clock chip inside a chipset refuses the 865 board for want of its own chipset.
TEST(FailureCause, ChipInsideAnotherChipsetNamesTheChipsetItNeeds) {
    const std::string dir = MakeTempDir();
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-pll=0x5000020", "-report=" + dir + "/report.json"});
    const json report = json::parse(ReadWholeFile(dir + "/report.json"));
    EXPECT_EQ(report["result"]["message"], "The chipset does not match");
    EXPECT_NE(report["result"]["cause"].get<std::string>().find("not the chipset that holds the "), std::string::npos)
        << report["result"]["cause"];
}

}  // namespace
