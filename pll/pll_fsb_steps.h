// The FSB a chip is moved through on its way to a new clock: steps of 5 MHz from the last
// programmed FSB, then the target itself, so that the processor never sees one large jump.
#pragma once

#include <algorithm>
#include <vector>

constexpr float kFsbStepMhz = 5.0f;

// from F0 to F: F0 + 5, F0 + 10, ... while the next step stays short of F, then F (downwards
// likewise); F alone when they are less than 5 MHz apart or nothing was programmed before.
// The steps stay within the chip's range low to high: an F0 or F beyond it (a reading that
// makes no sense) counts as the nearer end, so that their number stays bounded.
inline std::vector<float> FsbSteps(float from, float to, float low, float high) {
    std::vector<float> steps;
    if (from > 0) {
        const float start = std::clamp(from, low, high), end = std::clamp(to, low, high);
        if (end - start >= kFsbStepMhz) {
            for (float f = start + kFsbStepMhz; f < end; f += kFsbStepMhz) steps.push_back(f);
        } else if (start - end >= kFsbStepMhz) {
            for (float f = start - kFsbStepMhz; f > end; f -= kFsbStepMhz) steps.push_back(f);
        }
    }
    steps.push_back(to);
    return steps;
}
