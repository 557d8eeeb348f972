// The FSB a chip is moved through on its way to a new clock: steps of 5 MHz from the last
// programmed FSB, then the target itself, so that the processor never sees one large jump.
#pragma once

#include <vector>

constexpr float kFsbStepMhz = 5.0f;

// from F0 to F: F0 + 5, F0 + 10, ... while the next step stays short of F, then F (downwards
// likewise); F alone when they are less than 5 MHz apart or nothing was programmed before.
inline std::vector<float> FsbSteps(float from, float to) {
    std::vector<float> steps;
    if (from > 0) {
        if (to - from >= kFsbStepMhz) {
            for (float f = from + kFsbStepMhz; f < to; f += kFsbStepMhz) steps.push_back(f);
        } else if (from - to >= kFsbStepMhz) {
            for (float f = from - kFsbStepMhz; f > to; f -= kFsbStepMhz) steps.push_back(f);
        }
    }
    steps.push_back(to);
    return steps;
}
