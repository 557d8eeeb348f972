// Small readers for board-file values: numbers written as JSON numbers or as "0x" strings,
// and byte strings written as hex.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// A board file that does not say what it must: the message names the place.
class CBoardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

uint64_t JsonUnsigned(const nlohmann::json& value, const std::string& where);
double JsonNumber(const nlohmann::json& value, const std::string& where);
// "86 80 70 25", "86807025" or an array of numbers.
std::vector<uint8_t> JsonBytes(const nlohmann::json& value, const std::string& where);
std::string HexBytes(const uint8_t* bytes, size_t count);

// Optional members with defaults.
uint64_t JsonUnsignedOr(const nlohmann::json& object, const char* key, uint64_t fallback, const std::string& where);
double JsonNumberOr(const nlohmann::json& object, const char* key, double fallback, const std::string& where);
bool JsonBoolOr(const nlohmann::json& object, const char* key, bool fallback, const std::string& where);
std::string JsonStringOr(const nlohmann::json& object, const char* key, const std::string& fallback, const std::string& where);

// A path in a board file is relative to the file's directory.
std::string ResolveBoardPath(const std::string& boardDirectory, const std::string& path);
// Whole files read from a board file (the board, its base, dumps, lspci text): a directory or
// a file that never ends is refused.
constexpr size_t kMaxInputFileBytes = size_t{64} << 20;
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error);
std::string ReadTextFile(const std::string& path);  // throws CBoardError

// Whether count items from offset stay inside size (no wrap-around for huge offsets).
bool FitsWithin(uint64_t offset, uint64_t count, uint64_t size);
