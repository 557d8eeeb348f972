/*
 * Parses the dump line by line, with the last header line choosing the map entry that the
 * following rows fill. Lines that are neither headers nor rows are skipped, while a malformed row
 * stops the parse with a message. Functions stored before such an error stay in the caller's map.
 */
#include "sim/lspci_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace {
// "00:1f.3 ..." or "0000:00:1f.3 ..." at the start of a line.
bool HeaderLine(const std::string& line, PciAddress* address) {
    std::string first = line.substr(0, line.find(' '));
    // Two colons mean a leading domain, which is dropped: "0000:00:1f.3" becomes "00:1f.3". Equal
    // addresses in different domains therefore share one entry.
    if (std::count(first.begin(), first.end(), ':') == 2) first = first.substr(first.find(':') + 1);
    return PciAddress::Parse(first, address);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A two-character word of a row as "%x" reads it; two hex digits, the usual case, without it.
bool ReadByteWord(const std::string& word, unsigned* value) {
    if (word.size() != 2) return false;
    const int high = HexDigit(word[0]), low = HexDigit(word[1]);
    if (high >= 0 && low >= 0) {
        *value = static_cast<unsigned>(high * 16 + low);
        return true;
    }
    // Keeps the looser scanf rules for odd words: "5g" and "+5" both read as 5.
    return std::sscanf(word.c_str(), "%x", value) == 1;
}

// What separates the words of a row (white space of the "C" locale, whatever the process's is).
bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

bool ParseLspciText(const std::string& text, std::map<PciAddress, LspciFunction>* functions, std::string* error) {
    std::istringstream in(text);
    std::string line;
    LspciFunction* current = nullptr;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        PciAddress address;
        if (HeaderLine(line, &address)) {
            // A repeated header returns to its existing entry, so later rows overwrite earlier
            // bytes.
            current = &(*functions)[address];
            continue;
        }
        unsigned offset = 0;
        int consumed = 0;
        // sscanf returns 1 even if the colon is missing, but then consumed stays 0; "00:" sets it
        // to 3. The first-character test rejects indented lines and signs, which %x would accept.
        if (std::sscanf(line.c_str(), "%x:%n", &offset, &consumed) != 1 || consumed < 3 || !std::isxdigit(static_cast<unsigned char>(line[0]))) continue;
        if (!current) {
            *error = "line " + std::to_string(lineNo) + ": configuration bytes before any function line";
            return false;
        }
        std::string byte;
        int i = 0;
        for (size_t at = static_cast<size_t>(consumed); at < line.size();) {
            if (Blank(line[at])) {
                ++at;
                continue;
            }
            const size_t end = std::find_if(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), Blank) - line.begin();
            byte.assign(line, at, end - at);
            at = end;
            unsigned v = 0;
            if (!ReadByteWord(byte, &v)) {
                *error = "line " + std::to_string(lineNo) + ": '" + byte + "' is not a hex byte";
                return false;
            }
            // Bytes past 255 are still checked and counted but not stored. Testing offset first
            // keeps the unsigned 256 - offset from wrapping.
            if (offset < 256 && static_cast<unsigned>(i) < 256 - offset) {
                current->bytes[offset + i] = static_cast<uint8_t>(v);
                // The length is the highest stored offset plus one, so rows 00 to 30 give 64
                // whatever their order.
                if (static_cast<int>(offset) + i + 1 > current->length) current->length = offset + i + 1;
            }
            ++i;
        }
        if (i != 16) {
            *error = "line " + std::to_string(lineNo) + ": a row holds 16 bytes";
            return false;
        }
    }
    return true;
}
