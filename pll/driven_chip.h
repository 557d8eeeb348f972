// The chip a run drives: its id and every text that names it (the parameter file's section, the
// log's title, the dialogs' captions). Whatever names the chip takes it from here, so choosing
// another chip changes this one place.
#pragma once

#include <string>

#include "pll/pll_factory.h"

// Without -pll= the program drives the ICS952607 of the 865 / 875 boards.
constexpr PllChipId kDefaultChipId = 0x1952607;

struct DrivenChip {
    PllChipId id;
    const PllChipRow* row;      // null for an id the factory does not know
    std::string part;           // "ICS952607"
    std::string sectionHeader;  // "[PM-ICS952607]", the batch file's section
    std::string logTitle;       // "Pulsmark ICS952607 log file"
    std::string caption;        // "Pulsmark for ICS952607", the dialogs' title and product line
};

DrivenChip DescribeChip(PllChipId id);
const DrivenChip& DefaultChip();

// A -pll= value: a known chip id in hex with its 0x (0x1954119) or a known part name in any
// case (ics954119). False, id untouched, for anything else.
bool ParsePllChoice(const std::string& text, PllChipId* id);
// What a refused -pll= value is told.
std::string UnknownChipText(const std::string& value);
// The known chips, one line each: id, part, class.
std::string PllChipList();
