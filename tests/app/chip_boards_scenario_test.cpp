// Every clock chip beyond the ICS952607 through the whole program, on its built-in board:
// a batch run moves the FSB, the board keeps the new clock, and the next run's report reads it
// back; a PCI Express entry moves the PCI Express clock of the chips that set one; the chips
// inside the chipset also leave their register dumps in the log, and are refused on a chipset
// they do not live in.
#include <gtest/gtest.h>

#include "app/system.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

struct ChipBoardCase {
    const char* chip;   // -pll= value
    const char* board;  // built-in board, relative to boards/
    double fsbAfter;    // what the board runs after "FSB = 212"
};
void PrintTo(const ChipBoardCase& c, std::ostream* os) { *os << c.chip; }

json BuiltIn(const std::string& name) {
    json board = LoadBuiltInBoard(name);
    const std::string file = BoardsDirectory() + "/" + name;
    AbsolutizeBoardPaths(board, file.substr(0, file.rfind('/')));
    return board;
}

class ChipBoardScenario : public ::testing::TestWithParam<ChipBoardCase> {};

TEST_P(ChipBoardScenario, BatchMovesTheFsbAndTheNextRunReportsIt) {
    const ChipBoardCase& c = GetParam();
    const std::string dir = MakeTempDir();
    const std::string chip = c.chip;
    const std::string params = WriteTextFile(dir, "clocks.txt", "[PM-" + chip.substr(2) + "]\nFSB = 212\n");
    AppRun batch = RunApp(BuiltIn(c.board), {"-pll=" + chip, "-file=" + params});
    ASSERT_TRUE(batch.messages.empty()) << batch.messages[0].text;
    EXPECT_EQ(batch.status, 0);

    CSimRig next(batch.boardAfter, batch.directory);
    EXPECT_NEAR(next.Board().FsbMhz(), c.fsbAfter, 0.01);

    AppRun report = RunApp(batch.boardAfter, {"-pll=" + chip, "-report=" + dir + "/report.json"});
    ASSERT_TRUE(report.messages.empty()) << report.messages[0].text;
    const json r = json::parse(ReadWholeFile(dir + "/report.json"), nullptr, false);
    ASSERT_TRUE(r.contains("pll")) << r.dump();
    EXPECT_EQ(r["pll"]["chipId"], chip);
    EXPECT_NEAR(r["pll"]["fsbMhz"].get<double>(), c.fsbAfter, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, ChipBoardScenario,
    ::testing::Values(ChipBoardCase{"0x2360408", "variants/pll-0x2360408", 212.5},
                      ChipBoardCase{"0x2360802", "variants/pll-0x2360802", 212.0},
                      ChipBoardCase{"0x2560266", "variants/pll-0x2560266", 211.0},
                      ChipBoardCase{"0x2660850", "variants/pll-0x2660850", 200.0},  // only prepared, never moved
                      ChipBoardCase{"0x2862410", "variants/pll-0x2862410", 212.0},
                      ChipBoardCase{"0x3283300", "variants/pll-0x3283300", 211.19},
                      ChipBoardCase{"0x3283460", "variants/pll-0x3283460", 211.235},
                      ChipBoardCase{"0x3283470", "variants/pll-0x3283470", 211.235},
                      ChipBoardCase{"0x4000115", "variants/pll-0x4000115", 212.0},
                      ChipBoardCase{"0x5000020", "pll-0x5000020", 211.719},
                      ChipBoardCase{"0x5000030", "pll-0x5000030", 212.414},
                      ChipBoardCase{"0x5000035", "pll-0x5000035", 211.909},
                      ChipBoardCase{"0x5000040", "pll-0x5000040", 211.914},
                      ChipBoardCase{"0x5000041", "pll-0x5000041", 212.5}));

// "PCIE = 110" on every chip that sets a PCI Express clock: the batch run moves the board's
// PCI Express clock and leaves its FSB, and the next run's chip object starts from it.
struct PcieBoard {
    const char* chip;   // -pll= value
    const char* board;  // built-in board, relative to boards/
    double pcieAfter;   // what the board's PCI Express clock runs after "PCIE = 110"
};
void PrintTo(const PcieBoard& c, std::ostream* os) { *os << c.chip; }

class PcieBoardScenario : public ::testing::TestWithParam<PcieBoard> {};

TEST_P(PcieBoardScenario, BatchMovesThePciExpressClockAndTheNextRunStartsThere) {
    const PcieBoard& c = GetParam();
    const json board = BuiltIn(c.board);
    const double fsbBefore = CSimRig(board, BoardsDirectory()).Board().FsbMhz();
    const std::string dir = MakeTempDir();
    PllChipId id = 0;
    ASSERT_TRUE(ParsePllChoice(c.chip, &id));
    const std::string section = DescribeChip(id).sectionHeader;
    const std::string params = WriteTextFile(dir, "clocks.txt", section + "\nPCIE = 110\n");
    AppRun batch = RunApp(board, {std::string("-pll=") + c.chip, "-file=" + params});
    ASSERT_TRUE(batch.messages.empty()) << batch.messages[0].text;
    EXPECT_EQ(batch.status, 0);

    CSimRig next(batch.boardAfter, batch.directory);
    EXPECT_NEAR(next.Board().pcieMhz, c.pcieAfter, 0.01);
    EXPECT_NEAR(next.Board().FsbMhz(), fsbBefore, 0.3) << "a PCI Express entry leaves the FSB";

    float pcieRead = -1.0f;
    AppRunOptions options;
    options.dialog = [&pcieRead] {
        g_system->ReadClocks();
        pcieRead = g_system->pllManager->pll->pcieMhz;
    };
    AppRun again = RunApp(batch.boardAfter, {std::string("-pll=") + c.chip}, options);
    ASSERT_TRUE(again.messages.empty()) << again.messages[0].text;
    EXPECT_NEAR(pcieRead, c.pcieAfter, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Chips, PcieBoardScenario,
                         ::testing::Values(PcieBoard{"ics951416", "chips/ics951416", 110.030},       // its second VCO
                                           PcieBoard{"0x2862410", "variants/pll-0x2862410", 110.0},  // PLL 2 / 3
                                           PcieBoard{"0x4000115", "variants/pll-0x4000115", 110.0},  // N 165 x 2/3
                                           PcieBoard{"0x5000040", "pll-0x5000040", 110.045},   // N 986 x 6.25 / M 56
                                           PcieBoard{"0x5000041", "pll-0x5000041", 110.088}),  // N 251 x 25 / M 57
                         [](const auto& info) { return std::string(info.param.chip); });

struct DumpCase {
    const char* chip;
    const char* expected;  // what the read section starts with
};
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.chip; }

class ChipsetDumpScenario : public ::testing::TestWithParam<DumpCase> {};

TEST_P(ChipsetDumpScenario, TheLogHoldsTheChipsetDumpForm) {
    const DumpCase& c = GetParam();
    const std::string dir = MakeTempDir();
    AppRunOptions options;
    options.dialog = [] { g_system->ReadClocks(); };
    const std::string chip = c.chip;
    AppRun run = RunApp(BuiltIn("pll-" + chip), {"-pll=" + chip, "-log=" + dir + "/pm.log"}, options);
    ASSERT_TRUE(run.messages.empty()) << run.messages[0].text;
    const std::string log = ReadWholeFile(dir + "/pm.log");
    EXPECT_EQ(log.substr(0, log.find('\n')), "Pulsmark " + chip.substr(2) + " log file");
    const size_t read = log.find("[Read]\n");
    ASSERT_NE(read, std::string::npos) << log;
    EXPECT_EQ(log.substr(read + 7, std::string(c.expected).size()), c.expected) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Chipsets, ChipsetDumpScenario,
    ::testing::Values(DumpCase{"0x5000020", "Not yet implemented !\n\n"},
                      DumpCase{"0x5000030", "\nAnalog\n\n00\t00000000\n04\t00009DC7\n08\t80004009\n"},
                      DumpCase{"0x5000035", "00\t00000000\n04\t00000000\n08\t00034896\n"},
                      DumpCase{"0x5000040", "[AC]\n00\t00000000\n04\t00000000\n08\t0000801F\n"},
                      DumpCase{"0x5000041", "\n"}));

TEST(ChipsetCheck, AChipInsideTheChipsetAsksForItsChipsetAndTheDefaultPathStaysOn865) {
    struct Case {
        const char* chip;
        const char* board;
        const char* message;  // null: the start passes
    };
    for (const Case& c : {Case{"0x5000040", "default", kChipsetMismatch},         // 865PE: no MCP PLL
                          Case{"0x5000020", "pll-0x5000040", kChipsetMismatch},   // nForce4 is not an nForce2
                          Case{"0x5000035", "pll-0x5000030", nullptr},            // both nForce3 parts
                          Case{"0x2360408", "pll-0x5000040", kChipsetMismatch},   // SMBus chips want the 865
                          Case{"0x1952607", "pll-0x5000041", kChipsetMismatch}}) {
        AppRun run = RunApp(BuiltIn(c.board), {std::string("-pll=") + c.chip});
        if (!c.message) {
            EXPECT_TRUE(run.messages.empty()) << c.chip << " on " << c.board;
            continue;
        }
        ASSERT_EQ(run.messages.size(), 1u) << c.chip << " on " << c.board;
        EXPECT_EQ(run.messages[0].text, c.message);
    }
}

}  // namespace
