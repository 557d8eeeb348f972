// The byte rules every decoder shares: where a structure ends, which string a number names,
// how copied strings are cleaned. All of them stop at the end of the bytes they are given.
#include <gtest/gtest.h>

#include <cstring>

#include "dmi/dmi_structure.h"
#include "dmi_test_util.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}

struct SizeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int expected;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class StructureSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StructureSizes, EndsWhereTheNextStructureStarts) {
    const SizeCase& c = GetParam();
    // Exactly the given bytes on the heap, so a read past them is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[c.bytes.size()]);
    std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(StructureSize(copy.get(), c.bytes.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StructureSizes,
    ::testing::Values(
        SizeCase{"TwoStrings", Bytes({2, 6, 0, 0, 1, 2, 'A', 0, 'B', 'C', 0, 0, 0x7F}), 12},
        SizeCase{"NoStrings", Bytes({0x20, 5, 0, 0, 9, 0, 0, 0x7F}), 7},
        SizeCase{"EmptyFirstStringDoesNotEndTheSet", Bytes({1, 4, 0, 0, 0, 'A', 0, 0, 0x7F}), 8},
        // A memory controller runs straight into the next structure when the bytes behind
        // its formatted area are not a pair of NULs.
        SizeCase{"MemCtrlFollowedByData", Bytes({5, 6, 0, 0, 3, 4, 2, 8, 0, 0}), 6},
        SizeCase{"MemCtrlWithEmptySet", Bytes({5, 6, 0, 0, 3, 4, 0, 0, 2, 8}), 8},
        SizeCase{"MemCtrlOneNulOnly", Bytes({5, 6, 0, 0, 3, 4, 0, 9, 0, 0}), 6},
        SizeCase{"ShorterThanHeader", Bytes({2, 3, 0, 0, 0, 0}), 0},
        SizeCase{"ZeroLength", Bytes({0, 0, 0, 0, 0, 0}), 0},
        SizeCase{"HeaderCut", Bytes({2, 8, 0}), 0},
        SizeCase{"StringsRunToTheEnd", Bytes({2, 5, 0, 0, 1, 'A', 'B', 'C'}), 8},
        SizeCase{"FormattedAreaPastTheEnd", Bytes({4, 0x23, 0, 0, 1, 2, 3}), 7},
        SizeCase{"SingleNulAtTheEnd", Bytes({2, 5, 0, 0, 1, 'A', 0}), 7}),
    [](const auto& info) { return std::string(info.param.name); });

struct StringCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int number;
    const char* expected;  // null: no string
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class StringLookup : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringLookup, FindsTheNumberedStringOrNothing) {
    const StringCase& c = GetParam();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[c.bytes.size()]);
    std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
    const char* found = GetString(c.number, copy.get(), c.bytes.size());
    if (!c.expected) {
        EXPECT_EQ(found, nullptr);
    } else {
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, c.expected);
    }
}

const std::vector<uint8_t> kThree = Bytes({2, 5, 0, 0, 1, 'A', 'B', 0, 'C', 0, 'D', 'E', 'F', 0, 0});

INSTANTIATE_TEST_SUITE_P(
    Cases, StringLookup,
    ::testing::Values(StringCase{"First", kThree, 1, "AB"}, StringCase{"Second", kThree, 2, "C"},
                      StringCase{"Third", kThree, 3, "DEF"}, StringCase{"PastTheLast", kThree, 4, nullptr},
                      StringCase{"FarPastTheLast", kThree, 255, nullptr}, StringCase{"NumberZero", kThree, 0, nullptr},
                      StringCase{"NoStrings", Bytes({2, 5, 0, 0, 1, 0, 0}), 1, nullptr},
                      StringCase{"Unterminated", Bytes({2, 5, 0, 0, 1, 'A', 'B'}), 1, nullptr},
                      StringCase{"SecondUnterminated", Bytes({2, 5, 0, 0, 1, 'A', 0, 'B'}), 2, nullptr},
                      StringCase{"SetPastTheEnd", Bytes({2, 8, 0, 0, 1}), 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CleanString, BlanksAtTheEndsAndQuotesGo) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  ACME Board  ", "ACME Board"},
        {"\"X\"", "X"},
        {"    ", ""},
        {"", ""},
        {"It's a \"Board\"", "Its a Board"},
        {"Inner  blanks stay", "Inner  blanks stay"},
        // Quotes go after the blanks: blanks they enclosed stay.
        {"\" X \"", " X "},
    };
    for (const auto& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.in);
        CleanString(buffer);
        EXPECT_STREQ(buffer, c.out) << "input \"" << c.in << "\"";
    }
}

TEST(DmiStructure, FieldsBeyondTheFormattedLengthAreNotRead) {
    // Formatted length 6, then the string set "Intel": bytes 6 and 7 of the buffer are 'I', 'n'.
    auto bytes = Structure(4, {1, 2}, {"Intel"});
    CDmiStructure s(bytes.data(), bytes.size());
    int value = -7;
    EXPECT_TRUE(s.Byte(5, &value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(s.Byte(6, &value));
    EXPECT_FALSE(s.Word(5, &value));
    EXPECT_EQ(value, 2);
    uint32_t dword = 0;
    EXPECT_FALSE(s.Dword(4, &dword));
}

}  // namespace
