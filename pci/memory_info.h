// CMemoryInfo: the memory facts a chipset reader finds, and the rule that turns an FSB into
// the memory clock.
#pragma once

#include <cstddef>

// One row of a chipset's memory-clock table: a register code, the rule as text, and either
// a ratio (memory clock / FSB) or an offset in MHz (memory clock - FSB).
struct MemoryClockRule {
    int code;
    const char* text;
    float ratio;   // kNoRatio for an offset rule
    float offset;  // kNoOffset for a ratio rule
};

constexpr float kNoRatio = -1.0f;
constexpr float kNoOffset = 255.0f;
// Memory at the FSB's clock.
inline constexpr MemoryClockRule kOneToOne[] = {{0, "1:1", 1.0f, kNoOffset}};
constexpr float kRatio4To3 = 4.0f / 3.0f;  // stored as 1.3333334
constexpr float kRatio2To3 = 2.0f / 3.0f;  // stored as 0.6666667
constexpr float kRatio5To3 = 5.0f / 3.0f;
constexpr float kRatio5To6 = 5.0f / 6.0f;

class CMemoryInfo {
public:
    CMemoryInfo();
    virtual ~CMemoryInfo() = default;

    // The memory clock for an FSB: by ratio, else by offset, else as the processor clock over
    // the divider; -1.0 when no rule is set or the inputs are not available.
    float ComputeMemoryClock(float fsbMhz, float multiplier) const;

    // Applies the row of rules whose code matches; false (nothing changed) when none does.
    bool ApplyRule(const MemoryClockRule* rules, size_t count, int code);
    template <size_t N> bool ApplyRule(const MemoryClockRule (&rules)[N], int code) { return ApplyRule(rules, N, code); }
    void SetRatio(const char* text, float value);
    void SetOffset(const char* text, float value);
    void SetEccText(const char* text);
    void SetRatioText(const char* text);

    int memoryType;
    float ratio;
    float offset;
    int divider;
    float casLatency;
    int rasToCasDelay;
    int rasPrecharge;
    int rasActive;
    int rowCycleTime;
    int extraTimings[3];
    float memoryClock;
    int k8ClockCode;
    int viaCode;
    int channels;
    char eccText[32];
    char ratioText[32];
    int ecc;
};
