// The divider search of the PLLs inside the chipset: M starts at its largest value and goes
// down until V = target x M / ref fits the N field; N is V rounded.
#pragma once

#include <cmath>

// False when no M from start down to 1 gives a V within limit (m, n untouched).
inline bool SearchChipsetPll(double target, double ref, int start, double limit, int* m, int* n) {
    if (!(target > 0) || !(ref > 0) || std::isinf(target)) return false;
    for (int trial = start; trial >= 1; --trial) {
        const double v = target * trial / ref;
        if (v <= limit) {
            *m = trial;
            *n = static_cast<int>(v + 0.5);
            return *n > 0;
        }
    }
    return false;
}
