/*
 * Decodes the current, start and maximum frequency and voltage codes from a status register, turns
 * codes into multipliers and volts, and on AMD family 0Fh also requests new codes. Init comes
 * first: it sets the register numbers, reads both registers and sets valid, without which the AMD
 * setters return 0. Refresh later updates the codes from the status register alone.
 */
#include "cpu/power_state.h"

#include "platform/os.h"

namespace {

// A run of voltage codes on a straight line: volts = start - step * (code - first).
struct VoltageRun {
    int first;
    int last;
    float startVolts;
    float stepVolts;
};

// Code 0 is 1.550 V and code 30 is 0.800 V; code 31 lies outside the run and gives -1.
constexpr VoltageRun kK8Voltages[] = {
    {0, 30, 1.550f, 0.025f},
};

// The voltage jumps back up between runs: code 10 is 0.8375 V and code 11 is 1.5875 V. Code 31
// belongs to no run.
constexpr VoltageRun kP4Voltages[] = {
    {0, 10, 1.0875f, 0.025f},
    {11, 30, 1.5875f, 0.025f},
    {32, 41, 1.075f, 0.025f},
    {42, 62, 1.600f, 0.025f},
};

template <size_t N> float VoltageOf(const VoltageRun (&runs)[N], int code) {
    for (const VoltageRun& run : runs)
        if (code >= run.first && code <= run.last) return run.startVolts - run.stepVolts * static_cast<float>(code - run.first);
    return -1.0f;
}

}  // namespace

// --- AMD family 0Fh ---

void CPowerStateK8::Decode() {
    currentFid = static_cast<int>(Bits(status.low, 5, 0));
    startFid = static_cast<int>(Bits(status.low, 13, 8));
    maxFid = static_cast<int>(Bits(status.low, 21, 16));
    currentVid = static_cast<int>(Bits(status.high, 4, 0));
    startVid = static_cast<int>(Bits(status.high, 12, 8));
    maxVid = static_cast<int>(Bits(status.high, 20, 16));
}

int CPowerStateK8::Init() {
    status.index = kStatus;
    control.index = kControl;
    if (!control.Read() || !status.Read()) {
        valid = 0;
        return 0;
    }
    Decode();
    valid = 1;
    return 1;
}

int CPowerStateK8::Refresh() {
    // A failed read leaves all ones in the register; decoding them would invent codes.
    if (status.Read()) Decode();
    return 1;
}

// Code 12 gives 10.0 and the last code, 42, gives 25.0. The -1 outside the range is dropped by
// SetRatio in the ratio readers.
float CPowerStateK8::FidToMultiplier(int code) {
    if (code < 0 || code > 42) return -1.0f;
    return 4.0f + 0.5f * static_cast<float>(code);
}

float CPowerStateK8::VidToVoltage(int code) { return VoltageOf(kK8Voltages, code); }

int CPowerStateK8::Change(uint32_t high, uint32_t low) {
    if (!control.Write(high, low)) return 0;
    // The part sets the pending bit while it ramps; it clears within milliseconds.
    int settled = 0;
    for (int poll = 0; poll < kPendingPolls; ++poll) {
        if (status.Read() && !(status.low & 0x80000000u)) {
            settled = 1;
            break;
        }
        Os().Sleep(1);
    }
    // Decoding again after a timeout too keeps currentFid and currentVid at what the part last
    // reported; the next SetFid or SetVid sends one of them back unchanged.
    Refresh();
    return settled;
}

int CPowerStateK8::SetFid(int code) {
    if (!valid) return 0;
    uint32_t high = (control.high & 0xFFF00000u) | 0x00000001u;
    // The control register takes both codes at once, so the current voltage code goes along with
    // the new frequency code. For code 10 and currentVid 2 the added bits are 0x1020A. The other
    // bits come from the read in Init, since Write does not update control.
    uint32_t low = (control.low & 0xFFFFE0C0u) | 0x00010000u | ((static_cast<uint32_t>(currentVid) & 0x1F) << 8) |
                   (static_cast<uint32_t>(code) & 0x3F);
    return Change(high, low);
}

int CPowerStateK8::SetVid(int code) {
    if (!valid) return 0;
    uint32_t high = (control.high & 0xFFF00000u) | 0x00000320u;
    uint32_t low = (control.low & 0xFFFFE0C0u) | 0x00010000u | ((static_cast<uint32_t>(code) & 0x1F) << 8) |
                   (static_cast<uint32_t>(currentFid) & 0x3F);
    return Change(high, low);
}

// --- Intel Enhanced SpeedStep ---

int CPowerStateEst::Init() {
    status.index = kStatus;
    control.index = kControl;
    if (!status.Read() || !control.Read()) {
        valid = 0;
        return 0;
    }
    currentVid = static_cast<int>(Bits(status.low, 7, 0));
    currentFid = static_cast<int>(Bits(status.low, 15, 8));
    statusByte7 = static_cast<int>(Bits(status.high, 31, 24));
    statusByte6 = static_cast<int>(Bits(status.high, 23, 16));
    maxFid = static_cast<int>(Bits(status.high, 15, 8));
    maxVid = static_cast<int>(Bits(status.high, 7, 0));
    valid = 1;
    CMsr misc(kMiscEnable);
    // This register is optional: when it cannot be read, the control flags keep their values and
    // Init still succeeds.
    if (misc.Read() && (misc.low & 0x10000u)) fidControl = vidControl = 1;
    return 1;
}

int CPowerStateEst::Refresh() {
    int ok = status.Read();
    if (ok) {
        currentFid = static_cast<int>(Bits(status.low, 15, 8));
        currentVid = static_cast<int>(Bits(status.low, 7, 0));
    }
    return ok;
}

float CPowerStateEstP4::FidToMultiplier(int code) { return static_cast<float>(code); }

float CPowerStateEstP4::VidToVoltage(int code) { return VoltageOf(kP4Voltages, code); }

float CPowerStateEstPm::FidToMultiplier(int code) { return static_cast<float>(code); }

// 700 mV plus 16 mV per step: code 40 gives 1.340 V. There is no range check, so look at valid
// before passing a decoded code.
float CPowerStateEstPm::VidToVoltage(int code) { return static_cast<float>(code * 16 + 700) * 0.001f; }
