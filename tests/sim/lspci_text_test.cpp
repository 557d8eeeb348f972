// `lspci -xxx` text: the rows a function's bytes come from, what separates them, and the
// message a malformed row gets.
#include <gtest/gtest.h>

#include <string>

#include "sim/lspci_text.h"

namespace {

// A row is a hex offset, a colon and 16 bytes in address order. The ids are little-endian, so "86
// 80 d3 24" is vendor 0x8086 and device 0x24d3.
const std::string kRow0 = "00: 86 80 d3 24 01 00 80 02 02 00 05 0c 00 00 00 00";
const std::string kRow1 = "10: 01 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// A row belongs to the nearest function line above it. The SMBus function gets rows 00 and 10, the
// IDE function gets row 10 and the ignored row 100.
TEST(LspciText, RowsFillTheFunctionOfTheLineAbove) {
    // A domain before the address, blank and comment lines, CR LF ends and tabs between bytes.
    const std::string text = "# lspci -xxx\n\n0000:00:1f.3 SMBus: Intel Corporation 82801EB\r\n" + kRow0 + "\r\n" +
                             "10:\t01\t04 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n" +
                             "00:1f.1 IDE interface\n" + kRow1 + "\n" +
                             "100: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n";  // past 256: left out
    std::map<PciAddress, LspciFunction> functions;
    std::string error;
    ASSERT_TRUE(ParseLspciText(text, &functions, &error)) << error;
    // Must come before the lookups below, since operator[] on a map would quietly add an empty
    // function for an absent address.
    ASSERT_EQ(functions.size(), 2u);
    const LspciFunction& smbus = functions[PciAddress{0, 0x1f, 3}];
    EXPECT_EQ(smbus.length, 0x20);
    EXPECT_EQ(smbus.bytes[0x00], 0x86);
    EXPECT_EQ(smbus.bytes[0x03], 0x24);
    EXPECT_EQ(smbus.bytes[0x0b], 0x0c);
    EXPECT_EQ(smbus.bytes[0x10], 0x01);
    EXPECT_EQ(smbus.bytes[0x11], 0x04);
    const LspciFunction& ide = functions[PciAddress{0, 0x1f, 1}];
    // The length is the end of the highest row kept, 0x10 + 16 = 0x20, and not the number of bytes
    // given: this function has just one such row.
    EXPECT_EQ(ide.length, 0x20);
    // No row 00 was given, so the byte stays zero. It would be 0xff if row 100 had wrapped round
    // to offset 0.
    EXPECT_EQ(ide.bytes[0x00], 0x00);
    EXPECT_EQ(ide.bytes[0x10], 0x01);
    EXPECT_EQ(ide.bytes[0xff], 0x00);
}

struct BadText {
    const char* name;
    // A std::string, because the rows are joined from the constants when the table is built.
    std::string text;
    // The whole message, compared for equality, so the line number is checked too.
    const char* message;
};
void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }

class LspciTextErrors : public ::testing::TestWithParam<BadText> {};

TEST_P(LspciTextErrors, SayTheLineAndWhatIsWrong) {
    std::map<PciAddress, LspciFunction> functions;
    std::string error;
    EXPECT_FALSE(ParseLspciText(GetParam().text, &functions, &error));
    EXPECT_EQ(error, GetParam().message);
}

const std::string kHeader = "00:1f.3 SMBus\n";
INSTANTIATE_TEST_SUITE_P(
    Table, LspciTextErrors,
    ::testing::Values(
        BadText{"bytesBeforeAFunction", kRow0 + "\n", "line 1: configuration bytes before any function line"},
        BadText{"shortRow", kHeader + "00: 86 80 d3 24\n", "line 2: a row holds 16 bytes"},
        BadText{"longRow", kHeader + kRow0 + " 00\n", "line 2: a row holds 16 bytes"},
        BadText{"notHex", kHeader + "00: 86 zz d3 24 01 00 80 02 02 00 05 0c 00 00 00 00\n",
                "line 2: 'zz' is not a hex byte"},
        BadText{"threeDigits", kHeader + kRow0 + "\n10: 010 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n",
                "line 3: '010' is not a hex byte"},
        BadText{"oneDigit", kHeader + "00: 8 80 d3 24 01 00 80 02 02 00 05 0c 00 00 00 00\n",
                "line 2: '8' is not a hex byte"}));

}  // namespace
