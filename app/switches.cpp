/*
 * Splits a command line into words and matches them against the kSwitches table. FindSwitches
 * keeps the matches in command-line order, LastSwitch picks from them, and UnknownSwitch looks
 * separately for a word to reject.
 */
#include "app/switches.h"

#include <cctype>

std::vector<std::string> CommandWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, so it needs no handling after the loop.
    for (char c : text + ' ') {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

const SwitchSpec* MatchSwitch(const std::string& word) {
    for (const SwitchSpec& spec : kSwitches) {
        // A switch with a value matches by prefix, others need the whole word. The first matching
        // row wins, so table order matters if one prefix begins another.
        const bool matches = spec.takesValue ? word.rfind(spec.word, 0) == 0 : word == spec.word;
        if (matches) return &spec;
    }
    return nullptr;
}

std::vector<FoundSwitch> FindSwitches(const std::vector<std::string>& words) {
    std::vector<FoundSwitch> found;
    for (const std::string& word : words) {
        const SwitchSpec* spec = MatchSwitch(word);
        if (!spec) continue;
        found.push_back({spec->id, spec->takesValue ? word.substr(std::string(spec->word).size()) : ""});
    }
    return found;
}

std::string UnknownSwitch(const std::vector<std::string>& words) {
    bool pathFollows = false;
    for (const std::string& word : words) {
        if (pathFollows) {  // "-file= clocks.txt": the path is the next word
            pathFollows = false;
            continue;
        }
        // -file= and -log= count wherever the command line holds them.
        for (const char* pathSwitch : {"-file=", "-log="}) {
            size_t at = word.find(pathSwitch);
            // True only when nothing follows the equals sign: "-file=" ends at 0 + 6, its full
            // size.
            if (at != std::string::npos && at + std::string(pathSwitch).size() == word.size()) pathFollows = true;
        }
        if (word.find("-file=") != std::string::npos || word.find("-log=") != std::string::npos) continue;
        if (word.size() > 1 && word[0] == '-' && !MatchSwitch(word)) return word;
    }
    return "";
}

// The last of repeated switches wins. The result points into found, or is null.
const FoundSwitch* LastSwitch(const std::vector<FoundSwitch>& found, Switch id) {
    const FoundSwitch* last = nullptr;
    for (const FoundSwitch& f : found)
        if (f.id == id) last = &f;
    return last;
}
