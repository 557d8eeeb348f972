#include "app/param_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/decimal_text.h"

namespace {

// The keywords in the order each line is tried, with the kind each entry gets.
enum EntryKind : unsigned char { kFid = 1, kVid = 2, kFsb = 3, kAgp = 4, kPcie = 5 };

struct Keyword {
    const char* text;
    EntryKind kind;
};

constexpr Keyword kKeywords[] = {
    {"FSB", kFsb},
    {"AGP", kAgp},
    {"PCIE", kPcie},
    {"VID", kVid},
    {"FID", kFid},
};

// "<keyword> = %f": the keyword in the first column, white space around "=" optional, then a
// decimal number; whatever follows it does not matter.
bool ScanEntry(const char* line, const char* keyword, float* value) {
    const size_t length = std::strlen(keyword);
    if (std::strncmp(line, keyword, length) != 0) return false;
    const char* p = line + length;
    while (IsBlank(*p)) ++p;
    if (*p != '=') return false;
    return ScanDecimal(p + 1, value) != nullptr;
}

// Lines are read in pieces of at most this many bytes (with the terminating NUL).
constexpr int kLineBuffer = 255;

// A parameter file holds a header and ten lines; anything longer than this is not one (and
// a device such as /dev/zero never ends).
constexpr size_t kMaxFileBytes = 64 * 1024;

// The whole file, at most kMaxFileBytes; false when it cannot be read or is longer. A FIFO
// nobody writes to reads as empty instead of blocking the run.
bool ReadBounded(const char* path, std::string* text) {
    errno = 0;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (text->size() + static_cast<size_t>(n) > kMaxFileBytes) {
            ok = false;
            break;
        }
        text->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok && !text->empty();
}

// Truncates towards zero; values far outside int give a code of -1 anyway.
long long Trunc(double v) {
    if (!(std::fabs(v) < 1e15)) return v > 0 ? (1LL << 50) : -(1LL << 50);
    return static_cast<long long>(v);
}

}  // namespace

CParamFile::CParamFile() : fsb(-1.0f), agp(-1.0f), pcie(-1.0f), fidCode(-1), vidCode(-1), entryCount(0) {
    std::memset(sectionHeader, 0, sizeof(sectionHeader));
    std::memset(entryKinds, 0, sizeof(entryKinds));
}

CParamFile::~CParamFile() = default;

void CParamFile::Store(int kind, float value) {
    switch (kind) {
    case kFsb: fsb = value; break;
    case kAgp: agp = value; break;
    case kPcie: pcie = value; break;
    case kVid: vidCode = VidCode(value); break;
    case kFid: fidCode = FidCode(value); break;
    }
}

int CParamFile::Read(const char* path) {
    // The header may fill all 16 bytes without a terminator; without one there is nothing to find.
    const std::string_view header(sectionHeader, strnlen(sectionHeader, sizeof(sectionHeader)));
    failure.clear();
    if (!path || header.empty()) {
        failure = "no section line to look for";
        return 0;
    }
    std::string text;
    if (!ReadBounded(path, &text)) {
        failure = errno ? std::strerror(errno) : "empty, or longer than 64 KiB";
        return 0;
    }
    FILE* file = fmemopen(text.data(), text.size(), "r");
    if (!file) {
        failure = std::strerror(errno);
        return 0;
    }

    char line[kLineBuffer];
    bool found = false;
    while (std::fgets(line, sizeof(line), file)) {
        if (std::string_view(line).find(header) != std::string_view::npos) {
            found = true;
            break;
        }
    }
    if (!found) {
        failure = std::ferror(file) ? std::strerror(errno) : "no line holds " + std::string(header);
        std::fclose(file);
        return 0;
    }

    entryCount = 0;
    while (entryCount < kMaxEntries && std::fgets(line, sizeof(line), file)) {
        for (const Keyword& keyword : kKeywords) {
            float value = 0.0f;
            if (!ScanEntry(line, keyword.text, &value)) continue;
            Store(keyword.kind, value);
            entryKinds[entryCount++] = keyword.kind;
            if (entryCount == kMaxEntries) break;
        }
    }
    std::fclose(file);
    return 1;
}

int FidCode(float multiplier) {
    // Cut down to a multiple of 0.5: n is -5 times the half-steps, -40 for 4.0 ... -250 for 25.0.
    long long n = Trunc(Trunc(-20.0 * multiplier) / 10) * 10 / 2;
    if (n > -40 || n < -250 || n % 5 != 0) return -1;
    return static_cast<int>((-40 - n) / 5);
}

int VidCode(float volts) {
    // Cut down to a multiple of 25 mV: 1550 mV gives 0 ... 800 mV gives 30.
    long long k = 1 + Trunc(4000.0 * volts);
    long long mv = (k / 100) * 100 / 4;
    if (mv > 1550 || mv < 800 || (1550 - mv) % 25 != 0) return -1;
    return static_cast<int>((1550 - mv) / 25);
}
