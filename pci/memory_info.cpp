/*
 * Keeps the memory facts of a chipset and derives the memory clock from them. ApplyRule picks the
 * table row for a register code and stores its ratio or offset with the text. ComputeMemoryClock
 * uses the first rule it finds set, so a reader must have run before it.
 */
#include "pci/memory_info.h"

#include <cstdio>

CMemoryInfo::CMemoryInfo()
    : memoryType(-1), ratio(kNoRatio), offset(kNoOffset), divider(-1), casLatency(-1.0f), rasToCasDelay(-1),
      rasPrecharge(-1), rasActive(-1), rowCycleTime(-1), extraTimings{-1, -1, -1}, memoryClock(-1.0f), k8ClockCode(-1),
      viaCode(-1), channels(-1), eccText{}, ratioText{}, ecc(0) {}

float CMemoryInfo::ComputeMemoryClock(float fsbMhz, float multiplier) const {
    // An FSB that is not known (-1.0) gives no memory clock rather than a negative one.
    if (!(fsbMhz > 0)) return -1.0f;
    if (ratio > 0) return fsbMhz * ratio;
    // kNoOffset is 255, so any smaller value counts as set, negative ones too: -33 at a 133 MHz
    // FSB gives 100.
    if (offset < kNoOffset) return fsbMhz + offset;
    // A 200 MHz FSB times 10 over a divider of 12 gives 166.7.
    if (divider > 0 && multiplier > 0) return fsbMhz * multiplier / static_cast<float>(divider);
    return -1.0f;
}

bool CMemoryInfo::ApplyRule(const MemoryClockRule* rules, size_t count, int code) {
    for (size_t i = 0; i < count; ++i) {
        const MemoryClockRule& rule = rules[i];
        if (rule.code != code) continue;
        if (rule.ratio > 0) SetRatio(rule.text, rule.ratio);
        else SetOffset(rule.text, rule.offset);
        return true;
    }
    return false;
}

void CMemoryInfo::SetRatio(const char* text, float value) {
    ratio = value;
    SetRatioText(text);
}

void CMemoryInfo::SetOffset(const char* text, float value) {
    offset = value;
    SetRatioText(text);
}

void CMemoryInfo::SetEccText(const char* text) { std::snprintf(eccText, sizeof(eccText), "%s", text); }

void CMemoryInfo::SetRatioText(const char* text) { std::snprintf(ratioText, sizeof(ratioText), "%s", text); }
