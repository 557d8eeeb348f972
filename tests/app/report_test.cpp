// The identification report: what it says about the built-in boards, what it still says
// when start-up stops, and that both forms are readable (JSON by a real parser, text by eye).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "app/main_app.h"
#include "app/report_text.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

struct ReportRun {
    AppRun run;
    json report;
};

// Runs the program with -report= into a fresh directory and reads the file back. The status and
// messages stay in run, so a test can check a failed start and its report together.
ReportRun JsonReport(const json& board) {
    std::string dir = MakeTempDir();
    ReportRun r;
    r.run = RunApp(board, {"-report=" + dir + "/report.json"});
    // With exceptions turned off, text that is not JSON gives a discarded value instead of a
    // throw, which a test can ask for with is_discarded().
    r.report = json::parse(ReadWholeFile(dir + "/report.json"), nullptr, false);
    return r;
}

struct BoardExpectation {
    const char* board;
    const char* hostModel;
    const char* ratioText;
    int ecc;
    const char* boardMaker;
};
void PrintTo(const BoardExpectation& c, std::ostream* os) { *os << c.board; }

class ReportOfBuiltInBoards : public ::testing::TestWithParam<BoardExpectation> {};

TEST_P(ReportOfBuiltInBoards, ShowsWhatTheBoardIs) {
    const BoardExpectation& e = GetParam();
    ReportRun r = JsonReport(LoadBuiltInBoard(e.board));
    ASSERT_FALSE(r.report.is_discarded());
    EXPECT_EQ(r.run.status, 0);
    EXPECT_TRUE(r.run.messages.empty());  // a report shows no message box
    EXPECT_EQ(r.report["result"]["status"], "ready");

    const json& cpu = r.report["processors"]["records"][0];
    EXPECT_EQ(cpu["vendorId"], "GenuineIntel");
    EXPECT_EQ(cpu["codeName"], "Northwood");
    // The three values belong together: 14 × 200 MHz = 2800 MHz, and a bus clock off by 0.2 MHz
    // moves the product by 14 × 0.2 = 2.8 MHz, which is the tolerance given to the clock.
    EXPECT_DOUBLE_EQ(cpu["multiplier"].get<double>(), 14.0);
    EXPECT_NEAR(cpu["busClockMhz"].get<double>(), 200.0, 0.2);
    EXPECT_NEAR(cpu["clockMhz"].get<double>(), 2800.0, 2.8);

    const json& chipset = r.report["chipset"];
    // hostBridge is an index into northBridges, not an address or an id, so the entry is looked up
    // through it.
    const json& host = chipset["northBridges"][chipset["hostBridge"].get<int>()];
    EXPECT_EQ(host["vendorName"], "Intel");
    EXPECT_EQ(host["modelName"], e.hostModel);
    EXPECT_EQ(chipset["memoryInfo"]["ratioText"], e.ratioText);
    EXPECT_EQ(chipset["memoryInfo"]["ecc"], e.ecc);
    EXPECT_EQ(chipset["southBridge"]["deviceId"], "0x24D0");

    EXPECT_EQ(r.report["smbus"]["deviceId"], "0x24D3");
    EXPECT_EQ(r.report["smbus"]["routines"].get<std::string>().rfind("Intel", 0), 0u);
    EXPECT_EQ(r.report["pll"]["part"], "ICS952607");
    EXPECT_EQ(r.report["pll"]["class"], "CPllIcs952607");
    EXPECT_NEAR(r.report["pll"]["fsbMhz"].get<double>(), 200.0, 0.1);
    EXPECT_EQ(r.report["smbios"]["boardList"][0]["manufacturer"], e.boardMaker);
}

// The board's name becomes the test's name, and GoogleTest takes only letters, digits and
// underscores there; a board path with a slash or a hyphen would need a separate name.
INSTANTIATE_TEST_SUITE_P(
    Boards, ReportOfBuiltInBoards,
    ::testing::Values(BoardExpectation{"default", "i865P/PE/G/i848P", "3:2", 0, "ASUSTeK Computer INC."},
                      BoardExpectation{"i875p", "i875P", "1:1", 1, "ASUSTeK Computer INC."}),
    [](const auto& info) { return std::string(info.param.board); });

