/*
 * Finds where a member's value lies in the text and splices the new value in, without rebuilding
 * the object. SetTopLevelMember walks the members one by one, with Scanner stepping over keys and
 * values by their quotes and brackets. out is written only once the walk has succeeded, and
 * valueText goes in unchecked, so the caller must pass valid JSON.
 */
#include "sim/json_member_text.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace {

// A scanner over valid JSON text; every step stops at the end of the text.
struct Scanner {
    const std::string& text;
    size_t at = 0;

    bool End() const { return at >= text.size(); }
    char Peek() const { return End() ? '\0' : text[at]; }
    void SkipBlanks() {
        while (!End() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    bool SkipString() {
        if (Peek() != '"') return false;
        for (++at; !End(); ++at) {
            // Steps over the escaped character, so \" does not end the string.
            if (text[at] == '\\') ++at;
            else if (text[at] == '"') return ++at, true;
        }
        return false;
    }
    // One value of any kind: up to the comma or bracket that ends it, brackets counted
    // outside strings.
    bool SkipValue() {
        int depth = 0;
        while (!End()) {
            const char c = text[at];
            if (c == '"') {
                if (!SkipString()) return false;
            } else if (c == '{' || c == '[') {
                ++depth, ++at;
            } else if (c == '}' || c == ']') {
                // This bracket belongs to the enclosing object and is left for the caller, as is
                // the comma below.
                if (depth == 0) return true;
                --depth, ++at;
            } else if (c == ',' && depth == 0) {
                return true;
            } else {
                ++at;
            }
        }
        return false;
    }
};

}  // namespace

bool SetTopLevelMember(const std::string& text, const std::string& key, const std::string& valueText,
                       std::string* out) {
    Scanner s{text};
    s.SkipBlanks();
    if (s.Peek() != '{') return false;
    ++s.at;
    size_t valueBegin = std::string::npos, valueEnd = 0;
    size_t lastValueEnd = s.at;  // where a new member goes
    bool empty = true;
    for (;;) {
        s.SkipBlanks();
        if (s.Peek() == '}') break;
        const size_t keyBegin = s.at;
        if (!s.SkipString()) return false;
        const auto name = nlohmann::json::parse(text.substr(keyBegin, s.at - keyBegin), nullptr, false);
        s.SkipBlanks();
        if (s.Peek() != ':') return false;
        ++s.at;
        s.SkipBlanks();
        const size_t begin = s.at;
        if (!s.SkipValue()) return false;
        size_t end = s.at;
        while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        // No early exit: a later duplicate overwrites the positions, so the last one is replaced.
        if (name.is_string() && name.get<std::string>() == key) valueBegin = begin, valueEnd = end;
        lastValueEnd = end;
        empty = false;
        s.SkipBlanks();
        if (s.Peek() == ',') {
            ++s.at;
            continue;
        }
        if (s.Peek() != '}') return false;
        break;
    }
    if (s.End()) return false;
    if (valueBegin != std::string::npos) {
        *out = text.substr(0, valueBegin) + valueText + text.substr(valueEnd);
    } else {
        // Goes right after the last value, ahead of any blanks before the brace. Only a non-empty
        // object needs the comma, and {} also gets a line break before its brace.
        const std::string member = std::string(empty ? "" : ",") + "\n  " + nlohmann::json(key).dump() + ": " + valueText;
        *out = text.substr(0, lastValueEnd) + member + (empty ? "\n" : "") + text.substr(lastValueEnd);
    }
    return true;
}
