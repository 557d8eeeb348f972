// CMsr: one model-specific register of the processor the thread runs on, read and written
// through the hardware access service the processor code was given.
#pragma once

#include <cstdint>

class CDriver;

// The service every processor routine uses (set by the CCpuInfo constructor).
extern CDriver* g_cpuService;

constexpr uint32_t kMsrUnset = 0xFFFFFFFFu;

class CMsr {
public:
    CMsr() = default;
    explicit CMsr(uint32_t index) : index(index) {}
    virtual ~CMsr() = default;

    // 1 when the register was read; a failed read leaves both halves all ones.
    int Read();
    int Write(uint32_t high, uint32_t low);

    uint32_t index = kMsrUnset;
    uint32_t high = 0xFFFFFFFFu;
    uint32_t low = 0xFFFFFFFFu;
};

// Bits hi..lo of a doubleword.
constexpr uint32_t Bits(uint32_t value, int hi, int lo) {
    return (value >> lo) & (hi - lo >= 31 ? 0xFFFFFFFFu : ((1u << (hi - lo + 1)) - 1));
}