// A board that cannot be read is recorded as a failure, but the test goes on with whatever the
// document then holds. Paths inside a variant are made absolute against the variants directory,
// not against the boards directory above it.
json VariantBoard(const std::string& name) {
    const std::string directory = BoardsDirectory() + "/variants";
    json board;
    std::string error;
    EXPECT_TRUE(ReadBoardDocument(directory + "/" + name + ".json", &board, &error)) << error;
    AbsolutizeBoardPaths(board, directory);
    return board;
}

// The other vendors' parts report what identifies them as the Intel parts do.
TEST(Report, ProcessorOfAnotherVendor) {
    struct Case {
        const char* board;
        const char* name;
        const char* codeName;
        const char* package;
        const char* stepping;
        int rating;
        int busCode;
        double multiplier;
        double busMhz;
        int l2Kb;
    };
    const Case cases[] = {
        {"athlon-xp", "AMD Athlon XP", "Barton", "Socket A", "", 3200, -1, 11.0, 200.0, 512},
        {"athlon64", "AMD Athlon 64 2800+", "ClawHammer", "Socket 754", "SH7-CG", 2800, -1, 9.0, 200.0, 512},
        {"via-c3", "VIA C3", "Ezra", "Socket 370 CPGA", "C5C", -1, 13334, 6.0, 133.33, 64},
    };
    for (const Case& c : cases) {
        ReportRun r = JsonReport(VariantBoard(c.board));
        ASSERT_FALSE(r.report.is_discarded()) << c.board;
        EXPECT_EQ(r.run.status, 0) << c.board;
        const json& cpu = r.report["processors"]["records"][0];
        EXPECT_EQ(cpu["name"], c.name);
        EXPECT_EQ(cpu["codeName"], c.codeName);
        EXPECT_EQ(cpu["package"], c.package);
        EXPECT_NEAR(cpu["processMicrons"].get<double>(), 0.13, 1e-6) << c.board;
        EXPECT_EQ(cpu["steppingName"], c.stepping);
        EXPECT_EQ(cpu["rating"], c.rating);
        EXPECT_EQ(cpu["busCode"], c.busCode);
        EXPECT_EQ(cpu["powerTechnology"], 0);
        EXPECT_EQ(cpu["l2Cache"]["sizeKb"], c.l2Kb);
        EXPECT_DOUBLE_EQ(cpu["multiplier"].get<double>(), c.multiplier);
        EXPECT_NEAR(cpu["busClockMhz"].get<double>(), c.busMhz, 0.2) << c.board;
        EXPECT_NEAR(cpu["clockMhz"].get<double>(), c.busMhz * c.multiplier, 2.0) << c.board;
    }
}

TEST(Report, WritesNothingToTheClockChip) {
    json board = LoadBuiltInBoard("default");
    std::string dir = MakeTempDir();
    AppRun before = RunApp(board, {"-report=" + dir + "/a.json"});
    json state = before.boardAfter["state"];
    // The second run starts from the board the first one left. What the first report changed is
    // therefore already in state, and a further change by the second one fails the test.
    AppRun after = RunApp(before.boardAfter, {"-report=" + dir + "/b.json"});
    EXPECT_EQ(after.boardAfter["state"], state);
}

