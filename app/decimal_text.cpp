/*
 * Converts between text and numbers through std::from_chars and std::to_chars, which take no
 * notice of the locale.
 */
#include "app/decimal_text.h"

#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
const char* SkipDigits(const char* p) {
    while (IsDigit(*p)) ++p;
    return p;
}
}  // namespace

const char* ScanDecimal(const char* text, float* value) {
    const char* p = text;
    while (IsBlank(*p)) ++p;
    const bool negative = *p == '-';
    // from_chars accepts no plus sign, so the sign is consumed here and a minus is applied to the
    // result.
    if (*p == '+' || *p == '-') ++p;
    const char* start = p;
    const char* intEnd = SkipDigits(p);
    const char* end = intEnd;
    if (*end == '.') end = SkipDigits(end + 1);
    if (intEnd == start && end - start < 2) return nullptr;  // no digit before or after the point
    if (intEnd - start == 1 && *start == '0' && (*end == 'x' || *end == 'X')) return nullptr;  // hex
    // An exponent counts only with a digit in it: "12e" and "12e+" both end right after the 12.
    if (*end == 'e' || *end == 'E') {
        const char* e = end + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) end = SkipDigits(e);
    }
    float parsed = 0.0f;
    const auto [at, error] = std::from_chars(start, end, parsed, std::chars_format::general);
    // A number out of range, such as 1e99, fails here and leaves *value untouched.
    if (error != std::errc() || at != end) return nullptr;
    *value = negative ? -parsed : parsed;
    return end;
}

std::string FormatFixed(double value, int precision, int width) {
    // Holds the 309 integer digits of the largest double; a text that does not fit comes back as
    // padding alone.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, precision);
    std::string formatted(text, result.ec == std::errc() ? result.ptr : text);
    if (static_cast<int>(formatted.size()) < width) formatted.insert(0, width - formatted.size(), ' ');
    return formatted;
}
