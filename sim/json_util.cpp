/*
 * Turns board-file values into numbers, bytes and strings, and reads whole files. The Json readers
 * take where, the place of the value, and throw CBoardError with it when the value does not fit.
 * Those with a fallback use it only when the member is absent; one that is present but of the
 * wrong kind still throws. ReadWholeFile reports through its return value and error, and
 * ReadTextFile turns that into the same exception.
 */
#include "sim/json_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/hex_text.h"

uint64_t JsonUnsigned(const nlohmann::json& value, const std::string& where) {
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    // The library keeps a non-negative number as signed when it was built in code from a signed
    // integer, such as int 5.
    if (value.is_number_integer() && value.get<int64_t>() >= 0) return static_cast<uint64_t>(value.get<int64_t>());
    // Only digits: the library reader would take "-1" as the largest number and " 1" as 1.
    if (value.is_string() && !value.get<std::string>().empty() &&
        std::isdigit(static_cast<unsigned char>(value.get<std::string>()[0]))) {
        const std::string text = value.get<std::string>();
        size_t used = 0;
        try {
            // Base 0 lets the prefix choose, so "0x10" gives 16. A number too large for 64 bits
            // throws here and, like trailing text as in "12ab", ends in the error below.
            uint64_t v = std::stoull(text, &used, 0);
            if (used == text.size()) return v;
        } catch (const std::exception&) {
        }
    }
    throw CBoardError(where + ": expected a non-negative number (decimal or \"0x...\")");
}

double JsonNumber(const nlohmann::json& value, const std::string& where) {
    if (value.is_number()) return value.get<double>();
    // A decimal string, read without the locale; no "inf", "nan" or hex forms.
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const char* begin = text.data();
        const char* end = begin + text.size();
        // Looks past one minus sign, so "-.5" passes and "-inf" is turned away at its i.
        const char* digits = begin + (text.size() > 1 && text[0] == '-');
        double v = 0;
        if (digits < end && (std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.') &&
            text.find_first_of("xX") == std::string::npos) {
            const auto [at, error] = std::from_chars(begin, end, v, std::chars_format::general);
            // The whole string must be used: "1.5V" stops at the V and is refused.
            if (error == std::errc() && at == end) return v;
        }
    }
    throw CBoardError(where + ": expected a number (or a decimal one in a string)");
}

std::vector<uint8_t> JsonBytes(const nlohmann::json& value, const std::string& where) {
    std::vector<uint8_t> bytes;
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            uint64_t v = JsonUnsigned(value[i], where + "[" + std::to_string(i) + "]");
            if (v > 0xFF) throw CBoardError(where + ": byte " + std::to_string(i) + " is above 0xFF");
            bytes.push_back(static_cast<uint8_t>(v));
        }
        return bytes;
    }
    if (!value.is_string()) throw CBoardError(where + ": expected hex bytes");
    std::string digits;
    for (char c : value.get<std::string>()) {
        // Separators may stand anywhere, even inside a pair: "8 6:80" gives the bytes 86 80.
        if (std::isspace(static_cast<unsigned char>(c)) || c == '-' || c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) throw CBoardError(where + ": '" + std::string(1, c) + "' is not a hex digit");
        digits += c;
    }
    if (digits.size() % 2) throw CBoardError(where + ": odd number of hex digits");
    for (size_t i = 0; i < digits.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string HexBytes(const uint8_t* bytes, size_t count) { return SpacedHexBytes(bytes, count, HexDigits::Lower); }

uint64_t JsonUnsignedOr(const nlohmann::json& object, const char* key, uint64_t fallback, const std::string& where) {
    auto it = object.find(key);
    // find gives end() for a value that is not an object as well, which also yields the fallback.
    return it == object.end() ? fallback : JsonUnsigned(*it, where + "." + key);
}

double JsonNumberOr(const nlohmann::json& object, const char* key, double fallback, const std::string& where) {
    auto it = object.find(key);
    return it == object.end() ? fallback : JsonNumber(*it, where + "." + key);
}

bool JsonBoolOr(const nlohmann::json& object, const char* key, bool fallback, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_boolean()) throw CBoardError(where + "." + key + ": expected true or false");
    return it->get<bool>();
}

std::string JsonStringOr(const nlohmann::json& object, const char* key, const std::string& fallback, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_string()) throw CBoardError(where + "." + key + ": expected a string");
    return it->get<std::string>();
}

std::string ResolveBoardPath(const std::string& boardDirectory, const std::string& path) {
    // An absolute path stands as it is, and so does an empty one, which would otherwise turn into
    // the directory itself.
    if (path.empty() || path[0] == '/' || boardDirectory.empty()) return path;
    return boardDirectory + "/" + path;
}

// Subtracting avoids the wrap of offset + count: with offset 4, size 8 and count 2^64 - 1 the sum
// would be 3, while count <= 4 is plainly false. The first test keeps size - offset from wrapping.
bool FitsWithin(uint64_t offset, uint64_t count, uint64_t size) { return offset <= size && count <= size - offset; }

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
    // A FIFO nobody writes to reads as empty instead of blocking the run.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat info {};
    // open succeeds on a directory for reading, so it has to be told apart here.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        *error = path + " is a directory";
        return false;
    }
    text->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        // Checked before appending, so text never grows past the limit and a file without an end,
        // such as /dev/zero, is stopped there. A failure leaves what was read so far in text.
        if (n < 0 || text->size() + static_cast<size_t>(n) > kMaxInputFileBytes) {
            *error = n < 0 ? "cannot read " + path + ": " + std::strerror(errno)
                           : path + " is larger than " + std::to_string(kMaxInputFileBytes >> 20) + " MB";
            ::close(fd);
            return false;
        }
        text->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string ReadTextFile(const std::string& path) {
    std::string text, error;
    if (!ReadWholeFile(path, &text, &error)) throw CBoardError(error);
    return text;
}