// A chip that returns a short block gets its byte count raised by the report's one read, as
// by every read: the report says it was sent, and the board keeps it.
TEST(Report, SaysWhenItsReadSentTheByteCountFixUp) {
    json board;
    std::string error;
    const std::string directory = BoardsDirectory() + "/variants";
    ASSERT_TRUE(ReadBoardDocument(directory + "/short-byte-count.json", &board, &error)) << error;
    AbsolutizeBoardPaths(board, directory);
    ReportRun first = JsonReport(board);
    EXPECT_EQ(first.report["pll"]["writesSent"], 1);
    EXPECT_EQ(first.report["pll"]["regCount"], 25);
    // Feeding boardAfter back in stands for a second start on the same hardware; a fresh copy of
    // the board would give a count of 1 again.
    ReportRun second = JsonReport(first.run.boardAfter);
    EXPECT_EQ(second.report["pll"]["writesSent"], 0);  // the raised count was kept
    EXPECT_EQ(JsonReport(LoadBuiltInBoard("default")).report["pll"]["writesSent"], 0);
}

TEST(Report, RefusedChipsetStillReportsItsHostBridge) {
    ReportRun r = JsonReport(ForeignChipsetBoard());
    ASSERT_FALSE(r.report.is_discarded());
    EXPECT_NE(r.run.status, 0);
    EXPECT_TRUE(r.run.messages.empty());
    EXPECT_EQ(r.report["result"]["status"], "failed");
    EXPECT_EQ(r.report["result"]["message"], "The chipset does not match");
    EXPECT_EQ(r.report["result"]["caption"], "Puls Mark Error");
    const json& chipset = r.report["chipset"];
    // The index must be checked before it is used: a negative one would reach outside
    // northBridges.
    ASSERT_GE(chipset["hostBridge"].get<int>(), 0);
    EXPECT_EQ(chipset["northBridges"][chipset["hostBridge"].get<int>()]["deviceId"], "0x3580");
    EXPECT_TRUE(r.report.contains("processors"));
    EXPECT_FALSE(r.report.contains("smbus"));  // detection stopped before it
    EXPECT_FALSE(r.report.contains("pll"));
}

TEST(Report, DriverFailureIsNamed) {
    json board = LoadBuiltInBoard("default");
    board["os"]["platform"] = "unsupported";
    ReportRun r = JsonReport(board);
    EXPECT_NE(r.run.status, 0);
    EXPECT_EQ(r.report["result"]["message"], "An error occured when opening the driver !");
    EXPECT_FALSE(r.report.contains("processors"));
}

TEST(Report, JsonParsesWithPython) {
    if (std::system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    std::string dir = MakeTempDir();
    RunApp(LoadBuiltInBoard("default"), {"-report=" + dir + "/report.json"});
    // The single quotes keep the shell away from the script's double quotes, and the path arrives
    // as sys.argv[1]. A parse error or a missing key raises in Python and exits non-zero, just as
    // a wrong part does. The path itself is unquoted, so the temporary directory must have no
    // spaces in its name.
    std::string command = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                          "sys.exit(0 if d[\"pll\"][\"part\"]==\"ICS952607\" else 1)' " + dir + "/report.json";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Real firmware and processors carry Latin-1 texts ("\xAE" for the registered sign): the
// report converts them instead of failing on them.
TEST(Report, Latin1BrandStringIsWrittenAsUtf8) {
    json board = LoadBuiltInBoard("default");
    // The double braces make an object with one entry, the leaf 80000002, in place of the
    // processor's former cpuid. Its second and fourth words each hold an AE byte, which alone is
    // not valid UTF-8; nlohmann's dump throws on such text by default, so it has to be converted
    // before it is written.
    board["processors"][0]["cpuid"] = {{"80000002", "65746E49-5020AE6C-69746E65-20AE6D75"}};
    ReportRun r = JsonReport(board);
    EXPECT_EQ(r.run.status, 0);
    ASSERT_FALSE(r.report.is_discarded());
    const std::string brand = r.report["processors"]["records"][0]["brandString"];
    EXPECT_EQ(brand.rfind("Intel\u00AE Pentium\u00AE ", 0), 0u) << brand;

    ::testing::internal::CaptureStdout();
    AppRun text = RunApp(board, {"-report"});
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Intel\u00AE Pentium"), std::string::npos);
    EXPECT_EQ(text.status, 0);
}

TEST(Report, UnwritablePathFails) {
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-report=/nonexistent/dir/report.json"});
    EXPECT_NE(run.status, 0);
}

// The text form: one titled section per subsystem, and inside each block of fields the
// colons line up.
TEST(Report, TextHasOneSectionPerSubsystemWithAlignedFields) {
    ::testing::internal::CaptureStdout();
    AppRun run = RunApp(LoadBuiltInBoard("default"), {"-report"});
    std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.status, 0);
    for (const char* title : {"Result\n------\n", "Processors\n----------\n", "PCI devices\n-----------\n",
                              "Chipset\n-------\n", "SMBus controller\n", "SMBIOS\n", "Clock chip (PLL)\n"})
        EXPECT_NE(text.find(title), std::string::npos) << title;

    std::istringstream lines(text);
    std::string line;
    // Matches "name : value". Group 1 is the indentation, which tells blocks apart, and group 2 a
    // name without spaces. At least one space must stand before the colon, so "a: b" is no field.
    std::regex field(R"(^( *)(\S+) +: ?.*$)");
    size_t indent = std::string::npos, column = 0;
    int blocks = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, field)) {
            indent = std::string::npos;  // a block ends at any other line
            continue;
        }
        // A field with an empty value can end in " :" with no space after it, so the second search
        // covers it. Both searches give the place of the space before the colon.
        size_t colon = line.find(" : ") != std::string::npos ? line.find(" : ") : line.find(" :");
        const size_t lineIndent = static_cast<size_t>(m[1].length());
        // The first field of a block only sets the column, and a change of indentation opens a new
        // block; the fields after it are compared.
        if (indent != lineIndent) {
            indent = lineIndent;
            column = colon;
            ++blocks;
            continue;
        }
        EXPECT_EQ(colon, column) << line;
    }
    // Without this the test would pass on a text in which no line looks like a field.
    EXPECT_GT(blocks, 10);
}

