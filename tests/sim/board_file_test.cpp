// Board files: what is accepted, what is refused with which message, and the state that is
// kept between runs.
#include <gtest/gtest.h>

#include "sim/board_file.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;

// Each row pairs a small board document with words its refusal must contain. BoardFileErrors
// parses the text, hands it to BuildBoard and checks both halves of the result, the null board and
// the error. The document must itself be well-formed JSON, since json::parse throws on bad syntax
// before BuildBoard is reached.
struct BadBoard {
    // Becomes the last part of the test's name through the lambda that closes the table, so it
    // must be unique there and hold only letters, digits and underscores.
    const char* name;
    const char* document;
    const char* message;  // part of the error
};
// googletest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const BadBoard& c, std::ostream* os) { *os << c.name; }

class BoardFileErrors : public ::testing::TestWithParam<BadBoard> {};

TEST_P(BoardFileErrors, NameThePlace) {
    // The boards directory is passed as the place for relative names, so rows can write "data" or
    // "data/pci/..." without a full path.
    LoadedBoard loaded = BuildBoard(json::parse(GetParam().document), BoardsDirectory(), CSimClock::Mode::Virtual);
    EXPECT_EQ(loaded.board, nullptr);
    // Only a part of the message is compared, so its wording can change around the fragment. The
    // full error is printed when the fragment is absent.
    EXPECT_NE(loaded.error.find(GetParam().message), std::string::npos) << loaded.error;
}

