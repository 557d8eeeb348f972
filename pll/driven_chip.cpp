/*
 * Translates between a chip id and the texts that name it, with the factory's chip rows deciding
 * which chips are known. A -pll= value is tried as a hex id first and as a part name second, and
 * either way it counts only when a row matches. DescribeChip also accepts an id without a row, so
 * users of its result have to expect a null row.
 */
#include "pll/driven_chip.h"

#include <cctype>
#include <cstdio>

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "0x" and one to eight hex digits, nothing else (no sign, no blanks, no decimal fallback).
bool ParseHexId(const std::string& text, PllChipId* id) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    PllChipId value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        if (!std::isxdigit(c)) return false;
        value = value * 16 + static_cast<PllChipId>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
    }
    *id = value;
    return true;
}

}  // namespace

DrivenChip DescribeChip(PllChipId id) {
    DrivenChip chip{id, FindPllChip(id), "", "", "", ""};
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%X", id);
    // Without a row the bare hex digits stand in for the part name: id 0x1234 gives "1234" and the
    // section "[PM-1234]".
    chip.part = chip.row ? chip.row->part : digits;
    chip.sectionHeader = "[PM-" + chip.part + "]";
    chip.logTitle = "Pulsmark " + chip.part + " log file";
    chip.caption = "Pulsmark for " + chip.part;
    return chip;
}

const DrivenChip& DefaultChip() {
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static const DrivenChip chip = DescribeChip(kDefaultChipId);
    return chip;
}

bool ParsePllChoice(const std::string& text, PllChipId* id) {
    PllChipId value = 0;
    if (ParseHexId(text, &value)) {
        // A well-formed hex id without a row is refused here and not tried as a part name.
        if (!FindPllChip(value)) return false;
        *id = value;
        return true;
    }
    const std::string name = Lower(text);
    for (const PllChipRow* row = PllChipsBegin(); row != PllChipsEnd(); ++row) {
        if (Lower(row->part) == name) {
            *id = row->id;
            return true;
        }
    }
    return false;
}

std::string UnknownChipText(const std::string& value) {
    return "-pll=" + value + ": no clock chip of that id or part name (-pll=list shows the known chips)";
}

std::string PllChipList() {
    std::string text;
    for (const PllChipRow* row = PllChipsBegin(); row != PllChipsEnd(); ++row) {
        char line[96];
        std::snprintf(line, sizeof(line), "0x%07X  %-10s %s\n", row->id, row->part, row->className);
        text += line;
    }
    return text;
}
