// The switches this program adds to the command line's -file= and -log=. Each is a whole word
// of the command line: "-report" inside a path (-file=clocks/oc-report) belongs to that path.
// -file= and -log= are not here: they are searched for anywhere in the text (CMainApp).
#pragma once

#include <string>
#include <vector>

enum class Switch { Report, ReportTo, Sim, Hardware, Pll, Debug, Help, Version };

struct SwitchSpec {
    Switch id;
    const char* word;  // the whole word, or its beginning up to "=" when it takes a value
    bool takesValue;   // the value follows the "=" in the same word
};

// One row a word; a switch with two spellings has two rows.
inline constexpr SwitchSpec kSwitches[] = {
    {Switch::Report, "-report", false},
    {Switch::ReportTo, "-report=", true},
    {Switch::Sim, "-sim=", true},
    {Switch::Hardware, "-hw", false},
    {Switch::Pll, "-pll=", true},
    {Switch::Debug, "-debug", false},
    {Switch::Help, "-help", false},
    {Switch::Help, "--help", false},
    {Switch::Help, "-h", false},
    {Switch::Version, "--version", false},
};

struct FoundSwitch {
    Switch id;
    std::string value;  // what follows the "=" (may be empty)
};

// The words of a command-line text: what lies between white space.
std::vector<std::string> CommandWords(const std::string& text);

// The row a word is, or null for a word that is none of the program's switches.
const SwitchSpec* MatchSwitch(const std::string& word);

// The program's own switches among words, in command-line order.
std::vector<FoundSwitch> FindSwitches(const std::vector<std::string>& words);

// The first word that looks like a switch ("-...") but is none of the program's, nor the
// -file= / -log= of the command line or the path after a bare "-file=" / "-log="; empty if none.
std::string UnknownSwitch(const std::vector<std::string>& words);

// The last occurrence of a switch among found ones (a later one overrides), or null.
const FoundSwitch* LastSwitch(const std::vector<FoundSwitch>& found, Switch id);
