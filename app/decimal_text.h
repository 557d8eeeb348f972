// Numbers as the program writes and reads them: always with a decimal point, whatever the
// locale (a Qt application takes LC_NUMERIC from the environment, where "212,5" is usual).
#pragma once

#include <cctype>
#include <string>

// White space as scanf's formats skip it (a char above 127 taken as unsigned).
inline bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Scans a decimal number as "%f" would, after optional white space: a sign, digits with an
// optional fraction, an optional exponent. No "inf", "nan" or hex forms, nothing out of the
// float range. Returns where the number ends, or null when there is none.
const char* ScanDecimal(const char* text, float* value);

// value with precision digits after the point, padded on the left to width ("%5.2f").
std::string FormatFixed(double value, int precision, int width = 0);
