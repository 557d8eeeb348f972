// What the fuzz targets share to take their input apart: bytes one at a time (zero once the
// input is used up, so that a short input still makes a whole case), little-endian words,
// runs of bytes as board-file arrays, and the check that stops a run that broke a promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint16_t Word() {
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    nlohmann::json Bytes(size_t count) {
        nlohmann::json bytes = nlohmann::json::array();
        for (size_t i = 0; i < count; ++i) bytes.push_back(Byte());
        return bytes;
    }
};

// what names the promise in the report of a run that broke it.
inline void FuzzCheck(bool condition, const char* what = nullptr) {
    if (condition) return;
    if (what) std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}
