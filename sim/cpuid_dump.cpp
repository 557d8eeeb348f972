#include "sim/cpuid_dump.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Leaves whose sub-leaf selects the values even when a dump lists only one.
bool AlwaysHasSubleaves(uint32_t leaf) { return leaf == 4 || leaf == 7 || leaf == 0xB || leaf == 0xD; }

}  // namespace

bool CCpuidDump::Parse(const std::string& text, std::string* error) {
    logical.clear();
    msrs.clear();
    multiplier = 0.0;
    std::map<uint32_t, uint32_t> seen;  // per logical processor: how often each leaf came
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const char* s = line.c_str();
        while (*s == ' ' || *s == '\t') ++s;
        unsigned leaf = 0, r[4] = {}, index = 0, w[4] = {};
        int n = 0;
        if (std::sscanf(s, "------[ Logical CPU #%d ]", &n) == 1) {
            logical.emplace_back();
            seen.clear();
        } else if (std::sscanf(s, "CPUID %8x: %8x-%8x-%8x-%8x", &leaf, &r[0], &r[1], &r[2], &r[3]) == 5) {
            if (logical.empty()) logical.emplace_back();
            const uint32_t sub = seen[leaf]++;
            logical.back().push_back({leaf, sub, sub > 0 || AlwaysHasSubleaves(leaf), {r[0], r[1], r[2], r[3]}});
            // A leaf seen a second time had sub-leaves all along.
            if (sub == 1)
                for (Leaf& earlier : logical.back())
                    if (earlier.leaf == leaf) earlier.hasSubleaves = true;
        } else if (std::sscanf(s, "MSR %8x: %4x-%4x-%4x-%4x", &index, &w[0], &w[1], &w[2], &w[3]) == 5) {
            uint64_t value = (static_cast<uint64_t>(w[0]) << 48) | (static_cast<uint64_t>(w[1]) << 32) |
                             (static_cast<uint64_t>(w[2]) << 16) | w[3];
            msrs.push_back({index, value});
        } else if (std::strncmp(s, "CPU Type", 8) == 0) {
            // "Intel Pentium 4, 2800 MHz (14 x 200)"
            const char* open = std::strrchr(s, '(');
            double ratio = 0, bus = 0;
            if (open && std::sscanf(open, "(%lf x %lf)", &ratio, &bus) == 2 && ratio > 0) multiplier = ratio;
        }
    }
    // Sections without a single CPUID line are headers of other dumps' layout.
    std::erase_if(logical, [](const std::vector<Leaf>& leaves) { return leaves.empty(); });
    if (logical.empty()) {
        *error = "no \"CPUID LLLLLLLL: EAX-EBX-ECX-EDX\" lines";
        return false;
    }
    return true;
}

void CCpuidDump::ApplyTo(int n, CSimProcessor& cpu) const {
    for (const Leaf& leaf : logical.at(static_cast<size_t>(n))) cpu.SetLeaf(leaf.leaf, leaf.subleaf, leaf.regs, leaf.hasSubleaves);
    for (const auto& [index, value] : msrs) cpu.SetMsr(index, value);
}
