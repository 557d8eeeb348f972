// The parameter file of batch mode: which lines become entries, the values each kind keeps,
// and the multiplier and voltage codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "app/param_file.h"
#include "support/test_support.h"

namespace {

// The 14 bytes are the header's characters without the closing NUL; the rest of the field keeps
// what a new CParamFile holds.
CParamFile MakeReader() {
    CParamFile file;
    std::memcpy(file.sectionHeader, "[PM-ICS952607]", 14);
    return file;
}

// The values default to -1, which stands for a kind the file did not set. A case that leaves them
// out therefore also checks that nothing else was touched. In kinds, FID is 1, VID 2, FSB 3, AGP 4
// and PCIE 5.
struct FileCase {
    const char* name;
    std::string text;
    int result;
    std::vector<int> kinds;
    float fsb = -1.0f;
    float agp = -1.0f;
    float pcie = -1.0f;
    int fidCode = -1;
    int vidCode = -1;
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The ten allowed entries end at 210 and the eleventh is 999, so a reader that went past the limit
// would show it in fsb as well as in the entry count.
std::string ElevenEntries() {
    std::string text = "[PM-ICS952607]\n";
    for (int i = 1; i <= 10; ++i) text += "FSB = " + std::to_string(200 + i) + "\n";
    return text + "FSB = 999\n";
}

class ParamFileCases : public ::testing::TestWithParam<FileCase> {};

TEST_P(ParamFileCases, ReadEntriesAfterTheHeader) {
    const FileCase& c = GetParam();
    std::string path = WriteTextFile(MakeTempDir(), "params.txt", c.text);
    CParamFile file = MakeReader();
    ASSERT_EQ(file.Read(path.c_str()), c.result);
    // This must stop the test on a mismatch, because the loop below uses the size of c.kinds to
    // index entryKinds.
    ASSERT_EQ(file.entryCount, static_cast<int>(c.kinds.size()));
    for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(file.entryKinds[i], c.kinds[i]) << "entry " << i;
    EXPECT_FLOAT_EQ(file.fsb, c.fsb);
    EXPECT_FLOAT_EQ(file.agp, c.agp);
    EXPECT_FLOAT_EQ(file.pcie, c.pcie);
    EXPECT_EQ(file.fidCode, c.fidCode);
    EXPECT_EQ(file.vidCode, c.vidCode);
}

// Some rows depend on exact sizes. In HeaderCutByAPiece, 250 blanks leave room for just "[PM-" in
// the first piece of 254, so no piece holds the whole header. NulBytesInALine passes the length 33
// because a plain literal would end at the NUL; the AGP = 99 behind that NUL must not count, and
// the 70 on the next line must. In OtherKindsCount, VID 1.55 gives code 0 and FID 12.7 gives 17,
// from (12.7 - 4) * 2 = 17.4 cut down.
INSTANTIATE_TEST_SUITE_P(
    Batch, ParamFileCases,
    ::testing::Values(
        FileCase{"Example", Lines({"[PM-ICS952607]", "FSB = 210.5", "AGP = 66.67"}), 1, {3, 4}, 210.5f, 66.67f},
        FileCase{"HeaderOnly", Lines({"[PM-ICS952607]"}), 1, {}},
        FileCase{"NoHeader", Lines({"FSB = 210", "AGP = 66"}), 0, {}},
        FileCase{"EmptyFile", "", 0, {}},
        FileCase{"LinesBeforeTheHeaderAreSkipped", Lines({"FSB = 150", "[PM-ICS952607]", "AGP = 70"}), 1, {4}, -1.0f,
                 70.0f},
        FileCase{"HeaderInsideACommentLine", Lines({"; values for [PM-ICS952607] boards", "FSB = 205"}), 1, {3}, 205.0f},
        FileCase{"LastLineOfAKindWins", Lines({"[PM-ICS952607]", "FSB = 200", "FSB = 210"}), 1, {3, 3}, 210.0f},
        FileCase{"TenEntriesAtMost", ElevenEntries(), 1, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 210.0f},
        FileCase{"KeywordMustStartTheLineInUpperCase",
                 Lines({"[PM-ICS952607]", "fsb = 200", " FSB = 201", "Fsb = 202", "FSB=203"}), 1, {3}, 203.0f},
        FileCase{"BlanksAroundTheEqualsSignAreOptional", Lines({"[PM-ICS952607]", "AGP   =   72", "FSB =215"}), 1,
                 {4, 3}, 215.0f, 72.0f},
        FileCase{"TextAfterTheNumberIsIgnored", Lines({"[PM-ICS952607]", "FSB = 220 MHz ; faster"}), 1, {3}, 220.0f},
        FileCase{"NoNumberNoEntry", Lines({"[PM-ICS952607]", "FSB = fast", "AGP =", "FSB"}), 1, {}},
        FileCase{"OnlyDecimalNumbersCount",
                 Lines({"[PM-ICS952607]", "FSB = inf", "FSB = -inf", "AGP = nan", "AGP = NAN(1)", "FSB = 0x1F4",
                        "AGP = INFINITY", "FSB = 1e40", "FSB = .", "FSB = 2.1e2", "AGP = +66.5"}),
                 1, {3, 4}, 210.0f, 66.5f},
        FileCase{"ZeroAndNegativeAreEntries", Lines({"[PM-ICS952607]", "FSB = 0", "AGP = -5"}), 1, {3, 4}, 0.0f, -5.0f},
        FileCase{"OtherKindsCount", Lines({"[PM-ICS952607]", "PCIE = 101", "VID = 1.55", "FID = 12.7"}), 1, {5, 2, 1},
                 -1.0f, -1.0f, 101.0f, 17, 0},
        FileCase{"AnotherHeaderDoesNotEndTheSection",
                 Lines({"[PM-ICS952607]", "FSB = 201", "[PM-OTHER]", "AGP = 68"}), 1, {3, 4}, 201.0f, 68.0f},
        FileCase{"SecondHeaderLineIsJustALine", Lines({"[PM-ICS952607]", "[PM-ICS952607]", "FSB = 230"}), 1, {3},
                 230.0f},
        // Lines are read in pieces of 254 characters: the rest of a long line is a line of its own.
        FileCase{"PieceOfALongLine", Lines({"[PM-ICS952607]", std::string(254, 'x') + "FSB = 240"}), 1, {3}, 240.0f},
        FileCase{"HeaderCutByAPiece", Lines({std::string(250, ' ') + "[PM-ICS952607]", "FSB = 240"}), 0, {}},
        FileCase{"WindowsLineEnds", "[PM-ICS952607]\r\nFSB = 212\r\nAGP = 67\r\n", 1, {3, 4}, 212.0f, 67.0f},
        FileCase{"NulBytesInALine", std::string("[PM-ICS952607]\nFSB = 2\0 AGP = 99\n", 33) + "AGP = 70\n", 1, {3, 4},
                 2.0f, 70.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A Qt application takes LC_NUMERIC from the environment; the file's numbers keep their point.
TEST(ParamFile, NumbersDoNotDependOnTheLocale) {
    std::string path = WriteTextFile(MakeTempDir(), "p.txt", "[PM-ICS952607]\nFSB = 212.5\nAGP = 66,67\n");
    // Declared before the read so that it is in force while the numbers are parsed. A parser that
    // followed the locale would stop at the point and give 212, and would take 66,67 as 66.67.
    CDecimalCommaLocale german;
    CParamFile file = MakeReader();
    ASSERT_EQ(file.Read(path.c_str()), 1);
    EXPECT_FLOAT_EQ(file.fsb, 212.5f);
    EXPECT_FLOAT_EQ(file.agp, 66.0f);  // a comma ends the number, as anywhere
}

// The reader has its header set, so the first three refusals come from the path alone: an absent
// file, a null pointer and a directory.
TEST(ParamFile, MissingFileOrNoHeaderFails) {
    CParamFile file = MakeReader();
    EXPECT_EQ(file.Read((MakeTempDir() + "/absent.txt").c_str()), 0);
    EXPECT_EQ(file.Read(nullptr), 0);
    EXPECT_EQ(file.Read(MakeTempDir().c_str()), 0);  // a directory holds no lines
    // Without a section to look for, no file is taken.
    CParamFile unset;
    std::string path = WriteTextFile(MakeTempDir(), "p.txt", "[PM-ICS952607]\nFSB = 200\n");
    EXPECT_EQ(unset.Read(path.c_str()), 0);
    EXPECT_EQ(unset.entryCount, 0);
}

// A parameter file is read up to 64 KiB: a device that never ends, or a FIFO nobody writes
// to, gives the usual refusal instead of a run that never ends.
TEST(ParamFile, ReadingIsBoundedAndNeverBlocks) {
    CParamFile file = MakeReader();
    // This device delivers zero bytes without a newline or an end, so only a limit on the bytes
    // read can finish the call.
    EXPECT_EQ(file.Read("/dev/zero"), 0);
    const std::string dir = MakeTempDir();
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. There is none here, so a blocking
    // open would hang the whole test run.
    EXPECT_EQ(file.Read(fifo.c_str()), 0);

    const std::string entry = "[PM-ICS952607]\nFSB = 201\n";
    // The padding goes in front, so the header and the entry are the last 25 bytes of exactly
    // 65536. A reader that stopped even slightly early would lose the entry.
    const std::string fits = std::string(64 * 1024 - entry.size(), '\n') + entry;
    EXPECT_EQ(file.Read(WriteTextFile(dir, "fits.txt", fits).c_str()), 1);
    EXPECT_FLOAT_EQ(file.fsb, 201.0f);
    // One more newline makes 65537 bytes. The file must be refused as a whole, not read up to the
    // limit and accepted.
    EXPECT_EQ(file.Read(WriteTextFile(dir, "long.txt", "\n" + fits).c_str()), 0);
}

// Shared by the multiplier and the voltage tables; a code of -1 means that the value has none.
struct CodeCase {
    float value;
    int code;
};

// The codes count half steps up from 4.0: 4.99 gives 1.98, cut to 1, and 25.0 gives 42, the
// highest. The 3.99 row matters because a plain cast would cut -0.02 to 0 and accept it. NaN,
// infinity and 1e30 must be turned away before any conversion to int, which is undefined for them.
class FidCodes : public ::testing::TestWithParam<CodeCase> {};
TEST_P(FidCodes, CutToHalfSteps) { EXPECT_EQ(FidCode(GetParam().value), GetParam().code) << GetParam().value; }
INSTANTIATE_TEST_SUITE_P(Batch, FidCodes,
                         ::testing::Values(CodeCase{4.0f, 0}, CodeCase{4.5f, 1}, CodeCase{4.99f, 1}, CodeCase{12.7f, 17},
                                           CodeCase{14.0f, 20}, CodeCase{25.0f, 42}, CodeCase{25.5f, -1},
                                           CodeCase{3.5f, -1}, CodeCase{3.99f, -1}, CodeCase{0.0f, -1},
                                           CodeCase{-12.0f, -1}, CodeCase{1e30f, -1},
                                           CodeCase{std::numeric_limits<float>::quiet_NaN(), -1},
                                           CodeCase{std::numeric_limits<float>::infinity(), -1}));

// The codes count 25 mV steps down from 1.55, and a voltage between two steps goes to the lower
// one: 1.549 gives 1, the code of 1.525, and 1.5625 gives 0. As floats, 1.55 and 1.4 lie slightly
// below their decimal values, yet they must give 0 and 6, so the cut has to tolerate rounding
// error. The lowest voltage is 0.8 with code 30; 0.79 would need a 31st step and is refused.
class VidCodes : public ::testing::TestWithParam<CodeCase> {};
TEST_P(VidCodes, CutTo25MillivoltSteps) { EXPECT_EQ(VidCode(GetParam().value), GetParam().code) << GetParam().value; }
INSTANTIATE_TEST_SUITE_P(Batch, VidCodes,
                         ::testing::Values(CodeCase{1.55f, 0}, CodeCase{1.549f, 1}, CodeCase{1.525f, 1},
                                           CodeCase{1.4f, 6}, CodeCase{0.8f, 30}, CodeCase{0.79f, -1},
                                           CodeCase{1.5625f, 0}, CodeCase{1.6f, -1}, CodeCase{0.0f, -1},
                                           CodeCase{-1.0f, -1}, CodeCase{1e30f, -1},
                                           CodeCase{std::numeric_limits<float>::quiet_NaN(), -1}));

}  // namespace
