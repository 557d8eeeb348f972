// One simulated logical processor: its CPUID leaves, its model-specific registers, and a
// time-stamp counter that runs at multiplier x the board's FSB. Registers that do something
// on the real parts do it here too: the microcode revision register is loaded by CPUID leaf
// 1, an AMD FID/VID change is pending for a while before the new ratio takes effect, and
// latched fields (a part's ratio straps) keep their value when written.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "sim/sim_clock.h"

class CSimProcessor {
public:
    using Regs = std::array<uint32_t, 4>;  // EAX, EBX, ECX, EDX

    // MSRs with a behaviour of their own.
    static constexpr uint32_t kApicBase = 0x1B;
    static constexpr uint32_t kMicrocodeRevision = 0x8B;
    static constexpr uint32_t kK8FidVidControl = 0xC0010041u;
    static constexpr uint32_t kK8FidVidStatus = 0xC0010042u;
    // How long an AMD FID/VID transition keeps the pending bit set.
    static constexpr int64_t kFidVidTransitionNs = 100000;

    // A leaf that has sub-leaves is stored per sub-leaf; any other leaf ignores the sub-leaf.
    void SetLeaf(uint32_t leaf, uint32_t subleaf, const Regs& regs, bool hasSubleaves);
    // CPUID as the part executes it (leaf 1 also loads the microcode revision register).
    Regs Cpuid(uint32_t leaf, uint32_t subleaf);
    // The stored values, without side effects.
    Regs Leaf(uint32_t leaf, uint32_t subleaf) const;
    bool HasLeaf(uint32_t leaf) const;

    // Sets a register as the part powers up with it (board file).
    void SetMsr(uint32_t index, uint64_t value);
    // Fields the part latches at power-on or keeps itself: a write leaves them as they are. A
    // mask of all ones makes the register read only: a write to it faults.
    void SetMsrReadOnly(uint32_t index, uint64_t mask) { readOnly[index] = mask; }
    // The program's view: false for a register the part does not have.
    bool ReadMsr(uint32_t index, uint64_t* value);
    bool WriteMsr(uint32_t index, uint64_t value);
    bool HasMsr(uint32_t index) const { return msrs.count(index) != 0; }

    // Core-to-bus ratio of the running part (0 until a board file gives one).
    void SetMultiplier(double m) { multiplier = m; }
    double Multiplier() const { return multiplier; }

    // The counter at board time t (seconds) for the bus clock in force.
    uint64_t Tsc(double t) const;
    // The bus clock changes at time t: the counter keeps its value and runs at the new rate.
    void Rebase(double t, double fsbMhz);
    double CoreMhz() const { return multiplier * fsbMhz; }

    // The board's clock, for registers whose behaviour takes time.
    void AttachClock(const CSimClock* boardClock) { clock = boardClock; }

    // Disabled time-stamp counter or CPUID (old parts): the instruction faults.
    bool cpuidFaults = false;
    bool rdtscFaults = false;
    // A FID/VID change that never completes: the pending bit stays set.
    bool fidVidStuck = false;

private:
    int64_t NowNs() const { return clock ? clock->NowNs() : 0; }
    void SetRatioAt(int64_t ns, double ratio);
    void SettleFidVid();

    std::map<std::pair<uint32_t, uint32_t>, Regs> leaves;
    std::map<uint32_t, bool> subleafLeaves;
    std::map<uint32_t, uint64_t> msrs;
    std::map<uint32_t, uint64_t> readOnly;
    uint32_t microcodeRevision = 0;
    double multiplier = 0.0;
    double fsbMhz = 100.0;
    double baseTime = 0.0;
    double baseCount = 0.0;
    const CSimClock* clock = nullptr;
    // A FID/VID change in flight: the codes it goes to and when it is done.
    bool fidVidPending = false;
    int64_t fidVidDoneNs = 0;
    uint32_t targetFid = 0;
    uint32_t targetVid = 0;
};
