// One simulated logical processor: its CPUID leaves, its model-specific registers, and a
// time-stamp counter that runs at multiplier x the board's FSB.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

class CSimProcessor {
public:
    using Regs = std::array<uint32_t, 4>;  // EAX, EBX, ECX, EDX

    // A leaf that has sub-leaves is stored per sub-leaf; any other leaf ignores the sub-leaf.
    void SetLeaf(uint32_t leaf, uint32_t subleaf, const Regs& regs, bool hasSubleaves);
    Regs Cpuid(uint32_t leaf, uint32_t subleaf) const;
    bool HasLeaf(uint32_t leaf) const;

    void SetMsr(uint32_t index, uint64_t value) { msrs[index] = value; }
    bool ReadMsr(uint32_t index, uint64_t* value) const;
    bool WriteMsr(uint32_t index, uint64_t value);
    bool HasMsr(uint32_t index) const { return msrs.count(index) != 0; }

    // Core-to-bus ratio of the running part.
    void SetMultiplier(double m) { multiplier = m; }
    double Multiplier() const { return multiplier; }

    // The counter at board time t (seconds) for the bus clock in force.
    uint64_t Tsc(double t) const;
    // The bus clock changes at time t: the counter keeps its value and runs at the new rate.
    void Rebase(double t, double fsbMhz);
    double CoreMhz() const { return multiplier * fsbMhz; }

    // Disabled time-stamp counter or CPUID (old parts): the instruction faults.
    bool cpuidFaults = false;
    bool rdtscFaults = false;

private:
    std::map<std::pair<uint32_t, uint32_t>, Regs> leaves;
    std::map<uint32_t, bool> subleafLeaves;
    std::map<uint32_t, uint64_t> msrs;
    double multiplier = 1.0;
    double fsbMhz = 100.0;
    double baseTime = 0.0;
    double baseCount = 0.0;
};