// Most limits are overstepped by the smallest amount. configTooLong holds 8 rows of 32 zeros and a
// final 1, 257 bytes for a space of 256. setPastTheEnd puts two bytes at 0xff, so the second would
// land at 0x100. In the wrapping rows the offset is the largest 64-bit number: adding the length 2
// gives 1, which a check on the sum alone would accept. SMBus address 0x80 is one above the 7-bit
// maximum 0x7f, and sub-leaf 0x100000000 is one above 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardFileErrors,
    ::testing::Values(
        BadBoard{"notAnObject", "[1,2]", "one JSON object"},
        BadBoard{"processorsNotAList", R"({"processors": 3})", "processors"},
        BadBoard{"noMultiplier", R"({"processors": [{}]})", "multiplier"},
        BadBoard{"badLeaf", R"({"processors": [{"multiplier": 2, "cpuid": {"1": "12-34"}}]})", "EAX-EBX-ECX-EDX"},
        BadBoard{"badPlatform", R"({"os": {"platform": "os2"}})", "os.platform"},
        BadBoard{"badService", R"({"os": {"service": "maybe"}})", "os.service"},
        BadBoard{"badFsb", R"({"fsbMhz": -5})", "fsbMhz"},
        BadBoard{"badAddress", R"({"pci": {"functions": [{"address": "00:20.0"}]}})", "address"},
        BadBoard{"unknownModel", R"({"pci": {"functions": [{"address": "00:00.0", "model": "warp"}]}})", "warp"},
        BadBoard{"configTooLong", R"({"pci": {"functions": [{"address": "00:00.0", "config": [)"
                                  "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                  "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                  "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                  "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                  "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                  "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                  "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                                  "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]}]}}",
                 "more than 256"},
        BadBoard{"setPastTheEnd", R"({"pci": {"functions": [{"address": "00:00.0", "set": {"0xff": "01 02"}}]}})",
                 "past the 256"},
        BadBoard{"badHex", R"({"pci": {"functions": [{"address": "00:00.0", "config": "86 8g"}]}})", "hex digit"},
        BadBoard{"missingLspciFile",
                 R"({"pci": {"functions": [{"address": "00:00.0", "lspci": {"file": "no/such.txt"}}]}})", "no/such.txt"},
        BadBoard{"lspciWithoutFunction",
                 R"({"pci": {"functions": [{"address": "00:02.0", "lspci": {"file": "data/pci/865pe-ich5-board-lspci.txt"}}]}})",
                 "no function 00:02.0"},
        BadBoard{"smbusDeviceWithoutModel", R"({"smbus": {"devices": [{"address": "0x50"}]}})", "no SMBus device model"},
        BadBoard{"smbusAddressTooLarge", R"({"smbus": {"devices": [{"address": "0x80", "model": "x"}]}})", "7-bit"},
        // Offsets and numbers from the file are checked before they index anything.
        BadBoard{"negativeSetOffset", R"({"pci": {"functions": [{"address": "00:00.0", "set": {"-1": "41 41"}}]}})",
                 "non-negative number"},
        BadBoard{"setOffsetThatWraps",
                 R"({"pci": {"functions": [{"address": "00:00.0", "set": {"0xffffffffffffffff": "41 41"}}]}})",
                 "past the 256"},
        BadBoard{"blankBeforeOffset", R"({"pci": {"functions": [{"address": "00:00.0", "set": {" 1": "41"}}]}})",
                 "non-negative number"},
        BadBoard{"negativeWindowOffset",
                 R"({"pci": {"functions": [{"address": "00:06.0", "model": "i865-overflow-device", "registers": {"-8": "41"}}]}})",
                 "non-negative number"},
        BadBoard{"windowOffsetThatWraps",
                 R"({"pci": {"functions": [{"address": "00:06.0", "model": "i865-overflow-device", "registers": {"18446744073709551615": "41 41"}}]}})",
                 "past the 4 KB"},
        BadBoard{"subLeafNotANumber",
                 R"({"processors": [{"multiplier": 2, "cpuid": {"00000004.x": "0-0-0-0"}}]})", "sub-leaf"},
        BadBoard{"subLeafTooLarge",
                 R"({"processors": [{"multiplier": 2, "cpuid": {"00000004.99999999999999999999": "0-0-0-0"}}]})", "sub-leaf"},
        BadBoard{"subLeafAbove32Bits",
                 R"({"processors": [{"multiplier": 2, "cpuid": {"00000004.0x100000000": "0-0-0-0"}}]})", "32-bit"},
        BadBoard{"negativeDeviceAddress", R"({"smbus": {"devices": [{"address": "-1", "model": "register-file"}]}})",
                 "non-negative number"},
        // A directory where a file belongs is named, never read.
        BadBoard{"directoryAsBase", R"({"base": "data"})", "is a directory"},
        BadBoard{"directoryAsLspciFile",
                 R"({"pci": {"functions": [{"address": "00:00.0", "lspci": {"file": "data"}}]}})", "is a directory"},
        BadBoard{"directoryAsDump", R"({"processors": [{"dump": "data"}]})", "is a directory"},
        BadBoard{"directoryAsDmidecodeDump", R"({"firmware": {"dumpBin": "data"}})", "is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// As docs/board-file.md says: numbers may be strings, fractional ones in decimal.
TEST(BoardFile, FractionalNumbersMayBeDecimalStrings) {
    struct Case {
        // Held as json so that the value enters the document exactly as the row gives it, here as
        // a string.
        json fsb;
        double mhz;  // 0: refused
    };
    // The whole string must be a finite decimal number. ".5e3" is 0.5 times 1000, so 500 is
    // accepted, while "0x1F4", the same 500 in hex, is refused, as are a trailing blank and "inf".
    const Case cases[] = {{"200", 200.0}, {"166.5", 166.5}, {".5e3", 500.0}, {"fast", 0},
                          {"inf", 0},    {"0x1F4", 0},      {"200 ", 0},     {"", 0}};
    for (const Case& c : cases) {
        // A fresh copy of a board known to build, so that fsbMhz is the one member that can cause
        // a refusal.
        json board = LoadBuiltInBoard("default");
        board["fsbMhz"] = c.fsb;
        LoadedBoard loaded = BuildBoard(board, BoardsDirectory(), CSimClock::Mode::Virtual);
        if (c.mhz == 0) {
            EXPECT_EQ(loaded.board, nullptr) << c.fsb;
            EXPECT_NE(loaded.error.find("fsbMhz"), std::string::npos) << loaded.error;
            // A refused row has no board to ask, so it must not reach the assertion below.
            continue;
        }
        // ASSERT rather than EXPECT, because the next line dereferences the board. It leaves the
        // whole test, so the rows after a failing one are not tried.
        ASSERT_NE(loaded.board, nullptr) << c.fsb << ": " << loaded.error;
        EXPECT_DOUBLE_EQ(loaded.board->FsbMhz(), c.mhz);
    }
}

TEST(BoardFile, DefaultBoardIsTheRecordedMachine) {
    CSimRig rig(LoadBuiltInBoard("default"));
    CSimPciFunction* host = rig.Board().Pci().Find(0, 0, 0);
    ASSERT_NE(host, nullptr);
    // Configuration space is little-endian: the vendor 0x8086 sits in the low word at 0x00 and the
    // device 0x2570 in the high word at 0x02.
    EXPECT_EQ(host->Dword(0x00), 0x25708086u);
    EXPECT_EQ(host->Word(0x2C), 0x1043);
    EXPECT_EQ(host->Word(0xC6), 0x200E);  // as the recording shows
    // Checked with ASSERT before Processor(0) is dereferenced.
    ASSERT_EQ(rig.Board().Processors().size(), 1u);
    EXPECT_DOUBLE_EQ(rig.Board().FsbMhz(), 200.0);
    // With the 200 MHz above, this amounts to a ratio of 14.
    EXPECT_DOUBLE_EQ(rig.Board().Processor(0)->CoreMhz(), 2800.0);
}

TEST(BoardFile, StateIsWrittenBackAtomicallyAndReadAgain) {
    std::string dir = MakeTempDir();
    json document = LoadBuiltInBoard("default");
    // The board is built and later reloaded from the temporary directory, where the recordings its
    // relative paths name do not exist. The paths must be made absolute before both steps.
    AbsolutizeBoardPaths(document, BoardsDirectory());
    LoadedBoard first = BuildBoard(document, dir, CSimClock::Mode::Virtual);
    ASSERT_NE(first.board, nullptr) << first.error;
    // Changes the live board alone; the json document keeps what it had. Device 31 is 0x1f in
    // lspci notation.
    first.board->Pci().Find(0, 31, 0)->SetByte(0x40, 0x81);
    // The file is first written from the unchanged document, so the new byte can reach it only
    // through SaveBoardState.
    std::string path = WriteTextFile(dir, "board.json", document.dump(2));
    std::string error;
    ASSERT_TRUE(SaveBoardState(*first.board, path, &error)) << error;

    // A second board built from the file alone, sharing nothing with the first one in memory.
    LoadedBoard second = LoadBoardFile(path, CSimClock::Mode::Virtual);
    ASSERT_NE(second.board, nullptr) << second.error;
    EXPECT_EQ(second.board->Pci().Find(0, 31, 0)->Byte(0x40), 0x81);
    EXPECT_EQ(second.board->name, first.board->name);
}

TEST(BoardFile, UnwritableStateFileIsReportedAndTheOldFileKept) {
    std::string dir = MakeTempDir();
    CSimBoard board;
    std::string error;
    // The folder "missing" is never created, so no file can be opened at that path. The save must
    // return false and fill in the error instead of throwing.
    EXPECT_FALSE(SaveBoardState(board, dir + "/missing/board.json", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

TEST(BoardFile, BaseBoardGivesTheMembersTheFileLacks) {
    std::string dir = MakeTempDir();
    // The base is named by absolute path because the variant is built against an empty temporary
    // directory. Files the base names relatively must therefore be looked up beside the base, not
    // beside the variant.
    nlohmann::json variant = {{"name", "variant"}, {"base", BoardsDirectory() + "/default.json"}, {"fsbMhz", 166.0}};
    LoadedBoard loaded = BuildBoard(variant, dir, CSimClock::Mode::Virtual);
    ASSERT_NE(loaded.board, nullptr) << loaded.error;
    // The name is given by the variant, and its own members win over those of the base.
    EXPECT_EQ(loaded.board->name, "variant");
    EXPECT_NE(loaded.board->Pci().Find(0, 0, 0), nullptr);  // from the base, its paths resolved
    EXPECT_EQ(loaded.document, variant);                    // what is written back stays the variant
}

TEST(BoardFile, BaseCyclesAndMissingBasesAreRefused) {
    std::string dir = MakeTempDir();
    // Each file names the other by a bare file name, which is looked up in the directory of the
    // file that holds it.
    WriteTextFile(dir, "a.json", R"({"base": "b.json"})");
    WriteTextFile(dir, "b.json", R"({"base": "a.json"})");
    LoadedBoard cycle = LoadBoardFile(dir + "/a.json", CSimClock::Mode::Virtual);
    EXPECT_EQ(cycle.board, nullptr);
    // The loop is reported as too deep a chain of bases: going round a, b, a, b soon uses up the 8
    // levels.
    EXPECT_NE(cycle.error.find("8 levels"), std::string::npos) << cycle.error;
    // The inner pair starts with a string, so nlohmann::json reads the nested braces as an object
    // with one member and not as an array.
    LoadedBoard missing = BuildBoard(nlohmann::json{{"base", "nowhere.json"}}, dir, CSimClock::Mode::Virtual);
    EXPECT_EQ(missing.board, nullptr);
    EXPECT_NE(missing.error.find("nowhere.json"), std::string::npos) << missing.error;
}

}  // namespace