// The memory runs at what the chipset's recorded ratio gives at the board's FSB; the SMBIOS
// memory records of the same board say that speed too.
TEST(Report, DefaultBoardsMemorySpeedAgreesWithItsSmbios) {
    ReportRun r = JsonReport(LoadBuiltInBoard("default"));
    ASSERT_FALSE(r.report.is_discarded());
    // The board's ratio is 3:2 at an FSB of 200 MHz, so the memory clock is 200 × 2 / 3 = 133.33
    // MHz.
    const double memoryMhz = r.report["chipset"]["memoryInfo"]["memoryClock"].get<double>();
    EXPECT_NEAR(memoryMhz, 133.33, 0.01);
    int populated = 0;
    for (const json& device : r.report["smbios"]["memDeviceList"]) {
        if (device["sizeMb"].get<int>() <= 0) continue;
        ++populated;
        // Two transfers per clock make 2 × 133.33 = 266.67, which the cast cuts to 266.
        EXPECT_EQ(device["speedMhz"].get<int>(), static_cast<int>(2 * memoryMhz)) << device.dump();  // DDR
    }
    for (const json& module : r.report["smbios"]["memModuleList"]) {
        if (module["sizeMb"].get<int>() <= 0) continue;
        ++populated;
        // This list gives the speed as a cycle time, rounded up to whole nanoseconds: 1000 /
        // 133.33 = 7.5, so 8.
        EXPECT_EQ(module["speedNs"].get<int>(), static_cast<int>(std::ceil(1000.0 / memoryMhz))) << module.dump();
    }
    // Counts the records of both lists together, so that a report with too few filled slots cannot
    // pass by skipping the comparisons.
    EXPECT_EQ(populated, 4);
}

TEST(Report, TextKeepsTheDecimalPointInAnyLocale) {
    CDecimalCommaLocale german;
    // 212.5 has to come out with two decimals and a point; a number formatted with a decimal comma
    // would read 212,50 and the search would miss it.
    const std::string text = RenderReportText(nlohmann::ordered_json{{"pll", {{"fsbMhz", 212.5}}}});
    EXPECT_NE(text.find("212.50"), std::string::npos) << text;
}

}  // namespace
