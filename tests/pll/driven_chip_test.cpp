// Choosing the chip a run drives: the -pll= values, the texts that name the chip, the list.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "pll/driven_chip.h"

namespace {

// For a refused text `id` is not compared with anything, so those rows simply carry 0.
struct ChoiceCase {
    const char* text;
    bool known;
    PllChipId id;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class PllChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PllChoice, NamesAKnownChipOrNothing) {
    const ChoiceCase& c = GetParam();
    // Starts at a value that no row expects, so a parser that writes the id before refusing the
    // text shows up below.
    PllChipId id = 0xDEAD;
    EXPECT_EQ(ParsePllChoice(c.text, &id), c.known);
    EXPECT_EQ(id, c.known ? c.id : 0xDEADu) << "a refused value leaves the id alone";
}

// An ICS name stands for its digits with a 1 in front: ics954119 gives 0x1954119. After 0x, seven
// or eight digits pass, as in 0x01952607, but the nine of 0x001954119 do not. Bare digits count
// only as a part name, so 2360408 is known while 1954119, whose part is ICS954119, is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PllChoice,
    ::testing::Values(ChoiceCase{"0x1954119", true, 0x1954119}, ChoiceCase{"0X1954119", true, 0x1954119},
                      ChoiceCase{"0x01952607", true, 0x1952607}, ChoiceCase{"0x5000041", true, 0x5000041},
                      ChoiceCase{"ics954119", true, 0x1954119}, ChoiceCase{"ICS924801", true, 0x1924801},
                      ChoiceCase{"IcS952607", true, 0x1952607},
                      // Family 2 to 5 parts are named by their digits.
                      ChoiceCase{"2360408", true, 0x2360408},
                      // Ids the factory does not know, and what is no id at all.
                      ChoiceCase{"0x1952608", false, 0}, ChoiceCase{"0x0", false, 0}, ChoiceCase{"0x", false, 0},
                      ChoiceCase{"0x1954119g", false, 0}, ChoiceCase{"0x001954119", false, 0},
                      ChoiceCase{"1954119", false, 0}, ChoiceCase{"-0x1954119", false, 0},
                      ChoiceCase{"ics95411", false, 0}, ChoiceCase{"ics954119 ", false, 0},
                      ChoiceCase{"", false, 0}, ChoiceCase{"list", false, 0}));

TEST(DrivenChip, TextsNameThePart) {
    DrivenChip chip = DescribeChip(0x1954119);
    EXPECT_EQ(chip.part, "ICS954119");
    EXPECT_EQ(chip.sectionHeader, "[PM-ICS954119]");
    EXPECT_EQ(chip.logTitle, "Pulsmark ICS954119 log file");
    EXPECT_EQ(chip.caption, "Pulsmark for ICS954119");
    ASSERT_NE(chip.row, nullptr);
    EXPECT_EQ(chip.row->Family(), 1);

    const DrivenChip& standard = DefaultChip();
    EXPECT_EQ(standard.id, 0x1952607u);
    EXPECT_EQ(standard.sectionHeader, "[PM-ICS952607]");
    EXPECT_EQ(standard.logTitle, "Pulsmark ICS952607 log file");
    EXPECT_EQ(standard.caption, "Pulsmark for ICS952607");
}

// The brackets and PM- take 5 characters, which leaves 10 for the part name; [PM-ICS954119] comes
// to 14.
TEST(DrivenChip, EverySectionHeaderFitsTheBatchFileBuffer) {
    for (const PllChipRow* row = PllChipsBegin(); row != PllChipsEnd(); ++row)
        EXPECT_LE(DescribeChip(row->id).sectionHeader.size(), 15u) << row->part;
}

// __cxa_demangle returns a malloc'd buffer that the caller must free, so the text is copied out
// first. If demangling fails, the raw type name is returned.
std::string Demangled(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

TEST(PllChipList, OneLinePerFactoryRowWithTheClassItBuilds) {
    const std::string list = PllChipList();
    size_t lines = 0;
    for (const PllChipRow* row = PllChipsBegin(); row != PllChipsEnd(); ++row, ++lines) {
        std::unique_ptr<CPll> pll(row->create());
        ASSERT_NE(pll, nullptr);
        // typeid on a reference to a polymorphic object gives the class that create() really
        // built, not CPll.
        const CPll& built = *pll;
        EXPECT_EQ(Demangled(typeid(built)), row->className) << row->part;
        // The trailing space stops a part name from matching as the start of a longer one.
        EXPECT_NE(list.find(std::string(row->part) + " "), std::string::npos) << row->part;
    }
    // A row added to or removed from the factory table must change this count too.
    EXPECT_EQ(lines, 30u);
    EXPECT_NE(list.find("0x1952607  ICS952607  CPllIcs952607\n"), std::string::npos);
    // As many newlines as rows means the list has no heading or blank line and its last line is
    // ended as well.
    EXPECT_EQ(static_cast<size_t>(std::count(list.begin(), list.end(), '\n')), lines);
}

}  // namespace
